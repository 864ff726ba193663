#pragma once

#include "features/ocr/domain/ocrpicture.h"
#include "ocrservice.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zuvo {

// One recognised page: the JPEG that was recognised, the page's size in
// points and what was read on it.
struct OcrPageResult {
    QByteArray image;
    double width = 0;
    double height = 0;
    OcrPage page;
};

// The pixels per point and JPEG quality of a PDF page sent to recognition.
inline constexpr double kOcrRenderScale = 2.8;
inline constexpr int kOcrJpegQuality = 90;

// One recognition run: the pages of a PDF or one picture, through
// OcrService. Up to `workers` pages are in flight at once (rendered on a
// thread of their own with their own engine context, then recognised);
// results stay in page order. One run per object; interface thread.
//
// The future gives every page's result in page order; it fails with the
// error of the earliest failed page (the first failure starts no more
// pages), and is cancelled after cancel() or when recognition is cancelled
// because the app closes. In every case it finishes only once no page is in
// flight. Destroying the object cancels the future and drops what is still
// in flight.
class OcrRun : public QObject {
    Q_OBJECT
public:
    OcrRun(OcrService service, int workers, QObject *parent = nullptr);
    ~OcrRun() override;

    QFuture<QList<OcrPageResult>> recognizePdf(const PdfSource &source, std::optional<QStringList> languages);
    QFuture<QList<OcrPageResult>> recognizePicture(const OcrPicture &picture, std::optional<QStringList> languages);

    // No page starts after this; the pages in flight finish and everything
    // is dropped.
    void cancel();
    bool cancelled() const { return m_cancelled; }

signals:
    // The number of pages done in page order.
    void progressed(int pagesDone, int pageCount);
    // The picture of the first page not yet done, once it is rendered.
    void previewChanged(const QByteArray &jpeg);

private:
    void pagesKnown(const std::vector<PageSize> &sizes);
    void pump();
    void startPage(int index);
    void recognizePage(int index, const QByteArray &jpeg);
    void pageDone(int index, const OcrPage &page);
    void pageFailed(int index, std::exception_ptr error);
    void pageLost(int index);
    void finishIfIdle();

    OcrService m_service;
    int m_workers;
    PdfSource m_source;
    std::optional<QStringList> m_languages;
    std::shared_ptr<QPromise<QList<OcrPageResult>>> m_promise;
    QList<OcrPageResult> m_pages;
    QList<bool> m_done;
    std::map<int, std::exception_ptr> m_failures; // by page index
    int m_pageCount = 0;
    int m_next = 0;
    int m_inFlight = 0;
    int m_doneInOrder = 0;
    bool m_cancelled = false;
    bool m_lost = false; // recognition or rendering cancelled under us: the app is closing
    bool m_finished = false;
    QByteArray m_preview;
};

} // namespace zuvo
