// Every operation that spreads work over the worker pools must end however
// few threads there are: Qt paints, scales and converts large images on its
// own global pool and waits there, so work of ours that waits on that pool
// starved it (flatten never ended on one CPU).

#include "features/converter/domain/imageconversion.h"
#include "features/pdf_tools/domain/compression.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/stamping.h"
#include "features/pdf_tools/singlefile/stamppainters.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"
#include "concurrency/workerpool.h"
#include "files/filesaving.h"
#include "pdf/enginedocument.h"
#include "pdf/pdfworker.h"
#include "pdf/viewer/viewerdocument.h"

#include "support/fakefiledialogs.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

using namespace zuvo;

namespace {

// Nothing while the operation runs; then whether it ended well.
using Running = std::function<std::optional<bool>()>;

template <class T> Running watching(WorkerFuture<T> work)
{
    return [work]() -> std::optional<bool> {
        if (!work.isFinished())
            return std::nullopt;
        try {
            work.waitForFinished();
            return !work.isCanceled();
        } catch (...) {
            return false;
        }
    };
}

// Text large enough that Qt converts and scales its picture in slices on its pool.
QByteArray textPng()
{
    return zuvo::test::encodedImage(fixtures::textPicture({QStringLiteral("Pools that cannot starve")}, {2400, 1600}, 90));
}

// Two A4 pages: at the tools' scales each is millions of pixels, which Qt
// splits onto its pool when it converts or draws them. ZUVO_POOLS_PDF names
// a real document instead (say, a long manual under taskset -c 0).
const QByteArray &document()
{
    static const QByteArray pdf = [] {
        QFile file(qEnvironmentVariable("ZUVO_POOLS_PDF"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : fixtures::pages({{}, {}});
    }();
    return pdf;
}

struct Operation {
    const char *name;
    std::function<Running()> start; // on the interface thread
};

Running stamp(StampPainter painter)
{
    return watching(stampPages(source(document()), std::move(painter), StampOptions{}));
}

OcrChannel &ocrChannel()
{
    static OcrChannel *channel = [] {
        auto *made = new OcrChannel; // lives for the process, as the app's
        static OcrBackend backend(OcrBackend::Options{.workers = 1});
        backend.install(*made);
        return made;
    }();
    return *channel;
}

const std::vector<Operation> &operations()
{
    static const std::vector<Operation> all{
        {"Flatten", [] { return watching(flattenPdf(source(document()), ignoreProgress)); }},
        {"PageNumbers",
         [] {
             return stamp([](QPainter &canvas, QSizeF size, int page, int count) {
                 paintPageNumber(canvas, size, NumberPosition::bottomRight,
                                 formatPageNumber(page, count, NumberStyle::plain, {}), 0.03);
             });
         }},
        {"Watermark",
         [] {
             return stamp([](QPainter &canvas, QSizeF size, int, int) {
                 paintWatermark(canvas, size, true, QStringLiteral("DRAFT"), true, 0.3, 0.1);
             });
         }},
        {"Grayscale", [] { return stamp([](QPainter &canvas, QSizeF size, int, int) { paintGrayscale(canvas, size); }); }},
        {"Crop", [] { return watching(cropPages(source(document()), ignoreProgress, 0.1, 0.1, 0.1, 0.1)); }},
        {"Compress",
         [] { return watching(compressPdf(source(document()), [] { return false; }, ignoreProgress, 60, 1.5)); }},
        {"PdfToImages",
         [] {
             QList<int> every;
             for (int page = 1; page <= readPageCount(ctx(), source(document())); ++page)
                 every << page;
             return watching(renderPdfPages(source(document()), every, PageImageFormat::jpg, 2.5, {}));
         }},
        {"ImagesToPdf",
         [] {
             const QByteArray picture = textPng();
             return watching(imagesToPdfInBackground(ImagesToPdfRequest{{picture, picture}}));
         }},
        {"ConvertImage",
         [] {
             return watching(convertImageInBackground(
                 ConversionRequest{textPng(), OutputFormat::jpg, 80, 150, false}));
         }},
        {"ViewerRender",
         [] {
             auto viewer = std::make_shared<pdf::ViewerDocument>();
             viewer->open(pdf::ViewerSource{QStringLiteral("doc.pdf"), {}, document()});
             Running rendering = watching(viewer->render(0, QSize(2500, 3500), std::make_shared<pdf::RenderCookie>()));
             return Running([viewer, rendering] { return rendering(); });
         }},
        {"Ocr",
         [] {
             QFuture<OcrReply> reply = ocrChannel().invoke(
                 QStringLiteral("recognize"), QVariantMap{{QStringLiteral("bytes"), textPng()}});
             return Running([reply]() -> std::optional<bool> {
                 if (!reply.isFinished())
                     return std::nullopt;
                 return reply.resultCount() > 0 && reply.result().kind == OcrReply::Kind::success;
             });
         }},
    };
    return all;
}

struct Squeeze {
    const char *name;
    int threads; // for Qt's pool and each of ours
    int copies;  // of the operation at once
};

void PrintTo(const Operation &operation, std::ostream *out) { *out << operation.name; }
void PrintTo(const Squeeze &squeeze, std::ostream *out) { *out << squeeze.name; }

class WorkerPoolsTest : public ::testing::TestWithParam<std::tuple<Operation, Squeeze>> {
protected:
    void SetUp() override
    {
        m_global = QThreadPool::globalInstance()->maxThreadCount();
        m_jobs = WorkerPool::jobs().maxThreadCount();
        m_pages = WorkerPool::pages().maxThreadCount();
        m_codec = WorkerPool::codec().maxThreadCount();
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->setMaxThreadCount(m_global);
        WorkerPool::jobs().setMaxThreadCount(m_jobs);
        WorkerPool::pages().setMaxThreadCount(m_pages);
        WorkerPool::codec().setMaxThreadCount(m_codec);
    }
    static void squeeze(int threads)
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        WorkerPool::jobs().setMaxThreadCount(threads);
        WorkerPool::pages().setMaxThreadCount(threads);
        WorkerPool::codec().setMaxThreadCount(threads);
    }

private:
    int m_global = 0, m_jobs = 0, m_pages = 0, m_codec = 0;
};

TEST_P(WorkerPoolsTest, EndsHoweverFewThreadsThereAre)
{
    const auto &[operation, limits] = GetParam();
    squeeze(limits.threads);
    std::vector<Running> runs;
    for (int i = 0; i < limits.copies; ++i)
        runs.push_back(operation.start());

    const auto allEnded = [&] {
        for (const Running &run : runs) {
            if (!run())
                return false;
        }
        return true;
    };
    if (!waitFor(allEnded)) {
        // Its threads wait for ever: nothing can end this process cleanly.
        std::fprintf(stderr, "%s did not end on %d threads with %d at once: the pools starve\n", operation.name,
                     limits.threads, limits.copies);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (const Running &run : runs)
        EXPECT_TRUE(*run()) << operation.name << " failed";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, WorkerPoolsTest,
    ::testing::Combine(::testing::ValuesIn(operations()),
                       ::testing::Values(Squeeze{"OneThread", 1, 1}, Squeeze{"TwoAtOnceOnTwoThreads", 2, 2})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Whether a job of the job pool may wait for `work`.
template <class T> bool aJobMayWaitFor(const WorkerFuture<T> &work)
{
    return runInBackground(WorkerPool::jobs(), [work] {
               try {
                   work.waitForFinished();
                   return true;
               } catch (const std::logic_error &) {
                   return false;
               }
           })
        .result();
}

// The rule the pools keep: a job waits only for work of a pool below its own.
TEST(WorkerPoolRanks, AJobWaitsOnlyForPoolsBelowItsOwn)
{
    const auto waitsFor = [](WorkerPool &outer, WorkerPool &inner) {
        return runInBackground(outer, [&inner] {
                   try {
                       runInBackground(inner, [] { return 1; }).result();
                       return true;
                   } catch (const std::logic_error &) {
                       return false;
                   }
               })
            .result();
    };
    struct Case {
        const char *why;
        WorkerPool &outer;
        WorkerPool &inner;
        bool allowed;
    } cases[] = {
        {"a whole operation waits for its pages", WorkerPool::jobs(), WorkerPool::pages(), true},
        {"a page waits for its encoding", WorkerPool::pages(), WorkerPool::codec(), true},
        {"a job never waits for another job", WorkerPool::jobs(), WorkerPool::jobs(), false},
        {"a page never waits for a whole operation", WorkerPool::pages(), WorkerPool::jobs(), false},
        {"encoding waits for nothing of ours", WorkerPool::codec(), WorkerPool::codec(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(waitsFor(c.outer, c.inner), c.allowed) << c.why;

    // The PDF worker ranks above every pool; no pool job may wait for it.
    EXPECT_FALSE(aJobMayWaitFor(pdf::PdfWorker::instance().submit([](pdf::EngineContext &) { return 1; })));
}

// A future is a worker's only with the rank of the thread that finishes it:
// a bare QFuture, finished who knows where, never passes for one.
static_assert(!std::is_convertible_v<QFuture<int>, WorkerFuture<int>>);
static_assert(!std::is_convertible_v<QFuture<void>, WorkerFuture<void>>);
static_assert(!std::is_constructible_v<WorkerFuture<int>, QFuture<int>>);
static_assert(std::is_constructible_v<WorkerFuture<int>, QFuture<int>, WorkerRank>);

// Work that finishes a promise of its own on a job keeps the job's rank.
TEST(WorkerPoolRanks, ASaveIsWaitedForAsAJob)
{
    FakeFileDialogs dialogs; // the dialog is cancelled: nothing is written
    WorkerFuture<SaveOutcome> saving = saveFiles(dialogs, {NamedBytes{QStringLiteral("a.txt"), "a"}});
    EXPECT_FALSE(aJobMayWaitFor(saving));
    EXPECT_EQ(saving.result().count, 0); // the interface thread may wait
}

} // namespace
