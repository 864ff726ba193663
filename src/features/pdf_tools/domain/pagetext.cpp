#include "pagetext.h"

#include "argumentchecks.h"
#include "documentaccess.h"
#include "concurrency/workerpool.h"
#include "pdf/owncontextjobs.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/enginetext.h"
#include "pdf/pageinspection.h"
#include "pdf/pdfworker.h"

#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zuvo {

using pdf::EngineContext;
using pdf::EngineDocument;
using pdf::PageChars;

namespace {

// A page whose text the engine cannot read or allocate is the document's
// fault: unreadable, as a page that fails to render.
PageChars loadText(const EngineDocument &doc, const PdfSource &source, int index, bool withBoxes,
                   pdf::PageTextLayer layer = pdf::PageTextLayer::contents)
{
    return _blaming(source, [&] { return pdf::loadPageText(doc, index, withBoxes, layer); });
}

int countOf(const EngineDocument &doc, const PdfSource &source)
{
    return _blaming(source, [&] { return doc.pageCount(); });
}

bool hasBox(const QRectF &box) { return box.width() > 0 && box.height() > 0; }

// The simple lower case of one character. Qt leaves "İ" (U+0130) as it is,
// since its full lower case is two characters; its simple one is "i".
char32_t lowerOf(char32_t c) { return c == U'\u0130' ? U'i' : QChar::toLower(c); }

// Lower-cases one character at a time. Folding the whole text at once may
// change its length ("İ" becomes "i" + a combining dot), which would move
// every later index off its box; a character whose lower case would need
// another number of UTF-16 units is kept as it is.
QString foldCase(const QString &text)
{
    QString folded = text;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar unit = folded[i];
        if (unit.isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
            const char32_t lower = lowerOf(QChar::surrogateToUcs4(unit, folded[i + 1]));
            if (QChar::requiresSurrogates(lower)) {
                folded[i] = QChar(QChar::highSurrogate(lower));
                folded[i + 1] = QChar(QChar::lowSurrogate(lower));
            }
            ++i;
        } else if (!unit.isSurrogate()) {
            const char32_t lower = lowerOf(char32_t(unit.unicode()));
            if (!QChar::requiresSurrogates(lower))
                folded[i] = QChar(char16_t(lower));
        }
    }
    return folded;
}

// A box in points on the displayed page, as fractions of its size.
struct Fractions {
    double left, top, right, bottom;
};
Fractions toFractions(const QRectF &box, const QSizeF &page)
{
    return {box.left() / page.width(), box.top() / page.height(), box.right() / page.width(),
            box.bottom() / page.height()};
}

bool hasGeometry(const QSizeF &page) { return page.width() > 0 && page.height() > 0; }

// A box in points on the displayed page, in points on the page turned back
// by `turn` quarter turns (where text of that turn reads left to right).
QRectF uprightPoints(const QRectF &box, int turn, const QSizeF &page)
{
    const TextRect r = uprightRect(TextRect{box.bottom() / page.height(), box.left() / page.width(),
                                            box.right() / page.width(), box.top() / page.height()},
                                   turn);
    const QSizeF upright = uprightSize(page, turn);
    return QRectF(QPointF(r.left * upright.width(), r.top * upright.height()),
                  QPointF(r.right * upright.width(), r.bottom * upright.height()));
}

// Cuts the characters into runs: a line break, a move to another line, a
// wide gap, a jump back or another direction ends a run. Each direction is
// measured on the page turned so that it reads left to right; distances are
// relative to the height of the previous boxed character.
QList<TextRun> cutRuns(const PageChars &chars)
{
    QList<TextRun> runs;
    if (!hasGeometry(chars.pageSize))
        return runs;
    QString buffer;
    QRectF box; // upright points; null while the run has no box
    int turn = 0;
    double prevHeight = 0, prevCentre = 0, prevRight = 0;

    const auto flush = [&] {
        if (!buffer.trimmed().isEmpty() && !box.isNull()) {
            const QSizeF upright = uprightSize(chars.pageSize, turn);
            const TextRect r = displayedRect(TextRect{box.bottom() / upright.height(), box.left() / upright.width(),
                                                      box.right() / upright.width(), box.top() / upright.height()},
                                             turn);
            runs.append(TextRun{r.left, r.top, r.right, r.bottom, buffer, turn});
        }
        buffer.clear();
        box = QRectF();
    };

    const qsizetype count = std::min(chars.text.size(), chars.boxes.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QChar ch = chars.text[i];
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            flush();
            continue;
        }
        if (!hasBox(chars.boxes[i])) {
            if (ch == QLatin1Char(' ') && !buffer.isEmpty())
                buffer.append(ch);
            continue;
        }
        const int charTurn = i < chars.turns.size() ? chars.turns[i] : 0;
        if (charTurn != turn) {
            flush();
            turn = charTurn;
        }
        const QRectF charBox = uprightPoints(chars.boxes[i], turn, chars.pageSize);
        const double height = charBox.height();
        const double centre = charBox.center().y();
        if (!box.isNull()) {
            const double gap = charBox.left() - prevRight;
            if (std::abs(centre - prevCentre) >= 0.6 * prevHeight || gap > 1.8 * prevHeight
                || gap < -3 * prevHeight)
                flush();
        }
        buffer.append(ch);
        box = box.isNull() ? charBox : box.united(charBox);
        prevHeight = height;
        prevCentre = centre;
        prevRight = charBox.right();
    }
    flush();
    return runs;
}

// Words further apart than this, in heights of the larger of their
// characters (a font size, as the engine layer trims boxes to it), may be
// in different cells: a monospaced space is 0.6 of it, a table's columns
// are at least two spaces apart.
constexpr double kCellGap = 0.8;
// ...and they are when that gap is also this many times the line's usual
// space between words: a loosely justified line stretches every space, TeX
// the one after a sentence to about twice the others, while a table's
// column gap is three or more word spaces.
constexpr double kCellGapToSpace = 2.2;

// One stretch of a page line without a cell gap in it: its characters with
// single spaces between words, the widths of those spaces, and its box, in
// upright points.
struct LinePiece {
    QString text;
    QList<double> spaces;
    QRectF box;
    int turn = 0;
    bool spacedOff = false; // two or more spaces were written before it
};

// Cuts the engine's lines into pieces at every gap that may part cells,
// two or more written spaces, another direction or a jump back. Any other
// whitespace, written or inferred, becomes one space.
QList<LinePiece> linePieces(const PageChars &chars)
{
    QList<LinePiece> pieces;
    LinePiece open;
    int spaces = 0; // since the open piece's last character
    double prevHeight = 0, prevRight = 0;
    const auto close = [&] {
        if (!open.box.isNull())
            pieces.append(open);
        open = LinePiece{};
    };
    const qsizetype count = std::min(chars.text.size(), chars.boxes.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QChar ch = chars.text[i];
        if (ch == QLatin1Char('\n')) {
            close();
            spaces = 0;
            continue;
        }
        if (!hasBox(chars.boxes[i])) {
            if (ch.isSpace())
                ++spaces;
            else if (!open.box.isNull())
                open.text.append(ch); // a mark without a width of its own
            continue;
        }
        const int turn = i < chars.turns.size() ? chars.turns[i] : 0;
        const QRectF box = uprightPoints(chars.boxes[i], turn, chars.pageSize);
        const double gap = box.left() - prevRight;
        if (!open.box.isNull()) {
            const double height = std::max(prevHeight, box.height());
            if (turn != open.turn || gap >= kCellGap * height || gap < -3 * height || spaces > 1) {
                close();
                open.spacedOff = spaces > 1;
            }
        }
        if (spaces > 0 && !open.text.isEmpty()) {
            open.text.append(QLatin1Char(' '));
            open.spaces.append(gap);
        }
        spaces = 0;
        open.text.append(ch);
        open.box = open.box.isNull() ? box : open.box.united(box);
        open.turn = turn;
        prevHeight = box.height();
        prevRight = box.right();
    }
    close();
    return pieces;
}

// One page line from its pieces, left to right: a gap that parts cells
// becomes a run of spaces, about one per half a font size (two at the
// least); any other gap one space, none where two pieces touch.
QString lineText(QList<LinePiece> line)
{
    std::stable_sort(line.begin(), line.end(),
                     [](const LinePiece &a, const LinePiece &b) { return a.box.left() < b.box.left(); });
    QList<double> spaces;
    for (qsizetype k = 0; k < line.size(); ++k) {
        spaces += line[k].spaces;
        if (k > 0 && !line[k].spacedOff) {
            const double gap = line[k].box.left() - line[k - 1].box.right();
            if (gap > 0 && gap < kCellGap * std::max(line[k].box.height(), line[k - 1].box.height()))
                spaces.append(gap);
        }
    }
    std::sort(spaces.begin(), spaces.end());
    const double usualSpace = spaces.isEmpty() ? 0 : spaces[spaces.size() / 2];

    QString text = line.first().text;
    double right = line.first().box.right();
    double height = line.first().box.height();
    for (qsizetype k = 1; k < line.size(); ++k) {
        const LinePiece &piece = line[k];
        const double gap = piece.box.left() - right;
        const double size = std::max(height, piece.box.height());
        if (piece.spacedOff || (gap >= kCellGap * size && gap >= kCellGapToSpace * usualSpace))
            text += QString(std::max(2, int(std::lround(gap / (0.5 * size)))), QLatin1Char(' '));
        else if (std::abs(gap) > 0.1 * size)
            text += QLatin1Char(' ');
        text += piece.text;
        right = std::max(right, piece.box.right());
        height = piece.box.height();
    }
    return text;
}

// The page's text line by line as the page shows them, for finding tables:
// pieces on one baseline are one line whichever blocks the engine put them
// in, and lines run from top to bottom (text of each direction on its own,
// in the order the directions first come).
QString laidOutText(const PageChars &chars)
{
    if (!hasGeometry(chars.pageSize))
        return {};
    QList<LinePiece> pieces = linePieces(chars);
    QList<int> turns;
    for (const LinePiece &piece : pieces)
        if (!turns.contains(piece.turn))
            turns.append(piece.turn);
    std::stable_sort(pieces.begin(), pieces.end(), [&turns](const LinePiece &a, const LinePiece &b) {
        if (a.turn != b.turn)
            return turns.indexOf(a.turn) < turns.indexOf(b.turn);
        return a.box.center().y() < b.box.center().y();
    });
    QStringList lines;
    for (qsizetype first = 0; first < pieces.size();) {
        // The highest piece anchors its line: a piece joins it when their
        // centres are less than half the taller one apart.
        const LinePiece &anchor = pieces[first];
        qsizetype end = first + 1;
        while (end < pieces.size() && pieces[end].turn == anchor.turn
               && pieces[end].box.center().y() - anchor.box.center().y()
                      < 0.5 * std::max(anchor.box.height(), pieces[end].box.height()))
            ++end;
        lines.append(lineText(pieces.mid(first, end - first)));
        first = end;
    }
    return lines.join(QLatin1Char('\n'));
}

// The terms trimmed and case-folded; blank ones dropped.
QStringList foldedTerms(const QStringList &terms)
{
    QStringList needles;
    for (const QString &term : terms) {
        const QString trimmed = term.trimmed();
        if (!trimmed.isEmpty())
            needles.append(foldCase(trimmed));
    }
    return needles;
}

// The united box of the characters in [begin, end) that have one; null when none has.
QRectF boxOf(const PageChars &chars, qsizetype begin, qsizetype end)
{
    QRectF united;
    for (qsizetype j = begin; j < end && j < chars.boxes.size(); ++j) {
        if (hasBox(chars.boxes[j]))
            united = united.isNull() ? chars.boxes[j] : united.united(chars.boxes[j]);
    }
    return united;
}

// Every occurrence of each needle in the page's characters, term by term.
QList<TextHit> hitsOn(const PageChars &chars, const QStringList &needles, int page)
{
    QList<TextHit> hits;
    if (!hasGeometry(chars.pageSize))
        return hits;
    const QString haystack = foldCase(chars.text);
    for (const QString &needle : needles) {
        for (qsizetype k = haystack.indexOf(needle); k >= 0;
             k = haystack.indexOf(needle, k + needle.size())) {
            const QRectF united = boxOf(chars, k, k + needle.size());
            if (united.isNull())
                continue; // an occurrence without any box cannot be shown
            const Fractions f = toFractions(united, chars.pageSize);
            hits.append(TextHit{page, f.left, f.top, f.right, f.bottom});
        }
    }
    return hits;
}

bool isHyphen(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x00AD) || c == QChar(0x2010);
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Where a line break starts at `at`: blanks, at most one hyphen, blanks,
// then a line end. Gives the index of that line end and tells whether a
// hyphen came before it; -1 when no break starts there.
qsizetype breakAt(const QString &text, qsizetype at, bool *hyphenated)
{
    const qsizetype n = text.size();
    qsizetype i = at;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    *hyphenated = i < n && isHyphen(text[i]);
    if (*hyphenated)
        ++i;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    return i < n && text[i] == QLatin1Char('\n') ? i : -1;
}

qsizetype skipBlanks(const QString &text, qsizetype i)
{
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return i;
}

// The page's lines as the engine cut them, and for a line end the places
// where its text goes on. Lines are found when a match first needs them.
class PageLines {
public:
    explicit PageLines(const PageChars &chars) : m_chars(chars) {}

    // Where the text broken at the line end `lineEnd` (a "\n") may go on:
    // the line below it in its column, then the next line in reading order.
    // The engine's reading order may put a margin note or a float between
    // the two halves of a broken word; the page's geometry does not.
    QList<qsizetype> continuations(qsizetype lineEnd) const
    {
        const QString &text = m_chars.text;
        QList<qsizetype> places;
        if (const int below = lineBelow(lineOf(lineEnd)); below >= 0)
            places.append(skipBlanks(text, lines()[size_t(below)].begin));
        qsizetype next = lineEnd;
        while (next < text.size() && (text[next] == QLatin1Char('\n') || text[next] == QLatin1Char(' ')))
            ++next;
        if (!places.contains(next))
            places.append(next);
        return places;
    }

private:
    struct Line {
        qsizetype begin = 0; // in the text, after the "\n" before it
        QRectF box;          // upright points; null without boxed characters
        int turn = 0;
    };

    const std::vector<Line> &lines() const
    {
        if (m_lines)
            return *m_lines;
        m_lines.emplace();
        const QString &text = m_chars.text;
        Line line;
        bool boxed = false;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == QLatin1Char('\n')) {
                m_lines->push_back(line);
                line = Line{i + 1, {}, 0};
                boxed = false;
                continue;
            }
            if (i >= m_chars.boxes.size() || !hasBox(m_chars.boxes[i]))
                continue;
            if (!boxed) {
                line.turn = i < m_chars.turns.size() ? m_chars.turns[i] : 0;
                boxed = true;
            }
            const QRectF box = uprightPoints(m_chars.boxes[i], line.turn, m_chars.pageSize);
            line.box = line.box.isNull() ? box : line.box.united(box);
        }
        return *m_lines;
    }

    int lineOf(qsizetype at) const
    {
        const std::vector<Line> &all = lines();
        const auto after = std::upper_bound(all.begin(), all.end(), at,
                                            [](qsizetype i, const Line &line) { return i < line.begin; });
        return int(after - all.begin()) - 1;
    }

    // The nearest line under `index` that reads the same way and overlaps it
    // sideways, no further down than one and a half of its height; -1 when none.
    int lineBelow(int index) const
    {
        const std::vector<Line> &all = lines();
        if (index < 0 || all[size_t(index)].box.isNull())
            return -1;
        const Line &from = all[size_t(index)];
        int best = -1;
        double bestTop = 0, bestOverlap = 0;
        for (size_t m = 0; m < all.size(); ++m) {
            const Line &line = all[m];
            if (int(m) == index || line.box.isNull() || line.turn != from.turn)
                continue;
            const double overlap = std::min(line.box.right(), from.box.right()) - std::max(line.box.left(), from.box.left());
            if (overlap <= 0 || line.box.center().y() <= from.box.bottom()
                || line.box.top() - from.box.bottom() > 1.5 * from.box.height())
                continue;
            if (best < 0 || line.box.top() < bestTop || (line.box.top() == bestTop && overlap > bestOverlap)) {
                best = int(m);
                bestTop = line.box.top();
                bestOverlap = overlap;
            }
        }
        return best;
    }

    const PageChars &m_chars;
    mutable std::optional<std::vector<Line>> m_lines;
};

// One occurrence that may run over line ends: the text ranges it covers, one
// per line, each with its line-end hyphen.
struct SplitMatch {
    QList<std::pair<qsizetype, qsizetype>> parts; // [begin, end) in the text
    qsizetype end = -1;                            // past the last character
};

// Matches `needle` at `start` of `text`, letting a line break stand between
// two of its characters (a hyphen there is the typesetter's and is passed
// over) or for a space of it; after a break the match goes on where
// `lines` says the text does. A break without a hyphen between two letters
// joins only a whole word: "at" must not be made of "a" ending a line and
// "table" starting the next.
class SplitMatcher {
public:
    SplitMatcher(const QString &text, const QString &needle, const PageLines &lines)
        : m_text(text), m_needle(needle), m_lines(lines)
    {
    }

    std::optional<SplitMatch> at(qsizetype start) const { return from(start, 0, start, false, {}); }

private:
    // Goes on with needle[i] at text[j], j starting a part of the match
    // that began at text[start].
    std::optional<SplitMatch> from(qsizetype start, qsizetype i, qsizetype j, bool bareJoin,
                                   QList<std::pair<qsizetype, qsizetype>> parts) const
    {
        const qsizetype partBegin = j;
        while (i < m_needle.size() && j < m_text.size() && m_text[j] == m_needle[i]) {
            ++i;
            ++j;
        }
        if (i == m_needle.size()) {
            if (bareJoin && !wholeWord(start, j))
                return std::nullopt;
            parts.append({partBegin, j});
            return SplitMatch{std::move(parts), j};
        }
        bool hyphenated = false;
        const qsizetype lineEnd = i > 0 ? breakAt(m_text, j, &hyphenated) : -1;
        if (lineEnd < 0)
            return std::nullopt;
        parts.append({partBegin, lineEnd});
        if (m_needle[i] == QLatin1Char(' ')) {
            while (i < m_needle.size() && m_needle[i] == QLatin1Char(' '))
                ++i;
        } else if (!hyphenated && isWordChar(m_needle[i - 1]) && isWordChar(m_needle[i])) {
            bareJoin = true;
        }
        for (const qsizetype next : m_lines.continuations(lineEnd)) {
            if (std::optional<SplitMatch> match = from(start, i, next, bareJoin, parts))
                return match;
        }
        return std::nullopt;
    }

    bool wholeWord(qsizetype start, qsizetype end) const
    {
        const bool wordStart = start == 0 || !isWordChar(m_text[start - 1]);
        const bool wordEnd = end >= m_text.size() || !isWordChar(m_text[end]);
        return wordStart && wordEnd;
    }

    const QString &m_text;
    const QString &m_needle;
    const PageLines &m_lines;
};

// What a redaction covers on a page: a box per line of every occurrence,
// and how many occurrences.
struct CoveredHits {
    QList<TextHit> boxes;
    int count = 0;
};

// As hitsOn, but an occurrence may also run over line ends (SplitMatcher):
// it is counted once and covered on each of its lines.
CoveredHits coveredHitsOn(const PageChars &chars, const QStringList &needles, int page)
{
    CoveredHits found;
    if (!hasGeometry(chars.pageSize))
        return found;
    const QString haystack = foldCase(chars.text);
    const PageLines lines(chars);
    for (const QString &needle : needles) {
        const QChar first = needle.front();
        const SplitMatcher matcher(haystack, needle, lines);
        // The later lines of occurrences found: the next line in the page's
        // geometry may come before or after in the text, so the search goes
        // on from the end of an occurrence's first line and skips these.
        QList<std::pair<qsizetype, qsizetype>> taken;
        const auto isTaken = [&taken](qsizetype k) {
            return std::any_of(taken.begin(), taken.end(), [k](const auto &part) { return k >= part.first && k < part.second; });
        };
        for (qsizetype k = haystack.indexOf(first); k >= 0;) {
            const std::optional<SplitMatch> match = isTaken(k) ? std::nullopt : matcher.at(k);
            if (!match) {
                k = haystack.indexOf(first, k + 1);
                continue;
            }
            QList<TextHit> boxes;
            for (const auto &[begin, end] : match->parts) {
                const QRectF united = boxOf(chars, begin, end);
                if (united.isNull())
                    continue;
                const Fractions f = toFractions(united, chars.pageSize);
                boxes.append(TextHit{page, f.left, f.top, f.right, f.bottom});
            }
            if (!boxes.isEmpty()) { // an occurrence without any box cannot be covered
                found.boxes.append(boxes);
                ++found.count;
            }
            taken.append(match->parts.mid(1));
            k = haystack.indexOf(first, match->parts.size() > 1 ? match->parts.first().second : match->end);
        }
    }
    return found;
}

bool holdsAny(const QString &text, const QStringList &needles)
{
    const QString folded = foldCase(text);
    return std::any_of(needles.begin(), needles.end(),
                       [&](const QString &needle) { return folded.contains(needle); });
}

// A page whose annotations cannot be read is the document's fault.
std::vector<pdf::PageAnnotation> annotationsOf(const EngineDocument &doc, const PdfSource &source,
                                               int index)
{
    try {
        return pdf::pageAnnotations(doc, index);
    } catch (const pdf::EngineError &) {
        throw PdfToolException(PdfToolFailure::unreadable, source.name);
    }
}

// Pages a worker reads at the least: enough to pay for its own open and its
// own parsing of the fonts, which cost about what 90 of its pages do
// (measured on a 615-page manual). From here a worker shortens the read even
// when it opens late: a 397-page manual gets three besides the caller.
constexpr int kPagesPerWorker = 100;

// Calls perPage(document, index) for every page and hands each result to
// take(index, result) in page order, on the calling thread, each as soon as
// it and every page before it are read. A long document is spread over the
// page pool and the calling thread: each worker opens its own document from
// the bytes once, with its thread's own engine context, and takes the next
// page not yet taken, so fonts and objects are parsed once a worker, not
// once a group of pages.
// When a page or `take` throws, the workers are stopped and waited for
// before the first failure in page order leaves, so no document outlives
// the call. `perPage` runs on several threads at once: it must depend on
// its arguments only.
template <class PerPage, class Take>
void forEachPage(const EngineDocument &doc, const PdfSource &source, const PerPage &perPage,
                 const Take &take)
{
    using Result = std::invoke_result_t<const PerPage &, const EngineDocument &, int>;
    const int count = countOf(doc, source);
    const int workers = std::min(WorkerPool::pages().maxThreadCount(), count / kPagesPerWorker);
    if (workers < 2) {
        for (int i = 0; i < count; ++i)
            take(i, perPage(doc, i));
        return;
    }

    struct Shared {
        std::atomic<int> next{0};
        std::atomic<bool> stop{false};
        QMutex mutex; // guards the two lists
        QWaitCondition done;
        std::vector<std::optional<Result>> results;
        std::vector<std::exception_ptr> errors;
    };
    auto shared = std::make_shared<Shared>();
    shared->results.resize(size_t(count));
    shared->errors.resize(size_t(count));
    // Reads page i with `from` and leaves its result or failure for the
    // caller; false after a failure.
    const auto read = [](Shared &sh, const PerPage &work, const EngineDocument &from, int i) {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(work(from, i));
        } catch (...) {
            error = std::current_exception();
        }
        {
            QMutexLocker lock(&sh.mutex);
            sh.results[size_t(i)] = std::move(result);
            sh.errors[size_t(i)] = error;
        }
        sh.done.wakeAll();
        return !error;
    };
    std::vector<WorkerFuture<void>> running;
    for (int w = 0; w < workers; ++w) {
        running.push_back(runInBackground(WorkerPool::pages(), [shared, source, perPage, count, read] {
            // Opened before a page is taken: a page never waits for an open.
            // One that fails leaves the pages to the others and the caller.
            std::optional<EngineDocument> own;
            try {
                if (shared->next < count && !shared->stop)
                    own.emplace(_open(EngineContext::forThisThread(), source));
            } catch (...) {
            }
            if (!own)
                return;
            // Pages are taken in increasing order, so every page before a
            // failed one is finished by whoever took it.
            for (int i = shared->next++; i < count && !shared->stop; i = shared->next++) {
                if (!read(*shared, perPage, *own, i))
                    break;
            }
        }));
    }
    // The calling thread reads pages too, with the document it has open,
    // while the workers still open theirs: the first pages come at once.
    bool callerReads = true;
    try {
        for (int i = 0; i < count; ++i) {
            std::optional<Result> result;
            for (;;) {
                {
                    QMutexLocker lock(&shared->mutex);
                    if (shared->errors[size_t(i)])
                        std::rethrow_exception(shared->errors[size_t(i)]);
                    if (shared->results[size_t(i)]) {
                        result.swap(shared->results[size_t(i)]);
                        break;
                    }
                }
                const int next = callerReads ? shared->next++ : count;
                if (next < count) {
                    callerReads = read(*shared, perPage, doc, next);
                    continue;
                }
                QMutexLocker lock(&shared->mutex);
                while (!shared->results[size_t(i)] && !shared->errors[size_t(i)])
                    shared->done.wait(&shared->mutex);
            }
            take(i, std::move(*result));
        }
    } catch (...) {
        shared->stop = true;
        for (auto &future : running)
            waitQuietly(future);
        throw;
    }
    for (auto &future : running)
        future.waitForFinished();
}

// Every page's textOf(document, index), in page order, from one open of
// the document.
template <class TextOf>
QStringList pageTexts(EngineContext &context, const PdfSource &source, const TextProgress &onProgress,
                      const TextOf &textOf)
{
    requireProgress(onProgress);
    const EngineDocument doc = _open(context, source);
    const int count = countOf(doc, source);
    QStringList texts;
    texts.reserve(count);
    forEachPage(doc, source, textOf, [&](int i, QString &&text) {
        texts.append(std::move(text));
        onProgress(i + 1, count);
    });
    return texts;
}

} // namespace

QString readPageText(EngineContext &context, const PdfSource &source, int page)
{
    const EngineDocument doc = _open(context, source);
    checkPage(page, countOf(doc, source));
    return loadText(doc, source, page - 1, false).text;
}

QString readAllText(EngineContext &context, const PdfSource &source, const TextProgress &onProgress)
{
    requireProgress(onProgress);
    const EngineDocument doc = _open(context, source);
    const int count = countOf(doc, source);
    QString all;
    forEachPage(
        doc, source,
        [source](const EngineDocument &d, int i) { return loadText(d, source, i, false).text.trimmed(); },
        [&](int i, QString &&text) {
            if (!text.isEmpty()) {
                if (!all.isEmpty())
                    all += QStringLiteral("\n\n");
                all += text;
            }
            onProgress(i + 1, count);
        });
    return all;
}

QStringList readPageTexts(EngineContext &context, const PdfSource &source, const TextProgress &onProgress)
{
    return pageTexts(context, source, onProgress,
                     [source](const EngineDocument &d, int i) { return loadText(d, source, i, false).text; });
}

QStringList readLaidOutPageTexts(EngineContext &context, const PdfSource &source, const TextProgress &onProgress)
{
    return pageTexts(context, source, onProgress,
                     [source](const EngineDocument &d, int i) { return laidOutText(loadText(d, source, i, true)); });
}

QList<TextHit> findTextHits(EngineContext &context, const PdfSource &source,
                            const QStringList &terms, const TextProgress &onProgress)
{
    requireProgress(onProgress);
    QList<TextHit> hits;
    findTextHitsByPage(context, source, terms, [&](int page, int count, QList<TextHit> &&onPage) {
        hits.append(std::move(onPage));
        onProgress(page, count);
    });
    return hits;
}

void findTextHitsByPage(EngineContext &context, const PdfSource &source, const QStringList &terms,
                        const PageHits &onPage)
{
    if (!onPage)
        throw std::invalid_argument("a page callback is required");
    const QStringList needles = foldedTerms(terms);
    if (needles.isEmpty())
        return;

    const EngineDocument doc = _open(context, source);
    const int count = countOf(doc, source);
    const auto pageHits = [source, needles](const EngineDocument &d, int i) {
        return hitsOn(loadText(d, source, i, true), needles, i + 1);
    };
    forEachPage(doc, source, pageHits, [&](int i, QList<TextHit> &&page) { onPage(i + 1, count, std::move(page)); });
}

void findTermByPage(EngineContext &context, const QString &name, const QByteArray &bytes, const QString &term,
                    const PageHits &onPage)
{
    findTextHitsByPage(context, PdfSource{name, bytes}, {term}, onPage);
}

RedactionHits findRedactionHits(EngineContext &context, const PdfSource &source,
                                const QStringList &terms, const TextProgress &onProgress)
{
    requireProgress(onProgress);
    const QStringList needles = foldedTerms(terms);
    if (needles.isEmpty())
        return {};

    struct PageResult {
        CoveredHits drawn;
        int unseen = 0;
    };
    const EngineDocument doc = _open(context, source);
    const int count = doc.pageCount();
    const auto pageResult = [source, needles](const EngineDocument &d, int i) {
        PageResult result;
        result.drawn = coveredHitsOn(loadText(d, source, i, true, pdf::PageTextLayer::drawn), needles, i + 1);
        if (result.drawn.count > 0)
            return result; // the page is redrawn anyway: its annotations go with it
        for (const pdf::PageAnnotation &annotation : annotationsOf(d, source, i)) {
            const bool holds = std::any_of(annotation.texts.begin(), annotation.texts.end(),
                                           [&](const QString &text) { return holdsAny(text, needles); });
            if (holds)
                ++result.unseen;
        }
        return result;
    };
    RedactionHits found;
    forEachPage(doc, source, pageResult, [&](int i, PageResult &&page) {
        found.drawn.append(std::move(page.drawn.boxes));
        found.drawnCount += page.drawn.count;
        if (page.unseen > 0) {
            found.unseenPages.append(i + 1);
            found.unseenCount += page.unseen;
        }
        onProgress(i + 1, count);
    });
    return found;
}

QList<TextRun> readTextRuns(EngineContext &context, const PdfSource &source, int page)
{
    const EngineDocument doc = _open(context, source);
    checkPage(page, countOf(doc, source));
    return cutRuns(loadText(doc, source, page - 1, true));
}

PageTextBlocks readTextBlocks(EngineContext &context, const PdfSource &source, int page)
{
    // One open gives both the runs and the displayed page size.
    const EngineDocument doc = _open(context, source);
    checkPage(page, countOf(doc, source));
    const PageChars chars = loadText(doc, source, page - 1, true);
    return groupTextBlocks(cutRuns(chars), chars.pageSize.width(), chars.pageSize.height());
}

WorkerFuture<QString> readPageText(const PdfSource &source, int page)
{
    return pdf::PdfWorker::instance().submit(
        [source, page](EngineContext &context) { return readPageText(context, source, page); });
}

WorkerFuture<QList<TextRun>> readTextRuns(const PdfSource &source, int page)
{
    return pdf::PdfWorker::instance().submit(
        [source, page](EngineContext &context) { return readTextRuns(context, source, page); });
}

WorkerFuture<PageTextBlocks> readTextBlocks(const PdfSource &source, int page)
{
    return pdf::PdfWorker::instance().submit(
        [source, page](EngineContext &context) { return readTextBlocks(context, source, page); });
}

WorkerFuture<QString> readAllText(const PdfSource &source, TextProgress onProgress)
{
    requireProgress(onProgress);
    return pdf::runWithOwnContext([source, onProgress = std::move(onProgress)](EngineContext &context) {
        return readAllText(context, source, onProgress);
    });
}

WorkerFuture<QStringList> readPageTexts(const PdfSource &source, TextProgress onProgress)
{
    requireProgress(onProgress);
    return pdf::runWithOwnContext([source, onProgress = std::move(onProgress)](EngineContext &context) {
        return readPageTexts(context, source, onProgress);
    });
}

WorkerFuture<RedactionHits> findRedactionHits(const PdfSource &source, const QStringList &terms,
                                         TextProgress onProgress)
{
    requireProgress(onProgress);
    return pdf::runWithOwnContext(
        [source, terms, onProgress = std::move(onProgress)](EngineContext &context) {
            return findRedactionHits(context, source, terms, onProgress);
        });
}

WorkerFuture<QList<TextHit>> findTextHits(const PdfSource &source, const QStringList &terms,
                                     TextProgress onProgress)
{
    requireProgress(onProgress);
    return pdf::runWithOwnContext(
        [source, terms, onProgress = std::move(onProgress)](EngineContext &context) {
            return findTextHits(context, source, terms, onProgress);
        });
}

} // namespace zuvo
