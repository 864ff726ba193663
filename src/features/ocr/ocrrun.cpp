/*
 * Recognises one PDF or one picture and delivers all its pages in a single future. For a PDF, it
 * reads the page sizes first; pump then starts pages in order, keeping at most m_workers in
 * flight. Each page is rendered to JPEG and then sent to the service's recognize. pageDone,
 * pageFailed and pageLost each lower the in-flight count and call pump again, which stops starting
 * pages once the run is cancelled, lost or failed. finishIfIdle settles the promise once nothing
 * is in flight: with the lowest failed page's exception, as cancelled, or with every page.
 */
#include "ocrrun.h"

#include "concurrency/futurecontext.h"
#include "features/pdf_tools/domain/pagerendering.h"

#include <stdexcept>

namespace zuvo {

OcrRun::OcrRun(OcrService service, int workers, QObject *parent)
    : QObject(parent), m_service(service), m_workers(std::max(1, workers)),
      m_promise(std::make_shared<QPromise<QList<OcrPageResult>>>())
{
}

OcrRun::~OcrRun()
{
    // A promise that is still open is cancelled and finished, so whoever waits on its future is
    // not left hanging.
    if (!m_finished) {
        m_promise->future().cancel();
        m_promise->finish();
    }
}

QFuture<QList<OcrPageResult>> OcrRun::recognizePdf(const PdfSource &source, std::optional<QStringList> languages)
{
    m_source = source;
    m_languages = std::move(languages);
    m_promise->start();
    m_inFlight = 1; // the size read counts as work in flight: a cancel waits for it
    WorkerFuture<std::vector<PageSize>> sizes;
    try {
        sizes = readPageSizes(source);
    } catch (...) {
        sizes = failedFuture();
    }
    whenFinished(this, sizes, [this](QFuture<std::vector<PageSize>> done) {
        --m_inFlight;
        try {
            done.waitForFinished();
            if (done.isCanceled() || done.resultCount() == 0) {
                // An unread page count is treated like a lost page: the run ends as cancelled.
                m_lost = true;
                finishIfIdle();
                return;
            }
            pagesKnown(done.result());
        } catch (...) {
            // A failed size read is filed under page 0.
            m_failures.emplace(0, std::current_exception());
            finishIfIdle();
        }
    });
    return m_promise->future();
}

QFuture<QList<OcrPageResult>> OcrRun::recognizePicture(const OcrPicture &picture, std::optional<QStringList> languages)
{
    m_languages = std::move(languages);
    m_promise->start();
    m_pageCount = 1;
    // Setting m_next to the page count stops pump from rendering. The picture is already a JPEG,
    // so it goes straight to recognition, and the in-flight count of 1 covers that call.
    m_next = 1;
    m_pages = {OcrPageResult{picture.jpeg, picture.width, picture.height, {}}};
    m_done = {false};
    m_inFlight = 1;
    recognizePage(0, picture.jpeg);
    return m_promise->future();
}

void OcrRun::cancel()
{
    m_cancelled = true;
}

void OcrRun::pagesKnown(const std::vector<PageSize> &sizes)
{
    m_pageCount = int(sizes.size());
    for (const PageSize &size : sizes)
        m_pages << OcrPageResult{{}, size.width, size.height, {}};
    m_done = QList<bool>(m_pageCount, false);
    emit progressed(0, m_pageCount);
    pump();
}

void OcrRun::pump()
{
    // For example, with 3 workers and 10 pages, pages 0 to 2 start now, and each page that ends
    // lets the next one start.
    while (!m_cancelled && !m_lost && m_failures.empty() && m_inFlight < m_workers && m_next < m_pageCount)
        startPage(m_next++);
    finishIfIdle();
}

void OcrRun::startPage(int index)
{
    ++m_inFlight;
    RenderPagesOptions options;
    options.jpgQuality = kOcrJpegQuality;
    WorkerFuture<QList<QByteArray>> rendering;
    try {
        // Its own thread and engine context: the viewer's PDF worker stays free.
        rendering = renderPdfPages(m_source, {index + 1}, PageImageFormat::jpg, kOcrRenderScale, options);
    } catch (...) {
        rendering = failedFuture();
    }
    whenFinished(this, rendering, [this, index](QFuture<QList<QByteArray>> done) {
        QByteArray jpeg;
        try {
            done.waitForFinished();
            if (done.isCanceled() || done.resultCount() == 0)
                return pageLost(index);
            // value(0) is empty when the list is, so a missing picture also ends in the failure
            // below.
            jpeg = done.result().value(0);
            if (jpeg.isEmpty())
                throw std::runtime_error("the page rendered to no picture");
        } catch (...) {
            return pageFailed(index, std::current_exception());
        }
        m_pages[index].image = jpeg;
        // A page becomes the preview only if it is the first page not yet done and nothing is
        // shown yet. This fills the gap pageDone leaves when the next page is not drawn.
        if (index == m_doneInOrder && m_preview.isEmpty()) {
            m_preview = jpeg;
            emit previewChanged(jpeg);
        }
        recognizePage(index, jpeg);
    });
}

void OcrRun::recognizePage(int index, const QByteArray &jpeg)
{
    whenFinished(this, m_service.recognize(jpeg, m_languages), [this, index](QFuture<OcrPage> done) {
        OcrPage page;
        try {
            done.waitForFinished();
            if (done.isCanceled() || done.resultCount() == 0)
                return pageLost(index);
            page = done.result();
        } catch (...) {
            return pageFailed(index, std::current_exception());
        }
        pageDone(index, page);
    });
}

void OcrRun::pageDone(int index, const OcrPage &page)
{
    --m_inFlight;
    m_pages[index].page = page;
    m_done[index] = true;
    const int before = m_doneInOrder;
    // For example, with done flags [no, yes, yes], finishing page 0 moves the count from 0 to 3,
    // so progressed(3, 3) is sent once.
    while (m_doneInOrder < m_pageCount && m_done[m_doneInOrder])
        ++m_doneInOrder;
    if (m_doneInOrder != before) {
        emit progressed(m_doneInOrder, m_pageCount);
        // The preview follows the first page not yet done, once it is drawn.
        m_preview = m_doneInOrder < m_pageCount ? m_pages[m_doneInOrder].image : QByteArray();
        if (!m_preview.isEmpty())
            emit previewChanged(m_preview);
    }
    pump();
}

void OcrRun::pageFailed(int index, std::exception_ptr error)
{
    --m_inFlight;
    // The map is ordered by page index, so begin() is the lowest failed page.
    m_failures.emplace(index, error);
    pump();
}

void OcrRun::pageLost(int)
{
    --m_inFlight;
    m_lost = true;
    pump();
}

void OcrRun::finishIfIdle()
{
    if (m_finished || m_inFlight > 0)
        return;
    const bool stopped = m_cancelled || m_lost || !m_failures.empty();
    // While the run is not stopped and some pages are still unstarted, it is not finished; pump
    // will start more.
    if (!stopped && m_next < m_pageCount)
        return;
    m_finished = true;
    if (!m_failures.empty()) {
        m_promise->setException(m_failures.begin()->second); // the earliest failed page
    } else if (m_cancelled || m_lost) {
        m_promise->future().cancel();
    } else {
        // The pages are copied, and the copy is moved into the result.
        QList<OcrPageResult> results = m_pages;
        m_promise->addResult(std::move(results));
    }
    m_promise->finish();
}

} // namespace zuvo
