#pragma once

#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

namespace zuvo {

// One recognised line. The box is in fractions of the page's width and
// height, from the page's top-left corner.
struct SearchableLine {
    QString text;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// One output page: its picture (JPEG) and the lines recognised on it, in
// any order.
struct SearchablePage {
    QByteArray image;
    double widthPt = 0;
    double heightPt = 0;
    QList<SearchableLine> lines;
};

// A new PDF with one page per entry, in list order: each page exactly
// widthPt x heightPt, showing its picture stretched over the whole page and
// carrying each non-blank line as invisible text stretched into the line's
// box, so it can be searched and copied. Characters outside WinAnsi are
// written as '?'.
// The pages are laid out on the calling thread and serialised on a
// background worker. The future fails with std::invalid_argument "no pages"
// for an empty list, for a page under one point wide or high that holds a
// line, for a line box that is not a finite number, and for a picture that
// is not a usable JPEG.
WorkerFuture<QByteArray> buildSearchablePdf(const QList<SearchablePage> &pages);

} // namespace zuvo
