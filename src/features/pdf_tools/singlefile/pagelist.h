#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zuvo {

// The page-list field shared by the rotate, delete-pages and
// duplicate-pages tools.

// The pages `text` names, each once, in the order first listed; none for
// blank or malformed text or a page outside 1..pageCount. Errors other than
// a format error pass through. Pure.
std::optional<QList<int>> _pagesFrom(const QString &text, int pageCount);

// "E.g. 1-3, 5, 8- (of 12)" in the current language.
QString pageListHint(int pageCount);
// The invalid-pages text when `text` is not empty (blanks count) and names
// no pages; else empty.
QString pageListError(const QString &text, int pageCount);

} // namespace zuvo
