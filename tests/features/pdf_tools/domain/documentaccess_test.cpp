/*
 * Tests the document access layer: reading page counts and displayed page sizes, telling
 * password-protected files apart, the byte-window scan for encryption markers, source numbering,
 * failure text and the worker forms. The failure cases run through both page readers. Each must
 * raise a PdfToolException with the expected failure kind and the source's file name, and leave
 * EngineDocument::liveCount() where it was.
 */
#include "features/pdf_tools/domain/documentaccess.h"

#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

struct FailureCase {
    const char *why;
    QByteArray bytes;
    PdfToolFailure expected;
};

// A plain two-page file is cut or encrypted to make most cases. The empty and text-only inputs
// must be reported as unreadable, not as protected.
std::vector<FailureCase> failureCases()
{
    const QByteArray plain = fixtures::simple(2);
    return {
        {"cut to 40 bytes: the engine repairs it into nothing", plain.left(40),
         PdfToolFailure::unreadable},
        {"catalog names no page tree", fixtures::withoutPageTree(), PdfToolFailure::unreadable},
        {"plain text with a .pdf name", fixtures::textFile(), PdfToolFailure::unreadable},
        {"empty file", QByteArray(), PdfToolFailure::unreadable},
        {"user password, AES-256", fixtures::encrypted(plain, "open", "owner", 256),
         PdfToolFailure::protectedByPassword},
        {"user password, AES-128", fixtures::encrypted(plain, "open", "owner", 128),
         PdfToolFailure::protectedByPassword},
    };
}

} // namespace

TEST(DocumentAccess, UnusableDocumentsRaiseTheRightFailureAndLeaveNothingOpen)
{
    const int before = EngineDocument::liveCount();
    for (const FailureCase &c : failureCases()) {
        SCOPED_TRACE(c.why);
        const PdfSource source{QStringLiteral("broken.pdf"), c.bytes};
        // The unary + turns each captureless lambda into a plain function pointer, so both list
        // elements share one type and the braced list can be iterated.
        for (auto call : {+[](const PdfSource &s) { readPageCount(ctx(), s); },
                          +[](const PdfSource &s) { readPageSizes(ctx(), s); }}) {
            try {
                call(source);
                ADD_FAILURE() << "no exception";
            } catch (const PdfToolException &e) {
                EXPECT_EQ(e.failure(), c.expected);
                EXPECT_EQ(e.fileName(), QStringLiteral("broken.pdf"));
            }
        }
        // The count is checked inside the loop so a leaked document is reported under the case
        // that leaked it.
        EXPECT_EQ(EngineDocument::liveCount(), before);
    }
}

TEST(DocumentAccess, IsPasswordProtected)
{
    const QByteArray plain = fixtures::simple(1);
    auto source = [](QByteArray bytes) { return PdfSource{QStringLiteral("a.pdf"), bytes}; };
    EXPECT_FALSE(isPasswordProtected(ctx(), source(plain)));
    EXPECT_TRUE(isPasswordProtected(ctx(), source(fixtures::encrypted(plain, "u", "o"))));
    // Only permission restrictions: it opens without a password.
    EXPECT_FALSE(isPasswordProtected(ctx(), source(fixtures::encrypted(plain, "", "o"))));
    // Files the engine cannot read make the check throw instead of answering false.
    for (const QByteArray &bad : {fixtures::textFile(), plain.left(40)}) {
        try {
            isPasswordProtected(ctx(), source(bad));
            ADD_FAILURE() << "no exception";
        } catch (const PdfToolException &e) {
            EXPECT_EQ(e.failure(), PdfToolFailure::unreadable);
        }
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(DocumentAccess, LooksEncryptedWindows)
{
    // Builds 100000 bytes of 'x' with "%PDF" placed at pdfAt and "/Encrypt" at encryptAt. A
    // negative position leaves that marker out.
    auto file = [](qsizetype pdfAt, qsizetype encryptAt) {
        QByteArray bytes(100000, 'x');
        if (pdfAt >= 0)
            bytes.replace(pdfAt, 4, "%PDF");
        if (encryptAt >= 0)
            bytes.replace(encryptAt, 8, "/Encrypt");
        return bytes;
    };
    // The head window is the first 8192 bytes and the tail is the last 65536, which starts at byte
    // 34464. So byte 9000 falls in neither window. The header must end before byte 1024: at 1020
    // it fills bytes 1020 to 1023, but at 1021 it reaches byte 1024.
    struct {
        const char *why;
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"/Encrypt within the first 8192 bytes", file(0, 5000), true},
        {"/Encrypt between the head and the tail windows", file(0, 9000), false},
        {"/Encrypt in the last 64 KiB", file(0, 100000 - 8), true},
        {"%PDF ending at byte 1023 counts", file(1020, 5000), true},
        {"%PDF ending at byte 1024 does not", file(1021, 5000), false},
        {"no header at all", file(-1, 5000), false},
        {"small file: the whole file is the tail", QByteArray("%PDF-1.4 trailer << /Encrypt 5 0 R >>"),
         true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(_looksEncrypted(c.bytes), c.expected) << c.why;
}

TEST(DocumentAccess, ContainsAsciiStaysInsideItsWindow)
{
    // "abc" sits at bytes 2 to 4, so a window [start, end) holds it only when start is at most 2
    // and end is at least 5.
    const QByteArray bytes = "..abc..";
    EXPECT_TRUE(_containsAscii(bytes, "abc", 0, 5));   // ends exactly at the window's end
    EXPECT_FALSE(_containsAscii(bytes, "abc", 0, 4));  // one byte would lie outside
    EXPECT_FALSE(_containsAscii(bytes, "abc", 3, 7));  // starts before the window
    EXPECT_TRUE(_containsAscii(bytes, "abc", 2, 1000)); // end beyond the size is clamped
    EXPECT_FALSE(_containsAscii(QByteArray(), "abc", 0, 10));
}

TEST(DocumentAccess, PageCountAndDisplayedSizes)
{
    const PdfSource source{QStringLiteral("mixed.pdf"), fixtures::mixed()};
    EXPECT_EQ(readPageCount(ctx(), source), 3);
    const std::vector<PageSize> sizes = readPageSizes(ctx(), source);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_NEAR(sizes[0].width, 595.28, 0.01);
    EXPECT_NEAR(sizes[0].height, 841.89, 0.01);
    // Letter turned by /Rotate 90: width and height swap.
    EXPECT_NEAR(sizes[1].width, 792, 0.01);
    EXPECT_NEAR(sizes[1].height, 612, 0.01);
    // MediaBox inherited from the page tree node.
    EXPECT_NEAR(sizes[2].width, 300, 0.01);
    EXPECT_NEAR(sizes[2].height, 200, 0.01);

    // A password that only restricts permissions does not stop reading.
    const PdfSource restricted{QStringLiteral("r.pdf"), fixtures::encrypted(source.bytes, "", "o")};
    EXPECT_EQ(readPageCount(ctx(), restricted), 3);
}

TEST(DocumentAccess, EachOpenTakesTheNextSourceNumber)
{
    const PdfSource source{QStringLiteral("a.pdf"), fixtures::simple(1)};
    // The call in this line takes a number itself, and each of the two opens takes one more, so
    // the next take is first + 3.
    const int first = takeSourceNumber();
    readPageCount(ctx(), source);
    isPasswordProtected(ctx(), source);
    EXPECT_EQ(takeSourceNumber(), first + 3);
}

TEST(DocumentAccess, TextForms)
{
    EXPECT_EQ(toString(PdfToolFailure::protectedByPassword),
              QStringLiteral("PdfToolFailure.protectedByPassword"));
    const PdfToolException e(PdfToolFailure::unreadable, QStringLiteral("report.pdf"));
    EXPECT_EQ(e.toString(), QStringLiteral("PdfToolException(PdfToolFailure.unreadable, report.pdf)"));
    EXPECT_STREQ(e.what(), "PdfToolException(PdfToolFailure.unreadable, report.pdf)");
}

TEST(DocumentAccess, WorkerFormsDeliverResultsAndKeepTheExceptionType)
{
    const PdfSource good{QStringLiteral("a.pdf"), fixtures::simple(4)};
    EXPECT_EQ(readPageCount(good).result(), 4);
    EXPECT_EQ(readPageSizes(good).result().size(), 4u);
    EXPECT_FALSE(isPasswordProtected(good).result());

    const PdfSource bad{QStringLiteral("notes.pdf"), fixtures::textFile()};
    // A failure inside the worker is rethrown with its own type when the future is waited on.
    auto future = readPageCount(bad);
    EXPECT_THROW(future.waitForFinished(), PdfToolException);
}
