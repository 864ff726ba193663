/*
 * These tests drive the app window through its router. Each test hands a two-colour PNG to the
 * shared input notifier, moves from the tools catalog to an image tool route, and waits until the
 * screen shows that file name. It then checks controls found by object name. The screen's
 * controller, the "toolState" child of "imageToolScreen", is read or driven directly, either to
 * check what clicks reach it or to make choices without clicking. The notifier must be set before
 * the push, because the screen takes the hand-off when it arrives.
 */
#include "features/image_tools/imagetoolcontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QSignalSpy>
#include <QTest>

using namespace zuvo;

namespace {

class ImageToolScreenTest : public test::AppWindowTest {
protected:
    void SetUp() override { startApp(1280, 820); }
    QString shownFileName() const
    {
        // An empty string while the name item is absent lets waitFor keep polling instead of
        // crashing before the screen is built.
        QQuickItem *name = find("imageFileName");
        return name ? name->property("text").toString() : QString();
    }
    ImageToolController *state() const
    {
        // Null until the tool screen exists, so callers assert on it before calling through it.
        QQuickItem *screen = find("imageToolScreen");
        return screen ? screen->findChild<ImageToolController *>("toolState") : nullptr;
    }
    void openWithImage(const QString &route, const QString &name)
    {
        // The 400 by 300 picture is encoded as PNG so that every route receives a picture it can
        // decode.
        ToolInputNotifier::instance().set(
            NamedBytes{name, test::encodedImage(test::halvesImage({400, 300}, Qt::darkGreen, Qt::white), "png")});
        // Going to /tools first and then pushing puts the tool screen on top of the catalog, as if
        // it had been opened from there.
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(route);
        // A failed wait returns only from this helper, and the route in the message tells which
        // case failed.
        ASSERT_TRUE(waitFor([&] { return shownFileName() == name; })) << route.toStdString();
    }
};

} // namespace

TEST_F(ImageToolScreenTest, EveryRouteTakesTheHandOffShowsItsCardAndStartsEmptyFromTheCatalog)
{
    const struct {
        const char *route;
        const char *card; // a control of the mode's card
    } cases[] = {
        {"/image-compress", "imageCompressLine"}, {"/image-resize", "resizeByChips"},
        {"/image-crop", "cropRatioChips"},         {"/image-rotate", "rotateTurnRight"},
        {"/image-watermark", "watermarkText"},     {"/image-meme", "memeTopText"},
        {"/image-pixelate", "pixelateClear"},      {"/photo-editor", "photoFilterChips"},
    };
    for (const auto &c : cases) {
        openWithImage(c.route, "handed.png");
        // The screen consumes the hand-off, so after arrival the notifier must be empty, or a
        // later visit would reload the same picture.
        EXPECT_TRUE(ToolInputNotifier::instance().isEmpty()) << c.route;
        EXPECT_TRUE(waitFor([&] { return find(c.card) != nullptr; })) << c.route;
        EXPECT_NE(find("imageFormatChips"), nullptr) << c.route;
        // With the handed PNG, only /image-resize is expected to leave out the quality control.
        EXPECT_EQ(find("imageQuality") != nullptr, QString(c.route) != "/image-resize") << c.route;
        EXPECT_TRUE(find("toolActionButton")->isEnabled()) << c.route;

        // Reopening the route from the catalog with nothing handed must show the upload prompt,
        // with no format chips and a disabled action.
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(c.route);
        ASSERT_TRUE(waitFor([&] { return find("imageUploadPrompt") != nullptr; })) << c.route;
        EXPECT_EQ(find("imageFormatChips"), nullptr) << c.route;
        EXPECT_FALSE(find("toolActionButton")->isEnabled()) << c.route;
    }
}

TEST_F(ImageToolScreenTest, TheCardsReachTheState)
{
    openWithImage("/image-rotate", "r.png");
    click(find("rotateTurnRight"));
    ASSERT_NE(state(), nullptr);
    // One click on turn right is one quarter turn in the controller.
    EXPECT_EQ(state()->quarterTurns(), 1);

    openWithImage("/image-watermark", "w.png");
    ASSERT_NE(find("watermarkPositionChips"), nullptr);
    // The click goes to the switch inside the tiled row, because that is the control that toggles.
    click(find("watermarkTiled")->findChild<QQuickItem *>("optionSwitch"));
    EXPECT_TRUE(state()->tiled());
    // Hiding the position chips follows the state change, so it is awaited rather than checked at
    // once.
    EXPECT_TRUE(waitFor([&] { return find("watermarkPositionChips") == nullptr; }));

    openWithImage("/image-pixelate", "p.png");
    QQuickItem *box = find("imagePreviewBox");
    ASSERT_NE(box, nullptr);
    // Clear stays disabled until at least one zone exists.
    EXPECT_FALSE(find("pixelateClear")->isEnabled());
    const QPoint from = box->mapToScene(QPointF(20, 20)).toPoint();
    const QPoint to = box->mapToScene(QPointF(120, 90)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(window, from + (to - from) * i / 10, 10);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to, 10);
    ASSERT_TRUE(waitFor([&] { return state()->hasZones(); }));
    EXPECT_TRUE(find("pixelateClear")->isEnabled());
    click(find("pixelateClear"));
    EXPECT_FALSE(state()->hasZones());
}

// A choice never moves Save under the pointer: what it hides (the quality
// slider for PNG, Crop's margins for a fixed ratio, the position when tiled)
// keeps its place, and alternatives (a percentage or widths) share one.
TEST_F(ImageToolScreenTest, SaveStaysPutWhateverTheChoice)
{
    using Choose = std::function<void(ImageToolController *)>;
    // Wrapping each setter in Choose lets one table mix format, ratio, percentage and tiling
    // calls.
    const auto format = [](int f) { return Choose([f](ImageToolController *s) { s->setExportFormat(f); }); };
    const auto ratio = [](const char *r) { return Choose([r](ImageToolController *s) { s->setRatio(r); }); };
    const struct {
        const char *route;
        const char *option; // shown or hidden by the choices
        QList<std::pair<Choose, bool>> choices; // and whether the option shows after each
    } tools[] = {
        {"/image-resize", "imageQuality", {{format(0), true}, {format(2), true}, {format(1), false}, {format(0), true}}},
        {"/image-crop", "cropMarginLeft", {{ratio("1:1"), false}, {ratio("free"), true}, {ratio("16:9"), false}}},
        {"/image-resize", "resizeWidthChips", {{Choose([](ImageToolController *s) { s->setByPercentage(false); }), true},
                                               {Choose([](ImageToolController *s) { s->setByPercentage(true); }), false}}},
        {"/image-watermark", "watermarkPositionChips", {{Choose([](ImageToolController *s) { s->setTiled(true); }), false},
                                                        {Choose([](ImageToolController *s) { s->setTiled(false); }), true}}},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.route);
        openWithImage(tool.route, "photo.png");
        QQuickItem *save = find("toolActionButton");
        ASSERT_NE(save, nullptr);
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        const qreal start = save->mapToScene(QPointF()).y();
        for (qsizetype i = 0; i < tool.choices.size(); ++i) {
            tool.choices[i].first(state());
            // Clearing before the wait means only a frame swapped after the choice counts as laid
            // out.
            frames.clear();
            ASSERT_TRUE(frames.wait(kHangGuardMs)) << i; // laid out and drawn
            EXPECT_EQ(find(tool.option) != nullptr, tool.choices[i].second) << i;
            // An exact comparison, so even a one-pixel shift of Save fails.
            EXPECT_EQ(save->mapToScene(QPointF()).y(), start) << i;
        }
    }
}

// While a picture only loads, the action says so; saving is what converts.
TEST_F(ImageToolScreenTest, TheActionSaysLoadingWhileAPictureLoads)
{
    openWithImage("/image-crop", "first.png");
    QQuickItem *action = find("toolActionButton");
    ASSERT_NE(action, nullptr);
    const auto label = [action] { return action->property("label").toString(); };
    EXPECT_EQ(label(), "Save image");
    // The decode runs on a worker: the label is read before its answer.
    state()->load("second.png", test::encodedImage(test::halvesImage({300, 200}, Qt::red, Qt::white), "png"));
    // Read straight after load(), before the worker's decode can answer.
    EXPECT_EQ(label(), "Loading image…");
    // While loading, the action must not act, only say that it is loading.
    EXPECT_FALSE(action->property("acts").toBool());
    ASSERT_TRUE(waitFor([&] { return shownFileName() == "second.png"; }));
    EXPECT_EQ(label(), "Save image");
}
