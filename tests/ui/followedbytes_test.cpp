// Pictures and documents reach their views in C++, never as script values:
// a script value holds its bytes until the engine's next collection, long
// after the view is gone.
#include "ui/followedbytes.h"
#include "ui/imagethumbnail.h"
#include "app/startup.h"
#include "pdfview/pdfthumbnail.h"
#include "pdfview/pdfview.h"

#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QDirIterator>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

using namespace zuvo;
using namespace zuvo::test;

// Each view that shows bytes reads them from another object's property in
// C++ (the holder here is a thumbnail never shown): no script can see them,
// the view shows them and follows their change, and once it is gone it
// holds none of them.
TEST(FollowedBytes, EachViewReadsItsBytesInCppFollowsThemAndKeepsNoCopyWhenGone)
{
    const struct {
        const char *type;
        QByteArray first;
        QByteArray second;
    } views[] = {
        {"ImageThumbnail", encodedImage(halvesImage({40, 40}, Qt::red, Qt::red), "png"),
         encodedImage(halvesImage({40, 40}, Qt::blue, Qt::blue), "png")},
        {"PdfThumbnail", fixtures::simple(1), fixtures::simple(2)},
        {"PdfView", fixtures::simple(2), fixtures::simple(3)},
    };
    for (const auto &v : views) {
        SCOPED_TRACE(v.type);
        // Copies of their own, so that nothing but this test and the views shares them.
        QByteArray first(v.first.constData(), v.first.size());
        QByteArray second(v.second.constData(), v.second.size());
        ImageThumbnail holder;
        holder.setBytes(first);
        {
            QQuickWindow window;
            window.resize(100, 100);
            QQmlEngine engine;
            configureEngine(engine);
            QQmlComponent component(&engine);
            component.setData("import QtQuick\nimport Zuvo\nItem {\n required property QtObject holder\n"
                              " readonly property bool scriptSeesBytes: holder.bytes !== undefined\n " +
                                  QByteArray(v.type) +
                                  " { objectName: \"view\"; width: 60; height: 60;"
                                  " bytesFrom: holder; bytesProperty: \"bytes\" } }",
                              QUrl("qrc:/test/Follows.qml"));
            std::unique_ptr<QObject> root(
                component.createWithInitialProperties({{"holder", QVariant::fromValue<QObject *>(&holder)}}));
            ASSERT_TRUE(root) << qPrintable(component.errorString());
            EXPECT_FALSE(root->property("scriptSeesBytes").toBool());
            auto *view = root->findChild<QQuickItem *>("view");
            ASSERT_TRUE(view);
            view->setParentItem(window.contentItem());
            window.show();
            const auto shows = [&](const QByteArray &bytes) {
                return waitFor([&] { return view->property("bytes").toByteArray().constData() == bytes.constData(); });
            };
            EXPECT_TRUE(shows(first));
            holder.setBytes(second);
            EXPECT_TRUE(shows(second));
            runQueuedWork();
        }
        holder.setBytes({});
        // A render or open still running lets go as it ends.
        EXPECT_TRUE(waitFor([&] { return first.isDetached() && second.isDetached(); }));
    }
}

// A comparison's card shows its own row of the pictures model, read by its
// thumbnail in C++.
TEST(FollowedBytes, ACompareCardShowsItsRowOfThePictures)
{
    QStandardItemModel pictures;
    pictures.setItemRoleNames({{Qt::UserRole, "image"}});
    const QByteArray red = encodedImage(halvesImage({40, 40}, Qt::red, Qt::red), "png");
    const QByteArray blue = encodedImage(halvesImage({40, 40}, Qt::blue, Qt::blue), "png");
    for (const QByteArray &bytes : {red, blue}) {
        auto *row = new QStandardItem;
        row->setData(bytes, Qt::UserRole);
        pictures.appendRow(row);
    }
    QQmlEngine engine;
    configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zuvo\nDiffCard { required property var model; width: 300;"
                      " title: \"Page 2\"; label: \"12.3% changed\"; hasPicture: true; pictures: model; row: 1 }",
                      QUrl("qrc:/test/Card.qml"));
    std::unique_ptr<QObject> card(
        component.createWithInitialProperties({{"model", QVariant::fromValue<QObject *>(&pictures)}}));
    ASSERT_TRUE(card) << qPrintable(component.errorString());
    auto *picture = card->findChild<ImageThumbnail *>("diffCardPicture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bytes().constData(), blue.constData());
}

// Every type our QML modules register, walked from their type descriptions:
// none offers bytes a script could read or set. A byte array property is
// read by its view in C++ (FollowedBytes, or a model's role).
TEST(FollowedBytes, NoTypeOfOursShowsBytesToScripts)
{
    QStringList types;
    QDirIterator files(QStringLiteral(ZUVO_QML_MODULES_DIR), {QStringLiteral("*.qmltypes")}, QDir::Files,
                       QDirIterator::Subdirectories);
    const QRegularExpression component(QStringLiteral(R"re(Component \{\s*file: "[^"]*"\s*name: "(zuvo::\w+)")re"));
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QRegularExpressionMatch &match : component.globalMatch(QString::fromUtf8(file.readAll())))
            types << match.captured(1);
    }
    // The types are registered with the modules' import.
    QQmlEngine engine;
    configureEngine(engine);
    QQmlComponent importing(&engine);
    importing.setData("import QtQuick\nimport Zuvo\nQtObject {}", QUrl("qrc:/test/Imports.qml"));
    std::unique_ptr<QObject> imported(importing.create());
    ASSERT_TRUE(imported) << qPrintable(importing.errorString());

    int walked = 0;
    for (const QString &name : std::as_const(types)) {
        const QMetaObject *type = QMetaType::fromName((name + QLatin1Char('*')).toUtf8()).metaObject();
        if (!type)
            type = QMetaType::fromName(name.toUtf8()).metaObject();
        ASSERT_TRUE(type) << qPrintable(name);
        ++walked;
        for (int i = 0; i < type->propertyCount(); ++i) {
            const QMetaProperty property = type->property(i);
            if (property.metaType() == QMetaType::fromType<QByteArray>()) {
                EXPECT_FALSE(property.isScriptable()) << qPrintable(name) << "." << property.name();
            }
        }
    }
    EXPECT_GT(walked, 50) << "the modules' types were not found";
}
