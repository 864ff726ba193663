#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <functional>
#include <map>

namespace zuvo::pdf {
class EngineContext;
class EngineDocument;
}

namespace zuvo {

// Building new documents out of the pages of existing ones, without
// rendering them. The functions taking an EngineContext run on the calling
// thread; the overloads without one queue the same work on the PDF worker.
// Each opens its sources with _open, names every document it creates from
// the source-name counter, and releases every document before it returns.
//
// A copied page keeps its annotations, links and form widgets; links into its
// own document land on the first output page made from their target, or are
// dropped when that page is not in the output. Nothing of the source's
// document-level data (outline, information, form dictionary) is copied.
//
// Throws PdfToolException for a source that cannot be used (unreadable also
// when the engine fails or runs out of memory while assembling), and
// std::out_of_range for page numbers and counts as each function says.

// One output page of a rearrangement.
struct PageEdit {
    int page = 1;         // 1-based page of the source
    int quarterTurns = 0; // clockwise, added to the page's rotation; any integer, taken modulo 4
};

struct MergeOutput {
    QByteArray bytes;
    int pageCount = 0; // the sum of the inputs' page counts
};

// A page picture with the size its page gets.
struct SizedPageImage {
    double height = 0; // points
    QByteArray jpeg;
    double width = 0;  // points
};

// The rotation in degrees (0, 90, 180, 270) of a page shown at `degrees`
// after `quarterTurns` more clockwise quarter turns.
int _turnedRotation(int degrees, int quarterTurns);

// All pages of all sources, in list order.
MergeOutput mergePdfs(pdf::EngineContext &context, const QList<PdfSource> &sources);

// One new document per group, holding the group's pages in its order
// (repeats allowed). An empty group or a page outside 1..M: out_of_range
// "Page outside 1..M".
QList<QByteArray> extractPageGroups(pdf::EngineContext &context, const PdfSource &source,
                                    const QList<QList<int>> &groups);

// The same, handing each new document to `sink` (with its group's index) as
// soon as it is made, so that only one is held at a time. What the sink
// throws ends the call.
void extractPageGroups(pdf::EngineContext &context, const PdfSource &source, const QList<QList<int>> &groups,
                       const std::function<void(qsizetype, QByteArray)> &sink);

// The pages of `group` from `doc`, already open from `source` with
// `context`, as one new document: what extractPageGroups makes of one group,
// for callers that keep the document open over many pages. Throws as
// extractPageGroups.
QByteArray _extractPageGroup(pdf::EngineContext &context, const pdf::EngineDocument &doc,
                             const PdfSource &source, const QList<int> &group);

// One output page per edit, in list order. out_of_range "No pages left" for
// no edits, "Page N outside 1..M" for the first edit outside the document.
QByteArray rearrangePdf(pdf::EngineContext &context, const PdfSource &source,
                        const QList<PageEdit> &edits);

// `count` empty pages of the displayed size of page `after` (page 1 when
// after is 0), placed after the first `after` pages. out_of_range "No pages
// to add" for count < 1, "Page N outside 0..M" for `after` outside 0..M.
QByteArray insertBlankPages(pdf::EngineContext &context, const PdfSource &source, int after,
                            int count);

// Each mapped page becomes one picture page of its own displayed size, with
// no text, links, annotations or rotation; other pages are copied. An empty
// map returns source.bytes itself. out_of_range "Page N outside 1..M" for
// the first key outside the document; std::invalid_argument when an image
// is not a JPEG file.
QByteArray replacePagesWithImages(pdf::EngineContext &context, const PdfSource &source,
                                  const std::map<int, QByteArray> &images);

// The same, each picture page at the size of its record.
QByteArray replacePagesWithSizedImages(pdf::EngineContext &context, const PdfSource &source,
                                       const std::map<int, SizedPageImage> &images);

WorkerFuture<MergeOutput> mergePdfs(const QList<PdfSource> &sources);
WorkerFuture<QList<QByteArray>> extractPageGroups(const PdfSource &source,
                                             const QList<QList<int>> &groups);
// The sink runs on the PDF worker.
WorkerFuture<void> extractPageGroups(const PdfSource &source, const QList<QList<int>> &groups,
                                std::function<void(qsizetype, QByteArray)> sink);
WorkerFuture<QByteArray> rearrangePdf(const PdfSource &source, const QList<PageEdit> &edits);
WorkerFuture<QByteArray> insertBlankPages(const PdfSource &source, int after, int count);
WorkerFuture<QByteArray> replacePagesWithImages(const PdfSource &source,
                                           const std::map<int, QByteArray> &images);
WorkerFuture<QByteArray> replacePagesWithSizedImages(const PdfSource &source,
                                                const std::map<int, SizedPageImage> &images);

} // namespace zuvo
