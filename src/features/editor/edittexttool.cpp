/*
 * Implements the Edit text tool. Each page's text blocks, and after them its raster, are loaded
 * once in the background. A tap reopens an earlier replacement, begins a new edit on the block
 * under it, or finishes the edit. Beginning an edit snapshots history, appends covers and a
 * replacement text that share a group id, and records their start values in an _EditSession.
 * Finishing compares the overlay with those values and takes back an untouched edit, history and
 * dirty flag included. Inspector setters pass through change(), which edits the overlay by id only
 * while it is on the shown page.
 */
#include "edittexttool.h"

#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/editor/domain/overlaygeometry.h"
#include "features/editor/domain/overlaypainting.h"
#include "features/editor/domain/textreplacement.h"
#include "editorcontroller.h"
#include "features/pdf_tools/domain/pagetext.h"

#include <algorithm>
#include <cmath>

namespace zuvo {
namespace {

// kMinPoints is the floor for smaller() and the slider; kSliderMaxPoints caps only the slider, and
// bigger() has no cap.
constexpr double kMinPoints = 4;
constexpr double kSliderMaxPoints = 96;

} // namespace

EditTextTool::EditTextTool(EditorController &editor) : QObject(&editor), m_editor(editor)
{
    connect(&editor, &EditorController::changed, this, &EditTextTool::changed);
}

// --- blocks and raster --------------------------------------------------------------

void EditTextTool::_loadRuns()
{
    // Without document bytes there is nothing to read.
    if (!m_editor.m_bytes)
        return;
    const int page = m_editor.m_page;
    // m_loading stops a second request while the first is in flight; m_blocks stops one after it
    // has landed.
    if (m_blocks.contains(page) || m_loading.contains(page))
        return;
    m_loading.insert(page);
    const PdfSource source{m_editor.displayName(), *m_editor.m_bytes};
    WorkerFuture<PageTextBlocks> reading;
    // A synchronous throw becomes a failed future, so the continuation still runs and clears
    // m_loading.
    try {
        reading = readTextBlocks(source, page);
    } catch (...) {
        reading = failedFuture();
    }
    onContext(this, reading).then(this, [this, page, source](QFuture<PageTextBlocks> done) {
        m_loading.remove(page);
        PageTextBlocks blocks;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                blocks = done.result();
        } catch (...) {
            // The page is left without blocks: only its taps that finish edits remain.
            reportUncaughtError(std::current_exception());
        }
        // The entry is stored even after a failure, as empty blocks, so the page is not requested
        // again; hint() then shows the no-text hint.
        m_blocks.insert(page, blocks);
        emit m_editor.changed();

        // The raster is requested only after the blocks arrive and is kept solely for sampling
        // colours.
        WorkerFuture<RenderedPage> rendering;
        try {
            rendering = renderPageBgra(source, page, kRasterScale);
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        onContext(this, rendering).then(this, [this, page](QFuture<RenderedPage> rendered) {
            try {
                rendered.waitForFinished();
                if (rendered.resultCount() > 0)
                    m_renders.insert(page, rendered.result()); // sampling only: no redraw
            } catch (...) {
                reportUncaughtError(std::current_exception()); // colours take their defaults
            }
        });
    });
}

const RenderedPage *EditTextTool::render(int page) const
{
    // The pointer stays valid only until m_renders next changes.
    auto it = m_renders.constFind(page);
    return it == m_renders.constEnd() ? nullptr : &*it;
}

QList<TextBlock> EditTextTool::_currentBlocks() const
{
    auto it = m_blocks.constFind(m_editor.m_page);
    if (it == m_blocks.constEnd())
        return {};
    // Any level other than 0 or 2 falls back to lines; setGranularity clamps to 0..2 anyway.
    switch (m_granularity) {
    case 0: return it->words;
    case 2: return it->paragraphs;
    default: return it->lines;
    }
}

QList<QRectF> EditTextTool::shownBlocks() const
{
    QList<QRectF> boxes;
    if (m_editor.m_tool != EditorTool::editText)
        return boxes;
    for (const TextBlock &b : _currentBlocks())
        boxes << blockBox(b);
    return boxes;
}

// --- tapping, beginning, reopening, finishing --------------------------------------------

void EditTextTool::tap(QPointF p, QSizeF box)
{
    const OverlayList &list = m_editor.items();
    // The scan runs from last to first, so the topmost replacement wins. Bounds grow by
    // kReopenGrow; for example, a box spanning x 100..200 accepts taps from x 96 up to just below
    // 204.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const PageOverlay &o = list[i];
        if (o.kind != OverlayKind::text || !o.groupId)
            continue;
        const QRectF b = overlayBounds(o, box);
        if (b.left() - kReopenGrow <= p.x() && p.x() < b.right() + kReopenGrow && b.top() - kReopenGrow <= p.y()
            && p.y() < b.bottom() + kReopenGrow) {
            if (isEditedText(o.id))
                return; // the edit in progress goes on
            // A copy is passed because _reopenEdit first calls _finishEdit, which can remove
            // overlays from this list and leave o dangling.
            _reopenEdit(PageOverlay(o));
            return;
        }
    }
    // Blocks are in page fractions, so the pixel tap is normalized before testing.
    const QPointF at = normalizedPoint(p, box);
    const QList<TextBlock> blocks = _currentBlocks();
    for (qsizetype i = blocks.size() - 1; i >= 0; --i) {
        if (blockHolds(blocks[i], at)) {
            _beginEdit(blocks[i]);
            return;
        }
    }
    // A tap on no block and no replacement ends the edit.
    _finishEdit();
}

void EditTextTool::_beginEdit(const TextBlock &block)
{
    // A previous edit ends first, so an untouched one is taken back before the new one records
    // history.
    _finishEdit();
    const int page = m_editor.m_page;
    // The raster may not have arrived yet, in which case render returns null.
    const SampledColors colors = _sampleColors(render(page), blockBox(block));
    const int group = m_nextGroupId++;

    _EditSession edit;
    edit.page = page;
    // History and the dirty flag are saved before snapshot(), so a take-back can restore them
    // exactly and erase the snapshot's undo step.
    edit.undoBefore = m_editor.m_undo.value(page);
    edit.redoBefore = m_editor.m_redo.value(page);
    edit.dirtyBefore = m_editor.m_dirty;
    m_editor.snapshot(); // the whole edit is one undo step

    const Replacement replacement =
        makeReplacement(block, colors, group, m_blocks.value(page).lines, m_editor.pageSizePoints());
    OverlayList &items = m_editor.items();
    for (const PageOverlay &cover : replacement.covers) {
        items.append(cover);
        edit.covers << cover.id;
    }
    items.append(replacement.text); // paints over its covers
    const PageOverlay &text = replacement.text;
    edit.overlay = text.id;
    edit.startText = text.text;
    edit.startFontSize = text.fontSize;
    edit.startColor = text.color;
    edit.startLeft = text.rect.left();
    edit.startTop = text.rect.top();
    edit.reopened = false;
    m_edit = edit;
    m_moved = false;
    m_editor.m_selectedId = text.id;
    m_editor.m_dirty = true;
    m_fieldText = text.text;
    emit fieldReset();
    emit m_editor.changed();
}

void EditTextTool::_reopenEdit(const PageOverlay &overlay)
{
    _finishEdit();
    _EditSession edit;
    edit.page = m_editor.m_page;
    edit.overlay = overlay.id;
    // Covers are found again by group id among the rect overlays. No history is saved and no
    // snapshot is taken, because a reopened edit never counts as untouched.
    for (const PageOverlay &o : m_editor.items())
        if (o.kind == OverlayKind::rect && o.groupId == overlay.groupId)
            edit.covers << o.id;
    edit.startText = overlay.text;
    edit.startFontSize = overlay.fontSize;
    edit.startColor = overlay.color;
    edit.startLeft = overlay.rect.left();
    edit.startTop = overlay.rect.top();
    edit.reopened = true;
    edit.dirtyBefore = m_editor.m_dirty;
    m_edit = edit;
    m_moved = false;
    m_editor.m_selectedId = overlay.id;
    m_fieldText = overlay.text;
    emit fieldReset();
    emit m_editor.changed();
}

const PageOverlay *EditTextTool::editedOverlay() const
{
    // An edit whose page is not shown yields null, so the inspector reads as not editing while the
    // user is on another page.
    if (!m_edit || m_edit->page != m_editor.m_page)
        return nullptr;
    const auto page = m_editor.m_overlays.constFind(m_edit->page);
    if (page == m_editor.m_overlays.constEnd())
        return nullptr;
    for (const PageOverlay &o : *page)
        if (o.id == m_edit->overlay)
            return &o;
    return nullptr;
}

bool EditTextTool::untouched() const
{
    const PageOverlay *o = editedOverlay();
    // Reopened or dragged edits always count as changed.
    if (!o || m_edit->reopened || m_moved)
        return false;
    // Text is compared trimmed, so adding only spaces still counts as untouched. Any bold or any
    // chosen family counts as a change, and positions and sizes match within 1e-9.
    return o->text.trimmed() == m_edit->startText.trimmed() && std::abs(o->fontSize - m_edit->startFontSize) < 1e-9
           && o->color == m_edit->startColor && !o->bold && !o->fontFamily
           && std::abs(o->rect.left() - m_edit->startLeft) < 1e-9 && std::abs(o->rect.top() - m_edit->startTop) < 1e-9;
}

void EditTextTool::removeGroupOf(const _EditSession &edit)
{
    m_editor.touched();
    m_editor.items().removeIf([&edit](const PageOverlay &o) {
        return o.id == edit.overlay || edit.covers.contains(o.id);
    });
}

void EditTextTool::_finishEdit()
{
    if (!m_edit)
        return;
    // A copy is taken because m_edit is reset below while its values are still needed.
    const _EditSession edit = *m_edit;
    if (untouched()) {
        // Taken back: the page, its history and the changed flag as before.
        removeGroupOf(edit);
        // Restoring the saved lists drops the undo step that _beginEdit's snapshot added.
        m_editor.m_undo[edit.page] = edit.undoBefore;
        m_editor.m_redo[edit.page] = edit.redoBefore;
        m_editor.m_selectedId.reset();
        m_editor.m_dirty = edit.dirtyBefore;
    }
    m_edit.reset();
    m_moved = false;
    emit m_editor.changed();
}

bool EditTextTool::endBeforeHistory(bool undo)
{
    if (!m_edit)
        return false;
    // untouched() has to be read before _finishEdit resets the session. The result is true only
    // for Undo, telling the caller the take-back already was the undo; Redo always gets false.
    const bool takenBack = untouched();
    _finishEdit();
    return undo && takenBack;
}

void EditTextTool::forgetIfGone()
{
    // The session is dropped without restoring history or selection when its overlay is gone.
    if (!m_edit || editedOverlay())
        return;
    m_edit.reset();
    m_moved = false;
    emit changed();
}

void EditTextTool::_restoreOriginal()
{
    if (!m_edit)
        return;
    const _EditSession edit = *m_edit;
    // The group is removed only when its page is shown; either way the session ends and the
    // document is marked changed, and history is not rolled back.
    if (edit.page == m_editor.m_page)
        removeGroupOf(edit);
    m_edit.reset();
    m_moved = false;
    m_editor.m_selectedId.reset();
    m_editor.m_dirty = true;
    emit m_editor.changed();
}

// --- the inspector -------------------------------------------------------------------------

void EditTextTool::setGranularity(int level)
{
    // Out-of-range levels are clamped; for example, 5 becomes 2 and -1 becomes 0.
    level = std::clamp(level, 0, 2);
    if (level == m_granularity)
        return;
    m_granularity = level;
    emit m_editor.changed();
}

QVariantList EditTextTool::granularities() const
{
    const AppLocalizations &t = L10n::instance().current();
    auto level = [](int value, const QString &label) {
        return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    };
    return {level(0, t.editorWord()), level(1, t.ribbonLine()), level(2, t.editorParagraph())};
}

QString EditTextTool::hint() const
{
    const AppLocalizations &t = L10n::instance().current();
    auto it = m_blocks.constFind(m_editor.m_page);
    // An empty word list gives the no-text hint only after the page has loaded; before that, the
    // tap hint shows.
    if (it != m_blocks.constEnd() && it->words.isEmpty())
        return t.editorNoTextHint();
    return t.editorTapHint();
}

bool EditTextTool::editing() const { return editedOverlay() != nullptr; }

double EditTextTool::pageHeightPts() const { return m_editor.pageSizePoints().height(); }

double EditTextTool::sizePoints() const
{
    const PageOverlay *o = editedOverlay();
    // fontSize is a fraction of the page height; for example, 0.02 on a 792 pt page gives 15.84
    // pt.
    return o ? o->fontSize * pageHeightPts() : 0;
}

QString EditTextTool::sizeLabel() const { return editing() ? pointSizeLabel(sizePoints()) : QString(); }

// Clamped for the slider only; for example, a 120 pt replacement shows the slider at 96.
double EditTextTool::sliderPoints() const { return std::clamp(sizePoints(), kMinPoints, kSliderMaxPoints); }

bool EditTextTool::bold() const
{
    const PageOverlay *o = editedOverlay();
    return o && o->bold;
}

QString EditTextTool::family() const
{
    const PageOverlay *o = editedOverlay();
    return o && o->fontFamily ? *o->fontFamily : QString();
}

QVariantList EditTextTool::families()
{
    auto family = [](const QString &value, const QString &label) {
        return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    };
    // An empty value stands for Sans, which setFamily turns into no family.
    return {family(QString(), QStringLiteral("Sans")), family(QStringLiteral("Times New Roman"), QStringLiteral("Serif")),
            family(QStringLiteral("Courier New"), QStringLiteral("Mono"))};
}

QColor EditTextTool::color() const
{
    const PageOverlay *o = editedOverlay();
    return o ? QColor::fromRgba(o->color) : QColor();
}

QVariantList EditTextTool::swatches() const
{
    QVariantList list;
    // Swatches follow the session, not editedOverlay(), so they remain while the edit's page is
    // not shown.
    if (!m_edit)
        return list;
    auto swatch = [](const QVariant &color, bool original, const QString &name) {
        return QVariantMap{{QStringLiteral("color"), color}, {QStringLiteral("original"), original},
                           {QStringLiteral("name"), name}};
    };
    // The start colour comes first; palette names are matched by index, and a missing name gives
    // an empty string.
    list << swatch(QColor::fromRgba(m_edit->startColor), true,
                   L10n::instance().current().editorOriginalColor());
    const QVariantList palette = EditorController::palette();
    const QStringList names = EditorController::paletteNames();
    for (qsizetype i = 0; i < palette.size(); ++i)
        list << swatch(palette[i], false, names.value(i));
    return list;
}

void EditTextTool::change(const std::function<void(PageOverlay &)> &fn)
{
    // editedOverlay() ensures the overlay exists on the shown page before the editor updates it by
    // id.
    if (editedOverlay())
        m_editor.updateOverlay(m_edit->overlay, fn);
}

void EditTextTool::setText(const QString &text)
{
    const PageOverlay *o = editedOverlay();
    // Setting identical text makes no update, so echoes from the field cost nothing.
    if (!o || o->text == text)
        return;
    change([&text](PageOverlay &t) { t.text = text; });
}

void EditTextTool::setSizePoints(double points)
{
    // Points are converted back to a fraction of the page height before being stored.
    const double size = fontSizeForPoints(points, pageHeightPts());
    change([size](PageOverlay &t) { t.fontSize = size; });
}

void EditTextTool::smaller()
{
    // Stepping down stops at kMinPoints; for example, 4.5 pt becomes 4 pt, not 3.5 pt.
    if (editing())
        setSizePoints(std::max(sizePoints() - 1, kMinPoints));
}

void EditTextTool::bigger()
{
    if (editing())
        setSizePoints(sizePoints() + 1);
}

void EditTextTool::toggleBold()
{
    change([](PageOverlay &t) { t.bold = !t.bold; });
}

void EditTextTool::setFamily(const QString &family)
{
    change([&family](PageOverlay &t) {
        // An empty family clears the override, which reads back as Sans.
        if (family.isEmpty())
            t.fontFamily.reset();
        else
            t.fontFamily = family;
    });
}

void EditTextTool::setColor(const QColor &color)
{
    // The colour is stored as QRgb, alpha included.
    const QRgb rgba = color.rgba();
    change([rgba](PageOverlay &t) { t.color = rgba; });
}

} // namespace zuvo
