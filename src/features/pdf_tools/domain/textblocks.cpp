/*
 * Groups a page's text runs into words, lines and paragraphs, and carries boxes between the
 * displayed page and the upright page of each quarter turn. groupTextBlocks makes one word per
 * run, then splits runs by turn, maps each group upright and passes it to groupUpright, which
 * sorts runs, chains them into lines by vertical centre and horizontal gap, then chains lines into
 * paragraphs by height, spacing, left alignment and overlap. The resulting rects are mapped back
 * to the displayed page. All boxes are page fractions, multiplied by the page width or height
 * wherever distances are compared, so thresholds act in points. TextBlock's derived values are
 * extremes and medians over its rects.
 */
#include "textblocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuvo {
namespace {

// Tops closer than this fraction of the page height count as one row.
constexpr double kSameRowTop = 0.004;

// Seeds with the first rect and keeps the min or max of one field over all of them; an empty list
// answers 0.
template <class Value>
double extreme(const QList<TextRect> &rects, Value value, bool smallest)
{
    if (rects.isEmpty())
        return 0;
    double result = value(rects.front());
    for (const TextRect &r : rects)
        result = smallest ? std::min(result, value(r)) : std::max(result, value(r));
    return result;
}

// Bounding box of both rects; the braced values follow TextRect's field order bottom, left, right,
// top.
TextRect unite(const TextRect &a, const TextRect &b)
{
    return {std::max(a.bottom, b.bottom), std::min(a.left, b.left), std::max(a.right, b.right),
            std::min(a.top, b.top)};
}

// Reorders TextRun's left, top, right, bottom into TextRect's bottom, left, right, top field
// order.
TextRect rectOf(const TextRun &run) { return {run.bottom, run.left, run.right, run.top}; }

// A stable insertion sort. "Same row, then by left" is not a strict weak
// order (rows chain: a~b and b~c while a and c differ), which std::sort
// may answer by reading out of bounds; this sort stays inside the list
// whatever the comparison says.
template <class T, class Less>
void insertionSort(QList<T> &items, Less less)
{
    for (qsizetype i = 1; i < items.size(); ++i) {
        T item = std::move(items[i]);
        qsizetype j = i;
        for (; j > 0 && less(item, items[j - 1]); --j)
            items[j] = std::move(items[j - 1]);
        items[j] = std::move(item);
    }
}

// A line while runs are being joined; block is filled only after all runs are placed.
struct Line {
    QList<TextRun> runs; // in the order they joined
    TextBlock block;
};

// Brings any int into 0..3, negatives too: -1 gives 3, 5 gives 1.
int quarter(int turn) { return (turn % 4 + 4) % 4; }

// Maps two opposite corners and takes min and max, because a quarter turn changes which corner is
// top-left. Example: turn 1 through uprightPoint, rect left .1 top .2 right .3 bottom .4: corners
// go to (.2, .9) and (.4, .7), giving left .2, right .4, top .7, bottom .9.
TextRect rectThrough(const TextRect &r, int turn, QPointF (*map)(QPointF, int))
{
    const QPointF a = map(QPointF(r.left, r.top), turn);
    const QPointF b = map(QPointF(r.right, r.bottom), turn);
    return {std::max(a.y(), b.y()), std::min(a.x(), b.x()), std::max(a.x(), b.x()), std::min(a.y(), b.y())};
}

// Lines and paragraphs of runs that all read left to right on a page of
// that size.
void groupUpright(const QList<TextRun> &runs, double pageWidth, double pageHeight, PageTextBlocks &result);

} // namespace

// uprightPoint and displayedPoint undo each other for the same turn: turn 1 sends (x, y) to (y, 1
// - x), and displayedPoint sends that to (1 - (1 - x), y) = (x, y).
QPointF uprightPoint(QPointF p, int turn)
{
    switch (quarter(turn)) {
    case 1: return {p.y(), 1 - p.x()};
    case 2: return {1 - p.x(), 1 - p.y()};
    case 3: return {1 - p.y(), p.x()};
    default: return p;
    }
}

QPointF displayedPoint(QPointF p, int turn)
{
    switch (quarter(turn)) {
    case 1: return {1 - p.y(), p.x()};
    case 2: return {1 - p.x(), 1 - p.y()};
    case 3: return {p.y(), 1 - p.x()};
    default: return p;
    }
}

TextRect uprightRect(const TextRect &r, int turn) { return rectThrough(r, turn, uprightPoint); }
TextRect displayedRect(const TextRect &r, int turn) { return rectThrough(r, turn, displayedPoint); }

QSizeF uprightSize(QSizeF displayed, int turn) { return quarter(turn) % 2 ? displayed.transposed() : displayed; }

// Text is kept, rects are mapped through this block's turn, and the result has turn 0.
TextBlock TextBlock::upright() const
{
    TextBlock block{text, {}, 0};
    for (const TextRect &r : rects)
        block.rects.append(uprightRect(r, turn));
    return block;
}

double TextBlock::left() const { return extreme(rects, [](const TextRect &r) { return r.left; }, true); }
double TextBlock::top() const { return extreme(rects, [](const TextRect &r) { return r.top; }, true); }
double TextBlock::right() const { return extreme(rects, [](const TextRect &r) { return r.right; }, false); }
double TextBlock::bottom() const { return extreme(rects, [](const TextRect &r) { return r.bottom; }, false); }

// For an even count this takes the upper of the two middle values: heights .02, .03, .05, .06 give
// index 2, so .05.
double TextBlock::lineHeight() const
{
    if (rects.isEmpty())
        return 0;
    std::vector<double> heights;
    heights.reserve(size_t(rects.size()));
    for (const TextRect &r : rects)
        heights.push_back(r.height());
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

// Tops are sorted, differenced and the differences sorted, so a single wide gap does not set the
// result: tops .1, .13, .16, .25 give steps .03, .03, .09 and index (4 - 1) / 2 = 1, so .03.
double TextBlock::pitch() const
{
    if (rects.size() < 2)
        return lineHeight();
    std::vector<double> tops;
    tops.reserve(size_t(rects.size()));
    for (const TextRect &r : rects)
        tops.push_back(r.top);
    std::sort(tops.begin(), tops.end());
    std::vector<double> steps;
    for (size_t i = 1; i < tops.size(); ++i)
        steps.push_back(tops[i] - tops[i - 1]);
    std::sort(steps.begin(), steps.end());
    return steps[(tops.size() - 1) / 2];
}

// Words stay on the displayed page with their turn brought into 0..3. Each turn's runs are rebuilt
// upright with turn 0, note TextRun's left, top, right, bottom order, and uprightSize swaps width
// and height on odd turns so point distances fit the turned page. Lines and paragraphs are
// appended turn by turn, so the result lists are grouped by turn and not sorted across turns.
PageTextBlocks groupTextBlocks(const QList<TextRun> &runs, double pageWidth, double pageHeight)
{
    PageTextBlocks result;
    QList<int> turns; // in the order their first runs come
    for (const TextRun &run : runs) {
        result.words.append(TextBlock{run.text, {rectOf(run)}, quarter(run.turn)});
        if (!turns.contains(quarter(run.turn)))
            turns.append(quarter(run.turn));
    }

    const QSizeF page(pageWidth, pageHeight);
    for (int turn : turns) {
        QList<TextRun> upright;
        for (const TextRun &run : runs) {
            if (quarter(run.turn) != turn)
                continue;
            const TextRect r = uprightRect(rectOf(run), turn);
            upright.append(TextRun{r.left, r.top, r.right, r.bottom, run.text, 0});
        }
        PageTextBlocks grouped;
        const QSizeF size = uprightSize(page, turn);
        groupUpright(upright, size.width(), size.height(), grouped);
        for (QList<TextBlock> *level : {&grouped.lines, &grouped.paragraphs}) {
            for (TextBlock &block : *level) {
                block.turn = turn;
                for (TextRect &r : block.rects)
                    r = displayedRect(r, turn);
            }
        }
        result.lines.append(grouped.lines);
        result.paragraphs.append(grouped.paragraphs);
    }
    return result;
}

namespace {

// The sort puts runs whose tops differ by at least kSameRowTop in top order and the rest in left
// order. A run joins the newest line whose last run has its centre within half the run's height
// and whose right edge leaves a gap between -h and 2.6h; for h = 10 pt, up to 10 pt of overlap and
// 26 pt of space still join. Each line's runs are then put in left order, their trimmed texts
// joined with one space and their boxes united, and lines are stably ordered by top.
void groupUpright(const QList<TextRun> &runs, double pageWidth, double pageHeight, PageTextBlocks &result)
{
    QList<TextRun> ordered = runs;
    insertionSort(ordered, [](const TextRun &a, const TextRun &b) {
        if (std::abs(a.top - b.top) >= kSameRowTop)
            return a.top < b.top;
        return a.left < b.left;
    });

    QList<Line> lines;
    for (const TextRun &run : ordered) {
        const double h = (run.bottom - run.top) * pageHeight;
        const double y = (run.top + run.bottom) / 2 * pageHeight;
        Line *joined = nullptr;
        for (qsizetype i = lines.size() - 1; i >= 0 && !joined; --i) {
            const TextRun &last = lines[i].runs.back();
            const double lastCentre = (last.top + last.bottom) / 2 * pageHeight;
            const double gap = (run.left - last.right) * pageWidth;
            if (std::abs(y - lastCentre) < 0.5 * h && gap > -h && gap < 2.6 * h)
                joined = &lines[i];
        }
        if (joined)
            joined->runs.append(run);
        else
            lines.append(Line{{run}, {}});
    }

    for (Line &line : lines) {
        std::stable_sort(line.runs.begin(), line.runs.end(),
                         [](const TextRun &a, const TextRun &b) { return a.left < b.left; });
        QStringList texts;
        TextRect box = rectOf(line.runs.front());
        for (const TextRun &run : line.runs) {
            texts.append(run.text.trimmed());
            box = unite(box, rectOf(run));
        }
        line.block = TextBlock{texts.join(QLatin1Char(' ')), {box}};
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.block.top() < b.block.top(); });
    for (const Line &line : lines)
        result.lines.append(line.block);

    // Each line is tested against the last line of each paragraph, newest paragraph first: heights
    // within 25% of the larger, vertical gap between -0.3 and 0.9 line heights, left edges within
    // 1.3 line heights, and some horizontal overlap. Example: for 12 pt lines a gap of 8 pt joins
    // (below 10.8 pt), a gap of 11 pt starts a new paragraph.
    for (const TextBlock &line : result.lines) {
        const double e = line.lineHeight() * pageHeight;
        TextBlock *joined = nullptr;
        for (qsizetype i = result.paragraphs.size() - 1; i >= 0 && !joined; --i) {
            TextBlock &paragraph = result.paragraphs[i];
            const TextRect &last = paragraph.rects.back();
            const double o = last.height() * pageHeight;
            const double gap = (line.top() - last.bottom) * pageHeight;
            const bool similarHeight = std::abs(e - o) < 0.25 * std::max(e, o);
            const bool close = gap > -0.3 * e && gap < 0.9 * e;
            const bool aligned = std::abs(line.left() - last.left) * pageWidth < 1.3 * e;
            const bool overlapping = std::min(line.right(), last.right) - std::max(line.left(), last.left) > 0;
            if (similarHeight && close && aligned && overlapping)
                joined = &paragraph;
        }
        if (joined) {
            // A paragraph gains one rect per line, taken from the line's single rect.
            joined->text += QLatin1Char(' ') + line.text;
            joined->rects.append(line.rects.front());
        } else {
            result.paragraphs.append(line);
        }
    }
}

} // namespace
} // namespace zuvo
