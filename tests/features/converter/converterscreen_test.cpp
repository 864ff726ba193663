/*
 * Drives the converter screen through the running app window: each test routes to "/convert",
 * waits for items found by object name, clicks them and checks the QML items or the
 * ConverterController under the screen. Seeds reach the screen through the ToolInputNotifier
 * singleton, so they are set before the route is pushed. TearDown clears them so one test's
 * pictures do not seed the next. The tests cover the wide and narrow layouts, the format tiles,
 * the edit sheet, and that leaving the screen releases its reserved picture memory and the source
 * bytes.
 */
#include "features/converter/convertercontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "pictures/imagememorybudget.h"
#include "ui/imagethumbnail.h"
#include "support/appwindowtest.h"
#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QTest>

#include <algorithm>
#include <optional>

using namespace zuvo;

namespace {

class ConverterScreenTest : public test::AppWindowTest {
protected:
    void TearDown() override
    {
        // Both the seeds and any pending input live in the notifier singleton, which outlasts the
        // fixture, so they are emptied before the window goes down.
        ToolInputNotifier::instance().setConverterSeeds({});
        ToolInputNotifier::instance().take();
        test::AppWindowTest::TearDown();
    }
    ConverterController *state() const
    {
        QQuickItem *screen = find("converterScreen");
        // Null while the converter screen is not shown, so callers assert it before use.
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
        // Rows are named by index, so waiting for the last one (converterRow_1 for two names)
        // waits until every seed has a row.
        ASSERT_TRUE(waitFor([&] { return find("converterRow_" + QString::number(names.size() - 1)) != nullptr; }));
    }
};

} // namespace

TEST_F(ConverterScreenTest, WideRowsSettingsAndTheResizeTileHandsTheImageOver)
{
    startApp(1280, 820);
    AppRouter::instance().go("/");
    AppRouter::instance().push("/convert");
    ASSERT_TRUE(waitFor([&] { return find("converterPrompt") != nullptr; })); // empty: the pick prompt
    EXPECT_FALSE(find("converterRun")->isEnabled());

    // Routing again replaces the empty screen opened above with one that holds the two seeds.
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
    // The wait below names the entry that reached the resize screen by its file name, and the
    // check after it shows the converter screen is gone rather than hidden beneath.
    click(find("converterMode_1")); // Resize: the first selected entry goes over
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *name = find("imageFileName");
        return name && name->property("text").toString() == "second.png";
    }));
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
    ASSERT_TRUE(waitFor([&] {
        // The walk is breadth first over a list that grows as it is read, and it stops once a
        // visible menu item with the text "Crop" turns up.
        QList<QQuickItem *> items{window->contentItem()}; // the menu lives in the overlay
        for (qsizetype i = 0; i < items.size() && !crop; ++i) {
            if (items[i]->isVisible() && items[i]->inherits("QQuickMenuItem")
                && items[i]->property("text").toString() == "Crop")
                crop = items[i];
            items += items[i]->childItems();
        }
        return crop != nullptr;
    }));
    click(crop);
    ASSERT_TRUE(waitFor([&] { return state() && state()->editSheetOpen(); }));
    ASSERT_TRUE(waitFor([&] { return find("converterEdit_" + QString::number(int(ImageEdit::cropSquare))) != nullptr; }));
    click(find("converterEdit_" + QString::number(int(ImageEdit::cropSquare))));
    EXPECT_FALSE(state()->editSheetOpen());
    // A square crop of 200 x 150 keeps the shorter side, 150, and the entry keeps its name.
    ASSERT_TRUE(waitFor([&] { return state()->entries()[0].size == QSize(150, 150); }));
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
    std::optional<qreal> start;
    // The walk ends on PNG again, so a return to the first format is measured too; the first
    // tile's position is the reference.
    for (const char *tile : {"PNG", "JPG", "PDF", "BMP", "PNG"}) {
        click(find(QStringLiteral("converterTile_") + tile));
        // Reading the position before a frame is drawn could see the old layout.
        ASSERT_TRUE(waitForFrame(window)) << tile; // laid out and drawn
        const qreal y = run->mapToScene(QPointF()).y();
        if (!start)
            start = y;
        EXPECT_EQ(y, *start) << tile;
    }
}

// Leaving the converter leaves nothing of its list behind: no picture of
// its rows is still reserved, and nobody holds its files' bytes (a row's
// thumbnail once kept a script copy of them for as long as the app ran).
TEST_F(ConverterScreenTest, LeavingFreesEveryPictureAndFileOfItsRows)
{
    startApp(1280, 820);
    // Measured after startup, so only the converter's own reservations count against it.
    const qint64 reservedBefore = ImageMemoryBudget::process().inUse();
    QByteArray first = test::encodedImage(test::halvesImage({300, 200}, Qt::darkBlue, Qt::white), "jpg");
    QByteArray second = test::encodedImage(test::halvesImage({200, 300}, Qt::red, Qt::white), "png");
    ToolInputNotifier::instance().setConverterSeeds({NamedBytes{"first.jpg", first}, NamedBytes{"second.png", second}});
    AppRouter::instance().go("/");
    AppRouter::instance().push("/convert");
    // A null item, such as the screen not yet existing, ends the pass with false; the pass
    // succeeds once both rows' thumbnails report Ready.
    const auto thumbnailsReady = [&] { // delegates hang in the item tree only
        int ready = 0;
        QList<QQuickItem *> items{find("converterScreen")};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items[i])
                return false;
            if (auto *thumb = qobject_cast<ImageThumbnail *>(items[i]))
                ready += thumb->status() == ImageThumbnail::Status::Ready;
            items += items[i]->childItems();
        }
        return ready == 2;
    };
    ASSERT_TRUE(waitFor(thumbnailsReady));
    // Otherwise the notifier would still share the bytes and isDetached below would fail.
    ToolInputNotifier::instance().setConverterSeeds({});

    AppRouter::instance().go("/");
    ASSERT_TRUE(waitFor([&] { return find("converterScreen") == nullptr; }));
    // Deferred deletes, then script garbage, then queued work each run before the budget is read,
    // so releases made on their way are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page's view
    engine->collectGarbage();
    runQueuedWork();
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), reservedBefore);
    // Detached means no other QByteArray still shares these bytes.
    EXPECT_TRUE(first.isDetached());
    EXPECT_TRUE(second.isDetached());
}
