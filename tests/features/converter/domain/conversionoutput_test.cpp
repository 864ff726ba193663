#include "features/converter/domain/imageconversion.h"

#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "concurrency/workerpool.h"
#include "support/imagefixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <mutex>

#include <sys/resource.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

QByteArray writtenBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stored 40 x 20, red left, blue right, its EXIF turning it a quarter.
QByteArray quarterTurnedJpeg() { return withExifOrientation(encodedImage(halvesImage({40, 20}, Qt::red, Qt::blue), "jpeg", 95), 6); }

// A picture of noise: every encoder's output is many kilobytes.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = state | 0xff000000u;
        }
    }
    return image;
}

// While one lives, a file of this process cannot grow past `bytes`: a
// write beyond fails as on a full disk (EFBIG), whoever runs the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit lowered = m_before;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

} // namespace

// An output that cannot be written is the folder's failure on every format
// and on a PDF's pages, whatever each encoder says of it ("Unknown error",
// "disk full?"): a file that stops growing midway, a folder that cannot be
// one, a page's JPEG whose spill finds no temporary folder. A picture that
// is no picture, or an output written whole, is left as it was.
TEST(ConversionOutput, AnOutputThatCannotBeWrittenIsTheFoldersOnEveryFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a file, not a folder");
    }
    const QByteArray picture = encodedImage(noise({200, 150}), "png");
    for (const OutputFormat format :
         {OutputFormat::jpg, OutputFormat::png, OutputFormat::bmp, OutputFormat::webp, OutputFormat::gif,
          OutputFormat::tiff}) {
        SCOPED_TRACE(formatInfo(format).label.toStdString());
        ConversionRequest request{picture, format, 90, 100, false};
        request.outputPath = dir.filePath(QStringLiteral("out"));
        ConversionResult result;
        {
            const FileSizeLimit full(4096);
            result = convertImage(request);
        }
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(result.unwritten);
        EXPECT_FALSE(QFile::exists(request.outputPath));

        request.outputPath = notAFolder + QStringLiteral("/out");
        result = convertImage(request);
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(result.unwritten);

        request.outputPath = dir.filePath(QStringLiteral("out"));
        EXPECT_FALSE(convertImage(request).failed);
        EXPECT_TRUE(QFile::remove(request.outputPath));
        ConversionRequest junk{QByteArray("not a picture"), format};
        junk.outputPath = request.outputPath;
        result = convertImage(junk);
        EXPECT_TRUE(result.failed);
        EXPECT_FALSE(result.unwritten);
    }

    // A PDF page's JPEG spills at once where the budget holds only its
    // picture, into a temporary folder that cannot be one.
    const QByteArray page = encodedImage(noise({1024, 768}), "png");
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    budget.setCapacity(imageDecodeCost(page));
    ImagesToPdfResult spilled;
    spilled.pdf = imagesToPdf({{page}}, &spilled.unreadable, &spilled.refusal, &spilled.unwritten);
    EXPECT_TRUE(spilled.pdf.has_value()); // with a folder to spill to
    EXPECT_FALSE(spilled.unwritten);
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    ImagesToPdfResult nowhere;
    nowhere.pdf = imagesToPdf({{page}}, &nowhere.unreadable, &nowhere.refusal, &nowhere.unwritten);
    ImagesToPdfResult junk;
    junk.pdf = imagesToPdf({{QByteArray("not a picture")}}, &junk.unreadable, &junk.refusal, &junk.unwritten);
    if (hadTmpdir)
        qputenv("TMPDIR", tmpdir);
    else
        qunsetenv("TMPDIR");
    budget.setCapacity(capacity);
    EXPECT_FALSE(nowhere.pdf.has_value());
    EXPECT_TRUE(nowhere.unwritten);
    EXPECT_EQ(nowhere.unreadable, 0);
    EXPECT_FALSE(junk.pdf.has_value());
    EXPECT_FALSE(junk.unwritten);
    EXPECT_EQ(budget.inUse(), 0);
}

// A conversion with a file to write goes straight into it as it is encoded:
// nothing comes back in memory, the file holds what the bytes would have
// (the carried EXIF block too), and a failed one leaves what was there.
TEST(ConversionOutput, EachFormatIsWrittenToItsFileAndAFailureLeavesTheFileAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        OutputFormat format;
        QByteArray magic;
        bool carriesExif;
    } cases[] = {
        {OutputFormat::jpg, "\xFF\xD8\xFF", true}, {OutputFormat::png, "\x89PNG", true},
        {OutputFormat::bmp, "BM", false},          {OutputFormat::webp, "RIFF", false},
        {OutputFormat::gif, "GIF89a", false},      {OutputFormat::tiff, "II*", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(formatInfo(c.format).label.toStdString());
        ConversionRequest request{quarterTurnedJpeg(), c.format, 90, 100, true};
        request.outputPath = dir.filePath(formatInfo(c.format).extension);
        const ConversionResult result = convertImage(request);
        ASSERT_FALSE(result.failed);
        EXPECT_FALSE(result.bytes.has_value());
        const QByteArray written = writtenBytes(request.outputPath);
        EXPECT_EQ(result.size, written.size());
        EXPECT_TRUE(written.startsWith(c.magic));
        const std::optional<QImage> back = decodeImage(written);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size(), QSize(20, 40));
        EXPECT_EQ(readExifBlock(written).isEmpty(), !c.carriesExif);
        if (c.carriesExif) {
            EXPECT_EQ(exifOrientation(readExifBlock(written)), 1); // the pixels are upright already
        }

        // The same request without a file answers the same bytes in memory.
        ConversionRequest inMemory = request;
        inMemory.outputPath.clear();
        if (c.format != OutputFormat::webp) { // libwebp's own output is not byte for byte the same on every run
            EXPECT_EQ(convertImage(inMemory).bytes.value_or(QByteArray()), written);
        }
    }

    // A source that is no picture, and a file in a folder that is not there:
    // what the path held stays, and nothing is left beside it.
    const QString kept = dir.filePath(QStringLiteral("kept.png"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    ConversionRequest junk{QByteArray("not a picture"), OutputFormat::png};
    junk.outputPath = kept;
    EXPECT_TRUE(convertImage(junk).failed);
    ConversionRequest nowhere{quarterTurnedJpeg(), OutputFormat::png};
    nowhere.outputPath = dir.filePath(QStringLiteral("missing/out.png"));
    EXPECT_TRUE(convertImage(nowhere).failed);
    EXPECT_EQ(writtenBytes(kept), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
}

// The encoders that hold more than a few rows (WebP, GIF) hold it inside
// the picture budget: with room for the picture but not for their planes,
// the conversion is refused rather than held outside it.
TEST(ConversionOutput, WholeEncodedBytesAreReservedFromTheBudget)
{
    QTemporaryDir dir;
    const QByteArray png = encodedImage(halvesImage({400, 300}, Qt::red, Qt::blue), "png");
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    const qint64 picture = 400 * 300 * 4;
    // Room for the picture, the encoder's own planes (WebP's YUV, 1.5 bytes
    // a pixel; GIF's colour planes, 4) and half a byte a pixel more, not for
    // the bytes beside them.
    for (const auto &[format, room] :
         {std::pair{OutputFormat::webp, picture / 2}, std::pair{OutputFormat::gif, picture * 9 / 8}}) {
        SCOPED_TRACE(formatInfo(format).label.toStdString());
        ConversionRequest request{png, format, 90, 100, false};
        request.outputPath = dir.filePath(formatInfo(format).extension);
        budget.setCapacity(picture + room);
        EXPECT_TRUE(convertImage(request).failed);
        budget.setCapacity(capacity);
        EXPECT_FALSE(convertImage(request).failed);
        EXPECT_EQ(budget.inUse(), 0);
    }
}

// A conversion is weighed whole before its work: one whose decode, scaled
// copy and encoder cannot fit the budget together is refused with what it
// needs, before a pixel is decoded (a picture whose rows do not decode is
// refused for its size, not found damaged), leaving no file; the same
// picture to a format that streams, or smaller, still converts.
TEST(ConversionOutput, AConversionThatCannotFitIsRefusedBeforeItsWork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    const qint64 small = 7 << 20;
    const QByteArray photo = flatPng({1000, 1000}, Qt::darkCyan);   // 4 MB decoded
    const QByteArray rowless = pngHeaderClaiming(1000, 1000);          // a header, no rows
    QImage clear(600, 600, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    clear.setPixelColor(0, 0, Qt::red);
    const QByteArray see = encodedImage(clear, "png");
    struct Case {
        const char *why;
        QByteArray bytes;
        OutputFormat format;
        int scale;
        bool converts;
        bool weighed; // refused for what it needs
    } cases[] = {
        {"WebP's planes beside the picture", photo, OutputFormat::webp, 100, false, true},
        {"GIF's colour planes beside the picture", photo, OutputFormat::gif, 100, false, true},
        {"weighed from the header alone", rowless, OutputFormat::webp, 100, false, true},
        {"a scaled copy beside the picture", photo, OutputFormat::png, 150, false, true},
        {"WebP's alpha coder, as the header states transparency", see, OutputFormat::webp, 100, false, true},
        {"PNG streams: the picture alone", photo, OutputFormat::png, 100, true, false},
        {"WebP at half the size", photo, OutputFormat::webp, 50, true, false},
        {"GIF at half the size", photo, OutputFormat::gif, 50, true, false},
        {"the same transparent picture to JPG", see, OutputFormat::jpg, 100, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ConversionRequest request{c.bytes, c.format, 90, c.scale, false};
        request.outputPath = QDir(folder).filePath(QStringLiteral("out"));
        budget.setCapacity(small);
        const ConversionResult result = convertImage(request);
        budget.setCapacity(capacity);
        EXPECT_EQ(budget.inUse(), 0);
        EXPECT_EQ(result.failed, !c.converts);
        EXPECT_EQ(QFile::exists(request.outputPath), c.converts);
        if (c.converts) {
            EXPECT_EQ(result.needs, 0);
            EXPECT_TRUE(QFile::remove(request.outputPath));
        } else {
            EXPECT_EQ(result.refusal.kind, ImageRefusal::Kind::tooLarge);
            EXPECT_GT(result.needs, small);
            EXPECT_EQ(result.budget, small);
        }
        EXPECT_TRUE(QDir(folder).isEmpty()); // no temporary file left beside it
    }
}

// A merge of many pages tells each page as it is added, and once it is
// cancelled starts no further page and answers nothing.
TEST(ImagesToPdfProgress, EveryPageIsToldAndCancelStopsBetweenPages)
{
    const QSize page(600, 800);
    QList<TiffPage> pages;
    for (int i = 0; i < 12; ++i)
        pages << TiffPage{page, 1, 1, TiffCompression::group4, 0, {}, {faxGroup4White(page)}};
    const QByteArray tiff = tiffFile(pages);

    std::mutex lock;
    QList<std::pair<int, int>> told;
    ImagesToPdfRequest request{{tiff, tiff}};
    request.progress = [&](int done, int total) {
        std::lock_guard hold(lock);
        told.append({done, total});
    };
    WorkerFuture<ImagesToPdfResult> whole = imagesToPdfInBackground(request);
    whole.waitForFinished();
    ASSERT_EQ(whole.resultCount(), 1);
    EXPECT_TRUE(whole.result().pdf.has_value());
    ASSERT_EQ(told.size(), 25);
    for (int i = 0; i <= 24; ++i)
        EXPECT_EQ(told[i], std::pair(i, 24));

    // Cancelled while the first page is being added: the pages in flight end, no other starts.
    told.clear();
    std::promise<void> firstAdded;
    std::promise<void> cancelled;
    request.progress = [&](int done, int total) {
        {
            std::lock_guard hold(lock);
            told.append({done, total});
        }
        if (done == 1) {
            firstAdded.set_value();
            cancelled.get_future().wait();
        }
    };
    WorkerFuture<ImagesToPdfResult> stopped = imagesToPdfInBackground(request);
    firstAdded.get_future().wait();
    stopped.cancel();
    cancelled.set_value();
    stopped.waitForFinished();
    EXPECT_TRUE(stopped.isCanceled());
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{0, 24}, {1, 24}}));
    WorkerPool::codec().waitForDone(); // every page job already ended with the merge
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}
