// The tools that rebuild a document from its own pages: rotate, delete
// pages, reverse, duplicate pages and clean metadata, with the page-list
// field three of them share.

#include "l10n/applocalizations.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/singlefile/cleanmetadatastate.h"
#include "features/pdf_tools/singlefile/deletepagesstate.h"
#include "features/pdf_tools/singlefile/duplicatepagesstate.h"
#include "features/pdf_tools/singlefile/pagelist.h"
#include "features/pdf_tools/singlefile/reversepagesstate.h"
#include "features/pdf_tools/singlefile/rotatepdfstate.h"
#include "support/fixtures.h"
#include "support/pdfbuilder.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// A state of tool T with a fake's services, holding `pages` pages of
// fixtures::simple once it returns.
template <typename T> std::unique_ptr<T> loadedTool(int pages)
{
    // The tool owns its services here, and EXPECT is used because gtest ASSERT needs a void
    // function.
    auto tool = std::make_unique<T>(std::make_unique<FakeToolServices>());
    tool->load(QStringLiteral("doc.pdf"), fixtures::simple(pages));
    EXPECT_TRUE(waitFor([&] { return tool->loaded(); }));
    return tool;
}

// Turns each PageEdit into (page, quarterTurns), so whole lists compare with one EXPECT_EQ.
std::vector<std::pair<int, int>> pairs(const QList<PageEdit> &edits)
{
    std::vector<std::pair<int, int>> out;
    for (const PageEdit &e : edits)
        out.emplace_back(e.page, e.quarterTurns);
    return out;
}

// Three pages told apart by their widths (200, 300, 400 points); page 2 is
// already turned (/Rotate 90). The document carries document information,
// catalog XMP, and page 1 its own /Metadata, /PieceInfo and /LastModified.
QByteArray pagesWithMetadata()
{
    PdfBuilder pdf;
    // Catalog and page tree are reserved first so pages can name the tree as /Parent before its
    // dictionary is set.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const QByteArray xmp = "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Ana Secret</dc:creator>"
                           "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const int documentXmp = pdf.addStream("/Type /Metadata /Subtype /XML", xmp);
    // A second, separate XMP stream, attached to page 1 only.
    const int pageXmp = pdf.addStream("/Type /Metadata /Subtype /XML", xmp);
    QByteArray kids;
    for (int i = 1; i <= 3; ++i) {
        const int content = pdf.addStream("", "0 0 0 rg 0 0 100 100 re f\n");
        // MediaBox widths are 100 + 100 * i: 200, 300 and 400.
        QByteArray page = "<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox [0 0 "
                          + QByteArray::number(100 + 100 * i) + " 500] /Contents " + QByteArray::number(content)
                          + " 0 R";
        // Page 1 carries the three page keys the clean run must remove.
        if (i == 1)
            page += " /Metadata " + QByteArray::number(pageXmp)
                    + " 0 R /PieceInfo << /Editor << /LastModified (D:20240101000000Z) /Private (secret) >> >>"
                      " /LastModified (D:20240101000000Z)";
        if (i == 2)
            page += " /Rotate 90";
        // kids gathers references as "N 0 R " for the tree's /Kids array.
        kids += QByteArray::number(pdf.add(page + " >>")) + " 0 R ";
    }
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R /Metadata "
                         + QByteArray::number(documentXmp) + " 0 R >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    const int info = pdf.add("<< /Title (Quarterly secrets) /Author (Ana Secret) /Producer (Secret Writer 1.0)"
                             " /Creator (Secret Editor) /CreationDate (D:20240101000000Z)"
                             " /ModDate (D:20240202000000Z) >>");
    // The information dictionary is linked through the trailer's /Info entry.
    return pdf.build(catalog, "/Info " + QByteArray::number(info) + " 0 R");
}

// What qpdf reads in a file: each page's width and /Rotate, the keys of the
// trailer's document information, of the catalog and of every page.
struct FileFacts {
    std::vector<std::pair<int, int>> pages; // width, rotation
    QStringList infoKeys;
    QStringList catalogKeys;
    QStringList pageKeys; // of all pages together
};

FileFacts factsOf(const QByteArray &pdf)
{
    QTemporaryDir dir;
    // qpdf --json describes the file written into a temporary directory that lasts only for this
    // call.
    const tools::Run json = tools::run("qpdf", {"--json", tools::writeFile(dir, "facts.pdf", pdf)});
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    // The second entry of the qpdf array is read as the object map, keyed "obj:" plus a reference
    // and "trailer".
    const QJsonObject objects = root["qpdf"].toArray()[1].toObject();
    // Streams keep their dictionary under stream.dict, other objects under value.
    auto dictOf = [&](const QJsonValue &ref) {
        const QJsonObject object = objects["obj:" + ref.toString()].toObject();
        return object.contains("stream") ? object["stream"].toObject()["dict"].toObject()
                                         : object["value"].toObject();
    };
    FileFacts facts;
    const QJsonObject trailer = objects["trailer"].toObject()["value"].toObject();
    // With no /Info the list stays empty, which the clean metadata check expects.
    if (trailer.contains("/Info"))
        facts.infoKeys = dictOf(trailer["/Info"]).keys();
    facts.catalogKeys = dictOf(trailer["/Root"]).keys();
    for (const QJsonValue &entry : root["pages"].toArray()) {
        const QJsonObject page = dictOf(entry.toObject()["object"]);
        // MediaBox index 2 is the upper-right x, which is the width since every box here starts at
        // 0; a missing /Rotate reads as 0.
        facts.pages.emplace_back(page["/MediaBox"].toArray()[2].toInt(), page["/Rotate"].toInt());
        facts.pageKeys += page.keys();
    }
    // Keys from all pages are merged without duplicates and sorted, so a check finds a key on any
    // page.
    facts.pageKeys.removeDuplicates();
    facts.pageKeys.sort();
    return facts;
}

} // namespace

TEST(PageListField, EveryToolReadsTheFieldTheSameWay)
{
    L10n::instance().setLanguage("en");
    const QString invalid = "Invalid pages. Use numbers and ranges, like 1-3, 5.";
    const QString prompt = "Type the pages you want to remove.";
    // pages is what _pagesFrom returns; nullopt means nothing can run. Blanks are invalid rather
    // than empty, repeats count once, open ranges reach the first or last page, and order follows
    // first mention: "4-5, 2, 5" gives 4, 5, 2.
    const struct {
        const char *text;
        int pageCount;
        std::optional<QList<int>> pages;
        QString deleteError; // the field's error on the delete screen
        QString deleteLine;
        const char *why;
    } cases[] = {
        {"", 3, std::nullopt, "", prompt, "empty: no error, nothing to run"},
        {"   ", 3, std::nullopt, invalid, prompt, "blanks are not empty"},
        {"3-1", 3, std::nullopt, invalid, prompt, "a range must not run backwards"},
        {"a", 3, std::nullopt, invalid, prompt, "letters"},
        {"4", 3, std::nullopt, invalid, prompt, "past the last page"},
        {"1-", 3, QList<int>{1, 2, 3}, "You cannot delete every page.", prompt, "open range to the end"},
        {"2, 2, 2", 3, QList<int>{2}, "", "1 pages will be deleted and 2 will remain.", "repeats count once"},
        {"1;3", 5, QList<int>{1, 3}, "", "2 pages will be deleted and 3 will remain.", "semicolons separate too"},
        {"-2", 5, QList<int>{1, 2}, "", "2 pages will be deleted and 3 will remain.", "open range from page 1"},
        {"5-", 5, QList<int>{5}, "", "1 pages will be deleted and 4 will remain.", "open range on the last page"},
        {"4-5, 2, 5", 5, QList<int>{4, 5, 2}, "", "3 pages will be deleted and 2 will remain.",
         "first-listed order"},
    };
    // One tool per page count, made once and reused, so each setPages replaces the previous case's
    // text.
    std::map<int, std::unique_ptr<RotatePdfState>> rotate;
    std::map<int, std::unique_ptr<DeletePagesState>> remove;
    std::map<int, std::unique_ptr<DuplicatePagesState>> duplicate;
    for (int n : {3, 5}) {
        rotate[n] = loadedTool<RotatePdfState>(n);
        // Rotate reads the list only in the custom scope.
        rotate[n]->setScope(RotatePdfState::Scope::custom);
        remove[n] = loadedTool<DeletePagesState>(n);
        duplicate[n] = loadedTool<DuplicatePagesState>(n);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const int n = c.pageCount;
        EXPECT_EQ(_pagesFrom(c.text, n), c.pages) << c.text;
        // Empty text and valid lists show no error, anything else the shared invalid message;
        // delete has its own column because it also rejects deleting every page.
        const QString fieldError = c.pages || QString(c.text).isEmpty() ? QString() : invalid;

        rotate[n]->setPages(c.text);
        EXPECT_EQ(rotate[n]->canRun(), c.pages.has_value());
        EXPECT_EQ(rotate[n]->pagesError(), fieldError);

        duplicate[n]->setPages(c.text);
        EXPECT_EQ(duplicate[n]->canRun(), c.pages.has_value());
        EXPECT_EQ(duplicate[n]->pagesError(), fieldError);

        remove[n]->setPages(c.text);
        // Delete runs only when a valid list leaves a page: "1-" on 3 pages selects all 3, so it
        // cannot run.
        EXPECT_EQ(remove[n]->canRun(), c.pages && c.pages->size() < n);
        EXPECT_EQ(remove[n]->pagesError(), c.deleteError);
        EXPECT_EQ(remove[n]->summary(), c.deleteLine);
    }
    // The hint ends with the document's page count.
    EXPECT_EQ(remove[5]->pagesHint(), "E.g. 1-3, 5, 8- (of 5)");
    L10n::instance().setLanguage("es");
    EXPECT_EQ(remove[5]->pagesHint(), "Ej.: 1-3, 5, 8- (de 5)");
    remove[5]->setPages("1");
    EXPECT_EQ(remove[5]->summary(), "Se eliminarán 1 páginas y quedarán 4.");
    remove[5]->setPages("1-");
    EXPECT_EQ(remove[5]->pagesError(), "No puedes eliminar todas las páginas.");
    remove[5]->setPages("x");
    EXPECT_EQ(remove[5]->pagesError(), "Páginas no válidas. Usa números y rangos, como 1-3, 5.");
    L10n::instance().setLanguage("en");
}

TEST(PageListField, RotateScopesKeepTheTypedListAndEvenNeedsASecondPage)
{
    auto rotate = loadedTool<RotatePdfState>(1);
    EXPECT_TRUE(rotate->canRun()) << "all pages by default";
    // The even scope needs a page 2, which a one-page document lacks.
    rotate->setScopeKey("even");
    EXPECT_EQ(rotate->scopeKey(), "even");
    EXPECT_FALSE(rotate->canRun()) << "no even page in a one-page document";
    EXPECT_FALSE(rotate->actionEnabled());
    rotate->setScopeKey("odd");
    EXPECT_TRUE(rotate->canRun());

    rotate->setScopeKey("custom");
    rotate->setPages("9");
    EXPECT_FALSE(rotate->canRun());
    // Outside the custom scope the typed list is ignored, so an out-of-range "9" no longer blocks
    // running.
    rotate->setScopeKey("all");
    EXPECT_TRUE(rotate->canRun()) << "the list counts only while chosen";
    rotate->setScopeKey("sideways"); // not a scope: ignored
    EXPECT_EQ(rotate->scopeKey(), "all");
    rotate->setScopeKey("custom");
    EXPECT_EQ(rotate->pages(), "9") << "the typed text waits for its scope";
    EXPECT_FALSE(rotate->canRun());

    // The first turn count starts at 1, and 4 and 0 are both rejected, leaving it at 1.
    rotate->setTurns(4); // only quarter, half and three-quarter turns
    rotate->setTurns(0);
    EXPECT_EQ(rotate->turns(), 1);
}

TEST(PageTools, EachToolBuildsItsPageList)
{
    L10n::instance().setLanguage("en");
    using Edits = std::vector<std::pair<int, int>>;
    auto rotate = loadedTool<RotatePdfState>(5);
    rotate->setScope(RotatePdfState::Scope::odd);
    rotate->setTurns(3);
    // Every page is listed in page order; only the scope's pages carry turns: odd pages 1, 3 and 5
    // get 3.
    EXPECT_EQ(pairs(rotate->edits()), (Edits{{1, 3}, {2, 0}, {3, 3}, {4, 0}, {5, 3}}));
    rotate->setScope(RotatePdfState::Scope::even);
    rotate->setTurns(2);
    EXPECT_EQ(pairs(rotate->edits()), (Edits{{1, 0}, {2, 2}, {3, 0}, {4, 2}, {5, 0}}));
    rotate->setScope(RotatePdfState::Scope::custom);
    rotate->setPages("4, 1");
    EXPECT_EQ(pairs(rotate->edits()), (Edits{{1, 2}, {2, 0}, {3, 0}, {4, 2}, {5, 0}})) << "output stays in page order";

    auto remove = loadedTool<DeletePagesState>(3);
    remove->setPages("2");
    // Deleting lists only the pages that stay.
    EXPECT_EQ(pairs(remove->edits()), (Edits{{1, 0}, {3, 0}}));

    EXPECT_EQ(pairs(loadedTool<ReversePagesState>(1)->edits()), (Edits{{1, 0}}));
    auto reverse = loadedTool<ReversePagesState>(4);
    EXPECT_EQ(pairs(reverse->edits()), (Edits{{4, 0}, {3, 0}, {2, 0}, {1, 0}}));
    EXPECT_EQ(reverse->howItWorksText(), "The 4 pages will go from last to first. Text is kept.");

    auto duplicate = loadedTool<DuplicatePagesState>(3);
    duplicate->setPages("3, 1");
    duplicate->setCopies(2);
    duplicate->setCopies(6); // outside 1..5: ignored
    EXPECT_EQ(duplicate->copies(), 2);
    // Each chosen page appears once plus its copies where it stands: pages 1 and 3 three times
    // each, page 2 once.
    EXPECT_EQ(pairs(duplicate->edits()), (Edits{{1, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 0}}));
}

TEST(PageTools, EachRunSavesItsPagesUnderItsSuffix)
{
    L10n::instance().setLanguage("en");
    using Pages = std::vector<std::pair<int, int>>; // width, rotation
    using Make = std::function<std::unique_ptr<SinglePdfToolState>(std::unique_ptr<ToolServices>)>;
    const struct {
        const char *tool;
        Make make;
        QString savedName;
        Pages pages;
    } cases[] = {
        {"rotate 90° right, pages 2-3",
         [](std::unique_ptr<ToolServices> s) {
             auto t = std::make_unique<RotatePdfState>(std::move(s));
             t->setScopeKey("custom");
             t->setPages("2-3");
             return t;
         },
         "Report.final_girado.pdf", {{200, 0}, {300, 180}, {400, 90}}},
        {"rotate 90° left, all",
         [](std::unique_ptr<ToolServices> s) {
             auto t = std::make_unique<RotatePdfState>(std::move(s));
             t->setTurns(3);
             return t;
         },
         "Report.final_girado.pdf", {{200, 270}, {300, 0}, {400, 270}}},
        {"delete page 2",
         [](std::unique_ptr<ToolServices> s) {
             auto t = std::make_unique<DeletePagesState>(std::move(s));
             t->setPages("2");
             return t;
         },
         "Report.final_sin_paginas.pdf", {{200, 0}, {400, 0}}},
        {"reverse", [](std::unique_ptr<ToolServices> s) { return std::make_unique<ReversePagesState>(std::move(s)); },
         "Report.final_invertido.pdf", {{400, 0}, {300, 90}, {200, 0}}},
        {"duplicate page 2 twice",
         [](std::unique_ptr<ToolServices> s) {
             auto t = std::make_unique<DuplicatePagesState>(std::move(s));
             t->setPages("2");
             t->setCopies(2);
             return t;
         },
         "Report.final_duplicado.pdf", {{200, 0}, {300, 90}, {300, 90}, {300, 90}, {400, 0}}},
        {"clean metadata",
         [](std::unique_ptr<ToolServices> s) { return std::make_unique<CleanMetadataState>(std::move(s)); },
         "Report.final_limpio.pdf", {{200, 0}, {300, 90}, {400, 0}}},
    };
    const QByteArray input = pagesWithMetadata();
    // The input itself must pass qpdf's check, so any problem found later comes from the tool.
    ASSERT_EQ(pdftools::qpdfProblems(input), "");
    const FileFacts before = factsOf(input);
    ASSERT_EQ(before.pages, (Pages{{200, 0}, {300, 90}, {400, 0}}));
    ASSERT_TRUE(before.infoKeys.contains("/Author") && before.catalogKeys.contains("/Metadata")
                && before.pageKeys.contains("/PieceInfo"))
        << "the fixture holds what clean metadata must drop";

    QByteArray cleaned;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        QTemporaryDir dir;
        auto owned = std::make_unique<FakeToolServices>();
        // A raw pointer is kept before ownership moves into the tool, so the test can still read
        // the fake.
        FakeToolServices *services = owned.get();
        // start() picks up this slot as its input file.
        owned->slot = NamedBytes{"Report.final.pdf", input};
        owned->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("saved.pdf"));
        std::unique_ptr<SinglePdfToolState> tool = c.make(std::move(owned));
        tool->start();
        ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
        ASSERT_TRUE(tool->actionEnabled());
        tool->run();
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
        // Any notice fails the case, and the notices are joined into the failure message.
        EXPECT_TRUE(services->notices.isEmpty()) << services->notices.join("; ").toStdString();
        ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
        // Saved names are the input name, inner dot kept, plus the tool's suffix.
        EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, c.savedName);
        QFile saved(dir.filePath("saved.pdf"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray out = saved.readAll();
        EXPECT_EQ(pdftools::qpdfProblems(out), "");
        EXPECT_EQ(factsOf(out).pages, c.pages);
        // Only the last case's output is kept, so the clean metadata case must stay last in the
        // list.
        cleaned = out;
    }

    // Only the pages survive: no information, no XMP, no page metadata, and
    // no word of the old data anywhere in the file.
    const FileFacts clean = factsOf(cleaned);
    EXPECT_EQ(clean.infoKeys, QStringList());
    EXPECT_FALSE(clean.catalogKeys.contains("/Metadata")) << clean.catalogKeys.join(' ').toStdString();
    for (const char *key : {"/Metadata", "/PieceInfo", "/LastModified"})
        EXPECT_FALSE(clean.pageKeys.contains(key)) << key;
    QTemporaryDir dir;
    // qpdf rewrites the file in uncompressed form to standard output, so a text search also
    // reaches what compressed streams held.
    const tools::Run plain =
        tools::run("qpdf", {"--qdf", "--object-streams=disable", tools::writeFile(dir, "c.pdf", cleaned), "-"});
    // Searches for the fixture's own words and date prefix anywhere in the rewritten bytes.
    for (const char *secret : {"Secret", "secrets", "D:2024"})
        EXPECT_FALSE(plain.out.contains(secret)) << secret;
}
