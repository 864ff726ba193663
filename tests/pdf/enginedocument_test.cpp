#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/enginenavigation.h"
#include "pdf/outputdocument.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"
#include "support/fixtures.h"
#include "support/hostilefixtures.h"
#include "support/testing.h"
#include "support/viewerfixtures.h"
#include "support/pdfbuilder.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace zuvo::pdf;

namespace {

EngineError::Kind kindOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EngineError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no EngineError";
    return EngineError::Kind::Generic;
}

} // namespace

TEST(EngineDocument, PasswordIsTriedOnceAndALockedDocumentShowsNothing)
{
    const QByteArray plain = fixtures::simple(3);
    for (int bits : {128, 256}) {
        SCOPED_TRACE(bits);
        const QByteArray bytes = fixtures::encrypted(plain, QStringLiteral("s\u00e9same"),
                                                     QStringLiteral("owner"), bits);
        {
            // No password: opens locked, and refuses pages instead of rendering them blank.
            const EngineDocument locked = EngineDocument::openBytes(ctx(), bytes, "t");
            EXPECT_TRUE(locked.isLocked());
            EXPECT_EQ(kindOf([&] { locked.pageCount(); }), EngineError::Kind::NeedsPassword);
            EXPECT_EQ(kindOf([&] { locked.pageSize(0); }), EngineError::Kind::NeedsPassword);
            unsigned char pixel[4];
            EXPECT_EQ(kindOf([&] { locked.renderPage(0, 1, 1, pixel, 4); }),
                      EngineError::Kind::NeedsPassword);
        }
        EXPECT_EQ(kindOf([&] { EngineDocument::openBytes(ctx(), bytes, "t", QStringLiteral("nope")); }),
                  EngineError::Kind::WrongPassword);
        const EngineDocument open =
            EngineDocument::openBytes(ctx(), bytes, "t", QStringLiteral("s\u00e9same"));
        EXPECT_FALSE(open.isLocked());
        EXPECT_EQ(open.pageCount(), 3);
        // The owner password opens it as well.
        EXPECT_EQ(EngineDocument::openBytes(ctx(), bytes, "t", QStringLiteral("owner")).pageCount(), 3);
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(EngineDocument, OpensFilesAndReportsMissingOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d\u00f6c.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixtures::mixed());
    file.close();
    {
        const EngineDocument doc = EngineDocument::openFile(ctx(), path);
        EXPECT_EQ(doc.pageCount(), 3);
        EXPECT_EQ(EngineDocument::liveCount(), 1);
    }
    EXPECT_EQ(kindOf([&] { EngineDocument::openFile(ctx(), dir.filePath("missing.pdf")); }),
              EngineError::Kind::Generic);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(EngineDocument, CancelledRenderThrowsCancelled)
{
    const EngineDocument doc = EngineDocument::openBytes(ctx(), fixtures::simple(1), "t");
    RenderCookie cookie;
    cookie.cancel();
    std::vector<unsigned char> pixels(100 * 100 * 4);
    EXPECT_EQ(kindOf([&] { doc.renderPage(0, 100, 100, pixels.data(), 400, &cookie); }),
              EngineError::Kind::Cancelled);
}

TEST(EngineDocument, IndependentContextsOnSeveralThreads)
{
    const QByteArray bytes = fixtures::simple(2);
    std::vector<std::thread> threads;
    std::atomic<int> pages{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            {
                EngineContext own;
                const EngineDocument doc = EngineDocument::openBytes(own, bytes, "t");
                std::vector<unsigned char> pixels(60 * 84 * 4);
                doc.renderPage(1, 60, 84, pixels.data(), 60 * 4);
                pages += doc.pageCount();
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(pages.load(), 8);
}

namespace {

// A page tree whose leaves are written as `pages` says, under one inner node
// per group of `perNode` leaves; `badCount` makes the first inner node claim
// one page fewer than it holds (and the root the sum of the claims).
struct TreeShape {
    const char *why;
    QByteArray rootEntries;  // inherited by everything
    QByteArray innerEntries; // inherited by the leaves of each inner node
    QList<QByteArray> pages; // each leaf's own entries
    int perNode = 0;         // 0: the leaves hang from the root
    bool badCount = false;
};

QByteArray pageTree(const TreeShape &shape)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    QByteArray rootKids;
    QList<int> leaves;
    const auto addLeaves = [&](int parent, qsizetype from, qsizetype to) {
        QByteArray kids;
        for (qsizetype i = from; i < to; ++i) {
            const int leaf = pdf.add("<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R " + shape.pages[i] + " >>");
            kids += QByteArray::number(leaf) + " 0 R ";
        }
        return kids;
    };
    if (shape.perNode == 0) {
        rootKids = addLeaves(root, 0, shape.pages.size());
    } else {
        for (qsizetype from = 0; from < shape.pages.size(); from += shape.perNode) {
            const qsizetype to = std::min(shape.pages.size(), from + shape.perNode);
            const int inner = pdf.reserve();
            const QByteArray kids = addLeaves(inner, from, to);
            const qsizetype count = to - from - (shape.badCount && from == 0 ? 1 : 0);
            pdf.set(inner, "<< /Type /Pages /Parent " + QByteArray::number(root) + " 0 R /Kids [" + kids + "] /Count "
                               + QByteArray::number(count) + " " + shape.innerEntries + " >>");
            rootKids += QByteArray::number(inner) + " 0 R ";
        }
    }
    const qsizetype claimed = shape.pages.size() - (shape.badCount ? 1 : 0); // the inner counts' sum
    pdf.set(root, "<< /Type /Pages /Kids [" + rootKids + "] /Count " + QByteArray::number(claimed) + " "
                      + shape.rootEntries + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>");
    return pdf.build(catalog);
}

} // namespace

// Sizes read from the page dictionaries in one walk of the tree are the
// sizes loading each page gives: boxes and rotation inherited at any level,
// crop boxes beyond the media box, odd rotations, and a tree whose counts
// are wrong (read the engine's way).
TEST(EngineDocument, PageSizesFromTheTreeAreTheLoadedPagesSizes)
{
    const QList<QByteArray> mixed{
        "",                                          // all inherited
        "/Rotate 90",                                // its own turn over the inherited one
        "/MediaBox [100 100 400 300]",               // origin away from zero
        "/CropBox [0 0 900 900] /Rotate -90",        // crop box beyond the media box
        "/MediaBox [0 0 200 100] /CropBox [50 20 150 80] /Rotate 450",
        "/Rotate 45",                                // not a quarter turn
    };
    QList<QByteArray> many;
    for (int i = 0; i < 60; ++i)
        many << "/MediaBox [0 0 " + QByteArray::number(100 + i) + " 200] /Rotate " + QByteArray::number(i % 4 * 90);
    const TreeShape cases[] = {
        {"flat, inherited from the root", "/MediaBox [0 0 612 792] /Rotate 90", "", mixed},
        {"nested, inherited at both levels", "/MediaBox [0 0 612 792] /Rotate 270",
         "/CropBox [10 10 310 510] /Rotate 180", mixed, 4},
        {"many pages in groups", "", "", many, 7},
        {"an inner node counts one page too few", "/MediaBox [0 0 300 400]", "", many, 9, true},
    };
    for (const TreeShape &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray file = pageTree(c);
        const EngineDocument doc = EngineDocument::openBytes(ctx(), file, "tree.pdf");
        QList<QSizeF> loaded;
        for (int i = 0; i < doc.pageCount(); ++i)
            loaded << doc.pageSize(i);
        const QList<QSizeF> walked = loadPageSizes(doc);
        ASSERT_EQ(walked.size(), loaded.size());
        for (qsizetype i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(walked[i], loaded[i]) << "page " << i + 1;
    }
}

// What drawing each page may decode, read from its dictionaries: images by
// their stated size, through forms, inherited resources, each once a page,
// and a form that names itself ends.
TEST(EngineDocument, PagePicturesAreCountedFromTheirDictionaries)
{
    PdfBuilder pdf;
    const QByteArray pixel("\0\0\0", 3);
    const int photo = pdf.addStream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8",
                                    pixel);
    const int small = pdf.addStream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8",
                                    pixel);
    const int loop = pdf.reserve();
    pdf.setStream(loop, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Me " + ref(loop) +
                            " /S " + ref(small) + " >> >>",
                  "");
    const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /P " +
                                       ref(photo) + " /L " + ref(loop) + " >> >>",
                                   "");
    const struct {
        QByteArray resources;
        qint64 pixels;
    } pages[] = {
        {"<< /XObject << /A " + ref(photo) + " /B " + ref(small) + " >> >>", 60000 + 100},
        {"<< /XObject << /A " + ref(photo) + " /Again " + ref(photo) + " >> >>", 60000},
        {"<< /XObject << /F " + ref(form) + " /A " + ref(photo) + " >> >>", 60000 + 100},
        {"<< /Font << >> >>", 0},
        {"", 100}, // inherited from the tree
    };
    const int tree = pdf.reserve();
    QByteArray kids;
    for (const auto &page : pages) {
        const QByteArray resources = page.resources.isEmpty() ? QByteArray() : " /Resources " + page.resources;
        kids += ref(pdf.add("<< /Type /Page /Parent " + ref(tree) + resources + " >>")) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 5 /MediaBox [0 0 200 200] /Resources << /XObject << "
                  "/S " + ref(small) + " >> >> >>");
    const int root = pdf.add("<< /Type /Catalog /Pages " + ref(tree) + " >>");
    const EngineDocument doc = EngineDocument::openBytes(ctx(), pdf.build(root), "pictures.pdf");
    const QList<qint64> counted = loadPagePicturePixels(doc);
    ASSERT_EQ(counted.size(), 5);
    for (qsizetype i = 0; i < counted.size(); ++i)
        EXPECT_EQ(counted[i], pages[i].pixels) << "page " << i + 1;
}

// Walks that look pages up over a loaded page tree (page pictures, page
// copying) hold nothing of the document once it is gone: every engine byte
// of a context of their own comes back.
TEST(EngineDocument, PageLookupsOverALoadedTreeLeaveNothingBehind)
{
    const QByteArray pdf = fixtures::mixed();
    const struct {
        const char *walk;
        std::function<void(EngineContext &, const EngineDocument &)> run;
    } cases[] = {
        {"page pictures", [](EngineContext &, const EngineDocument &doc) { loadPagePicturePixels(doc); }},
        {"page copies",
         [](EngineContext &context, const EngineDocument &doc) {
             OutputDocument out = OutputDocument::create(context, QStringLiteral("copy.pdf"));
             for (int i = 0; i < doc.pageCount(); ++i)
                 out.appendCopiedPage(doc, i);
             EXPECT_FALSE(out.save().isEmpty());
         }},
    };
    for (const auto &c : cases) {
        EngineContext context;
        const std::size_t before = context.allocatedBytes();
        {
            const EngineDocument doc = EngineDocument::openBytes(context, pdf, "mixed.pdf");
            c.run(context, doc);
        }
        EXPECT_EQ(context.allocatedBytes(), before) << c.walk;
    }
}

// The page count a file states is held against its page tree at open, or,
// when the open leaves it for later, on checkPageCount(); a claim beyond
// what the file could hold is checked at once all the same.
TEST(EngineDocument, AStatedPageCountIsCheckedAtOpenOrWhenAsked)
{
    struct Case {
        const char *why;
        QByteArray pdf;
        PageCountCheck check;
        int atOpen;
        bool lowered; // by checkPageCount()
        int checked;
    };
    const Case cases[] = {
        {"checked at open", fixtures::overstatedPageCount(12, 3), PageCountCheck::atOpen, 3, false, 3},
        {"left for later: believed until checked", fixtures::overstatedPageCount(12, 3), PageCountCheck::later, 12,
         true, 3},
        {"left for later, a true count", fixtures::overstatedPageCount(3, 3), PageCountCheck::later, 3, false, 3},
        {"left for later, but 2^31 over one page", fixtures::hugePageCount(), PageCountCheck::later, 1, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EngineDocument doc = EngineDocument::openBytes(ctx(), c.pdf, "t", std::nullopt, c.check);
        EXPECT_EQ(doc.pageCount(), c.atOpen);
        EXPECT_EQ(doc.checkPageCount(), c.lowered);
        EXPECT_TRUE(doc.isPageCountChecked());
        EXPECT_EQ(doc.pageCount(), c.checked);
        EXPECT_FALSE(doc.checkPageCount()) << "once";
    }
}

// A context's caches serve its open documents: while one is open they keep
// what its pages drew, and once the last goes, all the engine kept for
// drawing goes too (the glyphs, which hold their documents' fonts, and the
// store's pictures and resources).
TEST(EngineDocument, WhatDocumentsDrewGoesWhenTheLastOfThemCloses)
{
    PdfWriterDocument writer;
    const PdfImage picture = writer.addJpeg(fixtures::jpeg({640, 480}, Qt::red, Qt::blue));
    PdfWriterPage &page = writer.addPage({595, 842, {}});
    page.drawImage(picture, QRectF(50, 400, 400, 300));
    for (int line = 0; line < 20; ++line)
        page.drawText(QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(line),
                      QPointF(50, 360 - 16 * line), line % 2 ? PdfFont::helvetica : PdfFont::helveticaBold, 12);
    const QByteArray pdf = writer.save();
    const auto draw = [](const EngineDocument &doc) {
        QImage image(595, 842, QImage::Format_ARGB32);
        doc.renderPage(0, image.width(), image.height(), image.bits(), image.bytesPerLine());
    };

    EngineContext context;
    const std::size_t before = context.allocatedBytes();
    {
        const EngineDocument open = EngineDocument::openBytes(context, pdf, "open.pdf");
        draw(open);
        const std::size_t drawn = context.allocatedBytes();
        {
            const EngineDocument closed = EngineDocument::openBytes(context, pdf, "closed.pdf");
            draw(closed);
        }
        EXPECT_GE(context.allocatedBytes(), drawn) << "the open document's caches were emptied";
    }
    EXPECT_EQ(context.allocatedBytes(), before);
}
