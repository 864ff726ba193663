/*
 * Drives the page editor. It reads the document's bytes, counts its pages, opens a display copy,
 * renders the current page at a size fitted to the view, and keeps per-page overlay lists that
 * gestures, keys and tools edit. Undoable edits first call snapshot(), which stores the page's
 * whole list for per-page undo and redo. Changes are announced with changed() for the interface.
 * Asynchronous steps chain through onContext(...).then on this object, and failures end in
 * loadFailed or saveFailed. Saving renders and composites each marked page in turn, replaces those
 * pages with the images and writes a new file.
 */
#include "editorcontroller.h"

#include "l10n/applocalizations.h"
#include "files/filesaving.h"
#include "ui/framecallback.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/editor/domain/editorsaving.h"
#include "features/editor/domain/overlaygeometry.h"
#include "features/editor/domain/overlaypainting.h"
#include "editorkeys.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pageassembly.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/pdftoolerrormessage.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/viewer/viewerdocument.h"
#include "pdf/viewer/viewerlayout.h"

#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zuvo {
namespace {

constexpr QRgb kDefaultInk = 0xFF171719;
constexpr QRgb kHighlighterYellow = 0xFFFFEB3B;
// The render resolution at zoom 1. planRender multiplies it by the zoom, counted only between 1
// and 3, so zooming past 3 adds no detail.
constexpr double kPageDpi = 220;

// Tools whose drag spans a rectangle from the press point to the pointer.
bool isBoxTool(EditorTool t)
{
    switch (t) {
    case EditorTool::highlight:
    case EditorTool::rect:
    case EditorTool::ellipse:
    case EditorTool::redact:
    case EditorTool::underline:
    case EditorTool::strikeout:
        return true;
    default:
        return false;
    }
}

// The overlay kind a drawing tool makes.
OverlayKind kindOf(EditorTool t)
{
    switch (t) {
    case EditorTool::highlight: return OverlayKind::highlight;
    case EditorTool::rect: return OverlayKind::rect;
    case EditorTool::ellipse: return OverlayKind::ellipse;
    case EditorTool::redact: return OverlayKind::redact;
    case EditorTool::underline: return OverlayKind::underline;
    case EditorTool::strikeout: return OverlayKind::strikeout;
    case EditorTool::ink: return OverlayKind::ink;
    case EditorTool::line: return OverlayKind::line;
    case EditorTool::arrow: return OverlayKind::arrow;
    // Only drawing tools reach this switch: panStart checks for a box, two-point or ink tool
    // first, and drawShapeAt needs a key-shape tool.
    default: return OverlayKind::rect;
    }
}

// The drawn shapes Enter can put down at a standard size, for the keyboard.
bool isKeyShapeTool(EditorTool t)
{
    switch (t) {
    case EditorTool::rect:
    case EditorTool::ellipse:
    case EditorTool::redact:
    case EditorTool::line:
    case EditorTool::arrow:
        return true;
    default:
        return false;
    }
}

// The tools that place one mark where the page is tapped.
bool isPlacingTool(EditorTool t)
{
    switch (t) {
    case EditorTool::text:
    case EditorTool::note:
    case EditorTool::stamp:
    case EditorTool::image:
    case EditorTool::signature:
        return true;
    default:
        return false;
    }
}

// A mark's kind as the user knows it.
QString markName(const AppLocalizations &t, OverlayKind kind)
{
    switch (kind) {
    case OverlayKind::text: return t.editorMarkText();
    case OverlayKind::highlight: return t.editorMarkHighlight();
    case OverlayKind::rect: return t.editorMarkRectangle();
    case OverlayKind::ellipse: return t.editorMarkEllipse();
    case OverlayKind::ink: return t.editorMarkDrawing();
    case OverlayKind::image: return t.editorMarkImage();
    case OverlayKind::redact: return t.editorMarkCover();
    case OverlayKind::line: return t.editorMarkLine();
    case OverlayKind::arrow: return t.editorMarkArrow();
    case OverlayKind::underline: return t.editorMarkUnderline();
    case OverlayKind::strikeout: return t.editorMarkStrikeout();
    case OverlayKind::note: return t.editorMarkNote();
    case OverlayKind::stamp: return t.editorMarkStamp();
    }
    // Reached only when kind holds a value outside the enum.
    return t.editorMarkRectangle();
}

// The normalised rectangle between two drag points, whichever way the drag went. For example,
// (0.5, 0.2) to (0.3, 0.4) gives left 0.3, top 0.2, width 0.2 and height 0.2.
QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

// Delegates to the main constructor with the application's services.
EditorController::EditorController(QObject *parent) : EditorController(makeAppEditorServices(), parent) {}

EditorController::EditorController(std::unique_ptr<EditorServices> services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_editText(new EditTextTool(*this))
{
    // A language change re-emits changed, so every localised label the interface reads is fetched
    // again.
    connect(&L10n::instance(), &L10n::changed, this, &EditorController::changed);
    m_placer = new EditorPlacer(*this, *m_services);
    // Placing a mark goes through this signal to the placer, which gets the tool name and the
    // point in page fractions.
    connect(this, &EditorController::placeRequested, m_placer, &EditorPlacer::request);
}

EditorController::~EditorController() = default;

void EditorController::setArgs(const EditorArgs &args)
{
    // Only the first call takes effect. Later arguments are ignored, so load() runs once per
    // controller.
    if (m_started)
        return;
    m_started = true;
    m_args = args;
    m_tool = args.tool();
    // Opened with the highlighter, the default dark ink would hide the page.
    if (m_tool == EditorTool::highlight)
        m_color = kHighlighterYellow;
    emit changed();
    load();
}

// --- loading ------------------------------------------------------------------

void EditorController::load()
{
    WorkerFuture<QByteArray> reading;
    // Bytes handed in with the document are used through an already finished future. Otherwise the
    // file is read through the services.
    if (const auto &bytes = m_args.document().bytes()) {
        reading = WorkerFuture<QByteArray>(QtFuture::makeReadyFuture(*bytes), WorkerRank::Unranked);
    } else {
        try {
            // The service may throw before it returns a future, so the call itself is guarded as
            // well as its result.
            reading = m_services->readFile(m_args.document().pathText());
        } catch (...) {
            loadFailed(std::current_exception());
            return;
        }
    }
    onContext(this, reading).then(this, [this](QFuture<QByteArray> done) {
        QByteArray bytes;
        try {
            done.waitForFinished();
            // A finished future with no result ends the load quietly, without marking it failed.
            if (done.resultCount() == 0)
                return;
            bytes = done.result();
        } catch (...) {
            loadFailed(std::current_exception());
            return;
        }
        WorkerFuture<int> counting;
        try {
            // A failure here stops the load before any display document is opened. The count
            // itself is not kept; openDisplay takes the page count from the opened document.
            counting = readPageCount(PdfSource{displayName(), bytes});
        } catch (...) {
            loadFailed(std::current_exception());
            return;
        }
        onContext(this, counting).then(this, [this, bytes](QFuture<int> counted) {
            try {
                counted.waitForFinished();
                if (counted.resultCount() == 0)
                    return;
            } catch (...) {
                loadFailed(std::current_exception());
                return;
            }
            openDisplay(bytes);
        });
    });
}

void EditorController::openDisplay(const QByteArray &bytes)
{
    // Owned from here on: the destructor queues its release, so a document
    // that opens after the editor has closed is closed at once.
    auto doc = std::make_shared<std::unique_ptr<pdf::ViewerDocument>>(std::make_unique<pdf::ViewerDocument>());
    WorkerFuture<pdf::OpenedDocument> opening;
    try {
        opening = (*doc)->open(pdf::ViewerSource{QStringLiteral("editor:") + displayName(), {}, bytes});
    } catch (...) {
        loadFailed(std::current_exception());
        return;
    }
    // The lambda holds the shared holder, which keeps the display document alive until opening
    // completes. Only on success is it moved into m_displayDoc.
    onContext(this, opening).then(this, [this, doc, bytes](QFuture<pdf::OpenedDocument> done) {
        pdf::OpenedDocument opened;
        try {
            done.waitForFinished();
            if (done.resultCount() == 0)
                return;
            opened = done.result();
        } catch (...) {
            loadFailed(std::current_exception());
            return;
        }
        // m_bytes is set only once the display copy has opened, so save() does nothing until then.
        m_bytes = bytes;
        m_displayDoc = std::move(*doc);
        m_pageSizes = opened.pageSizes;
        m_pageCount = int(opened.pageSizes.size());
        emit changed();
        // The focus stays on the heading the screen landed on: taking it to
        // the page here would move the reader away whenever the document
        // opened after the landing. A tool chosen later sends it there.
        if (m_tool == EditorTool::editText)
            loadTextBlocks();
        planRender();
    });
}

// A tool error is kept so loadError can show its own message. Other standard exceptions are logged
// and shown as the generic open failure, and anything else is reported as uncaught. In every case
// the load counts as failed.
void EditorController::loadFailed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfToolException &e) {
        m_loadToolError = e;
    } catch (const std::exception &e) {
        qInfo("editor: document not opened: %s", e.what());
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    m_loadFailed = true;
    emit changed();
}

QString EditorController::loadError() const
{
    if (!m_loadFailed)
        return {};
    const AppLocalizations &messages = L10n::instance().current();
    return m_loadToolError ? pdfToolErrorMessage(messages, *m_loadToolError) : messages.viewerOpenFailed();
}

// --- page box, zoom, pages ------------------------------------------------------

QSizeF EditorController::pageSizePoints() const
{
    // Before the document opens, or for a page out of range, an A4-sized page in points is
    // assumed.
    if (!m_displayDoc || m_page < 1 || m_page > m_pageSizes.size())
        return QSizeF(595, 842);
    return m_pageSizes[m_page - 1];
}

QSizeF EditorController::basePageBox(QSizeF area, QSizeF pagePoints)
{
    // Fits the page's aspect into the area less kAreaMargin, taking the full width first and
    // limiting by height when that is too tall. For example, with 900x700 available and a 600x800
    // pt page (aspect 0.75), width 900 gives height 1200, which is over 700, so the box is
    // 525x700.
    const double availW = std::max(0.0, area.width() - kAreaMargin);
    const double availH = std::max(0.0, area.height() - kAreaMargin);
    // A page without positive sides gives an empty box, and planRender then does nothing.
    if (!(pagePoints.width() > 0 && pagePoints.height() > 0))
        return {};
    const double aspect = pagePoints.width() / pagePoints.height();
    double w = availW;
    double h = w / aspect;
    if (h > availH) {
        h = availH;
        w = aspect * availH;
    }
    return QSizeF(w, h);
}

// The zoom scales the fitted box: at zoom 2 the box is twice the fitted width and height.
QSizeF EditorController::pageBox() const { return basePageBox(m_areaSize, pageSizePoints()) * m_zoom; }

void EditorController::setAreaSize(QSizeF size)
{
    if (size == m_areaSize)
        return;
    m_areaSize = size;
    emit changed();
    planRender();
}

void EditorController::setDevicePixelRatio(double dpr)
{
    // Near-equal ratios are ignored, and so are non-positive or NaN ones, which fail the > 0 test.
    if (qFuzzyCompare(dpr, m_dpr) || !(dpr > 0))
        return;
    m_dpr = dpr;
    emit changed();
    planRender();
}

void EditorController::setZoom(double zoom)
{
    // The zoom stays within kMinZoom..kMaxZoom. A clamped value equal to the current one changes
    // nothing, so zooming in at the limit neither emits nor re-renders.
    const double z = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (z == m_zoom)
        return;
    m_zoom = z;
    emit changed();
    planRender();
}

bool EditorController::wheel(QPointF angleDelta, QPointF pixelDelta, int modifiers)
{
    // Without Ctrl or Meta, the wheel is left to scroll the view.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    // Positive dy scrolls down, which zooms out.
    const double dy = !pixelDelta.isNull() ? -pixelDelta.y() : -angleDelta.y() / 120.0 * 50.0;
    if (dy != 0)
        setZoom(m_zoom * std::exp(-dy / 300.0));
    return true;
}

void EditorController::pinchUpdate(double scale)
{
    // Only 8% of the pinch's change applies per update. A scale of 1.5 multiplies the zoom by
    // 1.04.
    if (scale != 1)
        setZoom(m_zoom * (1 + (scale - 1) * 0.08));
}

void EditorController::previousPage()
{
    if (canPreviousPage())
        stepPage(-1);
}

void EditorController::nextPage()
{
    if (canNextPage())
        stepPage(1);
}

void EditorController::stepPage(int by)
{
    // An open text edit is finished before the page changes. The selection is cleared because
    // selectedOverlay looks only in the current page's list.
    finishTextEdit();
    m_page += by;
    m_selectedId.reset();
    emit changed();
    if (m_tool == EditorTool::editText)
        loadTextBlocks();
    planRender();
}

// --- page picture ---------------------------------------------------------------

void EditorController::planRender()
{
    const QSizeF box = pageBox();
    if (!m_displayDoc || box.isEmpty())
        return;
    // The pixel size comes from the page size, the box, the device pixel ratio and a dpi that
    // follows the zoom. Above kMaxPagePixels, both sides shrink by the square root of the excess.
    // For example, 4000x3000 against a cap of 6,000,000 shrinks by sqrt(0.5) to 2828x2121.
    QSize pixels = pdf::thumbnailPixelSize(pageSizePoints(), box, m_dpr, std::clamp(m_zoom, 1.0, 3.0) * kPageDpi);
    const double area = double(pixels.width()) * pixels.height();
    if (area > kMaxPagePixels) {
        const double shrink = std::sqrt(kMaxPagePixels / area);
        pixels = QSize(std::max(1, int(pixels.width() * shrink)), std::max(1, int(pixels.height() * shrink)));
    }
    const bool shown = m_pageImagePage == m_page && m_pageImagePixels == pixels;
    // Only one render runs at a time. If the running one is already the wanted page and size, it
    // is left to finish. Otherwise it is cancelled, and its completion handler plans again.
    if (m_renderCookie) {
        if (!shown && m_renderPage == m_page && m_renderPixels == pixels)
            return; // the one wanted is on its way
        m_renderCookie->cancel(); // a fresh plan follows when it stops
        return;
    }
    // Nothing starts when the shown picture already matches the page and the size.
    if (!shown)
        startRender(m_page, pixels);
}

void EditorController::startRender(int page, QSize pixels)
{
    // A fresh cookie for each render lets planRender cancel exactly this render. Page and pixels
    // are recorded so a later plan can tell whether it is the wanted one.
    m_renderCookie = std::make_shared<pdf::RenderCookie>();
    m_renderPage = page;
    m_renderPixels = pixels;
    WorkerFuture<QImage> rendering;
    try {
        rendering = m_displayDoc->render(page - 1, pixels, m_renderCookie);
    } catch (...) {
        // A render that fails to start clears its cookie, so later plans are not held back by it.
        m_renderCookie.reset();
        reportUncaughtError(std::current_exception());
        return;
    }
    onContext(this, rendering).then(this, [this, page, pixels](QFuture<QImage> done) {
        // The cookie is cleared first so the planRender call below may start a new render.
        m_renderCookie.reset();
        try {
            done.waitForFinished();
            if (done.resultCount() > 0) {
                m_pageImage = done.result();
                m_pageImagePage = page;
                m_pageImagePixels = pixels;
                emit pageImageChanged();
            }
        } catch (const pdf::EngineError &e) {
            // A cancellation follows a re-plan and is not logged. Other engine errors are logged,
            // and the old picture stays.
            if (e.kind() != pdf::EngineError::Kind::Cancelled)
                qInfo("editor: page %d not rendered: %s", page, e.what());
        } catch (const std::exception &e) {
            qInfo("editor: page %d not rendered: %s", page, e.what());
        }
        // Planning again after every completion picks up page, zoom or size changes made while the
        // render ran.
        planRender();
    });
}

// --- overlays -------------------------------------------------------------------

PageOverlay *EditorController::find(int id)
{
    // Returns a pointer into items(). It is valid only until that list changes, so callers keep
    // ids, not pointers, across edits.
    for (PageOverlay &o : items())
        if (o.id == id)
            return &o;
    return nullptr;
}

std::optional<PageOverlay> EditorController::selectedOverlay() const
{
    if (!m_selectedId)
        return std::nullopt;
    // Looks only in the current page's list and returns a copy, so later changes to the list do
    // not reach it.
    for (const PageOverlay &o : m_overlays.value(m_page))
        if (o.id == *m_selectedId)
            return o;
    return std::nullopt;
}

bool EditorController::anyOverlays() const
{
    // True when any page holds at least one mark. Undo and deletion use this to decide whether the
    // editor stays dirty.
    return std::any_of(m_overlays.begin(), m_overlays.end(), [](const OverlayList &l) { return !l.isEmpty(); });
}

// Called before each undoable edit. It pushes a copy of the current list onto this page's undo
// stack, drops the oldest entries beyond kMaxUndo, and clears this page's redo, because a new edit
// starts a new branch of history.
void EditorController::snapshot()
{
    touched();
    QList<OverlayList> &undo = m_undo[m_page];
    undo.append(items()); // copies share pictures; points part on change
    while (undo.size() > kMaxUndo)
        undo.removeFirst();
    if (auto redo = m_redo.find(m_page); redo != m_redo.end())
        redo->clear();
}

void EditorController::undo()
{
    // The Edit text tool is asked first. If it ends by taking back an untouched new edit, the
    // stack is left alone.
    if (m_editText->endBeforeHistory(true))
        return; // an untouched new text edit taken back was the whole step
    auto undo = m_undo.find(m_page);
    if (undo == m_undo.end() || undo->isEmpty())
        return;
    touched();
    // Undo and redo swap whole lists between the two stacks of this page. Each clears the
    // selection, since the selected id may be missing from the restored list.
    m_redo[m_page].append(items());
    items() = undo->takeLast();
    m_selectedId.reset();
    // After undo, the editor is dirty only if some page still has marks. Redo always leaves it
    // dirty.
    m_dirty = anyOverlays();
    emit changed();
}

void EditorController::redo()
{
    m_editText->endBeforeHistory(false);
    auto redo = m_redo.find(m_page);
    if (redo == m_redo.end() || redo->isEmpty())
        return;
    touched();
    m_undo[m_page].append(items());
    items() = redo->takeLast();
    m_selectedId.reset();
    m_dirty = true;
    emit changed();
}

void EditorController::placeOverlay(const PageOverlay &overlay)
{
    // The snapshot comes before the append, so a single undo removes the placed mark.
    snapshot();
    items().append(overlay);
    m_selectedId = overlay.id;
    m_tool = EditorTool::select; // the new mark can be moved at once
    m_dirty = true;
    emit changed();
    tell(Told::placed, overlay.kind);
}

void EditorController::tell(Told what, OverlayKind kind)
{
    const AppLocalizations &t = L10n::instance().current();
    // Deletion names no kind. Placing and moving name the mark's kind as the user knows it.
    const QString text = what == Told::deleted ? t.editorMarkDeleted()
                         : what == Told::placed ? t.editorMarkPlaced(markName(t, kind))
                                                : t.editorMarkMoved(markName(t, kind));
    // Clearing and then setting the text emits toldChanged twice, so repeating the same
    // announcement still registers as a change for its listeners.
    m_told.clear();
    emit toldChanged();
    m_told = text;
    emit toldChanged();
}

// Applies change in place to the overlay with that id, or returns false when the current list has
// no such id. It takes no snapshot and leaves m_dirty alone; callers handle both.
bool EditorController::updateOverlay(int id, const std::function<void(PageOverlay &)> &change)
{
    PageOverlay *o = find(id);
    if (!o)
        return false;
    touched();
    change(*o);
    emit changed();
    return true;
}

void EditorController::clearSelection()
{
    if (!m_selectedId)
        return;
    m_selectedId.reset();
    emit changed();
}

void EditorController::setDirty(bool dirty)
{
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    emit changed();
}

void EditorController::setTypingInField(bool typing)
{
    if (typing == m_typingInField)
        return;
    m_typingInField = typing;
    emit changed();
}

void EditorController::deleteSelected(bool fromKeyboard)
{
    // Delete from the keyboard is left to a text field while the user types in it.
    if (fromKeyboard && m_typingInField)
        return;
    const std::optional<PageOverlay> selected = selectedOverlay();
    if (!selected)
        return;
    snapshot();
    OverlayList &list = items();
    // A grouped mark, such as a replacement text with its covers, is removed with its whole group.
    // Other marks are removed by id alone.
    if (selected->groupId) {
        list.removeIf([group = *selected->groupId](const PageOverlay &o) { return o.groupId == group; });
    } else {
        list.removeIf([id = selected->id](const PageOverlay &o) { return o.id == id; });
    }
    m_selectedId.reset();
    // Dirty only while some page still has marks, so deleting the last mark makes leaving ask
    // nothing.
    m_dirty = anyOverlays();
    emit changed();
    // Runs after the removal, so the edit-text tool can forget an edit whose overlays are gone.
    m_editText->forgetIfGone();
    tell(Told::deleted);
}

void EditorController::back()
{
    // Goes back in the navigation stack when it can, otherwise to the root route.
    if (m_services->canPop())
        m_services->pop();
    else
        m_services->go(QStringLiteral("/"));
}

// --- tool and settings ------------------------------------------------------------

void EditorController::selectTool(EditorTool tool)
{
    // Choosing Edit text loads the page's text blocks. Any other tool first finishes a text edit
    // in progress.
    if (tool == EditorTool::editText)
        loadTextBlocks();
    else
        finishTextEdit();
    m_tool = tool;
    m_selectedId.reset();
    // The default ink and the highlighter colour swap when switching to or from the highlighter.
    // Any other chosen colour stays as it is.
    if (tool == EditorTool::highlight && m_color == kDefaultInk)
        m_color = kHighlighterYellow;
    else if (tool != EditorTool::highlight && m_color == kHighlighterYellow)
        m_color = kDefaultInk;
    emit changed();
    // Tools that act on a tap or on Enter take keyboard focus to the page.
    if (isPlacingTool(tool) || isKeyShapeTool(tool))
        emit pageFocusRequested();
}

void EditorController::setColor(const QColor &color)
{
    // The new colour also goes to the selected mark in place, without an undo snapshot.
    m_color = color.rgba();
    if (m_selectedId)
        if (PageOverlay *o = find(*m_selectedId)) {
            touched();
            o->color = m_color;
        }
    emit changed();
}

QString EditorController::strokeText() const
{
    const AppLocalizations &t = L10n::instance().current();
    // A stroke is a fraction of the page's width, as marks are drawn.
    const double points = m_stroke * pageSizePoints().width();
    return t.editorThicknessWidth(QLocale(t.languageCode()).toString(points, 'f', 1));
}

void EditorController::setStroke(double stroke)
{
    // Kept within 0.002..0.014 of the page width. Only a selected ink, rectangle or ellipse mark
    // takes the new width.
    m_stroke = std::clamp(stroke, 0.002, 0.014);
    if (m_selectedId)
        if (PageOverlay *o = find(*m_selectedId))
            if (o->kind == OverlayKind::ink || o->kind == OverlayKind::rect || o->kind == OverlayKind::ellipse) {
                touched();
                o->strokeWidth = m_stroke;
            }
    emit changed();
}

void EditorController::setTextSize(double size)
{
    // Only stored for new text. Unlike colour and stroke, it is not applied to a selected mark.
    m_textSize = size;
    emit changed();
}

// --- gestures ---------------------------------------------------------------------

void EditorController::pointerPress(QPointF p)
{
    // A press only records its point. Movement later decides whether it becomes a tap or a drag.
    m_pressAt = p;
    m_dragging = false;
}

void EditorController::pointerMove(QPointF p)
{
    if (!m_pressAt)
        return;
    if (!m_dragging) {
        const QPointF d = p - *m_pressAt;
        // Moves shorter than kTapSlop keep the gesture a tap. The drag then starts at the press
        // point, not the current one, so the first motion is not lost.
        if (std::hypot(d.x(), d.y()) < kTapSlop)
            return;
        m_dragging = true;
        panStart(*m_pressAt);
    }
    panUpdate(p);
}

void EditorController::pointerRelease(QPointF p)
{
    if (!m_pressAt)
        return;
    // Gesture state is cleared before dispatching, so panEnd and tapUp start from a clean state.
    const bool dragging = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (dragging)
        panEnd();
    else
        tapUp(p);
}

// A cancelled press never taps, but a drag in progress still ends through panEnd as a release
// would end it.
void EditorController::pointerCancel()
{
    const bool dragging = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (dragging)
        panEnd();
}

bool EditorController::startManipulating(QPointF p)
{
    // A drag on the selection either resizes it, when the press is inside a handle, or moves it,
    // when the press is within 6 pixels of its bounds. Handles are tested first, in their list
    // order. Either way it takes a snapshot and records the start point in page fractions. The ink
    // and eraser tools never manipulate.
    if (!m_selectedId || m_tool == EditorTool::ink || m_tool == EditorTool::eraser)
        return false;
    // With Edit text only the text of the edit in progress moves.
    if (m_tool == EditorTool::editText && !m_editText->isEditedText(*m_selectedId))
        return false;
    const std::optional<PageOverlay> selected = selectedOverlay();
    if (!selected)
        return false;
    const QSizeF box = pageBox();
    const QList<QRectF> handles = handleRects(*selected, box);
    for (int i = 0; i < handles.size(); ++i) {
        const QRectF &h = handles[i];
        // Handles are half-open: the left and top edges count, the right and bottom ones do not.
        if (h.left() <= p.x() && p.x() < h.right() && h.top() <= p.y() && p.y() < h.bottom()) {
            snapshot();
            m_resizing = true;
            m_handle = i;
            m_dragStart = normalizedPoint(p, box);
            return true;
        }
    }
    // The 6 pixels are in page-box pixels, so the grab margin stays the same on screen at every
    // zoom.
    const QRectF near = overlayBounds(*selected, box).adjusted(-6, -6, 6, 6);
    if (near.left() <= p.x() && p.x() < near.right() && near.top() <= p.y() && p.y() < near.bottom()) {
        snapshot();
        m_moving = true;
        m_dragStart = normalizedPoint(p, box);
        // Tells the edit-text tool that its text was moved.
        if (m_tool == EditorTool::editText)
            m_editText->noteMoved();
        return true;
    }
    return false;
}

void EditorController::tapUp(QPointF p)
{
    const QSizeF box = pageBox();
    const QPointF at = normalizedPoint(p, box);
    switch (m_tool) {
    case EditorTool::select:
        // A tap on empty paper clears the selection, since hitOverlay then returns none.
        m_selectedId = hitOverlay(items(), p, box);
        emit changed();
        return;
    case EditorTool::eraser: {
        const std::optional<int> hit = hitOverlay(items(), p, box);
        if (!hit)
            return;
        snapshot();
        // The eraser removes only the hit mark by id, not its group, unlike deleteSelected. The
        // selection is cleared only if it was that mark.
        items().removeIf([id = *hit](const PageOverlay &o) { return o.id == id; });
        if (m_selectedId == hit)
            m_selectedId.reset();
        m_dirty = true;
        emit changed();
        tell(Told::deleted);
        return;
    }
    case EditorTool::text:
    case EditorTool::note:
    case EditorTool::stamp:
    case EditorTool::image:
    case EditorTool::signature:
        // Placing tools send the tapped point in page fractions. The placer decides what goes
        // there.
        emit placeRequested(toolName(), at);
        return;
    case EditorTool::editText:
        // The edit-text tool handles the tap in box pixels, and editTextTapped then carries the
        // point in page fractions.
        m_editText->tap(p, box);
        emit editTextTapped(at);
        return;
    default:
        return; // drawing tools draw by dragging only
    }
}

void EditorController::panStart(QPointF p)
{
    // A drag on the selection or its handles manipulates it first. Otherwise Select picks and
    // moves the mark under the press, and drawing tools start a new mark of zero size at the press
    // point.
    if (startManipulating(p))
        return;
    const QSizeF box = pageBox();
    const QPointF n = normalizedPoint(p, box);
    if (m_tool == EditorTool::select) {
        const std::optional<int> hit = hitOverlay(items(), p, box);
        if (!hit)
            return; // a drag on empty paper keeps the selection
        m_selectedId = hit;
        emit changed();
        snapshot();
        m_moving = true;
        m_dragStart = n;
        return;
    }
    const bool box_ = isBoxTool(m_tool);
    const bool twoPoint = m_tool == EditorTool::line || m_tool == EditorTool::arrow;
    // Placing tools, Edit text and the eraser start nothing on a drag.
    if (!box_ && !twoPoint && m_tool != EditorTool::ink)
        return;
    // The snapshot comes before the new mark is added, so undo removes the drawing whole.
    snapshot();
    PageOverlay drawing(kindOf(m_tool));
    drawing.color = m_color;
    drawing.strokeWidth = m_stroke;
    if (box_) {
        drawing.rect = QRectF(n, n);
        m_dragStart = n;
    } else if (twoPoint) {
        drawing.points = {n, n};
        m_dragStart = n;
    } else {
        // Ink starts with its one point and gains a point per move. Boxes and two-point marks also
        // record where the drag began.
        drawing.points = {n};
    }
    // Only the id is kept, since a pointer into the list could dangle once the list grows.
    m_drawingId = drawing.id;
    items().append(drawing);
    emit changed();
}

void EditorController::panUpdate(QPointF p)
{
    const QSizeF box = pageBox();
    const QPointF n = normalizedPoint(p, box);
    if (m_drawingId) {
        PageOverlay *d = find(*m_drawingId);
        if (!d)
            return;
        // While drawing, ink gains a point per move, lines and arrows move their end point, and
        // boxes span from the drag start to the pointer.
        if (d->kind == OverlayKind::ink)
            d->points.append(n);
        else if (d->kind == OverlayKind::line || d->kind == OverlayKind::arrow)
            d->points.last() = n;
        else if (m_dragStart)
            d->rect = spanned(*m_dragStart, n);
        emit changed();
        return;
    }
    if (!m_selectedId || !m_dragStart)
        return;
    PageOverlay *o = find(*m_selectedId);
    if (!o)
        return;
    // Moves and resizes apply only the step since the last event and then reset the start, so the
    // steps add up: three moves of 0.01 shift the mark by 0.03.
    const QPointF delta = n - *m_dragStart;
    if (m_resizing)
        o->rect = resizedRect(*o, m_handle, delta);
    else if (m_moving)
        o->translate(delta);
    m_dragStart = n;
    emit changed();
}

void EditorController::panEnd()
{
    if (m_drawingId || m_moving || m_resizing)
        touched(); // a stroke begun before a save may end during it
    std::optional<std::pair<Told, OverlayKind>> told;
    if (m_drawingId) {
        const PageOverlay *d = find(*m_drawingId);
        // A drawing that drawingKept accepts makes the editor dirty and is announced; a rejected
        // one is taken out again. After ink the selection is left as it was, and after other
        // shapes the new mark is selected.
        if (d && drawingKept(*d)) {
            m_dirty = true;
            if (m_tool != EditorTool::ink)
                m_selectedId = d->id;
            told.emplace(Told::placed, d->kind);
        } else if (d) {
            items().removeIf([id = *m_drawingId](const PageOverlay &o) { return o.id == id; });
        }
    } else if (m_moving || m_resizing) {
        m_dirty = true;
        // Only moves are announced. A resize makes the editor dirty without a message.
        const PageOverlay *o = m_moving && m_selectedId ? find(*m_selectedId) : nullptr;
        if (o)
            told.emplace(Told::moved, o->kind);
    }
    // Every drag state is reset, kept or not, so the next press starts afresh.
    m_drawingId.reset();
    m_dragStart.reset();
    m_moving = false;
    m_resizing = false;
    emit changed();
    if (told)
        tell(told->first, told->second);
}

// --- the screen's chrome -------------------------------------------------------------

namespace {

using Text = QString (AppLocalizations::*)() const;
// One tool button: the tool, a member function that gives its localised label, and a glyph name.
struct ToolButtonSpec {
    EditorTool tool;
    Text label;
    const char *icon; // the viewer's ribbon glyph for the same tool
};

// The order of the tool row. toolRow() turns each entry into a map of name, label and icon.
const std::array<ToolButtonSpec, 17> kToolRow{{
    {EditorTool::select, &AppLocalizations::editorSelect, "near_me"},
    {EditorTool::editText, &AppLocalizations::ribbonEditText, "edit_note"},
    {EditorTool::text, &AppLocalizations::viewerAddText, "text_fields"},
    {EditorTool::highlight, &AppLocalizations::viewerHighlight, "border_color"},
    {EditorTool::ink, &AppLocalizations::viewerDraw, "gesture"},
    {EditorTool::rect, &AppLocalizations::ribbonRectangle, "crop_square"},
    {EditorTool::ellipse, &AppLocalizations::ribbonEllipse, "radio_button_unchecked"},
    {EditorTool::line, &AppLocalizations::ribbonLine, "horizontal_rule"},
    {EditorTool::arrow, &AppLocalizations::ribbonArrow, "north_east"},
    {EditorTool::underline, &AppLocalizations::ribbonUnderline, "format_underlined"},
    {EditorTool::strikeout, &AppLocalizations::ribbonStrikeout, "format_strikethrough"},
    {EditorTool::stamp, &AppLocalizations::ribbonStamp, "approval"},
    {EditorTool::note, &AppLocalizations::ribbonNote, "sticky_note_2"},
    {EditorTool::eraser, &AppLocalizations::ribbonEraser, "cleaning_services"},
    {EditorTool::redact, &AppLocalizations::toolCoverTitle, "hide_source"},
    {EditorTool::signature, &AppLocalizations::ribbonSign, "draw"},
    {EditorTool::image, &AppLocalizations::ribbonImage, "image"},
}};

// The palette's colours, in the same order as paletteNames().
constexpr std::array<QRgb, 8> kPalette{0xFF171719, 0xFFE62129, 0xFF2F6FEB, 0xFF16845B,
                                       0xFFF59E0B, 0xFF7A55E0, 0xFFFFEB3B, 0xFFEC4899};

// The narrowest an image can be made, as a fraction of the page width. It is also the least width
// imageWidth reports.
constexpr double kMinImageWidth = 0.04;

} // namespace

void EditorController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit changed();
}

QString EditorController::titleA() const { return L10n::instance().current().editorTitleA(); }

QVariantList EditorController::toolRow() const
{
    const AppLocalizations &t = L10n::instance().current();
    QVariantList row;
    // Labels are read in the current language on each call, so a language change shows up after
    // changed.
    for (const ToolButtonSpec &b : kToolRow)
        row << QVariantMap{{QStringLiteral("name"), editorToolName(b.tool)},
                           {QStringLiteral("label"), (t.*b.label)()},
                           {QStringLiteral("icon"), QString::fromLatin1(b.icon)}};
    return row;
}

bool EditorController::showPalette() const
{
    switch (m_tool) {
    case EditorTool::text:
    case EditorTool::highlight:
    case EditorTool::ink:
    case EditorTool::rect:
    case EditorTool::ellipse:
    case EditorTool::line:
    case EditorTool::arrow:
    case EditorTool::underline:
    case EditorTool::strikeout:
        return true;
    default:
        return false;
    }
}

// Thickness is shown for the drawing tools of the palette, which are all of them except text and
// highlight.
bool EditorController::showThickness() const { return showPalette() && m_tool != EditorTool::text && m_tool != EditorTool::highlight; }

bool EditorController::showImageWidth() const
{
    const std::optional<PageOverlay> selected = selectedOverlay();
    return selected && selected->kind == OverlayKind::image;
}

bool EditorController::showSettingsRow() const
{
    return showPalette() || showThickness() || showTextSize() || showUpload() || showImageWidth()
           || showChangeSignature();
}

QVariantList EditorController::palette()
{
    QVariantList colors;
    for (QRgb c : kPalette)
        colors << QColor::fromRgba(c);
    return colors;
}

QStringList EditorController::paletteNames()
{
    const AppLocalizations &t = L10n::instance().current();
    return {t.editorColorBlack(), t.editorColorRed(),    t.editorColorBlue(),   t.editorColorGreen(),
            t.editorColorOrange(), t.editorColorPurple(), t.editorColorYellow(), t.editorColorPink()};
}

QVariantList EditorController::textSizes() const
{
    const AppLocalizations &t = L10n::instance().current();
    auto size = [](double value, const QString &label) {
        return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    };
    // Sizes are fractions of the page height; the middle one equals PageOverlay's default
    // fontSize.
    return {size(0.018, t.editorTextSmall()), size(0.026, t.editorTextMedium()), size(0.04, t.editorTextLarge())};
}

double EditorController::imageWidth() const
{
    const std::optional<PageOverlay> selected = selectedOverlay();
    if (!selected || selected->kind != OverlayKind::image)
        return 0;
    // The reported width is kept within kMinImageWidth..1 even when the stored rect lies outside
    // that range.
    return std::clamp(selected->rect.width(), kMinImageWidth, 1.0);
}

QString EditorController::pageLabel() const
{
    return L10n::instance().current().viewerPageOf(QString::number(m_page), QString::number(shownPageCount()));
}

QString EditorController::saveLabel() const
{
    const AppLocalizations &t = L10n::instance().current();
    return m_saving ? t.editorApplying() : t.editorSave();
}

QString EditorController::footerNote() const
{
    const AppLocalizations &t = L10n::instance().current();
    return m_tool == EditorTool::redact ? t.editorCoverNote() : t.editorPagesNote();
}

// --- leaving and keys --------------------------------------------------------------------

void EditorController::leaveIfConfirmed()
{
    // Nothing happens once leaving has begun. Without unsaved marks the editor leaves at once;
    // with them it asks, and the answer comes back through answerLeave.
    if (m_leaving)
        return;
    if (!m_dirty) {
        leaveAfterFrame();
        return;
    }
    emit leaveConfirmRequested();
}

void EditorController::answerLeave(bool leave)
{
    if (!leave || m_leaving)
        return;
    // Leaving gives up the marks, so the editor counts as clean before it goes.
    m_dirty = false;
    emit changed();
    leaveAfterFrame();
}

void EditorController::leaveAfterFrame()
{
    m_leaving = true;
    // Navigation waits for the next frame of the view's window. Without a view, no window is
    // passed.
    afterNextFrame(m_view ? m_view->window() : nullptr, this, [this] { back(); });
}

bool EditorController::handleKey(int key, int modifiers)
{
    using A = EditorKeyAction;
    const A action = editorKeyAction(key, Qt::KeyboardModifiers::fromInt(modifiers));
    // A field that let these through (nothing of its own to undo, say) still owns them.
    const bool typing = m_typingInField
                        || (m_view && m_view->window() && typingInTextField(m_view->window()->activeFocusItem()));
    switch (action) {
    case A::none: return false;
    case A::undo:
        // Undo, redo and delete give way to a focused text field. The zoom keys below work even
        // while typing.
        if (typing)
            return false;
        undo();
        return true;
    case A::redo:
        if (typing)
            return false;
        redo();
        return true;
    case A::deleteSelected:
        if (typing)
            return false;
        deleteSelected(true);
        return true;
    case A::zoomIn: zoomIn(); return true;
    case A::zoomOut: zoomOut(); return true;
    case A::resetZoom: resetZoom(); return true;
    }
    return false;
}

bool EditorController::pageKey(int key, int modifiers, QRectF shown)
{
    // The keypad flag is ignored, so Enter and the arrows on the keypad act like the main keys.
    const Qt::KeyboardModifiers held = Qt::KeyboardModifiers::fromInt(modifiers) & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter with no modifiers, a loaded document and a placing or shape tool acts at the
        // centre of the part of the page that is seen.
        if (held != Qt::NoModifier || !(isPlacingTool(m_tool) || isKeyShapeTool(m_tool)) || !ready())
            return false;
        // Zoomed in, only part of the page is on screen: its centre, not the page's.
        const QRectF box(QPointF(0, 0), pageBox());
        QRectF seen = box.intersected(shown);
        // If the seen rectangle misses the box entirely, the centre of the whole page is used.
        if (seen.isEmpty())
            seen = box;
        const QPointF centre = normalizedPoint(seen.center(), box.size());
        if (isPlacingTool(m_tool))
            emit placeRequested(toolName(), centre);
        else
            drawShapeAt(centre);
        return true;
    }
    if (held != Qt::NoModifier && held != Qt::ShiftModifier)
        return false;
    // The arrows nudge the selection in page points, and Shift multiplies the step by
    // kShiftNudgeFactor. Other modifiers leave the key alone.
    const double step = held == Qt::ShiftModifier ? kNudgePoints * kShiftNudgeFactor : kNudgePoints;
    switch (key) {
    case Qt::Key_Left: return nudgeSelected(QPointF(-step, 0));
    case Qt::Key_Right: return nudgeSelected(QPointF(step, 0));
    case Qt::Key_Up: return nudgeSelected(QPointF(0, -step));
    case Qt::Key_Down: return nudgeSelected(QPointF(0, step));
    default: return false;
    }
}

void EditorController::drawShapeAt(QPointF centre)
{
    // A drag has no size to give: a standard one, which the handles change.
    const QSizeF page = pageSizePoints();
    // The standard size is capped by the page, turned into fractions, and the centre is clamped so
    // the shape stays on the page. For example, a 100x50 pt shape on a 600x800 page is 1/6 by 1/16
    // of the page, and its centre stays within 1/12..11/12 across.
    const double w = std::min(kKeyShapePoints.width(), page.width()) / page.width();
    const double h = std::min(kKeyShapePoints.height(), page.height()) / page.height();
    const QPointF at(std::clamp(centre.x(), w / 2, 1 - w / 2), std::clamp(centre.y(), h / 2, 1 - h / 2));
    snapshot();
    PageOverlay shape(kindOf(m_tool));
    shape.color = m_color;
    shape.strokeWidth = m_stroke;
    if (m_tool == EditorTool::line || m_tool == EditorTool::arrow)
        shape.points = {QPointF(at.x() - w / 2, at.y()), QPointF(at.x() + w / 2, at.y())};
    else
        shape.rect = QRectF(at.x() - w / 2, at.y() - h / 2, w, h);
    items().append(shape);
    m_selectedId = shape.id; // the arrows move it at once, as after a drag
    m_dirty = true;
    emit changed();
    tell(Told::placed, shape.kind);
}

bool EditorController::nudgeSelected(QPointF by)
{
    // Edit text moves only its own edit, by pointer.
    if (m_tool == EditorTool::editText)
        return false;
    const std::optional<PageOverlay> selected = selectedOverlay();
    if (!selected)
        return false;
    const QSizeF page = pageSizePoints();
    // Works in page points: the bounds and the step are in points and are turned into fractions
    // only when applied.
    const QRectF bounds = overlayBounds(*selected, page);
    // A mark already over an edge may come back but not go farther out.
    const double dx = std::clamp(by.x(), std::min(0.0, -bounds.left()), std::max(0.0, page.width() - bounds.right()));
    const double dy = std::clamp(by.y(), std::min(0.0, -bounds.top()), std::max(0.0, page.height() - bounds.bottom()));
    if (dx == 0 && dy == 0)
        return true; // at the edge: the key is still the page's
    // Nudges of the same mark with m_edits unchanged since the previous nudge share one snapshot,
    // so a single undo takes back the whole run.
    if (m_nudgedId != selected->id || m_nudgedAt != m_edits)
        snapshot();
    m_dirty = true;
    updateOverlay(selected->id, [&](PageOverlay &o) { o.translate(QPointF(dx / page.width(), dy / page.height())); });
    m_nudgedId = selected->id;
    // Recorded after updateOverlay, so this value reflects the nudge's own change.
    m_nudgedAt = m_edits;
    tell(Told::moved, selected->kind);
    return true;
}

// --- the image width slider --------------------------------------------------------------

void EditorController::beginImageResize()
{
    // The slider takes one snapshot at the start of its drag. The moves after it change the image
    // in place.
    if (showImageWidth())
        snapshot();
}

void EditorController::resizeSelectedImage(double width)
{
    const std::optional<PageOverlay> selected = selectedOverlay();
    if (!selected || selected->kind != OverlayKind::image)
        return;
    updateOverlay(selected->id, [width](PageOverlay &o) {
        const QRectF r = o.rect;
        // The aspect comes from the current rect and is floored at 0.0001, and the width is capped
        // so the height fits on the page. For example, an image 0.2 wide and 0.4 tall has a = 2,
        // so widths go up to 0.5. Set to 0.3, it becomes 0.3 by 0.6, centred on its old centre as
        // far as the page allows.
        const double a = std::max(r.height() / r.width(), 0.0001); // height per width, page fractions
        const double wmax = std::min(1 / a, 1.0);
        // A picture taller than 25 widths: its whole height still fits.
        const double w = std::clamp(width, std::min(kMinImageWidth, wmax), wmax);
        const double h = a * w;
        const QPointF c = r.center();
        const double left = std::clamp(c.x() - w / 2, 0.0, 1 - w);
        const double top = std::clamp(c.y() - h / 2, 0.0, std::max(1 - h, 0.0));
        o.rect = QRectF(left, top, w, h);
    });
}

void EditorController::endImageResize()
{
    // Ending the slider's drag makes the editor dirty, and only while an image is selected.
    if (!showImageWidth())
        return;
    m_dirty = true;
    emit changed();
}

// --- saving --------------------------------------------------------------------------------

void EditorController::save()
{
    // No save runs without loaded bytes or while another is running. Pages without marks are left
    // out, and with none at all a notice is shown instead.
    if (!m_bytes || m_saving)
        return;
    QList<int> pages;
    for (auto it = m_overlays.cbegin(); it != m_overlays.cend(); ++it)
        if (!it->isEmpty())
            pages << it.key();
    if (pages.isEmpty()) {
        m_services->showNotice(L10n::instance().current().editorNothingToSave());
        return;
    }
    m_saving = true;
    m_selectedId.reset();
    emit changed();
    auto source = std::make_shared<const PdfSource>(PdfSource{displayName(), *m_bytes});
    // The jpegs map is shared by every step. editsAtStart records m_edits so that the end can tell
    // whether the file holds every mark.
    savePages(source, pages, std::make_shared<std::map<int, QByteArray>>(), m_edits);
}

// Renders and composes the first of `pages`, then goes on with the rest; with
// none left, swaps the pages and saves.
void EditorController::savePages(std::shared_ptr<const PdfSource> source, QList<int> pages,
                                 std::shared_ptr<std::map<int, QByteArray>> jpegs, quint64 editsAtStart)
{
    // Once every page is composed, the source's pages are replaced with their images in one pass.
    if (pages.isEmpty()) {
        WorkerFuture<QByteArray> replacing;
        try {
            replacing = replacePagesWithImages(*source, *jpegs);
        } catch (...) {
            saveFailed(std::current_exception());
            return;
        }
        onContext(this, replacing).then(this, [this, editsAtStart](QFuture<QByteArray> done) {
            QByteArray pdf;
            try {
                pdf = valueOf(done);
            } catch (...) {
                saveFailed(std::current_exception());
                return;
            }
            writeEdited(pdf, editsAtStart);
        });
        return;
    }
    WorkerFuture<RenderedPage> rendering;
    try {
        // Each page is rendered from the original bytes at kEditedPageScale as a BGRA raster.
        rendering = renderPageBgra(*source, pages.first(), kEditedPageScale);
    } catch (...) {
        saveFailed(std::current_exception());
        return;
    }
    // Captures source, pages and jpegs by value. The next page starts only after this one is
    // composed, so pages are handled one at a time.
    onContext(this, rendering).then(this, [=, this](QFuture<RenderedPage> done) {
        RenderedPage raster;
        try {
            raster = valueOf(done);
        } catch (...) {
            saveFailed(std::current_exception());
            return;
        }
        compositePage(source, pages, jpegs, editsAtStart, raster);
    });
}

void EditorController::compositePage(std::shared_ptr<const PdfSource> source, QList<int> pages,
                                     std::shared_ptr<std::map<int, QByteArray>> jpegs, quint64 editsAtStart,
                                     const RenderedPage &raster)
{
    // The page is taken off this copy of the list, so the call that follows sees only the rest.
    const int page = pages.takeFirst();
    WorkerFuture<QByteArray> composing;
    try {
        // The marks as they are now that their page comes up.
        composing = compositePageToJpegInBackground(raster, overlays(page));
    } catch (...) {
        saveFailed(std::current_exception());
        return;
    }
    onContext(this, composing).then(this, [=, this](QFuture<QByteArray> done) {
        try {
            (*jpegs)[page] = valueOf(done);
        } catch (...) {
            saveFailed(std::current_exception());
            return;
        }
        // Goes on with the remaining pages. With an empty list, the call replaces the pages and
        // writes the file.
        savePages(source, pages, jpegs, editsAtStart);
    });
}

void EditorController::writeEdited(const QByteArray &pdf, quint64 editsAtStart)
{
    WorkerFuture<SaveOutcome> saving;
    try {
        // The new file takes a name derived from the document's display name.
        saving = m_services->saveFiles({NamedBytes{editedFileName(displayName()), pdf}});
    } catch (...) {
        saveFailed(std::current_exception());
        return;
    }
    onContext(this, saving).then(this, [this, editsAtStart](QFuture<SaveOutcome> done) {
        SaveOutcome outcome;
        try {
            outcome = valueOf(done);
        } catch (...) {
            saveFailed(std::current_exception());
            return;
        }
        m_saving = false;
        // When no file was written (count 0), the editor stays dirty and nothing is shown.
        if (outcome.count > 0) {
            // Marks changed since the save began may be missing from the file.
            if (m_edits == editsAtStart)
                m_dirty = false;
            const AppLocalizations &t = L10n::instance().current();
            m_services->showSaved(m_view, describeSave(t, outcome, t.editorSaved()));
        }
        emit changed();
    });
}

// Clears m_saving so another save can start, then shows a message for the kind of error. Unknown
// errors are also reported as uncaught.
void EditorController::saveFailed(std::exception_ptr error)
{
    m_saving = false;
    emit changed();
    const AppLocalizations &t = L10n::instance().current();
    try {
        std::rethrow_exception(error);
    } catch (const PdfToolException &e) {
        m_services->showNotice(pdfToolErrorMessage(t, e));
    } catch (const FileSaveError &e) {
        m_services->showNotice(saveFailureMessage(t, e));
    } catch (...) {
        m_services->showNotice(t.viewerActionFailed());
        reportUncaughtError(error);
    }
}

} // namespace zuvo
