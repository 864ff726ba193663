/*
 * Parses typed page ranges into inclusive 1-based ranges checked against a page count, and gives
 * each range a short label and a hash consistent with its equality.
 */
#include "pageranges.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace zuvo {

QString PageRange::label() const
{
    return start == end ? QString::number(start)
                        : QString::number(start) + QLatin1Char('-') + QString::number(end);
}

QString PageRange::toString() const { return QStringLiteral("PageRange(") + label() + QLatin1Char(')'); }

size_t qHash(const PageRange &range, size_t seed) noexcept
{
    // Hashes both fields, matching the defaulted equality.
    return qHashMulti(seed, range.start, range.end);
}

namespace {

[[noreturn]] void fail(const char *what, const QString &piece)
{
    throw PageRangeFormatError(std::string(what) + " \"" + piece.toStdString() + "\"");
}

} // namespace

QList<PageRange> parsePageRanges(const QString &text, int pageCount)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // Captures digits, an optional dash and more digits; all three may be empty, so validity is
    // decided below.
    static const QRegularExpression shape(QStringLiteral("^([0-9]*)\\s*(-?)\\s*([0-9]*)$"));

    QStringList pieces;
    for (const QString &raw : text.split(separators)) {
        const QString piece = raw.trimmed();
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    if (pieces.isEmpty())
        throw PageRangeFormatError("empty");

    QList<PageRange> ranges;
    for (const QString &piece : pieces) {
        const QRegularExpressionMatch match = shape.match(piece);
        if (!match.hasMatch())
            fail("bad token", piece);
        const QString first = match.captured(1);
        const bool dash = !match.captured(2).isEmpty();
        const QString second = match.captured(3);
        // With a dash, at least one side is needed; without one, exactly a single number is
        // needed. So "-" fails, and so does "3 4".
        if (dash ? first.isEmpty() && second.isEmpty() : first.isEmpty() || !second.isEmpty())
            fail("bad token", piece);

        // A number too large for an int is out of range like any other.
        bool ok = true;
        // An empty side takes its default. toInt fails on overflow, which clears ok.
        auto number = [&](const QString &digits, int missing) {
            if (digits.isEmpty())
                return missing;
            bool parsed = false;
            const int value = digits.toInt(&parsed);
            ok = ok && parsed;
            return value;
        };
        const int start = number(first, 1);
        // With pageCount 10, "-3" gives 1-3 and "5-" gives 5-10, while "7-3" fails because start >
        // end.
        const int end = dash ? number(second, pageCount) : start;
        if (!ok || start < 1 || start > end || end > pageCount)
            fail("out of range", piece);
        ranges.append({start, end});
    }
    return ranges;
}

} // namespace zuvo
