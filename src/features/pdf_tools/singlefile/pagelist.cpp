/*
 * Parses typed page lists into unique page numbers and provides the hint and invalid-list texts
 * shared by the page tools.
 */
#include "pagelist.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/pageranges.h"

#include <vector>

namespace zuvo {

std::optional<QList<int>> _pagesFrom(const QString &text, int pageCount)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QList<PageRange> ranges;
    try {
        ranges = parsePageRanges(text, pageCount);
    } catch (const PageRangeFormatError &) {
        return std::nullopt;
    }
    // Repeats are dropped and the order of first appearance is kept, so ranges 3-4 then 2-3 give
    // 3, 4, 2.
    std::vector<bool> listed(size_t(pageCount) + 1, false);
    QList<int> pages;
    for (const PageRange &range : ranges) {
        for (int page = range.start; page <= range.end; ++page) {
            if (!listed[size_t(page)]) {
                listed[size_t(page)] = true;
                pages.append(page);
            }
        }
    }
    return pages;
}

QString pageListHint(int pageCount)
{
    return L10n::instance().current().pageListHint(QString::number(pageCount));
}

QString pageListError(const QString &text, int pageCount)
{
    // Only an exactly empty string is free of errors. Spaces alone make _pagesFrom return nothing,
    // so they show the invalid text.
    if (text.isEmpty() || _pagesFrom(text, pageCount))
        return {};
    return L10n::instance().current().pageListInvalid();
}

} // namespace zuvo
