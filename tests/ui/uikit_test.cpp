/*
 * Checks UiKit's stateless helpers: the wide-layout test, the text-scale cap, prompt heights, chip
 * widths, the icon-to-picture map with its bundled images, and a QML fade that must finish even
 * while its page is hidden.
 */
#include "app/startup.h"
#include "ui/toolcatalogtable.h"
#include "ui/uikit.h"
#include "support/testing.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>

#include <gtest/gtest.h>

#include <limits>

using namespace zuvo;

TEST(UiKit, LayoutTestTextScaleCapAndPromptHeight)
{
    // 900 counts as wide, and NaN never does.
    EXPECT_TRUE(UiKit::isWideLayout(900));
    EXPECT_FALSE(UiKit::isWideLayout(899.9));
    EXPECT_FALSE(UiKit::isWideLayout(std::numeric_limits<qreal>::quiet_NaN()));

    // Scales above 1.15 are capped; 0 and NaN fall back to 1.
    const struct { qreal in, out; } scales[] = {{1.5, 1.15}, {1.15, 1.15}, {0.9, 0.9}, {0, 1},
                                                {std::numeric_limits<qreal>::quiet_NaN(), 1}};
    for (const auto &c : scales)
        EXPECT_DOUBLE_EQ(UiKit::capTextScale(c.in), c.out) << c.in;

    EXPECT_EQ(UiKit::uploadPromptMinHeight(500), 340);
    EXPECT_EQ(UiKit::uploadPromptMinHeight(800), 470);
    EXPECT_EQ(UiKit::uploadPromptMinHeight(1200), 640);
}

// The widest chips narrow first; the others keep their natural widths.
TEST(UiKit, StripItemsKeepTheirWidthWhileAllFitAndTheWidestNarrowFirst)
{
    const struct {
        const char *why;
        qreal room;
        QList<qreal> natural;
        qreal cap;
    } cases[] = {
        {"all fit: nothing is cut", 600, {100, 150, 100, 208}, 208},
        {"two short keep theirs, the long two share the rest", 480, {100, 150, 100, 208}, 128},
        {"a short one keeps its width beside one long", 300, {60, 400}, 232},
        {"never under the least width, the strip scrolls", 200, {150, 150, 150}, 110},
        {"no chips: the room", 300, {}, 300},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UiKit::stripItemWidth(c.room, c.natural, 8, 110), c.cap) << c.why;
}

TEST(UiKit, EveryCatalogIconAndTheSidebarToolIconsHaveTheirPicture)
{
    QSet<QString> pictures;
    // Each catalog row's icon must map to exactly that row's picture.
    for (const ToolRow &row : kToolRows) {
        EXPECT_EQ(UiKit::toolArtForIcon(QString::fromLatin1(row.icon)), QString::fromLatin1(row.picture)) << row.icon;
        pictures.insert(QString::fromLatin1(row.picture));
    }
    // 40 distinct names means no two rows share a picture.
    EXPECT_EQ(pictures.size(), 40); // one picture per row

    const struct { const char *icon, *art; } sidebar[] = {
        {"view_module:outlined", "organize"}, {"image:outlined", "convert"}, {"lock_outline:rounded", "protect"},
        {"document_scanner:outlined", "ocr"}, {"edit_note:rounded", "edit"}, {"draw:outlined", "sign"}};
    for (const auto &c : sidebar)
        EXPECT_EQ(UiKit::toolArtForIcon(c.icon), QString::fromLatin1(c.art)) << c.icon;
    // Style is part of the key; unknown icons have no picture.
    EXPECT_EQ(UiKit::toolArtForIcon("lock_outline:outlined"), std::nullopt);
    EXPECT_EQ(UiKit::toolArtForIcon("layers:rounded"), std::nullopt);
    EXPECT_EQ(UiKit::toolArtForIcon("home:rounded"), std::nullopt);
}

TEST(UiKit, ThePicturesLogoAndWordmarkAreBundled)
{
    for (const ToolRow &row : kToolRows) {
        // mid(3) drops the first three characters of the URL text; the rest is expected to be a
        // path QImage can open.
        const QImage image(UiKit::artSource(QString::fromLatin1(row.picture)).toString().mid(3));
        EXPECT_FALSE(image.isNull()) << row.picture;
        EXPECT_EQ(image.width(), image.height()) << row.picture;
        // A transparent top-left pixel shows the rounded corner clipped out of the square.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corners: " << row.picture;
    }
    const QImage logo(":/assets/images/logo.png");
    EXPECT_EQ(logo.width(), logo.height());
    EXPECT_GT(QImage(":/assets/images/wordmark.png").width(), 3 * QImage(":/assets/images/wordmark.png").height());
}

// A fade whose delay ends while its page is covered (Home under the viewer)
// must not leave its content invisible for good.
TEST(UiKit, AFadeWhoseDelayEndsOutOfSightShowsItsContent)
{
    // The root is invisible while the 20 ms delay runs out; the test still expects progress to
    // reach 1.
    QQmlEngine engine;
    configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zuvo\nItem { property alias fade: f; visible: false\n"
                      "FadeSlideIn { id: f; delay: 20; Rectangle { width: 10; height: 10 } } }",
                      QUrl("qrc:/test/Fade.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << qPrintable(component.errorString());
    auto *fade = root->property("fade").value<QObject *>();
    ASSERT_TRUE(fade);
    EXPECT_TRUE(waitFor([&] { return fade->property("progress").toReal() == 1.0; }));
}
