#pragma once

#include "concurrency/workerfuture.h"
#include "pdf/texthit.h"
#include "pdfsource.h"
#include "textblocks.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

// Reading the text layer of pages. The functions taking an EngineContext run
// on the calling thread with that context; every document they open is
// released before they return, on every path (also when a callback throws).
// Open failures throw PdfToolException as _open decides; a page whose text
// cannot be allocated throws PdfToolException(unreadable).

// (pages done, page count), called after every page on the working thread.
using TextProgress = std::function<void(int, int)>;

// The page's text as the engine reads it (lines end in "\n"); "" without a
// text layer. Throws std::out_of_range "Page N outside 1..M".
QString readPageText(pdf::EngineContext &context, const PdfSource &source, int page);

// Each page's text trimmed; the non-empty ones joined by one empty line.
// Throws std::invalid_argument without an onProgress.
QString readAllText(pdf::EngineContext &context, const PdfSource &source,
                    const TextProgress &onProgress);

// Each page's text as readPageText gives it (untrimmed; "" for a page
// without text), in page order, from one open of the document. Throws
// std::invalid_argument without an onProgress.
QStringList readPageTexts(pdf::EngineContext &context, const PdfSource &source,
                          const TextProgress &onProgress);

// Each page's text as the page shows its lines, for reading tables: words
// on one baseline form one line even when the engine reads them in separate
// blocks, lines run from top to bottom, and words further apart than a
// space are set apart by two or more spaces. As readPageTexts otherwise.
QStringList readLaidOutPageTexts(pdf::EngineContext &context, const PdfSource &source,
                                 const TextProgress &onProgress);

// Every occurrence of each term, ignoring letter case: page by page, term by
// term in the given order, occurrences in text order, not overlapping. Terms
// are trimmed; with no term left nothing is opened. Letter case is folded
// one character at a time so folding never moves the hit boxes. Throws
// std::invalid_argument without an onProgress.
QList<TextHit> findTextHits(pdf::EngineContext &context, const PdfSource &source,
                            const QStringList &terms, const TextProgress &onProgress);

// As findTextHits, but handing each page's hits to onPage as soon as that
// page and every one before it are searched, in page order, on the calling
// thread; a page without hits is handed over too (with none), so onPage is
// the progress as well. Throws std::invalid_argument without an onPage.
void findTextHitsByPage(pdf::EngineContext &context, const PdfSource &source,
                        const QStringList &terms, const PageHits &onPage);

// findTextHitsByPage for one term: the search the viewer's PdfTextSearcher
// is handed, since the view stands below the features.
void findTermByPage(pdf::EngineContext &context, const QString &name, const QByteArray &bytes,
                    const QString &term, const PageHits &onPage);

// What a redaction has to remove: every drawn occurrence of the terms, and
// the pages where a term is only in what an annotation or field says
// without drawing it (a note's contents, a field's value, an author).
struct RedactionHits {
    // The boxes to cover, searching all that is drawn: page contents,
    // annotations and form fields. An occurrence broken over lines has a
    // box on each of its lines.
    QList<TextHit> drawn;
    // Drawn occurrences: one broken over lines counts once.
    int drawnCount = 0;
    // Pages without drawn occurrences whose annotations or fields hold a
    // term in their texts, in page order; and how many such annotations.
    QList<int> unseenPages;
    int unseenCount = 0;

    int count() const { return drawnCount + unseenCount; }
};

// Looks for the terms as findTextHits does (same folding, same order) in
// everything a page draws, and in its annotations' texts when nothing is
// drawn. Unlike findTextHits, a term is also found where a line break
// falls inside it: a hyphen at the line end is passed over, a break may
// stand for a space of the term, and a break with no hyphen inside a word
// joins only whole words ("1234" ending a line and "5678" starting the
// next are "12345678"). After a break the term goes on on the line below in
// the same column, else on the line the engine reads next, so a margin note
// read between the two halves does not hide it. Throws as findTextHits.
RedactionHits findRedactionHits(pdf::EngineContext &context, const PdfSource &source,
                                const QStringList &terms, const TextProgress &onProgress);

// The page's characters cut into runs on one line, in reading order.
// Throws std::out_of_range "Page N outside 1..M".
QList<TextRun> readTextRuns(pdf::EngineContext &context, const PdfSource &source, int page);

// groupTextBlocks of the page's runs, with the page's displayed size.
// Throws std::out_of_range "Page N outside 1..M".
PageTextBlocks readTextBlocks(pdf::EngineContext &context, const PdfSource &source, int page);

// The short reads run on the PDF worker, in order with the viewer's jobs.
WorkerFuture<QString> readPageText(const PdfSource &source, int page);
WorkerFuture<QList<TextRun>> readTextRuns(const PdfSource &source, int page);
WorkerFuture<PageTextBlocks> readTextBlocks(const PdfSource &source, int page);

// The whole-document reads run on a background thread with its own engine
// context, so they never hold up the viewer; onProgress runs on that thread.
WorkerFuture<QString> readAllText(const PdfSource &source, TextProgress onProgress);
WorkerFuture<QStringList> readPageTexts(const PdfSource &source, TextProgress onProgress);
WorkerFuture<QList<TextHit>> findTextHits(const PdfSource &source, const QStringList &terms,
                                     TextProgress onProgress);
WorkerFuture<RedactionHits> findRedactionHits(const PdfSource &source, const QStringList &terms,
                                         TextProgress onProgress);

} // namespace zuvo
