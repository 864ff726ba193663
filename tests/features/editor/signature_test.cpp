/*
 * Tests two editor pieces: SignatureNotifier, which keeps a signature PNG as Base64 text under one
 * preference key, and SignaturePad, which turns presses and moves into a cropped, transparent PNG.
 * The notifier tests write through one PreferenceStore on a temporary JSON file. They then open
 * the same path again to see what a later run would read. The pad tests size the pad, draw, call
 * use() and decode the returned bytes to check the picture's size, ink and transparency.
 */
#include "core/preferencestore.h"
#include "features/editor/signaturenotifier.h"
#include "features/editor/signaturepad.h"
#include "support/testing.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// Converting to ARGB32 lets pixelColor() report alpha the same way for every check. Bytes that
// fail to decode give a null image, so the size assertions fail rather than crash.
QImage decodePng(const QByteArray &png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Whether `future` ends with true.
bool succeeded(WorkerFuture<bool> future)
{
    // A future that never finishes before waitFor gives up counts as a failure.
    if (!waitFor([&] { return future.isFinished(); }))
        return false;
    // A finished future that holds no result also counts as false, so result() is only read when a
    // value exists.
    return future.resultCount() > 0 && future.result();
}

} // namespace

TEST(SignatureNotifierTest, StoredValuesThatAreNoSignatureReadAsNoneAndStayAsTheyAre)
{
    // Only the "valid" case decodes to bytes. Every other stored string, and a missing key, must
    // read as no signature.
    const struct {
        const char *name;
        std::optional<QString> stored; // none: the key is missing
        std::optional<QByteArray> png;
    } cases[] = {
        {"missing", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"outside the alphabet", QStringLiteral("iVBOR*w0KGgo="), std::nullopt},
        {"url-safe alphabet", QStringLiteral("_-8A"), std::nullopt},
        {"not Latin-1", QStringLiteral("iVBO\u20ACw0K"), std::nullopt},
        {"valid", QStringLiteral("iVBORw0KGgo="), QByteArray("\x89PNG\r\n\x1a\n")},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        {
            auto store = PreferenceStore::open(path);
            if (c.stored) {
                ASSERT_TRUE(succeeded(store->setString(SignatureNotifier::kKey, *c.stored)));
            }
        }
        auto store = PreferenceStore::open(path);
        SignatureNotifier signature(*store);
        EXPECT_EQ(signature.png(), c.png) << c.name;
        // Reading must neither delete a stored value it cannot decode nor create a key that was
        // missing.
        EXPECT_EQ(store->contains(SignatureNotifier::kKey), c.stored.has_value()) << c.name;
        if (c.stored) {
            // A value that is no signature is not rewritten or normalised.
            EXPECT_EQ(store->getString(SignatureNotifier::kKey), *c.stored) << c.name << ": left alone";
        }
    }
}

TEST(SignatureNotifierTest, SaveIsSeenAtOnceAndByTheNextRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    // The explicit length of 12 is needed because the bytes hold a zero byte, where the plain
    // C-string constructor would stop.
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\xff?>", 12); // bytes whose Base64 holds '+' and '/'
    {
        auto store = PreferenceStore::open(path);
        SignatureNotifier signature(*store);
        QSignalSpy changed(&signature, &SignatureNotifier::changed);
        WorkerFuture<bool> saving = signature.save(png);
        // The new bytes, and one changed signal, are visible straight away, while the write is
        // still running.
        EXPECT_EQ(signature.png(), png) << "before the write ends";
        EXPECT_EQ(changed.size(), 1);
        EXPECT_TRUE(succeeded(saving));
        // The stored text is the standard Base64 of the bytes. The '+' and '/' characters in it
        // are kept as they are.
        EXPECT_EQ(store->getString(SignatureNotifier::kKey), QString::fromLatin1(png.toBase64()));
    }
    auto store = PreferenceStore::open(path);
    EXPECT_EQ(SignatureNotifier(*store).png(), png);
}

TEST(SignatureNotifierTest, AFailedWriteAnswersFalseAndKeepsTheSignatureForTheRun)
{
    QTemporaryDir dir;
    // A plain file named "file" is created so that "file/prefs.json" would need a folder where a
    // file already stands, and the store's write must fail.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = PreferenceStore::open(dir.filePath("file/prefs.json")); // a folder that cannot exist
    SignatureNotifier signature(*store);
    EXPECT_FALSE(succeeded(signature.save("png")));
    // The failed write still leaves the new signature in memory for the rest of the run.
    EXPECT_EQ(signature.png(), QByteArray("png"));
}

TEST(SignaturePadTest, ADotBecomesASixtyPixelSquareWithTheDotInItsCentre)
{
    SignaturePad pad;
    pad.setPadSize(QSizeF(480, 218));
    pad.press(QPointF(100, 50));
    QSignalSpy used(&pad, &SignaturePad::used);
    const QByteArray png = pad.use();
    ASSERT_EQ(used.size(), 1);
    EXPECT_EQ(used[0][0].toByteArray(), png);
    const QImage image = decodePng(png);
    // A single press with no move still gives ink, cropped to a 60 by 60 square.
    ASSERT_EQ(image.size(), QSize(60, 60));
    const QColor centre = image.pixelColor(30, 30);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(centre.rgb(), QColor(0x14, 0x28, 0x4B).rgb());
    for (QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59), QPoint(30, 20)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << "transparent at " << corner.x() << "," << corner.y();
    // The dot (radius 1.6, drawn 3 times larger) is centred: ink reaches as far each way.
    auto inked = [&](int x, int y) { return image.pixelColor(x, y).alpha() > 128; };
    EXPECT_TRUE(inked(26, 30) && inked(33, 30) && inked(30, 26) && inked(30, 33));
}

TEST(SignaturePadTest, AStrokeAtTheLeftEdgeIsCroppedThere)
{
    SignaturePad pad;
    pad.setPadSize(QSizeF(480, 218));
    pad.press(QPointF(0, 100));
    pad.move(QPointF(40, 104));
    pad.move(QPointF(80, 100));
    const QImage image = decodePng(pad.use());
    // Left 0 (not -10), right 90, top 90, bottom 114: times three.
    ASSERT_EQ(image.size(), QSize(270, 72));
    EXPECT_GT(image.pixelColor(0, 30).alpha(), 128) << "the stroke reaches the picture's left edge";
    // Column 269 is the last one. The ink ends 10 units, or 30 pixels, before it.
    EXPECT_EQ(image.pixelColor(269, 30).alpha(), 0);
}

TEST(SignaturePadTest, UseIsOfferedOnlyWithStrokesAndOnlyOnce)
{
    SignaturePad pad;
    pad.setPadSize(QSizeF(480, 218));
    QSignalSpy used(&pad, &SignaturePad::used);
    EXPECT_TRUE(pad.empty());
    EXPECT_FALSE(pad.canUse());
    // With no strokes, use() returns empty bytes and emits nothing.
    EXPECT_TRUE(pad.use().isEmpty());
    EXPECT_EQ(used.size(), 0);

    pad.press(QPointF(10, 10));
    pad.move(QPointF(20, 20));
    EXPECT_TRUE(pad.canUse());
    // Clearing drops the strokes, and use is offered no longer.
    pad.clear();
    EXPECT_TRUE(pad.empty());
    EXPECT_FALSE(pad.canUse());

    pad.press(QPointF(10, 10));
    // A pad given no size returns empty bytes even after a press.
    SignaturePad unsized; // no layout yet: nothing to crop against
    unsized.press(QPointF(10, 10));
    EXPECT_TRUE(unsized.use().isEmpty());

    // The first use() on a drawn pad returns bytes. After that, use is disabled and gives nothing,
    // so used fires exactly once.
    EXPECT_FALSE(pad.use().isEmpty());
    EXPECT_FALSE(pad.canUse()) << "disabled after the first press";
    EXPECT_TRUE(pad.use().isEmpty());
    EXPECT_EQ(used.size(), 1);
}
