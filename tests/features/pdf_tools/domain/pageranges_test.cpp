/*
 * Tests parsePageRanges against a page count of 9. Accepted text becomes a list of PageRange
 * values in the order typed, and rejected text throws PageRangeFormatError whose what() is the
 * exact message checked. A last test covers PageRange's label, toString, inequality and hashing
 * through QSet.
 */
#include "features/pdf_tools/domain/pageranges.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace zuvo;

// An open end takes the page count, so "7-" against 9 pages becomes {7, 9} and "9-" becomes the
// single page {9, 9}.
TEST(PageRanges, ParsesWhatUsersType)
{
    struct {
        const char *text;
        int pageCount;
        QList<PageRange> ranges;
    } cases[] = {
        {"1-3, 5;7-", 9, {{1, 3}, {5, 5}, {7, 9}}},
        {"2 - 4", 9, {{2, 4}}},
        {"-3", 9, {{1, 3}}},                       // a missing start is page 1
        {" 4 ", 9, {{4, 4}}},
        {"3-3,1-9,3-3", 9, {{3, 3}, {1, 9}, {3, 3}}}, // overlaps and repeats stay, in order
        {",;1,,", 9, {{1, 1}}},                   // empty items are dropped
        {"9-", 9, {{9, 9}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePageRanges(QString::fromUtf8(c.text), c.pageCount), c.ranges);
    }
}

// Every case parses against 9 pages, so "10" and "2-10" pass the last page. A reversed range such
// as "3-1" is reported as out of range, not as a bad token.
TEST(PageRanges, RejectsWithTheMessageTheScreenShows)
{
    struct {
        const char *text;
        const char *message;
    } cases[] = {
        {" ", "empty"},
        {",; ,", "empty"},
        {"-", "bad token \"-\""},
        {"a", "bad token \"a\""},
        {"1 2", "bad token \"1 2\""},            // two numbers need a dash
        {"1--3", "bad token \"1--3\""},
        {"\xd9\xa3", "bad token \"\xd9\xa3\""},  // ASCII digits only (Arabic-Indic three)
        {"3-1", "out of range \"3-1\""},
        {"0", "out of range \"0\""},
        {"10", "out of range \"10\""},
        {"2-10", "out of range \"2-10\""},
        {"99999999999999999999", "out of range \"99999999999999999999\""}, // beyond int
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parsePageRanges(QString::fromUtf8(c.text), 9);
            ADD_FAILURE() << "no error";
        } catch (const PageRangeFormatError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PageRanges, LabelsEqualityAndHash)
{
    EXPECT_EQ(PageRange({4, 4}).label(), QStringLiteral("4"));
    EXPECT_EQ(PageRange({2, 7}).label(), QStringLiteral("2-7"));
    EXPECT_EQ(PageRange({2, 7}).toString(), QStringLiteral("PageRange(2-7)"));
    EXPECT_NE(PageRange({2, 7}), PageRange({2, 6}));
    // {1, 2} and {2, 1} stay distinct, so both equality and the hash depend on the order of start
    // and end; the repeated {1, 2} collapses, which leaves 2 entries.
    const QSet<PageRange> set{{1, 2}, {1, 2}, {2, 1}};
    EXPECT_EQ(set.size(), 2);
}
