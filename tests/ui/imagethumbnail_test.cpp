/*
 * Tests ImageThumbnail and its placement helper thumbnailPlacement. The pure placement test checks
 * the rectangles and turning matrix with no window. The fixture puts a 100 × 80 thumbnail in a
 * shown window. Its tests set bytes, images, decode options, fill mode and turns, then wait for
 * the asynchronous decode to leave Loading before checking the size, pixels or status. Later tests
 * load the type from QML, grab the rendered window, and feed thumbnails from a model's rows.
 */
#include "ui/imagethumbnail.h"
#include "app/startup.h"
#include "concurrency/workerpool.h"

#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QQmlComponent>
#include <QStandardItemModel>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zuvo;
using namespace zuvo::test;

namespace {

class ImageThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 300);
        item = new ImageThumbnail(window.contentItem());
        item->setSize(QSizeF(100, 80));
        window.show();
    }
    // The item is deleted here while the window that holds it still exists.
    void TearDown() override { delete item; }

    bool settles()
    {
        // Loading ends in either Ready or Error, so callers check which one.
        return waitFor([&] { return item->status() != ImageThumbnail::Status::Loading; });
    }
    // A new decode size is taken up at the next frame: wait for its picture.
    bool shows(QSize size)
    {
        // Size alone could match a picture from before, so the status must also be Ready.
        return waitFor([&] { return item->imageSize() == size; })
               && item->status() == ImageThumbnail::Status::Ready;
    }

    QQuickWindow window;
    ImageThumbnail *item = nullptr;
};

} // namespace

TEST(ThumbnailPlacement, FitsCropsAndTurnsClockwise)
{
    const QSize picture(40, 20);
    // A 40 × 20 picture in a 100 × 100 box scales by 2.5 to 100 × 50, centred with 25-point bands
    // above and below.
    const ThumbnailPlacement fit = thumbnailPlacement(picture, {100, 100}, false, 0);
    EXPECT_EQ(fit.rect, QRectF(0, 25, 100, 50));
    EXPECT_EQ(fit.source, QRectF(0, 0, 40, 20));
    const ThumbnailPlacement crop = thumbnailPlacement(picture, {100, 100}, true, 0);
    EXPECT_EQ(crop.rect, QRectF(0, 0, 100, 100));
    // Crop fills the square box from the picture's middle 20 × 20 square, starting at x = (40 −
    // 20) / 2 = 10.
    EXPECT_EQ(crop.source, QRectF(10, 0, 20, 20)) << "the centred square of the picture";

    struct Case {
        QSizeF box;
        int turns;
        QPointF topLeftLandsAt; // where the picture's top-left corner shows
        QRectF covers;          // what the turned picture covers in the item
    };
    // Turned once, the picture stands 20 × 40 and scales to 50 × 100, centred at x = 25 in the
    // square box and x = 75 in the 200-wide one. A clockwise quarter sends the top-left corner to
    // the top-right. −3 acts as 1, two turns send it to the bottom-right, and three send it to the
    // bottom-left.
    const Case cases[] = {
        {{100, 100}, 1, {75, 0}, {25, 0, 50, 100}},
        {{100, 100}, -3, {75, 0}, {25, 0, 50, 100}},
        {{100, 100}, 2, {100, 75}, {0, 25, 100, 50}},
        {{200, 100}, 1, {125, 0}, {75, 0, 50, 100}},
        {{200, 100}, 3, {75, 100}, {75, 0, 50, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turns);
        const ThumbnailPlacement p = thumbnailPlacement(picture, c.box, false, c.turns);
        // The matrix is applied to the unturned rect, so the test maps both a corner and the whole
        // rect to see where the picture ends up.
        const QTransform transform = p.matrix.toTransform();
        const QPointF corner = transform.map(p.rect.topLeft());
        EXPECT_NEAR(corner.x(), c.topLeftLandsAt.x(), 1e-4);
        EXPECT_NEAR(corner.y(), c.topLeftLandsAt.y(), 1e-4);
        const QRectF covered = transform.mapRect(p.rect);
        EXPECT_NEAR(covered.x(), c.covers.x(), 1e-4);
        EXPECT_NEAR(covered.y(), c.covers.y(), 1e-4);
        EXPECT_NEAR(covered.width(), c.covers.width(), 1e-4);
        EXPECT_NEAR(covered.height(), c.covers.height(), 1e-4);
    }
}

TEST_F(ImageThumbnailTest, DecodesBytesAtTheAskedSizeOrReportsAnError)
{
    const QByteArray photo = encodedImage(halvesImage({800, 400}, Qt::red, Qt::blue), "jpeg");
    item->setBytes(photo);
    ASSERT_TRUE(settles());
    EXPECT_EQ(item->status(), ImageThumbnail::Status::Ready);
    // The 800 × 400 photo fits 100 × 80 at scale min(100/800, 80/400) = 0.125, which gives 100 ×
    // 50.
    EXPECT_EQ(item->imageSize(), QSize(100, 50)) << "no decode size: fitted to the item";

    item->setDecodeWidth(220);
    EXPECT_TRUE(shows({220, 110}));
    // Each option is set back to 0 before the next one, so every check exercises a single option.
    item->setDecodeWidth(0);
    item->setDecodeSide(400);
    // A decode side of 400 bounds the longer side, so 800 × 400 halves to 400 × 200.
    EXPECT_TRUE(shows({400, 200}));
    item->setDecodeSide(0);
    item->setFillMode(ImageThumbnail::FillMode::Crop);
    // Crop covers 100 × 80 at scale max(100/800, 80/400) = 0.2, which gives 160 × 80.
    EXPECT_TRUE(shows({160, 80})) << "covers the item";
    item->setQuarterTurns(1);
    // Turned, the picture is 400 × 800, and covering 100 × 80 needs scale max(100/400, 80/800) =
    // 0.25, which gives 200 × 100 in the picture's own orientation.
    EXPECT_TRUE(shows({200, 100})) << "turned, the picture's width meets the item's height";

    item->setBytes("these bytes are no picture");
    ASSERT_TRUE(settles());
    EXPECT_EQ(item->status(), ImageThumbnail::Status::Error);
    EXPECT_TRUE(item->image().isNull());
}

TEST_F(ImageThumbnailTest, TheLastGivenWinsAndThePictureStaysWhileTheNextDecodes)
{
    QImage given(30, 20, QImage::Format_ARGB32_Premultiplied);
    given.fill(Qt::green);
    item->setImage(given);
    EXPECT_EQ(item->status(), ImageThumbnail::Status::Ready);
    EXPECT_EQ(item->image(), given);

    // A large picture starts decoding; the given one is still shown meanwhile.
    item->setDecodeSide(3000);
    // A 4000 × 3000 image decoded at side 3000 is large enough to still be Loading at the next
    // line.
    item->setBytes(encodedImage(halvesImage({4000, 3000}, Qt::red, Qt::blue), "png"));
    EXPECT_EQ(item->status(), ImageThumbnail::Status::Loading);
    EXPECT_EQ(item->image(), given);
    // An image given now wins over the decode still running.
    QImage later(10, 10, QImage::Format_ARGB32_Premultiplied);
    later.fill(Qt::yellow);
    item->setImage(later);
    // Let the decode finish and its answer arrive: it must not replace the image.
    zuvo::WorkerPool::codec().waitForDone();
    for (int i = 0; i < 3; ++i) // the answer hops back through queued calls
        QCoreApplication::processEvents();
    EXPECT_EQ(item->image(), later);
    EXPECT_EQ(item->status(), ImageThumbnail::Status::Ready);

    // Of two byte sets given in a row, the second shows.
    item->setDecodeSide(0);
    // Fitted, this 400 × 300 image would be 100 × 75, so a 50 × 40 result and a blue centre show
    // that the second set won.
    item->setBytes(encodedImage(halvesImage({400, 300}, Qt::red, Qt::red), "png"));
    item->setBytes(encodedImage(halvesImage({50, 40}, Qt::blue, Qt::blue), "png"));
    ASSERT_TRUE(settles());
    // Any late answer from the first decode is delivered before the checks.
    runQueuedWork();
    EXPECT_EQ(item->imageSize(), QSize(50, 40));
    EXPECT_TRUE(nearColour(item->image().pixel(25, 20), Qt::blue));
}

TEST_F(ImageThumbnailTest, IsAQmlTypeWithItsProperties)
{
    QQmlEngine engine;
    configureEngine(engine);
    QQmlComponent component(&engine);
    // Crop is written as the QML enum value, and the C++ getters below show that each property
    // reached the object.
    component.setData("import QtQuick\nimport Zuvo\nImageThumbnail { width: 72; height: 96; fillMode: "
                      "ImageThumbnail.Crop; quarterTurns: 1; decodeSide: 96 }",
                      QUrl("qrc:/test/Thumb.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << qPrintable(component.errorString());
    auto *thumb = qobject_cast<ImageThumbnail *>(object.get());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->fillMode(), ImageThumbnail::FillMode::Crop);
    EXPECT_EQ(thumb->quarterTurns(), 1);
    EXPECT_EQ(thumb->decodeSide(), 96);
}

TEST_F(ImageThumbnailTest, DrawsThePictureFittedCroppedAndTurned)
{
    // A white window makes the bands that fit leaves empty readable as white.
    window.setColor(Qt::white);
    item->setSize(QSizeF(100, 100));
    // The picture is 40 × 20, red on its left half and blue on its right.
    item->setImage(halvesImage({40, 20}, Qt::red, Qt::blue));
    struct Case {
        ImageThumbnail::FillMode mode;
        int turns;
        QPoint red;
        QPoint blue;
        QPoint empty; // the window shows through
        const char *why;
    };
    // Fitted, the picture covers y 25–75, so (50, 10) is in a band. Turned once, it covers x
    // 25–75, so (10, 50) is empty. Cropped, it fills the item, so no point is empty.
    const Case cases[] = {
        {ImageThumbnail::FillMode::Fit, 0, {20, 50}, {80, 50}, {50, 10}, "fitted: bands above and below"},
        {ImageThumbnail::FillMode::Fit, 1, {50, 20}, {50, 80}, {10, 50}, "a clockwise quarter: left goes up"},
        {ImageThumbnail::FillMode::Crop, 0, {20, 50}, {80, 50}, {-1, -1}, "cropped: the item is filled"},
        {ImageThumbnail::FillMode::Crop, 3, {50, 80}, {50, 20}, {-1, -1}, "three quarters: left goes down"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        item->setFillMode(c.mode);
        item->setQuarterTurns(c.turns);
        // The grab renders the current state, so each case's setters are seen without waiting.
        const QImage shown = window.grabWindow();
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(nearColour(shown.pixel(c.red), Qt::red, 30));
        EXPECT_TRUE(nearColour(shown.pixel(c.blue), Qt::blue, 30));
        if (c.empty.x() >= 0) {
            EXPECT_TRUE(nearColour(shown.pixel(c.empty), Qt::white, 30));
        }
    }
}

// A list's thumbnails read their row's bytes from the model in C++: each
// shows its own row, follows a changed row, and once the view and the model
// are gone nobody holds the bytes (a QML property would keep a script copy
// of them alive with the engine).
TEST_F(ImageThumbnailTest, ReadsItsRowFromTheModelAndKeepsNoCopyWhenGone)
{
    // These arrays are not const, so isDetached at the end can show whether anything else still
    // shares their data.
    QByteArray red = encodedImage(halvesImage({40, 40}, Qt::red, Qt::red), "png");
    QByteArray green = encodedImage(halvesImage({40, 40}, Qt::green, Qt::green), "png");
    const QByteArray blue = encodedImage(halvesImage({40, 40}, Qt::blue, Qt::blue), "png");
    auto *model = new QStandardItemModel;
    // The role name "bytes" is what each delegate's modelRole names.
    model->setItemRoleNames({{Qt::UserRole, "bytes"}});
    for (const QByteArray &bytes : {red, green}) {
        auto *row = new QStandardItem;
        row->setData(bytes, Qt::UserRole);
        model->appendRow(row);
    }
    {
        QQmlEngine engine;
        configureEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Zuvo\nItem {\n required property var pictures\n"
                          " Repeater { model: pictures; delegate: ImageThumbnail { required property int index;"
                          " width: 20; height: 20; model: pictures; modelRow: index; modelRole: \"bytes\" } } }",
                          QUrl("qrc:/test/List.qml"));
        std::unique_ptr<QObject> list(component.createWithInitialProperties({{"pictures", QVariant::fromValue(model)}}));
        ASSERT_TRUE(list) << qPrintable(component.errorString());
        auto *view = qobject_cast<QQuickItem *>(list.get());
        view->setParentItem(window.contentItem());
        const auto thumbs = [&] { // delegates hang in the item tree only
            QList<ImageThumbnail *> found;
            for (QQuickItem *child : view->childItems())
                if (auto *thumb = qobject_cast<ImageThumbnail *>(child))
                    found << thumb;
            return found;
        };
        ASSERT_TRUE(waitFor([&] {
            const QList<ImageThumbnail *> shown = thumbs();
            return shown.size() == 2
                   && std::all_of(shown.begin(), shown.end(), [](ImageThumbnail *t) { return !t->image().isNull(); });
        }));
        // The centre pixel of the thumbnail showing `row`. It returns 0 when no thumbnail shows
        // that row, which fails the colour checks.
        const auto colourOf = [&](int row) {
            for (ImageThumbnail *t : thumbs())
                if (t->modelRow() == row)
                    return t->image().pixel(t->image().width() / 2, t->image().height() / 2);
            return QRgb(0);
        };
        EXPECT_TRUE(nearColour(colourOf(0), Qt::red));
        EXPECT_TRUE(nearColour(colourOf(1), Qt::green));

        // Only row 1 changes, so row 0 must keep its red.
        model->item(1)->setData(blue, Qt::UserRole); // an edited entry
        ASSERT_TRUE(waitFor([&] { return nearColour(colourOf(1), Qt::blue); }));
        EXPECT_TRUE(nearColour(colourOf(0), Qt::red));

        // Delegates go first, then the model. Collection and queued work then release any decode
        // still holding bytes before the engine itself goes at the end of the block.
        list.reset();
        delete model;
        engine.collectGarbage();
        runQueuedWork();
    }
    EXPECT_TRUE(red.isDetached());
    EXPECT_TRUE(green.isDetached());
}
