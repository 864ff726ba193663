/*
 * Exercises the layout layer over the PDF writer. wrapText splits a string into lines by measured
 * Helvetica widths. PdfFlow stacks text blocks and tables down the content frame of kSmall pages,
 * adding pages in its default mode and leaving out overflow in onePage mode. The saved bytes go
 * through qpdf and are read back as positioned words, so the tests see the page count, the order
 * of the text and where each word landed.
 */
#include "pdf/pdffont.h"
#include "pdf/pdflayout.h"
#include "pdf/pdfwriterdocument.h"
#include "support/pdftools.h"
#include "support/tools.h"

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {

// 300 by 200 points with 20 on every side leaves a 260 by 160 frame, from y 20 to y 180, which the
// position checks below rely on.
const PdfPageFormat kSmall{300, 200, {20, 20, 20, 20}};

TEST(PdfLayout, WrapsTextAtSpacesAndBreaksWordsWiderThanALine)
{
    // Exactly the width of "alpha beta" at 10 points, so that text fills a line and any further
    // word has to wrap.
    const double w = textWidth(PdfFont::helvetica, QStringLiteral("alpha beta"), 10);
    struct Case {
        const char *why;
        QString text;
        double width;
        QStringList lines;
    };
    const Case cases[] = {
        {"fits on one line", QStringLiteral("alpha beta"), w, {QStringLiteral("alpha beta")}},
        {"wraps at the last space that fits", QStringLiteral("alpha beta gamma"), w,
         {QStringLiteral("alpha beta"), QStringLiteral("gamma")}},
        {"leading spaces stay on the first line", QStringLiteral("  alpha"), w, {QStringLiteral("  alpha")}},
        {"a tab counts as a space", QStringLiteral("a\tb"), w, {QStringLiteral("a b")}},
        {"a word wider than the line is cut", QStringLiteral("abcdef"),
         textWidth(PdfFont::helvetica, QStringLiteral("abc"), 10), {QStringLiteral("abc"), QStringLiteral("def")}},
        {"no room still takes one character a line", QStringLiteral("ab"), 0,
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"empty text is one empty line", QString(), w, {QString()}},
        {"outside Latin-1 becomes ?", QStringLiteral("\u4E2D"), w, {QStringLiteral("?")}},
    };
    // The whole list of lines must match, so an extra trailing empty line would fail too.
    for (const Case &c : cases)
        EXPECT_EQ(wrapText(c.text, PdfFont::helvetica, 10, c.width), c.lines) << c.why;
}

TEST(PdfLayout, FlowingTextContinuesOnNewPagesInOrder)
{
    PdfWriterDocument document;
    PdfFlow flow(document, kSmall);
    for (int i = 0; i < 30; ++i)
        flow.add(PdfTextBlock{QStringLiteral("line%1").arg(i), 12, PdfFont::helvetica, 0});
    // 160 points of frame hold 11 lines of 14.4 points.
    EXPECT_EQ(document.pageCount(), 3);
    const QByteArray pdf = document.save();
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    const QList<tools::PageWords> pages = tools::wordsOf(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].words.first().text, QStringLiteral("line0"));
    // 30 lines at 11 a page fall as 11, 11 and 8, so page two starts with line11 and page three
    // ends with line29.
    EXPECT_EQ(pages[1].words.first().text, QStringLiteral("line11"));
    EXPECT_EQ(pages[2].words.last().text, QStringLiteral("line29"));
    for (const tools::PageWords &page : pages) {
        for (const tools::Word &word : page.words) {
            // Every word must stay within the frame's span from 20 to 180, give or take a point
            // for glyph boxes.
            EXPECT_GE(word.box.top(), 20 - 1) << word.text.toStdString();
            EXPECT_LE(word.box.bottom(), 180 + 1) << word.text.toStdString();
        }
    }
}

TEST(PdfLayout, OnePageLeavesOutWhatDoesNotFit)
{
    PdfWriterDocument document;
    PdfFlow page(document, kSmall, PdfFlow::Mode::onePage);
    for (int i = 0; i < 30; ++i)
        page.add(PdfTextBlock{QStringLiteral("line%1").arg(i), 12, PdfFont::helvetica, 0});
    // Added once the page is already full, so it must be dropped instead of starting a second
    // page.
    page.add(PdfTable{{{QStringLiteral("late")}}, 10});
    EXPECT_EQ(document.pageCount(), 1);
    const QString text = pdftools::textOf(document.save());
    // line10 is the eleventh and last line that fits in 160 points; line11 would need 172.8.
    EXPECT_TRUE(text.contains(QStringLiteral("line10")));
    EXPECT_FALSE(text.contains(QStringLiteral("line11")));
    EXPECT_FALSE(text.contains(QStringLiteral("late")));
}

TEST(PdfLayout, TableHasABoldHeaderRowEqualColumnsAndRowsThatMoveOrSplit)
{
    PdfWriterDocument document;
    PdfFlow flow(document, kSmall);
    // The first row is the header, the one drawn in bold.
    QList<QStringList> rows = {{QStringLiteral("Name"), QStringLiteral("Qty")}};
    for (int i = 0; i < 12; ++i)
        rows.append({QStringLiteral("item%1").arg(i), QString::number(i)});
    // One cell of a hundred words: taller than a page, cut between lines.
    rows.append({QStringLiteral("word ").repeated(100).trimmed(), QStringLiteral("tail")});
    // 13 short rows plus one cell of a hundred words, the cell taller than a whole frame.
    flow.add(PdfTable{rows, 10});
    const QByteArray pdf = document.save();
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    // Only a lower bound is checked, because how many pages the tall cell takes depends on its
    // wrapping.
    EXPECT_GE(document.pageCount(), 3);

    const QByteArray content = pdftools::textOf(pdf).toUtf8();
    EXPECT_TRUE(content.contains("item11"));
    const QList<tools::PageWords> pages = tools::wordsOf(pdf);
    // The first page's words come in reading order, so its first two are the header cells; 260
    // points split into two columns give 130 each, which is the gap expected between Name and Qty.
    const tools::Word &name = pages[0].words[0];
    const tools::Word &qty = pages[0].words[1];
    EXPECT_EQ(name.text, QStringLiteral("Name"));
    // Two equal columns of 130 points each, text 3 points in from the border.
    EXPECT_NEAR(qty.box.left() - name.box.left(), 130, 1);
    // Bold is wider than regular for the same letters.
    EXPECT_GT(name.box.width(), textWidth(PdfFont::helvetica, QStringLiteral("Name"), 10) + 0.2);
    // The row taller than a page goes on over pages without losing a line.
    int words = 0;
    // Counts every "word" on every page.
    for (const tools::PageWords &page : pages) {
        for (const tools::Word &w : page.words)
            words += w.text == QStringLiteral("word");
    }
    // Exactly 100 means no line was lost or repeated where the cell was cut between pages.
    EXPECT_EQ(words, 100);
}

} // namespace
