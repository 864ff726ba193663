#include "features/converter/convertercontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/imagefixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace zuvo;

namespace {

class ConverterScreenTest : public test::AppWindowTest {
protected:
    void TearDown() override
    {
        ToolInputNotifier::instance().setConverterSeeds({});
        ToolInputNotifier::instance().take();
        test::AppWindowTest::TearDown();
    }
    ConverterController *state() const
    {
        QQuickItem *screen = find("converterScreen");
        return screen ? screen->findChild<ConverterController *>("toolState") : nullptr;
    }
    void openWithSeeds(const QStringList &names)
    {
        QList<NamedBytes> seeds;
        for (const QString &name : names)
            seeds << NamedBytes{name, test::encodedImage(test::halvesImage({200, 150}, Qt::darkBlue, Qt::white), "png")};
        ToolInputNotifier::instance().setConverterSeeds(seeds);
        AppRouter::instance().go("/");
        AppRouter::instance().push("/convert");
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("converterRow_" + QString::number(names.size() - 1)) != nullptr; },
                                    10000));
    }
};

} // namespace

TEST_F(ConverterScreenTest, WideRowsSettingsAndTheResizeTileHandsTheImageOver)
{
    startApp(1280, 820);
    AppRouter::instance().go("/");
    AppRouter::instance().push("/convert");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("converterPrompt") != nullptr; }, 10000)); // empty: the pick prompt
    EXPECT_FALSE(find("converterRun")->isEnabled());

    openWithSeeds({"first.png", "second.png"});
    EXPECT_EQ(find("converterPrompt"), nullptr);
    EXPECT_NE(find("converterRow_edit"), nullptr); // wide: three buttons, no menu
    EXPECT_EQ(find("converterRowMenu"), nullptr);
    EXPECT_TRUE(find("converterRun")->isEnabled());
    EXPECT_EQ(find("converterRun")->property("label").toString(), "Convert 2 images");

    click(find("converterTile_BMP"));
    ASSERT_NE(state(), nullptr);
    EXPECT_EQ(state()->chosenLabel(), "BMP");
    EXPECT_NE(find("converterWhiteFill"), nullptr);
    EXPECT_EQ(find("converterQuality"), nullptr);

    click(find("converterRowCheck")); // the first row's box
    EXPECT_EQ(state()->selectedCount(), 1);
    click(find("converterMode_1")); // Resize: the first selected entry goes over
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem *name = find("imageFileName");
        return name && name->property("text").toString() == "second.png";
    }, 10000));
    EXPECT_EQ(find("converterScreen"), nullptr); // replaced, not stacked
}

TEST_F(ConverterScreenTest, NarrowRowMenuOpensTheCropSheetAndItsRowEditsTheEntry)
{
    startApp(600, 900);
    openWithSeeds({"wide.png"});
    EXPECT_EQ(find("converterRow_edit"), nullptr);
    ASSERT_NE(find("converterRowMenu"), nullptr);
    EXPECT_NE(find("converterRunNarrow"), nullptr);
    click(find("converterRowMenu"));
    QQuickItem *crop = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QList<QQuickItem *> items{window->contentItem()}; // the menu lives in the overlay
        for (qsizetype i = 0; i < items.size() && !crop; ++i) {
            if (items[i]->isVisible() && items[i]->inherits("QQuickMenuItem")
                && items[i]->property("text").toString() == "Crop")
                crop = items[i];
            items += items[i]->childItems();
        }
        return crop != nullptr;
    }, 3000));
    click(crop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() && state()->editSheetOpen(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("converterEdit_" + QString::number(int(ImageEdit::cropSquare))) != nullptr; }, 3000));
    click(find("converterEdit_" + QString::number(int(ImageEdit::cropSquare))));
    EXPECT_FALSE(state()->editSheetOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state()->entries()[0].size == QSize(150, 150); }, 10000));
    EXPECT_EQ(state()->entries()[0].name, "wide.png");
}

// Picking an output format never moves Convert under the pointer: the
// quality slider and the white-fill note keep their places when hidden.
TEST_F(ConverterScreenTest, ConvertStaysPutWhateverTheFormat)
{
    startApp(1280, 820);
    openWithSeeds({"first.png"});
    QQuickItem *run = find("converterRun");
    ASSERT_NE(run, nullptr);
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    std::optional<qreal> start;
    for (const char *tile : {"PNG", "JPG", "PDF", "BMP", "PNG"}) {
        // A frame drawn after the choice: asked for, in case the choice drew
        // before the spy was cleared or changed nothing visible.
        frames.clear();
        click(find(QStringLiteral("converterTile_") + tile));
        window->update();
        ASSERT_TRUE(frames.wait(5000)) << tile;
        const qreal y = run->mapToScene(QPointF()).y();
        if (!start)
            start = y;
        EXPECT_EQ(y, *start) << tile;
    }
}
