#pragma once

#include "features/editor/domain/pageoverlay.h"
#include "core/editorargs.h"
#include "editorplacer.h"
#include "editorservices.h"
#include "edittexttool.h"
#include "features/pdf_tools/domain/pdftoolexception.h"

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <map>
#include <optional>


namespace zuvo {

struct PdfSource;
struct RenderedPage;

namespace pdf {
class RenderCookie;
class ViewerDocument;
} // namespace pdf

// The state of the "/edit" screen: the document being marked up, its page
// and zoom, the overlays of every page with their undo and redo history, the
// active tool with its colour and sizes, and the gesture in progress. The
// view binds to it and forwards pointer, wheel and pinch input in logical
// pixels of the page box, and the keys of the focused page; EditorCanvas
// paints it. Interface thread; the
// engine is reached through one pdf::ViewerDocument and the PDF worker.
//
// Everything the view binds to notifies through changed(); the page picture
// through pageImageChanged().
class EditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route argument: set once, when the screen starts; it starts loading.
    Q_PROPERTY(zuvo::EditorArgs args READ args WRITE setArgs NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // Why loading failed, in the user's words; empty when it did not.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)              // 1-based
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)    // 0 before loading
    Q_PROPERTY(int shownPageCount READ shownPageCount NOTIFY changed) // at least 1
    Q_PROPERTY(bool canPreviousPage READ canPreviousPage NOTIFY changed)
    Q_PROPERTY(bool canNextPage READ canNextPage NOTIFY changed)
    Q_PROPERTY(QSizeF pageSizePoints READ pageSizePoints NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)
    Q_PROPERTY(int zoomPercent READ zoomPercent NOTIFY changed)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY changed) // zoomed past 1: the box scrolls
    // The canvas area the page is fitted into (logical pixels), set by the view.
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY changed)
    Q_PROPERTY(QSizeF pageBox READ pageBox NOTIFY changed)
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY changed)
    Q_PROPERTY(QString tool READ toolName NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(double stroke READ stroke NOTIFY changed)
    // The stroke as a reader says it: its width on this page in points.
    Q_PROPERTY(QString strokeText READ strokeText NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(int selectedId READ selectedIdOrNone NOTIFY changed) // -1 when none
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(int cursorShape READ cursorShape NOTIFY changed) // Qt::CursorShape
    // The keyboard focus is in an editable text field: Delete edits the text.
    Q_PROPERTY(bool typingInField READ typingInField WRITE setTypingInField NOTIFY changed)

    // --- the screen's chrome ---------------------------------------------------
    // The screen: the Done dialog shows over it, the leave waits for its frame.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
    Q_PROPERTY(QString titleA READ titleA NOTIFY changed)
    Q_PROPERTY(QString titleB READ titleB CONSTANT)
    // The tool row: {name, label, icon} in the order of the row.
    Q_PROPERTY(QVariantList toolRow READ toolRow NOTIFY changed)
    // The settings row and its parts, each shown under its own condition.
    Q_PROPERTY(bool showSettingsRow READ showSettingsRow NOTIFY changed)
    Q_PROPERTY(bool showPalette READ showPalette NOTIFY changed)
    Q_PROPERTY(bool showThickness READ showThickness NOTIFY changed)
    Q_PROPERTY(bool showTextSize READ showTextSize NOTIFY changed)
    Q_PROPERTY(bool showUpload READ showUpload NOTIFY changed)
    Q_PROPERTY(bool showImageWidth READ showImageWidth NOTIFY changed)
    Q_PROPERTY(bool showChangeSignature READ showChangeSignature NOTIFY changed)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    // The palette's colours by name, in the same order, for screen readers.
    Q_PROPERTY(QStringList paletteNames READ paletteNames NOTIFY changed)
    // {value, label} for the three text sizes.
    Q_PROPERTY(QVariantList textSizes READ textSizes NOTIFY changed)
    // The selected picture's width, 0.04..1 (page fractions); 0 with none.
    Q_PROPERTY(double imageWidth READ imageWidth NOTIFY changed)
    // The bottom bar.
    Q_PROPERTY(QString pageLabel READ pageLabel NOTIFY changed)
    Q_PROPERTY(QString zoomLabel READ zoomLabel NOTIFY changed)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY changed)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString footerNote READ footerNote NOTIFY changed)
    // Edit text: the page's text blocks, the edit in progress and its inspector.
    Q_PROPERTY(zuvo::EditTextTool *editText READ editText CONSTANT)
    // The placing tools' dialogs, sheet and pad answer here.
    Q_PROPERTY(zuvo::EditorPlacer *placing READ placing CONSTANT)
    // What the last change of the marks did, for a screen reader: "Text
    // placed", "Rectangle moved", "Mark deleted". Emptied and set again for
    // each change, so the same words are told again.
    Q_PROPERTY(QString told READ told NOTIFY toldChanged)
public:
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 6;
    static constexpr int kMaxUndo = 60;
    static constexpr double kAreaMargin = 24;
    static constexpr double kTapSlop = 2; // logical pixels: farther is a drag
    static constexpr qint64 kMaxPagePixels = 16'000'000;
    // An arrow key moves the selected mark this far (points); with Shift ten times as far.
    static constexpr double kNudgePoints = 1;
    static constexpr double kShiftNudgeFactor = 10;
    // Enter with a shape tool draws this size (points; a line this long).
    static constexpr QSizeF kKeyShapePoints{144, 72};

    explicit EditorController(QObject *parent = nullptr);
    explicit EditorController(std::unique_ptr<EditorServices> services, QObject *parent = nullptr);
    ~EditorController() override; // releases the display document

    const EditorArgs &args() const { return m_args; }
    void setArgs(const EditorArgs &args);
    QString displayName() const { return m_args.document().name(); }

    bool loading() const { return !m_displayDoc && !m_loadFailed; }
    bool ready() const { return m_displayDoc != nullptr; }
    QString loadError() const;
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    int shownPageCount() const { return std::max(m_pageCount, 1); }
    bool canPreviousPage() const { return m_page >= 2; }
    bool canNextPage() const { return m_page < m_pageCount; }
    // The current page in points; 595 x 842 while no document is open.
    QSizeF pageSizePoints() const;
    double zoom() const { return m_zoom; }
    int zoomPercent() const { return qRound(m_zoom * 100); }
    bool scrolling() const { return m_zoom > 1.001; }
    QSizeF areaSize() const { return m_areaSize; }
    void setAreaSize(QSizeF size);
    // The page fitted into the area less 24 pixels each way, times the zoom.
    QSizeF pageBox() const;
    static QSizeF basePageBox(QSizeF area, QSizeF pagePoints);
    double devicePixelRatio() const { return m_dpr; }
    void setDevicePixelRatio(double dpr);

    EditorTool tool() const { return m_tool; }
    QString toolName() const { return editorToolName(m_tool); }
    QColor color() const { return QColor::fromRgba(m_color); }
    QRgb colorValue() const { return m_color; }
    double stroke() const { return m_stroke; }
    QString strokeText() const;
    double textSize() const { return m_textSize; }
    std::optional<int> selectedId() const { return m_selectedId; }
    int selectedIdOrNone() const { return m_selectedId.value_or(-1); }
    bool canUndo() const { return !m_undo.value(m_page).isEmpty(); }
    bool canRedo() const { return !m_redo.value(m_page).isEmpty(); }
    bool dirty() const { return m_dirty; }
    int cursorShape() const { return m_tool == EditorTool::select ? Qt::ArrowCursor : Qt::CrossCursor; }
    bool typingInField() const { return m_typingInField; }
    void setTypingInField(bool typing);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QString titleA() const;
    QString titleB() const { return QStringLiteral("PDF"); }
    QVariantList toolRow() const;
    bool showSettingsRow() const;
    bool showPalette() const;
    bool showThickness() const;
    bool showTextSize() const { return m_tool == EditorTool::text; }
    bool showUpload() const { return m_tool == EditorTool::image; }
    bool showImageWidth() const;
    bool showChangeSignature() const { return m_tool == EditorTool::signature; }
    static QVariantList palette();
    static QStringList paletteNames();
    QVariantList textSizes() const;
    double imageWidth() const;
    QString pageLabel() const;
    QString zoomLabel() const { return QString::number(zoomPercent()) + QLatin1Char('%'); }
    bool canZoomIn() const { return m_zoom < 5.99; }
    bool canZoomOut() const { return m_zoom > 1.001; }
    bool canDelete() const { return selectedOverlay().has_value(); }
    bool saving() const { return m_saving; }
    QString saveLabel() const;
    QString footerNote() const;
    QString told() const { return m_told; }

    // --- for the editor's later pieces (saving, placing, replacing text) ---
    // The document as loaded; every save starts from these. None until ready.
    const std::optional<QByteArray> &bytes() const { return m_bytes; }
    // The display document; null until ready.
    pdf::ViewerDocument *displayDocument() const { return m_displayDoc.get(); }
    // Each page's overlays (1-based page numbers) in paint order.
    const QMap<int, OverlayList> &allOverlays() const { return m_overlays; }
    OverlayList overlays(int page) const { return m_overlays.value(page); }
    OverlayList currentOverlays() const { return m_overlays.value(m_page); }
    // The selected overlay of the current page, if any.
    std::optional<PageOverlay> selectedOverlay() const;
    // Takes an undo step of the current page (before a change).
    void snapshot();
    // Appends `overlay` to the current page after an undo step, selects it,
    // makes Select the tool and marks the document changed (a placement).
    void placeOverlay(const PageOverlay &overlay);
    // Changes the current page's overlay `id` in place, taking no undo step;
    // false when the page has no such overlay.
    bool updateOverlay(int id, const std::function<void(PageOverlay &)> &change);
    void clearSelection();
    void setDirty(bool dirty);
    // The rendered current page, and the page it shows (0 for none yet).
    const QImage &pageImage() const { return m_pageImage; }
    int pageImagePage() const { return m_pageImagePage; }
    // Text block rectangles (page fractions) the canvas outlines.
    QList<QRectF> shownBlocks() const { return m_editText->shownBlocks(); }
    EditTextTool *editText() const { return m_editText; }

    // --- commands -----------------------------------------------------------
    Q_INVOKABLE void setZoom(double zoom);
    Q_INVOKABLE void zoomIn() { setZoom(m_zoom * 1.25); }
    Q_INVOKABLE void zoomOut() { setZoom(m_zoom / 1.25); }
    Q_INVOKABLE void resetZoom() { setZoom(1); }
    // A wheel turn over the canvas: zooms only with Control or Meta held and
    // answers whether it took the event. One notch (120) counts as 50 pixels.
    Q_INVOKABLE bool wheel(QPointF angleDelta, QPointF pixelDelta, int modifiers);
    // One update of a pinch, with its scale since the pinch began.
    Q_INVOKABLE void pinchUpdate(double scale);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();

    Q_INVOKABLE void selectTool(const QString &name) { selectTool(editorToolFromName(name)); }
    void selectTool(EditorTool tool);
    Q_INVOKABLE void setColor(const QColor &color);
    Q_INVOKABLE void setStroke(double stroke);
    Q_INVOKABLE void setTextSize(double size);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void deleteSelected(bool fromKeyboard = false);
    // Leaves the editor: back where it came from, else home.
    Q_INVOKABLE void back();
    // The header's back button: leaves at once when nothing is unsaved, else
    // asks through leaveConfirmRequested and waits for answerLeave.
    Q_INVOKABLE void leaveIfConfirmed();
    // The leave dialog's answer: true leaves (dropping the changes) after the
    // next frame; false, or a dismissed dialog, stays.
    Q_INVOKABLE void answerLeave(bool leave);
    // A key press on the screen (a focused text field has had it first);
    // answers whether it was used. Auto-repeats count as presses.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // A key press on the focused page, before handleKey: Enter with a
    // placing tool places as a tap at the centre of `shown` (the part of the
    // page box on screen, page-box pixels) would, and with a shape tool
    // draws a kKeyShapePoints shape there, selected; an arrow moves the
    // selected mark kNudgePoints (Shift: ten times that), never off the page.
    // Answers whether the key was used.
    Q_INVOKABLE bool pageKey(int key, int modifiers, QRectF shown);
    // Writes a new PDF: every page with marks becomes a picture of itself with
    // its marks, the rest is copied; then the Save-as dialog. Always from the
    // loaded bytes. Does nothing before loading or while a save runs.
    Q_INVOKABLE void save();

    // The image width slider: a drag takes one undo step, each change resizes
    // the selected picture about its centre, the end marks the document changed.
    Q_INVOKABLE void beginImageResize();
    Q_INVOKABLE void resizeSelectedImage(double width);
    Q_INVOKABLE void endImageResize();
    // The settings row's Upload image and Change signature.
    Q_INVOKABLE void uploadImage() { m_placer->uploadImage(); }
    Q_INVOKABLE void changeSignature() { m_placer->changeSignature(); }
    EditorPlacer *placing() const { return m_placer; }

    // Raw pointer input in page-box pixels; a press released within 2 pixels
    // is a tap, anything farther a drag from the press position.
    Q_INVOKABLE void pointerPress(QPointF p);
    Q_INVOKABLE void pointerMove(QPointF p);
    Q_INVOKABLE void pointerRelease(QPointF p);
    Q_INVOKABLE void pointerCancel();

    // The gestures themselves.
    void tapUp(QPointF p);
    void panStart(QPointF p);
    void panUpdate(QPointF p);
    void panEnd();

signals:
    void changed();
    void pageImageChanged();
    // A tap with Add text, Note, Stamp, Image or Sign at `at` (page fractions).
    void placeRequested(const QString &tool, QPointF at);
    // A tap with Edit text at `at` (page fractions).
    void editTextTapped(QPointF at);
    // Unsaved changes: the view asks "Leave without saving?" and answers
    // through answerLeave.
    void leaveConfirmRequested();
    // A placing or shape tool was chosen: the page takes the keyboard focus,
    // so Enter places at once. Opening with one leaves it on the heading.
    void pageFocusRequested();
    void toldChanged();

private:
    void load();
    void loadFailed(std::exception_ptr error);
    void openDisplay(const QByteArray &bytes);
    OverlayList &items() { return m_overlays[m_page]; }
    PageOverlay *find(int id);
    bool startManipulating(QPointF p);
    // Moves the selected mark by `by` points as far as the page allows; false
    // when nothing can be moved by keys.
    bool nudgeSelected(QPointF by);
    // A shape of the current tool, kKeyShapePoints around `centre`
    // (normalized), kept on the page.
    void drawShapeAt(QPointF centre);
    void stepPage(int by);
    bool anyOverlays() const;
    void planRender();
    void startRender(int page, QSize pixels);
    // Says what a change of the marks did (see `told`).
    enum class Told { placed, moved, deleted };
    void tell(Told what, OverlayKind kind = OverlayKind::rect);
    // Counts a change of the marks, so a save knows whether it wrote them all.
    void touched() { ++m_edits; }
    void leaveAfterFrame();
    void savePages(std::shared_ptr<const PdfSource> source, QList<int> pages,
                   std::shared_ptr<std::map<int, QByteArray>> jpegs, quint64 editsAtStart);
    void compositePage(std::shared_ptr<const PdfSource> source, QList<int> pages,
                       std::shared_ptr<std::map<int, QByteArray>> jpegs, quint64 editsAtStart,
                       const RenderedPage &raster);
    void writeEdited(const QByteArray &pdf, quint64 editsAtStart);
    void saveFailed(std::exception_ptr error);
    // The text edit's steps at page steps, tool switches and loading.
    void finishTextEdit() { m_editText->_finishEdit(); }
    void loadTextBlocks() { m_editText->_loadRuns(); }
    friend class EditTextTool; // changes the overlays and history of the edit

    std::unique_ptr<EditorServices> m_services;
    EditorArgs m_args;
    bool m_started = false;

    std::optional<QByteArray> m_bytes;
    std::unique_ptr<pdf::ViewerDocument> m_displayDoc;
    QList<QSizeF> m_pageSizes;
    bool m_loadFailed = false;
    std::optional<PdfToolException> m_loadToolError; // why, when the engine could say
    int m_pageCount = 0;
    int m_page = 1;
    double m_zoom = 1;
    QSizeF m_areaSize;
    double m_dpr = 1;

    EditorTool m_tool = EditorTool::select;
    QRgb m_color = 0xFF171719;
    double m_stroke = 0.004;
    double m_textSize = 0.026;
    QMap<int, OverlayList> m_overlays;
    QMap<int, QList<OverlayList>> m_undo;
    QMap<int, QList<OverlayList>> m_redo;
    std::optional<int> m_selectedId;
    std::optional<int> m_drawingId;
    std::optional<QPointF> m_dragStart;
    bool m_moving = false;
    bool m_resizing = false;
    int m_handle = 3;
    bool m_dirty = false;
    bool m_typingInField = false;
    QPointer<QQuickItem> m_view;
    EditorPlacer *m_placer = nullptr; // a child
    bool m_saving = false;
    bool m_leaving = false;
    quint64 m_edits = 0;
    // The last arrow move: its mark and the edit count after it, so a run of
    // presses on one mark is one undo step.
    std::optional<int> m_nudgedId;
    quint64 m_nudgedAt = 0;
    EditTextTool *m_editText; // a child
    QString m_told;

    // The pointer between press and release.
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;

    QImage m_pageImage;
    int m_pageImagePage = 0;
    QSize m_pageImagePixels;
    std::shared_ptr<pdf::RenderCookie> m_renderCookie;
    int m_renderPage = 0;
    QSize m_renderPixels;
};

} // namespace zuvo
