// Files that once took the engine or the importers down, froze them or made
// them eat gigabytes: each must give a typed error or a sane result.

#include "features/pdf_tools/domain/compression.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/officeimport.h"
#include "features/pdf_tools/domain/pageassembly.h"
#include "features/pdf_tools/domain/pagecomparison.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "features/pdf_tools/domain/protection.h"
#include "features/pdf_tools/domain/stamping.h"
#include "features/pdf_tools/domain/unlocking.h"

#include "features/viewer/domain/pdfformengine.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "support/fixtures.h"
#include "support/hostilefixtures.h"
#include "support/testing.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

constexpr std::size_t kMB = 1024 * 1024;

struct Operation {
    const char *name;
    std::function<void(const PdfSource &)> run;
};

// Every public document operation, each on page 1 where it takes a page.
std::vector<Operation> everyOperation()
{
    const auto ignore = [](int, int) {};
    const PdfSource other{QStringLiteral("other.pdf"), fixtures::simple(1)};
    return {
        {"readPageCount", [](const PdfSource &s) { readPageCount(ctx(), s); }},
        {"readPageSizes", [](const PdfSource &s) { readPageSizes(ctx(), s); }},
        {"isPasswordProtected", [](const PdfSource &s) { isPasswordProtected(ctx(), s); }},
        {"renderPageBgra", [](const PdfSource &s) { renderPageBgra(ctx(), s, 1, 0.2); }},
        {"renderPdfPages", [](const PdfSource &s) { renderPdfPages(ctx(), s, {1}, PageImageFormat::png, 0.2); }},
        {"readPageText", [](const PdfSource &s) { readPageText(ctx(), s, 1); }},
        {"readAllText", [=](const PdfSource &s) { readAllText(ctx(), s, ignore); }},
        {"findTextHits", [=](const PdfSource &s) { findTextHits(ctx(), s, {"a"}, ignore); }},
        {"readTextRuns", [](const PdfSource &s) { readTextRuns(ctx(), s, 1); }},
        {"readTextBlocks", [](const PdfSource &s) { readTextBlocks(ctx(), s, 1); }},
        {"mergePdfs", [=](const PdfSource &s) { mergePdfs(ctx(), {s, other}); }},
        {"extractPageGroups", [](const PdfSource &s) { extractPageGroups(ctx(), s, {{1}}); }},
        {"rearrangePdf", [](const PdfSource &s) { rearrangePdf(ctx(), s, {{1, 1}}); }},
        {"insertBlankPages", [](const PdfSource &s) { insertBlankPages(ctx(), s, 1, 1); }},
        {"replacePagesWithImages",
         [](const PdfSource &s) { replacePagesWithImages(ctx(), s, {{1, fixtures::jpeg({8, 8}, Qt::red, Qt::blue)}}); }},
        {"replacePagesWithSizedImages",
         [](const PdfSource &s) {
             replacePagesWithSizedImages(ctx(), s, {{1, {10, fixtures::jpeg({8, 8}, Qt::red, Qt::blue), 10}}});
         }},
        {"compressPdf", [=](const PdfSource &s) { compressPdf(ctx(), s, {}, ignore, 60, 0.3); }},
        {"flattenPdf", [=](const PdfSource &s) { flattenPdf(ctx(), s, ignore); }},
        {"unlockPdf", [](const PdfSource &s) { unlockPdf(ctx(), s, "secret"); }},
        {"protectPdf", [=](const PdfSource &s) { protectPdf(ctx(), s, "secret", ignore, 0.3); }},
        {"stampPages", [](const PdfSource &s) { stampPages(ctx(), s, {}, StampOptions{{}, {}, 0.3}); }},
        {"cropPages", [=](const PdfSource &s) { cropPages(ctx(), s, ignore, 0.1, 0.1, 0.1, 0.1); }},
        {"comparePdfs", [=](const PdfSource &s) { comparePdfs(ctx(), s, other, ignore); }},
    };
}

// Runs `operation` and says how it ended: "" for a result, "unreadable" for
// PdfToolException(unreadable), anything else as a failure text.
std::string outcome(const Operation &operation, const PdfSource &source)
{
    try {
        operation.run(source);
        return "";
    } catch (const PdfToolException &e) {
        return e.failure() == PdfToolFailure::unreadable && e.fileName() == source.name
                   ? "unreadable"
                   : "wrong failure: " + e.toString().toStdString();
    } catch (const std::exception &e) {
        return std::string("untyped error: ") + e.what();
    }
}

} // namespace

// A page tree root claiming 2^31 pages over one real page: every caller sees
// one page (no 34 GB reservation, no loop over two billion pages).
TEST(HostileFiles, AClaimedPageCountIsBoundedByThePagesTheFileHolds)
{
    const PdfSource source{QStringLiteral("count.pdf"), fixtures::hugePageCount()};
    EXPECT_EQ(readPageCount(ctx(), source), 1);
    EXPECT_EQ(readPageSizes(ctx(), source).size(), 1u);
    EXPECT_EQ(PdfFormEngine::read(ctx(), source.bytes).size(), 0);
    const RenderedPage page = renderPageBgra(ctx(), source, 1, 0.1);
    EXPECT_EQ(page.widthPx, 61);
    const QByteArray unlocked = unlockPdf(ctx(), source, QString());
    EXPECT_EQ(EngineDocument::openBytes(ctx(), unlocked, "saved").pageCount(), 1)
        << "the saved copy states the pages it holds";
}

// A /Parent chain that loops makes the engine fail on the page; every public
// operation reports that as the typed failure of the file, never as the
// engine's own error, and leaves no document open.
TEST(HostileFiles, EveryOperationReportsAnEngineFailureAsTheTypedError)
{
    const PdfSource source{QStringLiteral("loop.pdf"), fixtures::parentLoop()};
    const int before = EngineDocument::liveCount();
    for (const Operation &operation : everyOperation()) {
        SCOPED_TRACE(operation.name);
        const std::string result = outcome(operation, source);
        EXPECT_TRUE(result.empty() || result == "unreadable") << result;
    }
    // The calls that must read the page itself cannot succeed.
    for (const char *name : {"readPageSizes", "renderPageBgra"}) {
        for (const Operation &operation : everyOperation()) {
            if (std::string(operation.name) == name) {
                EXPECT_EQ(outcome(operation, source), "unreadable") << name;
            }
        }
    }
    EXPECT_EQ(EngineDocument::liveCount(), before);
}

// Object number 5,222,222 in a 2.5 KB file: opening it may not build a
// cross-reference table of hundreds of MB. Refused within the open's budget,
// and every copy written anew is renumbered.
TEST(HostileFiles, AHugeObjectNumberIsRefusedWithinTheOpenBudget)
{
    const PdfSource source{QStringLiteral("sparse.pdf"), fixtures::hugeObjectNumber()};
    ASSERT_LT(source.bytes.size(), 4000);
    ctx().takePeakBytes();
    for (const Operation &operation : everyOperation()) {
        SCOPED_TRACE(operation.name);
        const std::string result = outcome(operation, source);
        EXPECT_TRUE(result.empty() || result == "unreadable") << result;
    }
    EXPECT_LT(ctx().takePeakBytes(), 100 * kMB);
    EXPECT_EQ(outcome(everyOperation()[0], source), "unreadable");
}

TEST(HostileFiles, OutputsAreRenumbered)
{
    // A sound file whose objects are numbered sparsely (1..4 and 9000): the
    // written copy counts its objects from 1 without the gap.
    QByteArray sparse = fixtures::simple(1);
    sparse.replace("%%EOF", "");
    const PdfSource source{QStringLiteral("sparse.pdf"), sparse + "9000 0 obj\n<< /Unused true >>\nendobj\n%%EOF\n"};
    const QByteArray unlocked = unlockPdf(ctx(), source, QString());
    EXPECT_FALSE(unlocked.contains("9000 0 obj"));
    const qsizetype trailer = unlocked.lastIndexOf("/Size ");
    ASSERT_GE(trailer, 0);
    EXPECT_LT(unlocked.mid(trailer + 6, 8).split(' ').first().toInt(), 100);
}

// A page filled with 0.01 pt pattern cells would render for ever and the
// engine's tile loop checks no cookie: refused before any tile is drawn. A
// coarse pattern still renders.
TEST(HostileFiles, APatternOfCountlessTilesIsRefusedAndACoarseOneRenders)
{
    const PdfSource fine{QStringLiteral("fine.pdf"), fixtures::finePattern()};
    ctx().takePeakBytes();
    for (const double scale : {0.2, 1.0}) {
        try {
            renderPageBgra(ctx(), fine, 1, scale);
            ADD_FAILURE() << "rendered at " << scale;
        } catch (const PdfToolException &e) {
            EXPECT_EQ(e.failure(), PdfToolFailure::unreadable);
        }
    }
    EXPECT_LT(ctx().takePeakBytes(), 100 * kMB);
    EXPECT_EQ(readPageCount(ctx(), fine), 1) << "the file itself opens";

    const RenderedPage coarse =
        renderPageBgra(ctx(), {QStringLiteral("coarse.pdf"), fixtures::coarsePattern()}, 1, 0.5);
    EXPECT_EQ(coarse.pixels.count('\0'), coarse.pixels.size() / 4 * 3)
        << "every pixel black (0, 0, 0, 255)";
}

// A render is stopped by its cookie at the next drawing step.
TEST(HostileFiles, ACancelledCookieStopsTheRenderAsACancel)
{
    pdf::RenderCookie cookie;
    cookie.cancel();
    const PdfSource source{QStringLiteral("coarse.pdf"), fixtures::coarsePattern()};
    EXPECT_THROW(renderPageBgra(ctx(), source, 1, 0.5, &cookie), pdf::EngineError);
    RenderPagesOptions options;
    options.cookie = &cookie;
    EXPECT_TRUE(renderPdfPages(ctx(), source, {1}, PageImageFormat::png, 0.5, options).isEmpty())
        << "a cancel gives the pages done so far, no error";
}

// 20,000 widgets on one page: each /Annots entry is matched to its widget
// through an index (the old scan was quadratic); every one is found, in order.
TEST(HostileFiles, ManyWidgetsOnOnePageAreAllRead)
{
    const QList<PdfFormField> fields = PdfFormEngine::read(ctx(), fixtures::manyWidgets(20000));
    ASSERT_EQ(fields.size(), 20000);
    EXPECT_EQ(fields.first().name, "f0");
    EXPECT_EQ(fields.last().name, "f19999");
    EXPECT_EQ(fields.last().index, 19999);
}

// Nesting from a few KB may not multiply the import's work: past the depth
// cap it fails as an import; moderate nesting still imports.
TEST(HostileFiles, DeeplyNestedOfficeXmlFailsAsAnImport)
{
    struct Case {
        const char *why;
        QString name;
        QByteArray bytes;
        bool imports;
    };
    const Case cases[] = {
        {"40,000 nested paragraphs", "deep.docx", fixtures::nestedDocx(40000), false},
        {"60,000 nested shared strings", "deep.xlsx", fixtures::nestedXlsx(60000), false},
        {"ten nested paragraphs", "ten.docx", fixtures::nestedDocx(10), true},
        {"ten nested shared strings", "ten.xlsx", fixtures::nestedXlsx(10), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_LT(c.bytes.size(), 8000);
        WorkerFuture<QByteArray> pdf = officeToPdf({c.name, c.bytes});
        if (c.imports) {
            EXPECT_TRUE(pdf.result().startsWith("%PDF"));
        } else {
            EXPECT_THROW(pdf.waitForFinished(), OfficeImportException);
        }
    }
}
