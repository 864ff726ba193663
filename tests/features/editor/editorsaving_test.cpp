/*
 * Tests the editor's save path: the proposed file name, which pages are rewritten and which are
 * copied, the notice when nothing is left to save, saves that start again from the loaded
 * document, marks made during a save, failed or cancelled saves, and an editor closed before its
 * save runs. The fixture builds an EditorController on fake services whose Save-as answer points
 * into a temporary directory, and keeps a raw pointer to those fakes to read the dialogs, notices
 * and messages afterwards. saveNow deletes the old output, saves, waits for saving() to drop, and
 * returns what was written. The saved bytes are checked with the words tools, qpdf and a page
 * render.
 */
#include "concurrency/workerpool.h"
#include "l10n/applocalizations.h"
#include "features/editor/domain/editorsaving.h"
#include "features/editor/editorcontroller.h"
#include "features/editor/fakeeditorservices.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/tools.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeEditorServices;

namespace {

// Three pages, one word each, at a known place: (72, 700) in Courier 12.
QByteArray threeWords()
{
    // A4 in points, so the word's start maps to fractions 72/595 ≈ 0.121 across and 1 - 700/842 ≈
    // 0.169 down, which lies inside kWordBox (0.10–0.26 by 0.14–0.18).
    auto page = [](const char *word) { return fixtures::TextPage{595, 842, 0, {{72, 700, 12, word}}}; };
    return fixtures::textPages({page("ALPHA"), page("BRAVO"), page("CHARLIE")});
}

// The word's box in page fractions, grown a little.
const QRectF kWordBox(QPointF(0.10, 0.14), QPointF(0.26, 0.18));

// Only the kind and the rect, in page fractions, are set; every other field is whatever
// PageOverlay(kind) gives.
PageOverlay box(OverlayKind kind, QRectF rect)
{
    PageOverlay o(kind);
    o.rect = rect;
    return o;
}

// Pages are numbered from 1; QList::value returns an empty PageWords for an index out of range, so
// a missing page reads as "".
QString pageText(const QList<tools::PageWords> &pages, int page)
{
    QStringList words;
    for (const tools::Word &w : pages.value(page - 1).words)
        words << w.text;
    return words.join(' ');
}

class EditorSavingTest : public ::testing::Test {
protected:
    // English is set because tests compare notice and message text word for word.
    void SetUp() override { L10n::instance().setLanguage("en"); }

    // The raw pointer is taken before ownership moves into the controller, so it is only valid
    // while the returned editor lives.
    std::unique_ptr<EditorController> open(const QString &name, const QByteArray &bytes)
    {
        auto services = std::make_unique<FakeEditorServices>();
        fake = services.get();
        // The answer is set before setArgs, so every save in a test writes out.pdf inside dir
        // unless a test changes it.
        fake->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
        auto editor = std::make_unique<EditorController>(std::move(services));
        editor->setArgs(EditorArgs(ViewerArgs::fromBytes(name, bytes), EditorTool::select));
        EXPECT_TRUE(waitFor([&] { return editor->ready(); }));
        return editor;
    }
    // Saves and waits for the save to end; the written file, empty when none.
    QByteArray saveNow(EditorController &e)
    {
        // Removing the old file first means a save that writes nothing returns empty bytes rather
        // than an earlier test's output.
        QFile::remove(dir.filePath("out.pdf"));
        e.save();
        EXPECT_TRUE(waitFor([&] { return !e.saving(); }));
        QFile file(dir.filePath("out.pdf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The controller only steps one page at a time, so the target is reached by repeated next or
    // previous calls.
    static void goToPage(EditorController &e, int page)
    {
        while (e.page() < page)
            e.nextPage();
        while (e.page() > page)
            e.previousPage();
    }

    QTemporaryDir dir;
    FakeEditorServices *fake = nullptr;
};

} // namespace

TEST(EditorSaving, TheFileNameDropsOneTrailingPdfInAnyCase)
{
    // Only one trailing ".pdf" is removed, in any letter case; a name without it just gains the
    // suffix.
    const std::pair<const char *, const char *> cases[] = {
        {"Report.PDF", "Report_editado.pdf"},
        {"notes", "notes_editado.pdf"},
        {"a.pdf.pdf", "a.pdf_editado.pdf"},
        {"Scan.Pdf", "Scan_editado.pdf"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(editedFileName(name), expected) << name;
}

TEST_F(EditorSavingTest, MarkedPagesBecomePicturesAndACoveredWordLeavesTheFile)
{
    auto e = open("Words.pdf", threeWords());
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    goToPage(*e, 2);
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    // This relies on the mark just placed being the selected one.
    e->deleteSelected(); // page 2 has a list, and it is empty
    goToPage(*e, 3);
    e->placeOverlay(box(OverlayKind::redact, kWordBox));
    ASSERT_TRUE(e->dirty());

    const QByteArray out = saveNow(*e);
    ASSERT_FALSE(out.isEmpty()) << fake->notices.join('\n').toStdString();
    ASSERT_EQ(fake->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(fake->dialogs.saveRequests.first().proposedName, "Words_editado.pdf");
    ASSERT_EQ(fake->savedMessages.size(), 1);
    EXPECT_TRUE(fake->savedMessages.first().startsWith("Edited PDF saved."));
    // The message names the folder the file went to, here the temporary directory's own name.
    EXPECT_TRUE(fake->savedMessages.first().contains(QFileInfo(dir.path()).fileName()))
        << fake->savedMessages.first().toStdString();
    EXPECT_FALSE(e->dirty());
    EXPECT_FALSE(e->selectedId().has_value()) << "the selection is cleared for the save";

    // An empty string means qpdf reported no problems with the file.
    EXPECT_EQ(pdftools::qpdfProblems(out), "");
    const QList<tools::PageWords> words = tools::wordsOf(out);
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(pageText(words, 1), "") << "a marked page is a picture";
    EXPECT_EQ(pageText(words, 2), "BRAVO") << "a page whose marks were deleted is copied";
    EXPECT_EQ(pageText(words, 3), "");
    EXPECT_NEAR(words[0].size.width(), 595, 0.5) << "a replaced page keeps its size";
    // QDF mode with object streams off leaves the content uncompressed, so a plain byte search can
    // find words.
    const QByteArray qdf = pdftools::qpdfOutput(out, {"--qdf", "--object-streams=disable"});
    EXPECT_FALSE(qdf.contains("CHARLIE")) << "the covered word is not left in the file";
    EXPECT_FALSE(qdf.contains("ALPHA"));
    EXPECT_TRUE(qdf.contains("BRAVO"));

    // The cover is black in the saved page, the paper around it white.
    const RenderedPage page3 = renderPageBgra(PdfSource{"out.pdf", out}, 3, 1).result();
    auto pixel = [&](QPointF f) {
        // Fractions become a pixel index in rows of widthPx four-byte pixels; the box centre
        // (0.18, 0.16) samples inside the cover.
        const int x = int(f.x() * page3.widthPx), y = int(f.y() * page3.heightPx);
        return QColor::fromRgb(reinterpret_cast<const QRgb *>(page3.pixels.constData())[y * page3.widthPx + x]);
    };
    EXPECT_LT(pixel(kWordBox.center()).lightness(), 20);
    EXPECT_GT(pixel(QPointF(0.5, 0.9)).lightness(), 235);
}

TEST_F(EditorSavingTest, NothingLeftToSaveGivesTheNoticeAndNoDialog)
{
    auto e = open("Words.pdf", threeWords());
    // Nothing is marked yet, so this is the first of the two notices checked below.
    e->save(); // nothing marked yet
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    e->undo();
    goToPage(*e, 2);
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    e->deleteSelected();
    goToPage(*e, 3);
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    e->selectTool(EditorTool::eraser);
    // An area 24 larger than the page gives one pixel per point, so the tap at (357, 463.1) is the
    // fraction (0.6, 0.55), inside the rect spanning 0.5–0.7 by 0.5–0.6.
    e->setAreaSize(QSizeF(595 + 24, 842 + 24));
    e->tapUp(QPointF(0.6 * 595, 0.55 * 842));
    ASSERT_TRUE(e->currentOverlays().isEmpty());

    e->save();
    EXPECT_FALSE(e->saving());
    // One notice for the save before any mark, one for this save after every mark was undone,
    // deleted or erased.
    EXPECT_EQ(fake->notices, QStringList(2, "There are no changes to save yet."));
    EXPECT_EQ(*fake->saveCount, 0);
    EXPECT_TRUE(fake->dialogs.saveRequests.isEmpty());
}

TEST_F(EditorSavingTest, EverySaveStartsFromTheLoadedDocument)
{
    auto e = open("Words.pdf", threeWords());
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    const QByteArray first = saveNow(*e);
    ASSERT_EQ(pageText(tools::wordsOf(first), 1), "");

    // Page 1 loses its mark and page 2 gains one: a second save from the
    // first file would leave page 1 without its text.
    e->undo();
    goToPage(*e, 2);
    e->placeOverlay(box(OverlayKind::ellipse, QRectF(0.5, 0.5, 0.2, 0.1)));
    const QByteArray second = saveNow(*e);
    const QList<tools::PageWords> words = tools::wordsOf(second);
    EXPECT_EQ(pageText(words, 1), "ALPHA");
    EXPECT_EQ(pageText(words, 2), "");
    EXPECT_EQ(pageText(words, 3), "CHARLIE");
    EXPECT_EQ(fake->savedMessages.size(), 2);
}

TEST_F(EditorSavingTest, AMarkMadeDuringTheSaveKeepsTheDocumentUnsaved)
{
    auto e = open("Words.pdf", threeWords());
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    // With holdSaves, the fake keeps the write pending in heldSave until finishSave is called,
    // which leaves the save in progress.
    fake->holdSaves = true;
    e->save();
    ASSERT_TRUE(waitFor([&] { return fake->heldSave != nullptr; }));
    EXPECT_TRUE(e->saving());
    e->save(); // a second press while saving does nothing
    EXPECT_EQ(*fake->saveCount, 1);

    // This mark arrives after the save took its snapshot, so it is not in the written file.
    e->placeOverlay(box(OverlayKind::ellipse, QRectF(0.1, 0.1, 0.2, 0.1)));
    fake->finishSave(SaveOutcome{1, QString("out")});
    ASSERT_TRUE(waitFor([&] { return !e->saving(); }));
    EXPECT_EQ(fake->savedMessages.size(), 1);
    EXPECT_TRUE(e->dirty()) << "the new mark is not in the file";
}

TEST_F(EditorSavingTest, AFailedOrCancelledSaveKeepsTheChanges)
{
    auto e = open("Words.pdf", threeWords());
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));

    // An empty answer stands for a cancelled Save-as dialog, which gives no notice at all.
    fake->dialogs.saveAnswer.reset(); // the Save-as dialog cancelled
    EXPECT_TRUE(saveNow(*e).isEmpty());
    EXPECT_TRUE(fake->notices.isEmpty());
    EXPECT_TRUE(fake->savedMessages.isEmpty());
    EXPECT_TRUE(e->dirty());

    // A path into a folder that does not exist makes the save fail with the notice checked below.
    fake->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("no such folder/out.pdf"));
    e->save();
    ASSERT_TRUE(waitFor([&] { return !e->saving(); }));
    EXPECT_EQ(fake->notices,
              QStringList{"The folder \"" + dir.filePath("no such folder") + "\" does not exist. Choose another folder."});
    EXPECT_TRUE(fake->savedMessages.isEmpty());
    EXPECT_TRUE(e->dirty());
    EXPECT_EQ(e->currentOverlays().size(), 1);
}

TEST_F(EditorSavingTest, AnEditorClosedDuringTheSaveWritesNothing)
{
    auto e = open("Words.pdf", threeWords());
    e->placeOverlay(box(OverlayKind::rect, QRectF(0.5, 0.5, 0.2, 0.1)));
    // The counter is shared, so it can still be read after the fakes are destroyed with the
    // editor.
    const std::shared_ptr<int> saves = fake->saveCount;
    e->save();
    e.reset();
    // Queued work runs here, after the editor is gone, so a save still waiting in the queue would
    // be counted.
    runQueuedWork();
    EXPECT_EQ(*saves, 0);
}
