#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <functional>
#include <optional>

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

// One page's result of a comparison.
struct PageDifference {
    int page = 0;                     // 1-based
    double ratio = 0;                 // changed pixels / pixels of the first page; 1.0 when missing
    std::optional<QByteArray> image;  // JPEG of the changes, only when ratio > 0.0005
    bool missing = false;             // the page exists in one document only
};

// The request a page-difference worker gets (copies; it shares nothing).
struct _DiffInput {
    QByteArray first;  // BGRA, rows 4 x width bytes, as RenderedPage.pixels
    QByteArray second;
    int firstWidth = 0;
    int firstHeight = 0;
    int secondWidth = 0;
    int secondHeight = 0;
};

struct _DiffOutput {
    double ratio = 0;
    std::optional<QByteArray> image; // JPEG, quality 80
};

// Compares two BGRA pages pixel by pixel at the first page's size (the
// second is scaled to it, nearest neighbour): a pixel whose red, green and
// blue differ by more than 90 in sum is changed and painted red, the others
// are a faded grey of the first page. Pure; any thread. Throws
// std::invalid_argument when a buffer does not match its size, std::bad_alloc
// when the pictures cannot be allocated.
_DiffOutput _diff(const _DiffInput &input);

// (page number, larger page count), called after every page.
using CompareProgress = std::function<void(int, int)>;

// Compares the documents page by page as pictures at 1 pixel per point, one
// result per page number up to the larger page count; a page in one
// document only is `missing` with ratio 1.0. The page counts are read with
// `context`; the page pairs are rendered and compared on background workers,
// each with its own engine context and its own documents, several pages at
// a time; results and progress still come in page order, on the calling
// thread. Throws PdfToolException naming the document that cannot be
// opened or rendered, std::invalid_argument without an onProgress; an
// exception from onProgress passes through. No work is left running and no
// document open when it returns or throws.
QList<PageDifference> comparePdfs(pdf::EngineContext &context, const PdfSource &first,
                                  const PdfSource &second, const CompareProgress &onProgress);

// The same on a background thread with its own engine context; onProgress
// runs on that thread.
WorkerFuture<QList<PageDifference>> comparePdfs(const PdfSource &first, const PdfSource &second,
                                           CompareProgress onProgress);

} // namespace zuvo
