#include "l10n/applocalizations.h"
#include "ui/appfonts.h"
#include "features/editor/domain/overlaypainting.h"
#include "features/editor/domain/textreplacement.h"
#include "features/editor/editorcontroller.h"
#include "features/editor/fakeeditorservices.h"
#include "features/editor/helveticapages.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeEditorServices;
using zuvo::test::HelveticaLine;
using zuvo::test::helveticaPages;

namespace {

// The area gives an A4 page a box of 595 x 842 logical pixels: one pixel a point.
const QSizeF kEditArea(595 + 24, 842 + 24);

// Page 1: a title, a three-line paragraph (12 pt on 15 pt), a line with
// descenders and under it, 1.15 x 24 pt lower, a line in capitals, and a
// line of two words set far apart. Page 2 has no text layer.
QByteArray samplePages()
{
    return helveticaPages({{
                               {72, 780, 18, "Quarterly report"},
                               {72, 700, 12, "The first line of the text"},
                               {72, 685, 12, "goes on in a second line"},
                               {72, 670, 12, "and ends on the third."},
                               {72, 560, 24, "gjpqy gjpqy"},
                               {72, 560 - 27.6, 24, "HELLO WORLD"},
                               // Runs apart by 2 heights: two words of one line.
                               {72, 460, 12, "Total"},
                               {124, 460, 12, "42.00"},
                           },
                           {}});
}

class EditTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        loadAppFonts(); // the replacement is drawn in the app's own font
    }

    // The editor on samplePages with Edit text, once page 1's blocks and
    // raster are in.
    std::unique_ptr<EditorController> open()
    {
        auto e = open(samplePages());
        EXPECT_EQ(e->pageBox(), QSizeF(595, 842));
        return e;
    }
    std::unique_ptr<EditorController> open(const QByteArray &pdf)
    {
        auto services = std::make_unique<FakeEditorServices>();
        fake = services.get();
        fake->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
        auto e = std::make_unique<EditorController>(std::move(services));
        e->setAreaSize(kEditArea);
        e->setArgs(EditorArgs(ViewerArgs::fromBytes("Sample.pdf", pdf), EditorTool::editText));
        EditTextTool *t = e->editText();
        EXPECT_TRUE(waitFor([&] { return e->ready() && t->render(1) != nullptr; }));
        return e;
    }
    // The centre of the line (or block of the chosen level) starting with
    // `text`, in pixels of the page box.
    static QPointF at(EditorController &e, const QString &text)
    {
        for (const TextBlock &b : e.editText()->_currentBlocks())
            if (b.text.startsWith(text)) {
                const QPointF c = blockBox(b).center();
                return QPointF(c.x() * e.pageBox().width(), c.y() * e.pageBox().height());
            }
        ADD_FAILURE() << "no block " << text.toStdString();
        return {};
    }
    static void tap(EditorController &e, QPointF p)
    {
        e.pointerPress(p);
        e.pointerRelease(p);
    }
    static QList<int> ids(const OverlayList &list)
    {
        QList<int> result;
        for (const PageOverlay &o : list)
            result << o.id;
        return result;
    }
    static PageOverlay textOf(EditorController &e)
    {
        const std::optional<_EditSession> &edit = e.editText()->activeEdit();
        for (const PageOverlay &o : e.currentOverlays())
            if (edit && o.id == edit->overlay)
                return o;
        ADD_FAILURE() << "no edit in progress";
        return PageOverlay(OverlayKind::text, -1);
    }

    QTemporaryDir dir;
    FakeEditorServices *fake = nullptr;
};

// Pages of A4 lines shown turned: by the page's /Rotate, and by text
// matrices turned `contentTurn` quarter turns counter-clockwise on a page of
// the turned size.
QByteArray turnedPages(std::vector<std::vector<HelveticaLine>> pages, int rotate, int contentTurn)
{
    const double w = 595, h = 842;
    const int k = (contentTurn % 4 + 4) % 4;
    for (auto &lines : pages)
        for (HelveticaLine &l : lines) {
            const double x = l.x, y = l.y;
            switch (k) {
            case 1: l.x = h - y, l.y = x; break;
            case 2: l.x = w - x, l.y = h - y; break;
            case 3: l.x = y, l.y = w - x; break;
            default: break;
            }
            l.turn = k;
        }
    return helveticaPages(pages, k % 2 ? h : w, k % 2 ? w : h, rotate);
}

PageOverlay box(QRectF r)
{
    PageOverlay o(OverlayKind::rect);
    o.rect = r;
    return o;
}

} // namespace

TEST_F(EditTextTest, ATapStartsAnEditShapedLikeThePrintedLine)
{
    auto e = open();
    EditTextTool *t = e->editText();
    EXPECT_EQ(t->hint(), "Tap a text outlined in blue to change it.");
    EXPECT_EQ(e->shownBlocks().size(), 7) << "every line is outlined";
    e->selectTool(EditorTool::select);
    EXPECT_TRUE(e->shownBlocks().isEmpty()) << "only with Edit text";
    e->selectTool(EditorTool::editText);

    tap(*e, at(*e, "Quarterly"));
    ASSERT_TRUE(t->editing());
    const PageOverlay text = textOf(*e);
    EXPECT_EQ(text.text, "Quarterly report");
    EXPECT_EQ(t->fieldText(), "Quarterly report");
    EXPECT_NEAR(text.fontSize * 842, 18, 0.05) << "the printed size";
    EXPECT_EQ(t->sizeLabel(), "18 pt");
    EXPECT_EQ(text.color, 0xFF000000u) << "sampled from the print";
    EXPECT_EQ(text.groupId, 1);
    EXPECT_EQ(e->selectedId(), text.id);
    EXPECT_TRUE(e->dirty());
    const OverlayList page = e->currentOverlays();
    ASSERT_EQ(page.size(), 2) << "one cover, then the text";
    EXPECT_EQ(page[0].color, qRgb(252, 252, 252)) << "the sampled paper";
    EXPECT_EQ(page[0].groupId, 1);
    EXPECT_EQ(page[1].id, text.id);
    const QVariantList swatches = t->swatches();
    ASSERT_EQ(swatches.size(), 9);
    EXPECT_EQ(swatches[0].toMap()["color"].value<QColor>(), QColor(Qt::black)) << "the original colour first";

    // A paragraph wraps at its width with its own line pitch.
    t->setGranularity(2);
    tap(*e, at(*e, "The first"));
    EXPECT_EQ(e->currentOverlays().size(), 4) << "the untouched title edit was taken back; three covers and the text";
    const PageOverlay paragraph = textOf(*e);
    EXPECT_EQ(paragraph.text, "The first line of the text goes on in a second line and ends on the third.");
    EXPECT_NEAR(paragraph.lineHeight, 15.0 / 12, 0.02);
    EXPECT_GT(paragraph.boxWidth, 0);
    EXPECT_EQ(paragraph.groupId, 2) << "every new edit takes the next group";

    // At line level a line is one block; at word level one word is replaced.
    t->setGranularity(1);
    tap(*e, at(*e, "Total"));
    EXPECT_EQ(textOf(*e).text, "Total 42.00");
    t->setGranularity(0);
    tap(*e, at(*e, "42.00"));
    EXPECT_EQ(textOf(*e).text, "42.00");
    EXPECT_EQ(e->currentOverlays().size(), 2);
}

TEST_F(EditTextTest, AnUntouchedEditLeavesNoTraceAndAChangedOneIsKeptReopenedAndRestored)
{
    auto e = open();
    EditTextTool *t = e->editText();
    // Done with no change on a clean document: nothing happened.
    tap(*e, at(*e, "Quarterly"));
    t->done();
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(e->dirty());
    EXPECT_FALSE(e->selectedId().has_value());

    // With history on both sides, both lists are as before.
    e->placeOverlay(box(QRectF(0.6, 0.05, 0.1, 0.05)));
    e->placeOverlay(box(QRectF(0.6, 0.12, 0.1, 0.05)));
    e->selectTool(EditorTool::editText); // a placed mark switches to Select
    e->undo();
    const QList<int> before = ids(e->currentOverlays());
    tap(*e, at(*e, "Quarterly"));
    EXPECT_FALSE(e->canRedo()) << "the edit's undo step empties the redo list meanwhile";
    tap(*e, QPointF(560, 830)); // beside every block: finishes
    EXPECT_FALSE(t->editing());
    EXPECT_EQ(ids(e->currentOverlays()), before);
    EXPECT_TRUE(e->canRedo());
    e->undo();
    EXPECT_TRUE(e->currentOverlays().isEmpty()) << "the first mark's step is still the last";
    e->redo();
    e->redo();
    EXPECT_EQ(e->currentOverlays().size(), 2);
    e->undo();
    e->undo();
    ASSERT_TRUE(e->currentOverlays().isEmpty());
    e->setDirty(false);

    // One letter changed: covers and text stay.
    tap(*e, at(*e, "Quarterly"));
    const int textId = textOf(*e).id;
    t->setText("Quarterly reports");
    t->done();
    EXPECT_FALSE(t->editing());
    OverlayList page = e->currentOverlays();
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[1].text, "Quarterly reports");
    EXPECT_TRUE(e->dirty());

    // A tap on the text reopens it with its covers; finishing keeps it even untouched.
    const QRectF bounds = overlayBounds(page[1], e->pageBox());
    tap(*e, bounds.center());
    ASSERT_TRUE(t->editing());
    EXPECT_TRUE(t->activeEdit()->reopened);
    EXPECT_EQ(t->activeEdit()->overlay, textId);
    EXPECT_EQ(t->activeEdit()->covers, QList<int>{page[0].id});
    EXPECT_EQ(t->fieldText(), "Quarterly reports");
    t->done();
    EXPECT_EQ(e->currentOverlays().size(), 2);

    // Restore takes the group away: the print shows again.
    tap(*e, bounds.center());
    e->setDirty(false);
    t->_restoreOriginal();
    EXPECT_FALSE(t->editing());
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_TRUE(e->dirty());
    EXPECT_FALSE(e->selectedId().has_value());
    e->undo();
    EXPECT_TRUE(e->currentOverlays().isEmpty()) << "the edit's own step remains: before the edit";
}

TEST_F(EditTextTest, TheInspectorChangesTheReplacement)
{
    auto e = open();
    EditTextTool *t = e->editText();
    tap(*e, at(*e, "HELLO"));
    ASSERT_EQ(t->sizeLabel(), "24 pt");
    t->setSizePoints(96);
    t->bigger();
    EXPECT_EQ(t->sizeLabel(), "97 pt") << "only the slider stops at 96";
    EXPECT_DOUBLE_EQ(t->sliderPoints(), 96);
    t->setSizePoints(168);
    t->bigger();
    t->bigger();
    EXPECT_DOUBLE_EQ(textOf(*e).fontSize, 0.2) << "never above 0.2 of the page height";
    t->setSizePoints(4.5);
    t->smaller();
    EXPECT_EQ(t->sizeLabel(), "4.0 pt");
    t->smaller();
    EXPECT_EQ(t->sizeLabel(), "4.0 pt");

    t->toggleBold();
    EXPECT_TRUE(t->bold());
    t->setFamily("Times New Roman");
    EXPECT_EQ(t->family(), "Times New Roman");
    EXPECT_EQ(textOf(*e).fontFamily, "Times New Roman");
    t->setFamily("");
    EXPECT_FALSE(textOf(*e).fontFamily.has_value());
    t->setColor(QColor::fromRgba(0xFFE62129));
    EXPECT_EQ(textOf(*e).color, 0xFFE62129u);
    EXPECT_EQ(t->color(), QColor::fromRgba(0xFFE62129));
    EXPECT_TRUE(e->canUndo());
    t->done();
    EXPECT_EQ(e->currentOverlays().size(), 2) << "kept";

    // Each change alone is a change: the edit is kept.
    const std::pair<const char *, std::function<void(EditTextTool &)>> changes[] = {
        {"Quarterly", [](EditTextTool &t) { t.bigger(); }},
        {"The first", [](EditTextTool &t) { t.toggleBold(); }},
        {"goes on", [](EditTextTool &t) { t.setFamily("Courier New"); }},
        {"gjpqy", [](EditTextTool &t) { t.setColor(QColor::fromRgba(0xFF2F6FEB)); }},
    };
    qsizetype kept = e->currentOverlays().size();
    for (const auto &[line, change] : changes) {
        tap(*e, at(*e, line));
        ASSERT_TRUE(t->editing()) << line;
        change(*t);
        t->done();
        EXPECT_EQ(e->currentOverlays().size(), kept += 2) << line;
    }
}

TEST_F(EditTextTest, TapsOnTheEditInProgressAndDragsOfItsText)
{
    auto e = open();
    EditTextTool *t = e->editText();
    tap(*e, at(*e, "Quarterly"));
    const PageOverlay text = textOf(*e);
    const QList<int> page = ids(e->currentOverlays());

    // A tap on its own replacement does nothing: the edit goes on.
    const QRectF bounds = overlayBounds(text, e->pageBox());
    tap(*e, bounds.center());
    EXPECT_EQ(t->activeEdit()->overlay, text.id);
    EXPECT_FALSE(t->activeEdit()->reopened);
    EXPECT_EQ(ids(e->currentOverlays()), page);

    // A drag from its text moves it, and that is a change.
    e->pointerPress(bounds.center());
    e->pointerMove(bounds.center() + QPointF(30, 40));
    e->pointerRelease(bounds.center() + QPointF(30, 40));
    EXPECT_NEAR(textOf(*e).rect.left(), text.rect.left() + 30.0 / 595, 1e-9);
    EXPECT_NEAR(textOf(*e).rect.top(), text.rect.top() + 40.0 / 842, 1e-9);
    t->done();
    EXPECT_EQ(e->currentOverlays().size(), 2);

    // Delete of the text in progress takes its group and ends the edit.
    tap(*e, at(*e, "HELLO"));
    t->setText("HELLO THERE");
    e->deleteSelected();
    EXPECT_FALSE(t->editing());
    EXPECT_FALSE(t->activeEdit().has_value());
    EXPECT_EQ(e->currentOverlays().size(), 2);

    // Another tool finishes the edit; a page step too.
    tap(*e, at(*e, "HELLO"));
    e->selectTool(EditorTool::select);
    EXPECT_FALSE(t->activeEdit().has_value());
    EXPECT_EQ(e->currentOverlays().size(), 2) << "untouched: taken back";
    e->selectTool(EditorTool::editText);
    tap(*e, at(*e, "HELLO"));
    t->setText("HI");
    e->nextPage();
    EXPECT_FALSE(t->activeEdit().has_value());
    e->previousPage();
    EXPECT_EQ(e->currentOverlays().size(), 4);
}

TEST_F(EditTextTest, UndoAndRedoEndTheEditFirst)
{
    auto e = open();
    EditTextTool *t = e->editText();
    e->placeOverlay(box(QRectF(0.6, 0.05, 0.1, 0.05)));
    e->selectTool(EditorTool::editText); // a placed mark switches to Select
    const QList<int> before = ids(e->currentOverlays());

    // An untouched new edit: taking it back is the whole Undo.
    tap(*e, at(*e, "Quarterly"));
    e->undo();
    EXPECT_FALSE(t->activeEdit().has_value());
    EXPECT_EQ(ids(e->currentOverlays()), before);
    EXPECT_TRUE(e->canUndo()) << "the earlier mark's step is still there";
    EXPECT_FALSE(e->canRedo());

    // A changed edit is kept, then undone; Redo brings it back as typed.
    tap(*e, at(*e, "Quarterly"));
    t->setText("Annual report");
    e->undo();
    EXPECT_FALSE(t->activeEdit().has_value());
    EXPECT_EQ(ids(e->currentOverlays()), before);
    ASSERT_TRUE(e->canRedo());
    t->setText("typing after the undo changes nothing");
    e->redo();
    const OverlayList page = e->currentOverlays();
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page[2].text, "Annual report");

    // Redo during an edit finishes it first.
    e->undo();
    tap(*e, at(*e, "HELLO"));
    t->setText("HELLO YOU");
    e->redo();
    EXPECT_FALSE(t->activeEdit().has_value());
    EXPECT_EQ(e->currentOverlays().size(), 3) << "the edit's step emptied the redo list";
}

TEST_F(EditTextTest, APageWithoutTextOnlyFinishesEdits)
{
    auto e = open();
    EditTextTool *t = e->editText();
    e->nextPage();
    ASSERT_TRUE(waitFor([&] { return t->blocksLoaded(2); }));
    EXPECT_EQ(t->hint(), "This page has no editable text (it may be a scan). Use Add text or OCR.");
    L10n::instance().setLanguage("es");
    EXPECT_EQ(t->hint(), QString::fromUtf8("Esta página no tiene texto editable (puede ser un escaneo). Usa Agregar texto o OCR."));
    L10n::instance().setLanguage("en");
    tap(*e, QPointF(300, 400));
    EXPECT_TRUE(e->currentOverlays().isEmpty());
    EXPECT_FALSE(e->canUndo());
}

// The whole road on a real save, read back with poppler: the new text at the
// printed size on the printed line, nothing left of the old one, the line
// above untouched.
TEST_F(EditTextTest, ASavedReplacementStandsWhereThePrintWas)
{
    auto e = open();
    EditTextTool *t = e->editText();
    tap(*e, at(*e, "HELLO"));
    t->setText("HELLO");
    t->done();
    e->save();
    ASSERT_TRUE(waitFor([&] { return !e->saving(); }));
    QFile file(dir.filePath("out.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fake->notices.join('\n').toStdString();
    const QByteArray out = file.readAll();
    EXPECT_EQ(pdftools::qpdfProblems(out), "");

    // Reference renders: the edited line alone and the line above alone.
    const QByteArray original = helveticaPages({{{72, 560 - 27.6, 24, "HELLO WORLD"}}, {{72, 560, 24, "gjpqy gjpqy"}}});
    auto render = [&](const QByteArray &pdf, int page) {
        const QString in = tools::writeFile(dir, "in.pdf", pdf);
        const tools::Run run = tools::run("pdftoppm", {"-r", "180", "-gray", "-png", "-f", QString::number(page), "-l",
                                                       QString::number(page), "-singlefile", in, dir.filePath("page")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage saved = render(out, 1);
    // The saved page is the engine's own picture of the page at this
    // resolution: the references are drawn by the engine too.
    auto engine = [&](int page) {
        const RenderedPage r = renderPageBgra(PdfSource{"original.pdf", original}, page, 2.5).result();
        return QImage(reinterpret_cast<const uchar *>(r.pixels.constData()), r.widthPx, r.heightPx, r.widthPx * 4,
                      QImage::Format_ARGB32)
            .convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage line = engine(1);
    const QImage above = engine(2);
    ASSERT_EQ(saved.size(), line.size());
    auto dark = [](const QImage &i, int x, int y) { return qGray(i.pixel(x, y)) < 128; };
    // Ink of the line above gone to paper (scaling and JPEG only shade edges).
    auto gone = [&](int x, int y) { return qGray(above.pixel(x, y)) < 100 && qGray(saved.pixel(x, y)) > 230; };

    // Near the line above's ink, JPEG and scaling may shade pixels either way.
    auto nearAbove = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (above.valid(x + dx, y + dy) && dark(above, x + dx, y + dy))
                    return true;
        return false;
    };
    QRect was; // ink of the printed line
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x)
            if (dark(line, x, y))
                was |= QRect(x, y, 1, 1);
    QRect now; // ink of the new text: the band about the line, less the line above
    int aboveLost = 0;
    const int size = 24 * 2.5;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            aboveLost += gone(x, y);
            const bool inBand = y >= was.top() - size / 2 && y <= was.bottom() + size / 2;
            if (inBand && dark(saved, x, y) && !nearAbove(x, y))
                now |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(was.isEmpty());
    ASSERT_FALSE(now.isEmpty());
    EXPECT_EQ(aboveLost, 0) << "the line above keeps every dark pixel";
    EXPECT_NEAR(double(now.height()) / was.height(), 1.0, 0.05) << "capitals as tall as the printed ones";
    EXPECT_LE(std::abs(now.bottom() - was.bottom()), 0.05 * size) << "on the printed baseline";
    EXPECT_LE(std::abs(now.left() - was.left()), 0.05 * size);
    EXPECT_LT(now.right(), was.left() + 0.7 * was.width()) << "nothing of \"WORLD\" is left";
    EXPECT_GT(now.bottom(), was.top()) << "the text stands on its own line";
}

// A turned line is found, covered and rewritten as it is shown: outlined
// one box a line, replaced by a tap, and saved with the new text over the
// printed line running its way, nothing of the old text left and the lines
// on both sides untouched. The saved page is turned back before it is read,
// so every case is measured as the upright one.
TEST_F(EditTextTest, ATurnedLineIsReplacedAlongItsOwnDirection)
{
    const struct {
        const char *why;
        int rotate;      // the page's /Rotate
        int contentTurn; // its text matrices' quarter turns, counter-clockwise
        int shownTurn;   // the way the text then reads, clockwise
    } cases[] = {
        {"upright", 0, 0, 0},
        {"/Rotate 90", 90, 0, 1},
        {"/Rotate 180", 180, 0, 2},
        {"/Rotate 270", 270, 0, 3},
        {"text turned left on an upright page", 0, 1, 3},
        {"text turned right on an upright page", 0, 3, 1},
    };
    const double size = 24, pitch = 1.3 * size;
    const HelveticaLine upper{72, 560 + pitch, size, "gjpqy gjpqy"};
    const HelveticaLine line{72, 560, size, "HELLO WORLD"};
    const HelveticaLine lower{72, 560 - pitch, size, "Mixed Case"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray pdf = turnedPages({{upper, line, lower}, {line}, {upper, lower}}, c.rotate, c.contentTurn);
        auto e = open(pdf);
        EditTextTool *t = e->editText();
        QStringList lines;
        for (const TextBlock &b : t->_currentBlocks())
            lines << b.text;
        ASSERT_EQ(lines, (QStringList{"gjpqy gjpqy", "HELLO WORLD", "Mixed Case"})) << "one outline a line";

        const QPointF middle = at(*e, "HELLO");
        tap(*e, middle);
        ASSERT_TRUE(t->editing());
        const PageOverlay text = textOf(*e);
        EXPECT_EQ(text.text, "HELLO WORLD");
        EXPECT_EQ(text.turn, c.shownTurn);
        EXPECT_EQ(t->sizeLabel(), "24 pt");
        const QRectF shown = overlayBounds(text, e->pageBox());
        EXPECT_TRUE(shown.contains(middle)) << "the replacement lies over the line";
        const bool runsDown = c.shownTurn % 2;
        EXPECT_GT(runsDown ? shown.height() : shown.width(), 3 * (runsDown ? shown.width() : shown.height()))
            << "and runs along it";
        t->setText("HELLO");
        t->done();
        // A fifth of the way along the line, where "HELLO" now stands.
        const TextBlock upright = t->_currentBlocks()[1].upright();
        const QPointF early = displayedPoint(QPointF(upright.left() + 0.2 * upright.width(),
                                                     (upright.top() + upright.bottom()) / 2),
                                             c.shownTurn);
        tap(*e, QPointF(early.x() * e->pageBox().width(), early.y() * e->pageBox().height()));
        ASSERT_TRUE(t->editing()) << "a tap on the turned replacement reopens it";
        EXPECT_TRUE(t->activeEdit()->reopened);
        t->done();

        e->save();
        ASSERT_TRUE(waitFor([&] { return !e->saving(); }));
        QFile file(dir.filePath("out.pdf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fake->notices.join('\n').toStdString();
        const QByteArray out = file.readAll();
        file.close();
        file.remove();
        EXPECT_EQ(pdftools::qpdfProblems(out), "");
        const QList<tools::PageWords> words = tools::wordsOf(out);
        ASSERT_EQ(words.size(), 3);
        EXPECT_TRUE(words[0].words.isEmpty()) << "the edited page keeps no old text";

        // Upright pictures: the saved page by poppler, the line alone and its
        // neighbours alone by the engine, at the save's resolution.
        const QTransform back = QTransform().rotate(-90.0 * c.shownTurn);
        const QString saved = tools::writeFile(dir, "saved.pdf", out);
        const tools::Run run = tools::run("pdftoppm", {"-r", "180", "-gray", "-png", "-f", "1", "-l", "1",
                                                       "-singlefile", saved, dir.filePath("page")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage now = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_Grayscale8).transformed(back);
        auto engine = [&](int page) {
            const RenderedPage r = renderPageBgra(PdfSource{"turned.pdf", pdf}, page, 2.5).result();
            return QImage(reinterpret_cast<const uchar *>(r.pixels.constData()), r.widthPx, r.heightPx,
                          r.widthPx * 4, QImage::Format_ARGB32)
                .convertToFormat(QImage::Format_Grayscale8)
                .transformed(back);
        };
        const QImage was = engine(2);
        const QImage beside = engine(3);
        ASSERT_EQ(now.size(), was.size());
        ASSERT_EQ(was.width(), qRound(595 * 2.5)) << "turned back to the upright page";

        auto dark = [](const QImage &i, int x, int y) { return qGray(i.pixel(x, y)) < 128; };
        auto nearBeside = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (beside.valid(x + dx, y + dy) && dark(beside, x + dx, y + dy))
                        return true;
            return false;
        };
        QRect printed;
        for (int y = 0; y < was.height(); ++y)
            for (int x = 0; x < was.width(); ++x)
                if (dark(was, x, y))
                    printed |= QRect(x, y, 1, 1);
        QRect written;
        int besideLost = 0;
        const int px = int(size * 2.5);
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                besideLost += qGray(beside.pixel(x, y)) < 100 && qGray(now.pixel(x, y)) > 230;
                const bool inBand = y >= printed.top() - px / 2 && y <= printed.bottom() + px / 2;
                if (inBand && dark(now, x, y) && !nearBeside(x, y))
                    written |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(printed.isEmpty());
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(besideLost, 0) << "the lines on both sides keep every dark pixel";
        EXPECT_NEAR(double(written.height()) / printed.height(), 1.0, 0.05) << "capitals as tall as the printed ones";
        EXPECT_LE(std::abs(written.bottom() - printed.bottom()), 0.05 * px) << "on the printed baseline";
        EXPECT_LE(std::abs(written.left() - printed.left()), 0.05 * px) << "starting where the line starts";
        EXPECT_LT(written.right(), printed.left() + 0.7 * printed.width()) << "nothing of \"WORLD\" is left";
        EXPECT_GT(written.width(), 0.3 * printed.width()) << "\"HELLO\" reads along the line";
    }
}
