#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace zuvo {

// An inclusive range of 1-based pages; end >= start.
struct PageRange {
    int start = 1;
    int end = 1;

    // "4" when start equals end, else "2-7".
    QString label() const;
    // "PageRange(2-7)"
    QString toString() const;

    friend bool operator==(const PageRange &, const PageRange &) = default;
};

size_t qHash(const PageRange &range, size_t seed = 0) noexcept;

// What the user typed does not describe pages. what() is the message the
// screen may show: "empty", "bad token \"x\"" or "out of range \"x\"".
class PageRangeFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses "1-3, 5;7-" into ranges, in the order written, overlaps and repeats
// kept. Items are split at "," and ";" and trimmed; each is "a", "a-b", "-b"
// (from 1) or "a-" (to the last page), spaces allowed around the dash, ASCII
// digits only. Throws PageRangeFormatError. Pure; opens nothing.
QList<PageRange> parsePageRanges(const QString &text, int pageCount);

} // namespace zuvo
