#include "features/image_tools/imagetoolcontroller.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "support/appwindowtest.h"
#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QTest>

using namespace zuvo;

namespace {

class ImageToolScreenTest : public test::AppWindowTest {
protected:
    void SetUp() override { startApp(1280, 820); }
    QString shownFileName() const
    {
        QQuickItem *name = find("imageFileName");
        return name ? name->property("text").toString() : QString();
    }
    ImageToolController *state() const
    {
        QQuickItem *screen = find("imageToolScreen");
        return screen ? screen->findChild<ImageToolController *>("toolState") : nullptr;
    }
    void openWithImage(const QString &route, const QString &name)
    {
        ToolInputNotifier::instance().set(
            NamedBytes{name, test::encodedImage(test::halvesImage({400, 300}, Qt::darkGreen, Qt::white), "png")});
        AppRouter::instance().go("/tools");
        AppRouter::instance().push(route);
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
        EXPECT_TRUE(ToolInputNotifier::instance().isEmpty()) << c.route;
        EXPECT_TRUE(waitFor([&] { return find(c.card) != nullptr; })) << c.route;
        EXPECT_NE(find("imageFormatChips"), nullptr) << c.route;
        EXPECT_EQ(find("imageQuality") != nullptr, QString(c.route) != "/image-resize") << c.route;
        EXPECT_TRUE(find("toolActionButton")->isEnabled()) << c.route;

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
    EXPECT_EQ(state()->quarterTurns(), 1);

    openWithImage("/image-watermark", "w.png");
    ASSERT_NE(find("watermarkPositionChips"), nullptr);
    click(find("watermarkTiled")->findChild<QQuickItem *>("optionSwitch"));
    EXPECT_TRUE(state()->tiled());
    EXPECT_TRUE(waitFor([&] { return find("watermarkPositionChips") == nullptr; }));

    openWithImage("/image-pixelate", "p.png");
    QQuickItem *box = find("imagePreviewBox");
    ASSERT_NE(box, nullptr);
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

// Picking a format never moves Save under the pointer: the quality slider,
// hidden for PNG, keeps its place.
TEST_F(ImageToolScreenTest, SaveStaysPutWhateverTheFormat)
{
    openWithImage("/image-resize", "photo.png");
    QQuickItem *save = find("toolActionButton");
    ASSERT_NE(save, nullptr);
    const qreal start = save->mapToScene(QPointF()).y();
    for (const int format : {0, 2, 1, 0}) {
        state()->setExportFormat(format);
        ASSERT_TRUE(waitForFrame(window)) << format; // laid out and drawn
        EXPECT_EQ(find("imageQuality") != nullptr, format != 1) << format;
        EXPECT_EQ(save->mapToScene(QPointF()).y(), start) << format;
    }
}
