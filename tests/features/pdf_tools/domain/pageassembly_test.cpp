/*
 * Tests the page-assembly operations (rearranging, merging, extracting page groups, inserting
 * blank pages and replacing pages with pictures) by running each on fixture PDFs and reopening the
 * output. pagesOf and annotationsOf flatten a result into comparable values: each page's displayed
 * size and rotation, or its annotation list. expectClean then checks the bytes with
 * pdftools::qpdfProblems. Most tests end by requiring EngineDocument::liveCount() to be zero, so
 * every operation must release each document it opens, including when it throws. The last tests
 * pin exception types, messages and file names for bad arguments and unusable sources, and cover
 * the background forms that return futures.
 */
#include "features/pdf_tools/domain/pageassembly.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/pageinspection.h"
#include "support/fixtures.h"
#include "support/pagefixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

// Encodes a solid-colour RGB32 image (40 x 60 by default) as JPEG bytes in memory; these serve as
// the picture for replaced pages. The writer's result is not checked.
QByteArray jpegOf(QColor colour, QSize size = {40, 60})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return out;
}

// Displayed size and rotation of every page.
struct Page {
    QSizeF size;
    int rotation;
    friend bool operator==(const Page &a, const Page &b)
    {
        // Sizes match within 0.01 points so fractional boxes such as 595.28 x 841.89 compare
        // equal; the rotation must match exactly.
        return qAbs(a.size.width() - b.size.width()) < 0.01
               && qAbs(a.size.height() - b.size.height()) < 0.01 && a.rotation == b.rotation;
    }
    // Gives gtest a readable "WxH@R" form in failure messages.
    friend std::ostream &operator<<(std::ostream &os, const Page &p)
    {
        return os << p.size.width() << "x" << p.size.height() << "@" << p.rotation;
    }
};

std::vector<Page> pagesOf(const QByteArray &pdf)
{
    const EngineDocument doc = EngineDocument::openBytes(ctx(), pdf, QStringLiteral("check"));
    std::vector<Page> pages;
    // pageSize gives the displayed size: the fixture page 612 x 792 at 90 degrees reads back as
    // 792 x 612, as kLetterTurned expects.
    for (int i = 0; i < doc.pageCount(); ++i)
        pages.push_back({doc.pageSize(i), pdf::pageRotation(doc, i)});
    return pages;
}

// Each page's annotations as "Subtype", "Link->N" (into the document, 0-based)
// or "Link:uri".
std::vector<std::vector<std::string>> annotationsOf(const QByteArray &pdf)
{
    const EngineDocument doc = EngineDocument::openBytes(ctx(), pdf, QStringLiteral("check"));
    std::vector<std::vector<std::string>> pages;
    for (int i = 0; i < doc.pageCount(); ++i) {
        std::vector<std::string> page;
        for (const pdf::PageAnnotation &a : pdf::pageAnnotations(doc, i)) {
            std::string text = a.subtype.toStdString();
            // A negative targetPage means the annotation points to no page in the document.
            if (a.targetPage >= 0)
                text += "->" + std::to_string(a.targetPage);
            if (!a.uri.isEmpty())
                text += ":" + a.uri.toStdString();
            page.push_back(text);
        }
        pages.push_back(page);
    }
    return pages;
}

void expectClean(const QByteArray &pdf)
{
    // An empty string means qpdf reported nothing; any reported text shows up in the failure
    // message.
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
}

// Expected readings for threeSizes(): the fixture's default page reads back as A4 in points, and
// the Letter page set to 90 degrees shows its swapped displayed size.
const Page kA4{{595.28, 841.89}, 0};
const Page kLetterTurned{{792, 612}, 90};
const Page kSmall{{300, 200}, 0};

// A4, Letter turned a quarter, a small page: each page tells where it came from.
PdfSource threeSizes()
{
    // Each entry is width, height and rotation; {} takes the fixture's default page.
    return source(fixtures::pages({{}, {612, 792, 90}, {300, 200}}));
}

} // namespace

// _turnedRotation adds quarterTurns * 90 and wraps into 0..270, negative sums included: 0 + (-9 *
// 90) = -810 wraps to 270, and 180 + (-6 * 90) = -360 wraps to 0.
TEST(PageAssembly, RotationArithmetic)
{
    struct {
        int degrees, quarterTurns, expected;
    } cases[] = {
        {0, 0, 0},   {0, 1, 90},   {0, -1, 270}, {270, 1, 0},  {90, 5, 180},
        {180, -6, 0}, {90, 4, 90}, {270, -3, 0}, {0, -9, 270}, {180, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " + " + std::to_string(c.quarterTurns));
        EXPECT_EQ(_turnedRotation(c.degrees, c.quarterTurns), c.expected);
    }
}

TEST(PageAssembly, RearrangeReordersRepeatsAndTurnsPages)
{
    // Each step is {1-based source page, quarter turns}. {2, 1} turns 270 to 0, so the page shows
    // upright at 612 x 792. {1, -1} sets A4 to 270, which swaps its displayed size. {2, -2} gives
    // 270 - 180 = 90, so the displayed size is again 792 x 612.
    const QByteArray out = rearrangePdf(ctx(), source(fixtures::pages({{}, {612, 792, 270}})),
                                        {{2, 0}, {2, 1}, {1, -1}, {1, 0}, {2, -2}});
    EXPECT_EQ(pagesOf(out), (std::vector<Page>{{{792, 612}, 270},       // as it was
                                               {{612, 792}, 0},         // 270 + a quarter
                                               {{841.89, 595.28}, 270}, // three quarters
                                               kA4,
                                               {{792, 612}, 90}}));
    expectClean(out);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageAssembly, MergeAndSplitKeepPageOrder)
{
    const PdfSource twoPages = source(fixtures::pages({{}, {612, 792, 90}}), QStringLiteral("a.pdf"));
    const PdfSource threePages = source(fixtures::pages({{300, 200}, {}, {}}), QStringLiteral("b.pdf"));
    // Pages follow input order, and pageCount is the sum: 2 + 3 = 5.
    const MergeOutput merged = mergePdfs(ctx(), {twoPages, threePages});
    EXPECT_EQ(merged.pageCount, 5);
    EXPECT_EQ(pagesOf(merged.bytes), (std::vector<Page>{kA4, kLetterTurned, kSmall, kA4, kA4}));
    expectClean(merged.bytes);

    // One PDF per group of 1-based pages, in the group's own order with repeats allowed: {2, 1}
    // reverses the first two pages, and {3, 3} copies page 3 twice.
    const QList<QByteArray> parts = extractPageGroups(ctx(), threeSizes(), {{1, 2}, {2, 1}, {3}, {3, 3}});
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(pagesOf(parts[0]), (std::vector<Page>{kA4, kLetterTurned}));
    EXPECT_EQ(pagesOf(parts[1]), (std::vector<Page>{kLetterTurned, kA4}));
    EXPECT_EQ(pagesOf(parts[2]), (std::vector<Page>{kSmall}));
    EXPECT_EQ(pagesOf(parts[3]), (std::vector<Page>{kSmall, kSmall}));
    for (const QByteArray &part : parts)
        expectClean(part);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

// A blank page takes the displayed size of the page it follows, or of page 1 when inserted at 0,
// and is always unrotated. With after = 2 it follows the Letter page turned 90, so it is 792 x 612
// at 0 degrees.
TEST(PageAssembly, BlankPagesTakeTheDisplayedSizeOfTheirReferencePage)
{
    const Page blankTurned{{792, 612}, 0}; // the turned page's displayed size, unrotated
    const Page blankA4{kA4.size, 0};
    struct {
        const char *why;
        int after, count;
        std::vector<Page> pages;
        std::vector<int> blanks; // 0-based
    } cases[] = {
        {"before everything: page 1's size", 0, 2, {blankA4, blankA4, kA4, kLetterTurned, kSmall}, {0, 1}},
        {"after a turned page", 2, 1, {kA4, kLetterTurned, blankTurned, kSmall}, {2}},
        {"at the end: the last page's size", 3, 1, {kA4, kLetterTurned, kSmall, kSmall}, {3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray out = insertBlankPages(ctx(), threeSizes(), c.after, c.count);
        EXPECT_EQ(pagesOf(out), c.pages);
        expectClean(out);
        for (int blank : c.blanks) {
            // renderPageBgra takes a 1-based page, hence blank + 1. Every byte being 255 means
            // each pixel is white with full alpha.
            const RenderedPage page = renderPageBgra(ctx(), source(out), blank + 1, 0.1);
            EXPECT_EQ(page.pixels, QByteArray(page.pixels.size(), char(255))) << "page " << blank;
        }
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageAssembly, AnnotationsAndLinksComeAlongAndLandOnTheirNewPages)
{
    const PdfSource six = source(fixtures::linked(6));
    const PdfSource three = source(fixtures::linked(3));
    const std::vector<std::string> firstPageRest{"Link:https://example.org/", "Text", "Popup", "Widget"};
    // Appends tail to head, so link entries come before the page's other annotations as
    // annotationsOf lists them.
    auto with = [](std::vector<std::string> head, const std::vector<std::string> &tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    using Pages = std::vector<std::vector<std::string>>;
    struct {
        const char *why;
        std::function<QByteArray()> run;
        // One list per output page, in annotationsOf's format; link targets are output indexes.
        Pages annotations;
    } cases[] = {
        {"page 1 alone: links to pages left behind are dropped",
         [&] { return extractPageGroups(ctx(), six, {{1}}).first(); },
         {firstPageRest}},
        {"pages 1-2: the links between them are kept",
         [&] { return extractPageGroups(ctx(), six, {{1, 2}}).first(); },
         {with({"Link->1"}, firstPageRest), {"Link->0", "Widget"}}},
        {"a named destination lands on its page in the new order",
         [&] { return extractPageGroups(ctx(), six, {{6, 1}}).first(); },
         {{}, with({"Link->0"}, firstPageRest)}},
        {"a repeated page: each copy has its annotations, links go to the first",
         [&] { return rearrangePdf(ctx(), six, {{2, 0}, {1, 0}, {1, 1}}); },
         {{"Link->1", "Widget"}, with({"Link->0"}, firstPageRest), with({"Link->0"}, firstPageRest)}},
        {"merge: each input's links stay inside its own pages",
         [&] { return mergePdfs(ctx(), {three, three}).bytes; },
         {with({"Link->1", "Link->2"}, firstPageRest), {"Link->2", "Link->0", "Widget"}, {},
          with({"Link->4", "Link->5"}, firstPageRest), {"Link->5", "Link->3", "Widget"}, {}}},
        {"a link to a page that became a picture lands on the picture",
         [&] { return replacePagesWithImages(ctx(), three, {{2, jpegOf(Qt::red)}}); },
         {with({"Link->1", "Link->2"}, firstPageRest), {}, {}}},
        {"blank pages move the targets",
         [&] { return insertBlankPages(ctx(), three, 1, 2); },
         {with({"Link->3", "Link->4"}, firstPageRest), {}, {}, {"Link->4", "Link->0", "Widget"}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // In the repeated-page case the output is pages 2, 1, 1. Page 2's link back to page 1 now
        // points to index 1, the first copy, and both copies of page 1 link to index 0. With two
        // blanks after page 1, pages 2 and 3 move to indexes 3 and 4, so their links follow them.
        const QByteArray out = c.run();
        EXPECT_EQ(annotationsOf(out), c.annotations);
        expectClean(out);
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageAssembly, CopiedPagesBringNoOtherPagesAlong)
{
    const PdfSource twelve = source(fixtures::linked(12));
    // Every page carries ~16 KB of noise; a page dragged along through /P, a
    // widget's /Parent or a destination would show at once.
    const qsizetype perPage = twelve.bytes.size() / 12;
    const QByteArray one = extractPageGroups(ctx(), twelve, {{1}}).first();
    EXPECT_LT(one.size(), perPage * 2);
    const QByteArray twice = rearrangePdf(ctx(), twelve, {{1, 0}, {1, 1}});
    EXPECT_LT(twice.size(), perPage * 2); // the content is shared, not copied twice
    const MergeOutput merged = mergePdfs(ctx(), {twelve, twelve});
    // Two separate copies of the input would need about 2x its size; the second bound, 1.3x, holds
    // only when the pages share their contents.
    EXPECT_LT(merged.bytes.size(), twelve.bytes.size() * 21 / 10);
    // A file given twice is read once: its pages share their contents.
    EXPECT_LT(merged.bytes.size(), twelve.bytes.size() * 13 / 10);
    EXPECT_EQ(merged.pageCount, 24);
    expectClean(merged.bytes);

    // The widget keeps its field's full name and value without its /Parent.
    EXPECT_TRUE(one.contains("(customer)"));
    EXPECT_TRUE(one.contains("(Ada)"));

    const QString text = pdftools::textOf(extractPageGroups(ctx(), twelve, {{12, 3}}).first());
    EXPECT_TRUE(text.contains(QStringLiteral("Page 12")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 3")));
    // The newline keeps "Page 12" from matching "Page 1".
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1\n")));
}

TEST(PageAssembly, ReplacingPagesWithPictures)
{
    const PdfSource mixed = source(fixtures::mixed());
    const std::map<int, QByteArray> none;
    // With nothing to replace, the call returns the input's own buffer; equal data pointers show
    // the bytes were not copied.
    EXPECT_EQ(replacePagesWithImages(ctx(), mixed, none).constData(), mixed.bytes.constData());
    EXPECT_EQ(replacePagesWithSizedImages(ctx(), mixed, {}).constData(), mixed.bytes.constData());

    // The turned Letter page becomes an unrotated picture of its displayed size.
    const QByteArray out = replacePagesWithImages(ctx(), mixed, {{2, jpegOf(Qt::red)}});
    EXPECT_EQ(pagesOf(out), (std::vector<Page>{kA4, {{792, 612}, 0}, kSmall}));
    EXPECT_EQ(annotationsOf(out), (std::vector<std::vector<std::string>>{
                                      {"Link:https://example.org/", "Square"}, {}, {"Widget"}}));
    const RenderedPage picture = renderPageBgra(ctx(), source(out), 2, 0.25);
    // The byte offset of the centre pixel in BGRA rows is (row * width + column) * 4; byte 2 is
    // red and byte 1 is green.
    const auto *centre = reinterpret_cast<const uchar *>(picture.pixels.constData())
                         + (qsizetype(picture.heightPx / 2) * picture.widthPx + picture.widthPx / 2) * 4;
    EXPECT_GT(centre[2], 240); // red
    EXPECT_LT(centre[1], 20);
    expectClean(out);

    const QByteArray sized = replacePagesWithSizedImages(
        ctx(), mixed, {{1, {100, jpegOf(Qt::blue), 50}}, {3, {10, jpegOf(Qt::green), 20}}});
    EXPECT_EQ(pagesOf(sized), (std::vector<Page>{{{50, 100}, 0}, kLetterTurned, {{20, 10}, 0}}));
    expectClean(sized);

    // Replacing page 1 with a picture removes its text, while page 2's text stays.
    const QByteArray textOut = replacePagesWithImages(ctx(), source(fixtures::linked(3)), {{1, jpegOf(Qt::gray)}});
    const QString text = pdftools::textOf(textOut);
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2")));
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageAssembly, WrongArgumentsAreRangeErrorsAndLeaveNothingOpen)
{
    const PdfSource doc = threeSizes();
    const QByteArray jpeg = jpegOf(Qt::white);
    struct {
        const char *message;
        std::function<void()> run;
    } cases[] = {
        {"No pages left", [&] { rearrangePdf(ctx(), doc, {}); }},
        {"Page 4 outside 1..3", [&] { rearrangePdf(ctx(), doc, {{1, 0}, {4, 0}}); }},
        {"Page 0 outside 1..3", [&] { rearrangePdf(ctx(), doc, {{0, 1}}); }},
        {"No pages to add", [&] { insertBlankPages(ctx(), doc, 1, 0); }},
        {"Page 4 outside 0..3", [&] { insertBlankPages(ctx(), doc, 4, 1); }},
        {"Page -1 outside 0..3", [&] { insertBlankPages(ctx(), doc, -1, 1); }},
        {"Page outside 1..3", [&] { extractPageGroups(ctx(), doc, {{1}, {}}); }},
        {"Page outside 1..3", [&] { extractPageGroups(ctx(), doc, {{1}, {2, 4}}); }},
        {"Page 0 outside 1..3", [&] { replacePagesWithImages(ctx(), doc, {{0, jpeg}}); }},
        {"Page 4 outside 1..3", [&] { replacePagesWithImages(ctx(), doc, {{1, jpeg}, {4, jpeg}}); }},
        {"Page 4 outside 1..3", [&] { replacePagesWithSizedImages(ctx(), doc, {{4, {1, jpeg, 1}}}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Checked after every failure: a throwing call must still release each document it opened.
        EXPECT_EQ(EngineDocument::liveCount(), 0);
    }
    // Picture bytes the call refuses give std::invalid_argument, not a range error.
    EXPECT_THROW(replacePagesWithImages(ctx(), doc, {{1, QByteArray("\x89PNG")}}), std::invalid_argument);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageAssembly, UnusableSourcesRaisePdfToolExceptionsNamingTheFile)
{
    const PdfSource good = source(fixtures::simple(2), QStringLiteral("good.pdf"));
    // A text file under a .pdf name stands for a damaged input, and locked is encrypted with a
    // user password.
    const PdfSource damaged = source(fixtures::textFile(), QStringLiteral("notes.pdf"));
    const PdfSource locked =
        source(fixtures::encrypted(fixtures::simple(2), QStringLiteral("pw"), QStringLiteral("owner")),
               QStringLiteral("locked.pdf"));
    struct {
        const PdfSource &bad;
        PdfToolFailure failure;
    } inputs[] = {{damaged, PdfToolFailure::unreadable}, {locked, PdfToolFailure::protectedByPassword}};
    for (const auto &input : inputs) {
        const std::function<void()> calls[] = {
            [&] { mergePdfs(ctx(), {good, input.bad}); },
            [&] { extractPageGroups(ctx(), input.bad, {{1}}); },
            [&] { rearrangePdf(ctx(), input.bad, {{1, 0}}); },
            [&] { insertBlankPages(ctx(), input.bad, 0, 1); },
            [&] { replacePagesWithImages(ctx(), input.bad, {{1, jpegOf(Qt::white)}}); },
        };
        for (const auto &call : calls) {
            SCOPED_TRACE(input.bad.name.toStdString());
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const PdfToolException &e) {
                EXPECT_EQ(e.failure(), input.failure);
                EXPECT_EQ(e.fileName(), input.bad.name);
            }
            EXPECT_EQ(EngineDocument::liveCount(), 0);
        }
    }
}

TEST(PageAssembly, WorkerFormsDeliverResultsAndKeepTheExceptionType)
{
    const PdfSource doc = threeSizes();
    // These overloads take no context and return futures; result() waits for them.
    // insertBlankPages(doc, 3, 2) gives 3 + 2 = 5 pages.
    EXPECT_EQ(mergePdfs({doc, doc}).result().pageCount, 6);
    EXPECT_EQ(extractPageGroups(doc, {{1}, {2}}).result().size(), 2);
    EXPECT_EQ(pagesOf(rearrangePdf(doc, {{3, 0}}).result()).size(), 1u);
    EXPECT_EQ(pagesOf(insertBlankPages(doc, 3, 2).result()).size(), 5u);
    EXPECT_EQ(pagesOf(replacePagesWithImages(doc, {{1, jpegOf(Qt::red)}}).result()).size(), 3u);
    EXPECT_EQ(pagesOf(replacePagesWithSizedImages(doc, {{1, {5, jpegOf(Qt::red), 5}}}).result()).size(), 3u);
    auto failing = rearrangePdf(doc, {});
    // An exception thrown on the worker comes back from waitForFinished with its original type.
    EXPECT_THROW(failing.waitForFinished(), std::out_of_range);
}
