#include "features/pdf_tools/domain/pagetext.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/officeexport.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "support/fixtures.h"
#include "support/pdfbuilder.h"
#include "support/testing.h"
#include "support/textfixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace zuvo;
using fixtures::kAdvance;
using fixtures::TextPage;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

// Every test ends with no engine document open, whatever path it took.
class PageText : public ::testing::Test {
protected:
    void SetUp() override { m_documents = EngineDocument::liveCount(); }
    void TearDown() override { EXPECT_EQ(EngineDocument::liveCount(), m_documents); }

private:
    int m_documents = 0;
};

// A 500 x 800 page: a heading, a two-line paragraph with a far-off word on
// its first baseline, and a paragraph well below, written with spaces around.
const TextPage kLayout{500, 800, 0, {
    {50, 740, 24, "Title"},
    {50, 700, 12, "alpha beta"},
    {50, 686, 12, "gamma"},
    {300, 700, 12, "delta"},
    {50, 600, 12, "  omega  "},
}};

} // namespace

TEST_F(PageText, CutsRunsAndGroupsLinesAndParagraphsOnAKnownLayout)
{
    const PdfSource doc = source(fixtures::textPages({kLayout}));
    const double w = kLayout.width, h = kLayout.height;

    const QList<TextRun> runs = readTextRuns(ctx(), doc, 1);
    ASSERT_EQ(runs.size(), 5);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const fixtures::TextItem &item = kLayout.items[size_t(i)];
        SCOPED_TRACE(item.text.constData());
        // Spaces have no box: inner and trailing ones stay in the text, a
        // leading one is dropped, and none widens the box.
        const QString written = QString::fromLatin1(item.text);
        const qsizetype leading = written.size() - QString(written).remove(QRegularExpression("^ +")).size();
        const qsizetype inked = written.trimmed().size();
        EXPECT_EQ(runs[i].text, written.mid(leading));
        EXPECT_NEAR(runs[i].left * w, item.x + leading * kAdvance * item.size, 1e-3);
        EXPECT_NEAR(runs[i].right * w, item.x + (leading + inked) * kAdvance * item.size, 1e-3);
        // Glyph-height boxes: as tall as the font size, across the baseline.
        EXPECT_NEAR((runs[i].bottom - runs[i].top) * h, item.size, 1e-3);
        const double baseline = h - item.y;
        EXPECT_GT(runs[i].bottom * h, baseline);
        EXPECT_LT(runs[i].bottom * h, baseline + 0.35 * item.size);
    }

    const PageTextBlocks blocks = readTextBlocks(ctx(), doc, 1);
    ASSERT_EQ(blocks.words.size(), 5);
    EXPECT_EQ(blocks.words[1].text, u"alpha beta");
    EXPECT_NEAR(blocks.words[1].left(), runs[1].left, 1e-9);

    QStringList lines;
    for (const TextBlock &line : blocks.lines)
        lines << line.text;
    EXPECT_EQ(lines, (QStringList{"Title", "alpha beta", "delta", "gamma", "omega"}));

    QStringList paragraphs;
    for (const TextBlock &paragraph : blocks.paragraphs)
        paragraphs << paragraph.text;
    EXPECT_EQ(paragraphs, (QStringList{"Title", "alpha beta gamma", "delta", "omega"}));
    ASSERT_EQ(blocks.paragraphs[1].rects.size(), 2);
    EXPECT_NEAR(blocks.paragraphs[1].lineHeight() * h, 12, 1e-3);
    EXPECT_NEAR(blocks.paragraphs[1].pitch() * h, 14, 1e-3);

    // The page text keeps what is written, spaces included, one line a line.
    EXPECT_EQ(readPageText(ctx(), doc, 1).toStdString(), "Title\nalpha beta\ngamma\ndelta\n  omega  ");
}

// Lines, words and paragraphs are found as the page shows them, however it
// came to be turned: each block reads the same as on the upright page, says
// which way it runs, and turned back lies where the upright one does.
TEST_F(PageText, TurnedPagesGroupAsTheyAreShown)
{
    const struct {
        const char *why;
        int rotate;      // the page's /Rotate
        int contentTurn; // the text matrices' quarter turns, counter-clockwise
        int shownTurn;   // the way the text then reads, clockwise
    } cases[] = {
        {"upright", 0, 0, 0},
        {"/Rotate 90", 90, 0, 1},
        {"/Rotate 180", 180, 0, 2},
        {"/Rotate 270", 270, 0, 3},
        {"text turned left on an upright page", 0, 1, 3},
        {"text turned right on an upright page", 0, 3, 1},
        {"text upside down on an upright page", 0, 2, 2},
        {"a page turned right with its text turned left reads upright", 90, 1, 0},
    };
    std::vector<TextPage> pages;
    for (const auto &c : cases) {
        TextPage page = fixtures::turnedContent(kLayout, c.contentTurn);
        page.rotate = c.rotate;
        pages.push_back(page);
    }
    const PdfSource doc = source(fixtures::textPages(pages));

    const PageTextBlocks upright = readTextBlocks(ctx(), doc, 1);
    ASSERT_EQ(upright.lines.size(), 5);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.why);
        const PageTextBlocks turned = readTextBlocks(ctx(), doc, int(i) + 1);
        const auto sameBlocks = [&](const QList<TextBlock> &got, const QList<TextBlock> &want) {
            ASSERT_EQ(got.size(), want.size());
            for (qsizetype k = 0; k < got.size(); ++k) {
                SCOPED_TRACE(want[k].text.toStdString());
                EXPECT_EQ(got[k].text, want[k].text);
                EXPECT_EQ(got[k].turn, c.shownTurn);
                ASSERT_EQ(got[k].rects.size(), want[k].rects.size());
                for (qsizetype r = 0; r < got[k].rects.size(); ++r) {
                    const TextRect back = uprightRect(got[k].rects[r], c.shownTurn);
                    EXPECT_NEAR(back.left, want[k].rects[r].left, 1e-5);
                    EXPECT_NEAR(back.top, want[k].rects[r].top, 1e-5);
                    EXPECT_NEAR(back.right, want[k].rects[r].right, 1e-5);
                    EXPECT_NEAR(back.bottom, want[k].rects[r].bottom, 1e-5);
                }
            }
        };
        sameBlocks(turned.words, upright.words);
        sameBlocks(turned.lines, upright.lines);
        sameBlocks(turned.paragraphs, upright.paragraphs);
    }
}

// A page that holds upright and turned text (a table with turned column
// heads) groups each direction on its own and keeps the words in reading order.
TEST_F(PageText, TextOfTwoDirectionsOnOnePageGroupsApart)
{
    const PdfSource doc = source(fixtures::textPages({{400, 400, 0, {
        {50, 300, 12, "across one"},
        {50, 286, 12, "across two"},
        {200, 200, 12, "up one", 1},
        {214, 200, 12, "up two", 1},
    }}}));
    const PageTextBlocks blocks = readTextBlocks(ctx(), doc, 1);
    QStringList words, lines, paragraphs;
    QList<int> turns;
    for (const TextBlock &b : blocks.words)
        words << b.text;
    for (const TextBlock &b : blocks.lines) {
        lines << b.text;
        turns << b.turn;
    }
    for (const TextBlock &b : blocks.paragraphs)
        paragraphs << b.text;
    EXPECT_EQ(words, (QStringList{"across one", "across two", "up one", "up two"}));
    EXPECT_EQ(lines, (QStringList{"across one", "across two", "up one", "up two"}));
    EXPECT_EQ(turns, (QList<int>{0, 0, 3, 3}));
    EXPECT_EQ(paragraphs, (QStringList{"across one across two", "up one up two"}));
}

// A text matrix that turns part of a line where the line goes on: the
// turned word is a run of its own however close it sits, and the words on
// either side still make one line.
TEST_F(PageText, TurnedTextWithinALineIsARunOfItsOwn)
{
    const struct {
        const char *why;
        int contentTurn; // the word's text matrix, quarter turns counter-clockwise
        int shownTurn;
    } cases[] = {
        {"turned left", 1, 3},
        {"turned right", 3, 1},
        {"upside down", 2, 2},
    };
    const double size = 12, pen = 50 + 6 * kAdvance * size; // where "before" ends
    std::vector<TextPage> pages;
    for (const auto &c : cases)
        pages.push_back({400, 400, 0, {{50, 300, size, "before"}, {pen, 300, size, "UP", c.contentTurn},
                                       {pen + 2 * size, 300, size, "after"}}});
    const PdfSource doc = source(fixtures::textPages(pages));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.why);
        QStringList runs;
        QList<int> runTurns;
        for (const TextRun &run : readTextRuns(ctx(), doc, int(i) + 1)) {
            runs << run.text;
            runTurns << run.turn;
        }
        EXPECT_EQ(runs, (QStringList{"before", "UP", "after"}));
        EXPECT_EQ(runTurns, (QList<int>{0, c.shownTurn, 0}));

        QStringList lines;
        QList<int> lineTurns;
        for (const TextBlock &line : readTextBlocks(ctx(), doc, int(i) + 1).lines) {
            lines << line.text;
            lineTurns << line.turn;
        }
        EXPECT_EQ(lines, (QStringList{"before after", "UP"}));
        EXPECT_EQ(lineTurns, (QList<int>{0, c.shownTurn}));
    }
}

// A ruled table as typesetters write it: each cell a text object of its
// own, column after column, the prices a size smaller; under it a line set
// loosely, its spaces stretched to 0.7 of the font size and the one after
// its sentence to twice that. Laid out, the table's rows are lines with a
// gap of spaces between cells, on an upright page as on turned ones, and
// the loose line stays one cell.
TEST_F(PageText, LaidOutTextKeepsATablesRowsAndColumnGaps)
{
    const double size = 10, space = 0.7 * size;
    const auto after = [&](double x, const char *word) { return x + qstrlen(word) * kAdvance * size + space; };
    const double set = after(50, "words"), loosely = after(set, "set"), then = after(loosely, "loosely.") + space;
    const TextPage table{400, 400, 0, {
        {50, 300, size, "Animal"}, {50, 286, size, "Gnat"}, {50, 272, size, "Emu"},
        {150, 300, size, "Description"}, {150, 286, size, "per gram"}, {150, 272, size, "stuffed"},
        {280, 300, size, "Price"}, {280, 286, size - 1, "13.65"}, {280, 272, size - 1, "33.33"},
        {50, 200, size, "words"}, {set, 200, size, "set"}, {loosely, 200, size, "loosely."},
        {then, 200, size, "Then"}, {after(then, "Then"), 200, size, "more"},
    }};
    const struct {
        const char *why;
        int rotate;
        int contentTurn;
    } cases[] = {
        {"upright", 0, 0},
        {"/Rotate 90", 90, 0},
        {"turned by its text matrices", 0, 1},
    };
    std::vector<TextPage> pages;
    for (const auto &c : cases) {
        pages.push_back(fixtures::turnedContent(table, c.contentTurn));
        pages.back().rotate = c.rotate;
    }
    const QStringList texts = readLaidOutPageTexts(ctx(), source(fixtures::textPages(pages)), ignoreProgress);
    ASSERT_EQ(texts.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].why);
        QStringList rows;
        for (const QStringList &cells : tableRowsFrom({texts[i]}))
            rows << cells.join(" | ");
        EXPECT_EQ(rows.join("\n").toStdString(), "Animal | Description | Price\n"
                                                 "Gnat | per gram | 13.65\n"
                                                 "Emu | stuffed | 33.33\n"
                                                 "words set loosely. Then more");
    }
}

TEST_F(PageText, HitBoxesLandOnTheDisplayedPageOfRotatedPages)
{
    // The same 200 x 100 page at each rotation; "Target" starts at (20, 30).
    const int rotations[] = {0, 90, 180, 270};
    std::vector<TextPage> pages;
    for (int rotate : rotations)
        pages.push_back({200, 100, rotate, {{20, 30, 10, "Target"}, {120, 70, 10, "other"}}});
    const PdfSource doc = source(fixtures::textPages(pages));

    const QList<TextHit> hits = findTextHits(ctx(), doc, {"target"}, ignoreProgress);
    ASSERT_EQ(hits.size(), 4);

    // The unrotated hit, back in user space (origin lower left).
    const TextHit &upright = hits[0];
    EXPECT_NEAR(upright.left * 200, 20, 1e-3);
    EXPECT_NEAR(upright.right * 200, 20 + 6 * kAdvance * 10, 1e-3);
    EXPECT_NEAR((upright.bottom - upright.top) * 100, 10, 1e-3);
    const double x0 = upright.left * 200, x1 = upright.right * 200;
    const double y0 = 100 - upright.bottom * 100, y1 = 100 - upright.top * 100;

    struct Expected {
        double left, top, right, bottom; // points on the displayed page
        double width, height;            // displayed page size
    };
    const Expected expected[] = {
        {x0, 100 - y1, x1, 100 - y0, 200, 100},
        {y0, x0, y1, x1, 100, 200},             // a quarter turn clockwise: (x, y) shows at (y, x)
        {200 - x1, y0, 200 - x0, y1, 200, 100}, // half a turn: (200 - x, y)
        {100 - y1, 200 - x1, 100 - y0, 200 - x0, 100, 200},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rotations[i]);
        const TextHit &hit = hits[i];
        const Expected &e = expected[i];
        EXPECT_EQ(hit.page, i + 1);
        EXPECT_NEAR(hit.left, e.left / e.width, 1e-6);
        EXPECT_NEAR(hit.right, e.right / e.width, 1e-6);
        EXPECT_NEAR(hit.top, e.top / e.height, 1e-6);
        EXPECT_NEAR(hit.bottom, e.bottom / e.height, 1e-6);
    }
}

// Text placed off the page is not there for anyone: not in the page text,
// not in blocks, not among hits; a word the edge cuts stays. Upright and
// turned, since the visible box is the displayed one.
TEST_F(PageText, CharactersOutsideTheVisiblePageAreDropped)
{
    for (const int rotate : {0, 90}) {
        SCOPED_TRACE(rotate);
        const TextPage page{200, 100, rotate, {
            {20, 50, 10, "seen"},
            {230, 50, 10, "hidden"}, // beyond the right edge, on the same baseline
            {20, 130, 10, "above"},  // above the top edge
            {180, 20, 10, "edge"},   // runs over the right edge
        }};
        const PdfSource doc = source(fixtures::textPages({page}));
        EXPECT_EQ(readPageText(ctx(), doc, 1).toStdString(), "seen\nedge");
        EXPECT_TRUE(findTextHits(ctx(), doc, {"hidden", "above"}, ignoreProgress).isEmpty());
        const QList<TextHit> hits = findTextHits(ctx(), doc, {"seen", "edge"}, ignoreProgress);
        EXPECT_EQ(hits.size(), 2);
        for (const TextHit &hit : hits)
            EXPECT_TRUE(hit.left >= 0 && hit.top >= 0 && hit.left < 1 && hit.top < 1);
        QStringList lines;
        for (const TextBlock &line : readTextBlocks(ctx(), doc, 1).lines)
            lines << line.text;
        EXPECT_EQ(lines, (QStringList{"seen", "edge"}));
    }
}

TEST_F(PageText, CaseFoldingAndCharactersOutsideTheBmpKeepHitsOnTheirCharacters)
{
    // Drawn as "Istanbul A Izmir", read as "İstanbul 𝐀 İzmir": one glyph
    // each, but "İ" lower-cases to two characters and "𝐀" takes two UTF-16 units.
    const double x = 10, size = 10, width = 300;
    const PdfSource doc = source(fixtures::textPages(
        {{width, 100, 0, {{x, 50, size, "Istanbul A Izmir"}}}}, true));
    EXPECT_EQ(readPageText(ctx(), doc, 1), QStringLiteral(u"\u0130stanbul \U0001D400 \u0130zmir"));

    struct {
        QString term;
        int first, end; // drawn character positions the hit must cover
    } cases[] = {
        {"TANBUL", 2, 8},
        {"bul", 5, 8},                            // after "İ"
        {QStringLiteral(u"\U0001D400"), 9, 10},   // the character outside the BMP itself
        {"izm", 11, 14},                          // after "İ" and "𝐀"
        {QStringLiteral(u"\u0130ZM\u0130R"), 11, 16},
    };
    QStringList terms;
    for (const auto &c : cases)
        terms << c.term;
    const QList<TextHit> hits = findTextHits(ctx(), doc, terms, ignoreProgress);
    ASSERT_EQ(hits.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].term.toStdString());
        EXPECT_NEAR(hits[qsizetype(i)].left * width, x + cases[i].first * kAdvance * size, 1e-3);
        EXPECT_NEAR(hits[qsizetype(i)].right * width, x + cases[i].end * kAdvance * size, 1e-3);
    }
}

TEST_F(PageText, FindsEveryOccurrenceOfEveryTermInOrder)
{
    const PdfSource doc = source(fixtures::textPages({
        {300, 100, 0, {{10, 50, 10, "Total: total aaaa"}}},
        {300, 100, 0, {}},
        {300, 100, 0, {{10, 50, 10, "TOTAL"}}},
    }));
    QList<std::pair<int, int>> progress;
    const QList<TextHit> hits = findTextHits(ctx(), doc, {"  Total ", "total", "aa", " "},
                                             [&](int done, int count) { progress.append({done, count}); });
    // Page by page, term by term; "aa" twice in "aaaa", never overlapping.
    const std::pair<int, int> expected[] = {{1, 0}, {1, 7}, {1, 0}, {1, 7}, {1, 13}, {1, 15},
                                            {3, 0}, {3, 0}};
    ASSERT_EQ(hits.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(hits[qsizetype(i)].page, expected[i].first);
        EXPECT_NEAR(hits[qsizetype(i)].left * 300, 10 + expected[i].second * kAdvance * 10, 1e-3);
    }
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

// Notes that hold a term without drawing it are what a redaction must still
// remove: counted on every page they are on, not just the last such page.
TEST_F(PageText, NotesHoldingATermAreCountedOnEveryPage)
{
    PdfBuilder pdf;
    const auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };
    const int pagesRoot = pdf.reserve();
    const auto note = [&](const QByteArray &contents) {
        return ref(pdf.add("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (" + contents + ") >>"));
    };
    const auto page = [&](const QByteArray &annots) {
        return ref(pdf.add("<< /Type /Page /Parent " + ref(pagesRoot) + " /MediaBox [0 0 300 200] /Contents "
                           + ref(pdf.addStream("", "")) + " /Annots [" + annots + "] >>"));
    };
    const QByteArray first = page(note("ask about the Merger"));
    const QByteArray second = page(note("nothing to see"));
    const QByteArray third = page(note("merger terms") + " " + note("MERGER date") + " " + note("other"));
    pdf.set(pagesRoot, "<< /Type /Pages /Kids [" + first + " " + second + " " + third + "] /Count 3 >>");
    const PdfSource doc = source(pdf.build(pdf.add("<< /Type /Catalog /Pages " + ref(pagesRoot) + " >>")));

    const RedactionHits hits = findRedactionHits(ctx(), doc, {"merger"}, ignoreProgress);
    EXPECT_TRUE(hits.drawn.isEmpty());
    EXPECT_EQ(hits.unseenPages, (QList<int>{1, 3}));
    EXPECT_EQ(hits.unseenCount, 3);
    EXPECT_EQ(hits.count(), 3);
}

// A term a line break falls inside is found once and covered on both lines.
// Each case is a page of two lines at x = 10, 14 pt apart; `covered` gives
// the characters each box must span, on the first and on the second line.
TEST_F(PageText, RedactionFindsATermALineBreakFallsInside)
{
    struct Span {
        int first, end; // character positions on the line
    };
    const struct {
        const char *why;
        QByteArray first, second;
        QString term;
        std::vector<Span> covered; // none: not found
    } cases[] = {
        {"hyphenated, the hyphen covered too", "the cita-", "tion here", "Citation", {{4, 9}, {0, 4}}},
        {"a number broken without a hyphen", "pay 1234", "5678 now", "12345678", {{4, 8}, {0, 4}}},
        {"the break stands for a space", "Dear John", "Smith said", "john smith", {{5, 9}, {0, 5}}},
        {"a hyphen of the term itself", "send e-", "mail now", "e-mail", {{5, 7}, {0, 4}}},
        {"the typesetter's hyphen passed over", "send e-", "mail now", "email", {{5, 7}, {0, 4}}},
        {"no bare join inside a longer word", "sit on a", "table now", "at", {}},
        {"nor from the middle of a word", "pay 1234", "5678 now", "345678", {}},
        {"on one line it is one box", "the citation", "here", "citation", {{4, 12}}},
    };
    const double x = 10, size = 10, width = 300, height = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const PdfSource doc =
            source(fixtures::textPages({{width, height, 0, {{x, 60, size, c.first}, {x, 46, size, c.second}}}}));
        const RedactionHits hits = findRedactionHits(ctx(), doc, {c.term}, ignoreProgress);
        EXPECT_EQ(hits.count(), c.covered.empty() ? 0 : 1);
        ASSERT_EQ(hits.drawn.size(), qsizetype(c.covered.size()));
        for (size_t i = 0; i < c.covered.size(); ++i) {
            const TextHit &box = hits.drawn[qsizetype(i)];
            EXPECT_NEAR(box.left * width, x + c.covered[i].first * kAdvance * size, 1e-3) << i;
            EXPECT_NEAR(box.right * width, x + c.covered[i].end * kAdvance * size, 1e-3) << i;
            const double baseline = height - (i == 0 ? 60 : 46);
            EXPECT_TRUE(box.top * height < baseline && box.bottom * height > baseline) << "on line " << i + 1;
        }
    }
}

TEST_F(PageText, RedactionJoinsABrokenWordWithTheLineBelowWhateverTheEngineReadsBetween)
{
    // "argu-" ends the first line of a column at x = 100, "ment" starts the
    // next; a margin note is drawn between the two lines, so the engine
    // reads it between the halves.
    const double x = 100, size = 10, width = 300, height = 200, first = 150, second = 136;
    const struct {
        const char *why;
        fixtures::TextItem note;
    } cases[] = {
        {"a note in the left margin beside the first line", {5, first, size, "\\printindex"}},
        {"a note in the right margin beside the second line", {200, second, size, "\\printindex"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const PdfSource doc = source(fixtures::textPages(
            {{width, height, 0, {{x, first, size, "an argu-"}, c.note, {x, second, size, "ment here"}}}}));
        ASSERT_TRUE(readPageText(ctx(), doc, 1).contains("argu-\n\\printindex\nment")) << "the engine's order";

        const RedactionHits hits = findRedactionHits(ctx(), doc, {"argument"}, ignoreProgress);
        EXPECT_EQ(hits.count(), 1);
        // Every glyph of the word, by its middle on its baseline, lies in a box.
        const struct {
            double baseline;
            int firstChar, endChar;
        } halves[] = {{first, 3, 7}, {second, 0, 4}};
        for (const auto &half : halves) {
            for (int i = half.firstChar; i < half.endChar; ++i) {
                const QPointF glyph(x + (i + 0.5) * kAdvance * size, height - half.baseline - 0.3 * size);
                const bool covered = std::any_of(hits.drawn.begin(), hits.drawn.end(), [&](const TextHit &box) {
                    return QRectF(QPointF(box.left * width, box.top * height),
                                  QPointF(box.right * width, box.bottom * height))
                        .contains(glyph);
                });
                EXPECT_TRUE(covered) << "character " << i << " of the line at " << half.baseline;
            }
        }
        // The note is no part of the word.
        for (const TextHit &box : hits.drawn)
            EXPECT_GE(box.left * width, x - 1e-3);
    }
}

// The line below continues a broken word only while it is as near as the
// next line of the paragraph: one and a half line heights. A margin note
// read between the halves leaves the page's geometry as the only way on.
TEST_F(PageText, RedactionJoinsABrokenWordOnlyWithALineRightBelow)
{
    const double x = 100, size = 10, width = 300, height = 300, first = 250;
    const struct {
        const char *why;
        double second; // baseline of the line with "ment"
        int found;
    } cases[] = {
        {"the next line", first - 14, 1},
        {"four lines down: another paragraph", first - 56, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const PdfSource doc = source(fixtures::textPages({{width, height, 0,
            {{x, first, size, "an argu-"}, {5, first, size, "\\printindex"}, {x, c.second, size, "ment here"}}}}));
        ASSERT_TRUE(readPageText(ctx(), doc, 1).contains("argu-\n\\printindex\nment")) << "the engine's order";
        EXPECT_EQ(findRedactionHits(ctx(), doc, {"argument"}, ignoreProgress).count(), c.found);
    }
}

TEST_F(PageText, LongDocumentsAreReadInPageOrder)
{
    // Long enough to be spread over workers: results still come page by page.
    const int kPages = 410;
    std::vector<TextPage> pages;
    QStringList expectedTexts;
    QList<int> expectedHitPages;
    for (int n = 1; n <= kPages; ++n) {
        const QByteArray text = n == 17 ? QByteArray() : "page " + QByteArray::number(n);
        pages.push_back({300, 100, 0, {}});
        if (!text.isEmpty()) {
            pages.back().items.push_back({10, 50, 10, text});
            expectedTexts << QString::fromLatin1(text);
        }
        if (QByteArray::number(n).startsWith('2'))
            expectedHitPages << n;
    }
    const PdfSource doc = source(fixtures::textPages(pages));

    QList<int> progress;
    const auto record = [&](int done, int count) {
        EXPECT_EQ(count, kPages);
        progress << done;
    };
    EXPECT_EQ(readAllText(ctx(), doc, record), expectedTexts.join("\n\n"));
    QList<int> everyPage;
    for (int n = 1; n <= kPages; ++n)
        everyPage << n;
    EXPECT_EQ(progress, everyPage);

    // One text per page as the per-page reads give it, the empty page kept.
    progress.clear();
    QStringList perPage;
    for (int n = 1; n <= kPages; ++n)
        perPage << readPageText(ctx(), doc, n);
    EXPECT_EQ(perPage[16], QString());
    EXPECT_EQ(readPageTexts(ctx(), doc, record), perPage);
    EXPECT_EQ(readPageTexts(doc, ignoreProgress).result(), perPage);
    EXPECT_EQ(progress, everyPage);
    progress.clear();
    EXPECT_EQ(readLaidOutPageTexts(ctx(), doc, record), perPage);
    EXPECT_EQ(progress, everyPage);

    progress.clear();
    QList<int> hitPages;
    for (const TextHit &hit : findTextHits(ctx(), doc, {"PAGE 2"}, record))
        hitPages << hit.page;
    EXPECT_EQ(hitPages, expectedHitPages);
    EXPECT_EQ(progress, everyPage);

    // Page by page: every page once, in order, with its own hits only.
    QList<int> pagesSeen;
    hitPages.clear();
    findTextHitsByPage(ctx(), doc, {"PAGE 2"}, [&](int page, int count, QList<TextHit> &&hits) {
        EXPECT_EQ(count, kPages);
        pagesSeen << page;
        for (const TextHit &hit : hits) {
            EXPECT_EQ(hit.page, page);
            hitPages << hit.page;
        }
    });
    EXPECT_EQ(pagesSeen, everyPage);
    EXPECT_EQ(hitPages, expectedHitPages);

    // Stopping part-way leaves no worker holding a document (checked on teardown).
    EXPECT_THROW(readAllText(ctx(), doc, [](int done, int) {
                     if (done == 5)
                         throw std::runtime_error("stop");
                 }),
                 std::runtime_error);
}

TEST_F(PageText, BlankTermsOpenNothing)
{
    const PdfSource notAPdf{QStringLiteral("notes.pdf"), fixtures::textFile()};
    int calls = 0;
    const int before = takeSourceNumber();
    EXPECT_TRUE(findTextHits(ctx(), notAPdf, {"", "  ", "\t\n"}, [&](int, int) { ++calls; }).isEmpty());
    EXPECT_TRUE(findTextHits(ctx(), notAPdf, {}, [&](int, int) { ++calls; }).isEmpty());
    EXPECT_EQ(takeSourceNumber(), before + 1); // no source name was taken in between
    EXPECT_EQ(calls, 0);
}

TEST_F(PageText, ReadAllTextJoinsTrimmedPagesAndSkipsBlankOnes)
{
    struct {
        const char *why;
        std::vector<TextPage> pages;
        QString expected;
    } cases[] = {
        {"blank and whitespace-only pages add nothing",
         {{300, 100, 0, {{10, 50, 10, "  A "}}}, {300, 100, 0, {}}, {300, 100, 0, {{10, 50, 10, "   "}}},
          {300, 100, 0, {{10, 50, 10, "B"}}}},
         "A\n\nB"},
        {"lines of one page stay lines", {{300, 100, 0, {{10, 50, 10, "one"}, {10, 30, 10, "two"}}}}, "one\ntwo"},
        {"a gap reads as a space, an overlap as none, a wide gap as a new line",
         {{300, 100, 0, {{10, 50, 10, "one"}, {31, 50, 10, "two"}, {47, 50, 10, "three"}, {90, 50, 10, "four"}}}},
         "one twothree\nfour"},
        {"no text at all", {{300, 100, 0, {}}, {300, 100, 0, {}}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QList<std::pair<int, int>> progress;
        const QString text = readAllText(ctx(), source(fixtures::textPages(c.pages)),
                                         [&](int done, int count) { progress.append({done, count}); });
        EXPECT_EQ(text, c.expected);
        ASSERT_EQ(progress.size(), qsizetype(c.pages.size()));
        EXPECT_EQ(progress.back(), std::make_pair(int(c.pages.size()), int(c.pages.size())));
    }
    EXPECT_EQ(readPageText(ctx(), source(fixtures::simple(1)), 1), u"");
    EXPECT_TRUE(readTextBlocks(ctx(), source(fixtures::simple(1)), 1).paragraphs.isEmpty());
}

TEST_F(PageText, PageOutsideTheDocumentIsARangeError)
{
    const PdfSource doc = source(fixtures::textPages({{}, {}, {}}));
    struct {
        const char *call;
        std::function<void()> run;
        const char *message;
    } cases[] = {
        {"readPageText", [&] { readPageText(ctx(), doc, 0); }, "Page 0 outside 1..3"},
        {"readTextRuns", [&] { readTextRuns(ctx(), doc, 4); }, "Page 4 outside 1..3"},
        {"readTextBlocks", [&] { readTextBlocks(ctx(), doc, -1); }, "Page -1 outside 1..3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        try {
            c.run();
            ADD_FAILURE() << "no range error";
        } catch (const std::out_of_range &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(PageText, FailuresReachTheCallerAndReleaseTheDocument)
{
    const PdfSource damaged{QStringLiteral("notes.pdf"), fixtures::textFile()};
    const PdfSource locked{QStringLiteral("locked.pdf"),
                           fixtures::encrypted(fixtures::textPages({{}}), "secret", "owner")};
    const struct {
        const PdfSource &source;
        PdfToolFailure failure;
    } opens[] = {{damaged, PdfToolFailure::unreadable}, {locked, PdfToolFailure::protectedByPassword}};
    for (const auto &c : opens) {
        try {
            findTextHits(ctx(), c.source, {"x"}, ignoreProgress);
            ADD_FAILURE() << "opened " << c.source.name.toStdString();
        } catch (const PdfToolException &error) {
            EXPECT_EQ(error.failure(), c.failure);
            EXPECT_EQ(error.fileName(), c.source.name);
        }
    }

    const PdfSource doc = source(fixtures::textPages({{300, 100, 0, {{10, 50, 10, "x"}}}, {}}));
    const auto stop = [](int, int) { throw std::runtime_error("stop"); };
    EXPECT_THROW(readAllText(ctx(), doc, stop), std::runtime_error);
    EXPECT_THROW(findTextHits(ctx(), doc, {"x"}, stop), std::runtime_error);
    EXPECT_THROW(readAllText(ctx(), doc, {}), std::invalid_argument);
}

TEST_F(PageText, BackgroundFormsGiveTheSameAnswers)
{
    const PdfSource doc = source(fixtures::textPages({kLayout}));
    EXPECT_EQ(readTextBlocks(doc, 1).result().paragraphs.size(), 4);
    EXPECT_EQ(readTextRuns(doc, 1).result().size(), 5);
    EXPECT_EQ(readPageText(doc, 1).result(), readPageText(ctx(), doc, 1));
    int pagesSeen = 0;
    EXPECT_EQ(readAllText(doc, [&](int done, int) { pagesSeen = done; }).result(),
              readAllText(ctx(), doc, ignoreProgress));
    EXPECT_EQ(pagesSeen, 1);
    EXPECT_EQ(findTextHits(doc, {"gamma"}, ignoreProgress).result().size(), 1);
}
