/*
 * Tests groupTextBlocks, which takes text runs boxed as fractions of the page. It returns words
 * (the runs as given), lines (runs joined along a row), and paragraphs (stacked lines of similar
 * height and position). It also tests TextBlock's median line height and pitch. The thresholds in
 * the case names are in points on the 512 x 1024 page below.
 */
#include "features/pdf_tools/domain/textblocks.h"

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// A page whose width and height differ, so mixing them up shows; powers of
// two keep the fractions exact, so the strict limits can be tested at the limit.
constexpr double kPageW = 512;
constexpr double kPageH = 1024;

// A run from a box in points (origin top left).
TextRun run(double left, double top, double right, double bottom, const char *text = "w")
{
    // Divides x by the page width and y by the page height; for example, left 100 becomes 100 /
    // 512.
    return {left / kPageW, top / kPageH, right / kPageW, bottom / kPageH, QString::fromLatin1(text)};
}

QStringList texts(const QList<TextBlock> &blocks)
{
    QStringList out;
    for (const TextBlock &block : blocks)
        out << block.text;
    return out;
}

// Builds one rect per pair, spanning from top to top + height with fixed horizontal values, so
// that lineHeight and pitch can be fed chosen heights and tops.
TextBlock withHeights(std::initializer_list<std::pair<double, double>> topsAndHeights)
{
    TextBlock block;
    for (auto [top, height] : topsAndHeights)
        block.rects.append({top + height, 0.1, 0.2, top});
    return block;
}

} // namespace

TEST(TextBlocks, RunsJoinALineWhenCloseOnTheSameRow)
{
    struct {
        const char *why;
        QList<TextRun> runs;
        QStringList lines;
    } cases[] = {
        {"20 pt gap between 10 pt runs (< 26)", {run(100, 100, 150, 110, "a"), run(170, 100, 200, 110, "b")}, {"a b"}},
        {"30 pt gap", {run(100, 100, 150, 110, "a"), run(180, 100, 200, 110, "b")}, {"a", "b"}},
        {"9 pt back over the previous run", {run(100, 100, 150, 110, "a"), run(141, 100, 170, 110, "b")}, {"a b"}},
        {"10 pt back (-h)", {run(100, 100, 150, 110, "a"), run(140, 100, 170, 110, "b")}, {"a", "b"}},
        {"centres 4.9 pt apart (< h / 2)", {run(100, 100, 150, 110, "a"), run(160, 104.9, 190, 114.9, "b")}, {"a b"}},
        {"centres 5 pt apart", {run(100, 100, 150, 110, "a"), run(160, 105, 190, 115, "b")}, {"a", "b"}},
        {"texts trimmed, joined left to right", {run(160, 100, 190, 110, " b "), run(100, 100, 150, 110, " a")}, {"a b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // For 10 pt runs on one row, the next run joins the line when the gap is under 26 pt, when
        // it reaches back less than 10 pt, and when the centres are under 5 pt apart. Joined texts
        // are trimmed and ordered left to right.
        const PageTextBlocks blocks = groupTextBlocks(c.runs, kPageW, kPageH);
        EXPECT_EQ(texts(blocks.lines), c.lines);
        // However runs are joined into lines, each run remains a word.
        EXPECT_EQ(blocks.words.size(), c.runs.size());
    }
}

TEST(TextBlocks, WordsKeepRunsAndLinesUniteThem)
{
    const QList<TextRun> runs{run(160, 100, 190, 110, "b "), run(100, 98, 150, 112, "a")};
    const PageTextBlocks blocks = groupTextBlocks(runs, kPageW, kPageH);
    ASSERT_EQ(blocks.words.size(), 2);
    // Words keep their untrimmed text in input order, while the line's single rect unites both
    // runs, from the taller "a" at 98 to 112.
    EXPECT_EQ(blocks.words[0].text, u"b "); // untrimmed, input order
    EXPECT_DOUBLE_EQ(blocks.words[0].left(), 160 / kPageW);
    ASSERT_EQ(blocks.lines.size(), 1);
    ASSERT_EQ(blocks.lines[0].rects.size(), 1);
    EXPECT_DOUBLE_EQ(blocks.lines[0].left(), 100 / kPageW);
    EXPECT_DOUBLE_EQ(blocks.lines[0].right(), 190 / kPageW);
    EXPECT_DOUBLE_EQ(blocks.lines[0].top(), 98 / kPageH);
    EXPECT_DOUBLE_EQ(blocks.lines[0].bottom(), 112 / kPageH);
}

TEST(TextBlocks, LinesJoinAParagraphWhenAlikeAndClose)
{
    struct {
        const char *why;
        QList<TextRun> runs;
        QStringList paragraphs;
    } cases[] = {
        {"12 pt lines 10 pt apart (< 10.8)", {run(100, 100, 300, 112, "one"), run(100, 122, 300, 134, "two")}, {"one two"}},
        {"11 pt apart", {run(100, 100, 300, 112, "one"), run(100, 123, 300, 135, "two")}, {"one", "two"}},
        {"24 pt heading over 12 pt body", {run(100, 100, 300, 124, "head"), run(100, 126, 300, 138, "body")}, {"head", "body"}},
        {"left edges 15 pt apart (< 15.6)", {run(100, 100, 300, 112, "one"), run(115, 114, 300, 126, "two")}, {"one two"}},
        {"left edges 16 pt apart", {run(100, 100, 300, 112, "one"), run(116, 114, 300, 126, "two")}, {"one", "two"}},
        {"lines overlapping by 3 pt (> -0.3 e)", {run(100, 100, 300, 112, "one"), run(100, 109, 300, 121, "two")}, {"one two"}},
        {"lines not overlapping sideways", {run(100, 100, 130, 112, "one"), run(131, 114, 300, 126, "two")}, {"one", "two"}},
        {"a third line joins the paragraph it fits, not the newest",
         {run(100, 100, 300, 112, "one"), run(400, 100, 480, 112, "side"), run(100, 114, 300, 126, "two")},
         {"one two", "side"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // For 12 pt lines, a line joins when the vertical gap is under 10.8 pt, when the left
        // edges are less than 15.6 pt apart, when the heights are similar, and when the lines
        // overlap sideways. A new line joins whichever earlier paragraph fits, not only the newest
        // one.
        const PageTextBlocks blocks = groupTextBlocks(c.runs, kPageW, kPageH);
        EXPECT_EQ(texts(blocks.paragraphs), c.paragraphs);
    }
    const PageTextBlocks blocks = groupTextBlocks({run(100, 100, 300, 112, "a"), run(100, 114, 280, 126, "b")}, kPageW, kPageH);
    ASSERT_EQ(blocks.paragraphs.size(), 1);
    // A paragraph holds one rect per line, and each rect keeps its own right edge, here 280.
    EXPECT_EQ(blocks.paragraphs[0].rects.size(), 2); // one rect a line
    EXPECT_DOUBLE_EQ(blocks.paragraphs[0].rects[1].right, 280 / kPageW);
}

TEST(TextBlocks, ReadingOrderTreatsNearTopsAsOneRow)
{
    // Tops within 0.004 of the page height count as one row, ordered by
    // left; chained near tops (not a strict order) still sort safely.
    QList<TextRun> runs;
    // The tops rise 0.2 pt per run as x falls, from 100 to 107.8. With a row tolerance of 0.004 ×
    // 1024 = 4.096 pt, neighbours are near each other but the ends are not, so the comparison is
    // not transitive. The sort must still put "first" first and "last" last.
    for (int i = 0; i < 40; ++i)
        runs.append(run(400 - i * 10, 100 + i * 0.2, 405 - i * 10, 110 + i * 0.2, "x"));
    runs.append(run(50, 700, 100, 710, "last"));
    runs.prepend(run(50, 20, 100, 30, "first"));
    const PageTextBlocks blocks = groupTextBlocks(runs, kPageW, kPageH);
    ASSERT_FALSE(blocks.lines.isEmpty());
    EXPECT_EQ(blocks.lines.front().text, u"first");
    EXPECT_EQ(blocks.lines.back().text, u"last");
    EXPECT_EQ(blocks.words.size(), runs.size());
}

TEST(TextBlocks, LineHeightAndPitchAreMedians)
{
    struct {
        const char *why;
        TextBlock block;
        double lineHeight, pitch;
    } cases[] = {
        {"heights 0.02 0.01 0.03 0.04: element 2 of the sorted heights",
         withHeights({{0.1, 0.02}, {0.2, 0.01}, {0.35, 0.03}, {0.4, 0.04}}), 0.03, 0.1},
        {"two boxes: the larger height, the one step", withHeights({{0.5, 0.02}, {0.1, 0.01}}), 0.02, 0.4},
        {"one box: pitch is the line height", withHeights({{0.3, 0.05}}), 0.05, 0.05},
        {"three tops 0.1 0.3 0.35: steps 0.05 0.2, element 1", withHeights({{0.3, 0.01}, {0.1, 0.01}, {0.35, 0.01}}), 0.01, 0.2},
        {"no boxes", TextBlock{}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // lineHeight is element n / 2 of the sorted heights: four heights give index 2, which is
        // 0.03. pitch is taken the same way from the steps between sorted tops: 0.1, 0.2, 0.35,
        // 0.4 give steps 0.05, 0.1, 0.15, and element 1 is 0.1. With one box, pitch falls back to
        // the line height, and with no boxes both are 0.
        EXPECT_NEAR(c.block.lineHeight(), c.lineHeight, 1e-12);
        EXPECT_NEAR(c.block.pitch(), c.pitch, 1e-12);
    }
}
