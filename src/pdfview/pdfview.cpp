/*
 * A QQuickItem that shows a PDF document: it opens the source on a worker, lays the pages out, and
 * draws page images that the worker renders for the current pan and zoom. Any change to the source
 * funnels through one deferred reload. The reload bumps m_documentId, so every late answer (open,
 * sizes, outline, render, timer) that carries an older id is dropped. Each polish rebuilds m_frame
 * from the view state and the image cache, then replans renders; only one render runs at a time,
 * and its result triggers the next polish. updatePaintNode turns m_frame into scene-graph nodes
 * and reuses textures across frames. Input, moveTo and resizes all change the view through
 * setState, which clamps zoom and origin to the layout.
 */
#include "pdfview.h"

#include "ui/uimetrics.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdfviewercontroller.h"

#include <QEasingCurve>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zuvo {

using pdf::ViewState;

namespace {

// Length of an animated moveTo, in milliseconds.
constexpr int kMoveMs = 200;
// No single page image beyond this, so zoomed-in pages cannot take the
// whole cache; further in, the image is drawn enlarged.
constexpr qint64 kMaxImagePixels = 16'000'000;
// Visible images may use this much of the budget; beyond it they are all
// rendered coarser, so that the cache never evicts what is on screen.
constexpr double kVisibleShare = 0.75;
// A long document whose first page does not render soon (a hidden view)
// still gets its page sizes after this long.
constexpr int kPageSizesDelayMs = 300;

// The scene graph root: keeps the page textures from frame to frame.
// Created, used and deleted on the render thread.
class PagesNode : public QSGNode {
public:
    // The root owns the textures in its map and the image nodes are set not to own them, so each
    // texture is deleted once: here, or in updatePaintNode when its image leaves the screen.
    ~PagesNode() override { qDeleteAll(textures); }
    // Keyed by QImage::cacheKey, so one image maps to one texture across frames.
    QHash<qint64, QSGTexture *> textures;
};

// An empty or non-map value gives nullopt, which means the continuous layout. Missing keys give an
// empty page list or an invalid size. rebuildLayout uses the result only when its page count
// matches the document's.
std::optional<pdf::PageLayout> parseLayout(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        return std::nullopt;
    pdf::PageLayout layout;
    for (const QVariant &r : map.value(QStringLiteral("pages")).toList())
        layout.pages.append(r.toRectF());
    layout.size = map.value(QStringLiteral("size")).toSizeF();
    return layout;
}

} // namespace

// The cache budget defaults to 100 MiB (104,857,600 bytes) and can be changed through
// setCacheBytes.
PdfView::PdfView(QQuickItem *parent)
    : QQuickItem(parent),
      m_cache(100 * 1024 * 1024),
      m_followed([this](const QByteArray &bytes) {
          // The owner's other properties changed: the same bytes need no comparing.
          if (bytes.constData() != m_source.bytes.constData() || bytes.size() != m_source.bytes.size())
              setBytes(bytes);
      })
{
    // ItemHasContents is what makes the scene graph call updatePaintNode. The focus flags let
    // keyPressEvent receive keys, and clipping hides pages that reach past the item.
    setFlag(ItemHasContents);
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setClip(true);
    connect(&m_openWatcher, &QFutureWatcherBase::finished, this, &PdfView::onOpened);
    connect(&m_renderWatcher, &QFutureWatcherBase::finished, this, &PdfView::onRendered);
    connect(&m_sizesWatcher, &QFutureWatcherBase::finished, this, &PdfView::onPageSizes);
    connect(&m_outlineWatcher, &QFutureWatcherBase::finished, this, &PdfView::onOutline);
    m_animation.setDuration(kMoveMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    // Interpolates zoom and the visible centre rather than the origin. Example with a view of
    // 800×600 (half 400,300): from zoom 1 origin (0,0), the centre is (400,300); to zoom 2 origin
    // (100,100), the centre is (300,250). At t=0.5 the zoom is 1.5, the centre (350,275) and the
    // origin (83.3,75).
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Only a running move may write m_state; values that arrive at any other time are dropped.
        if (m_animation.state() != QAbstractAnimation::Running)
            return;
        const double t = v.toDouble();
        const QPointF half(width() / 2, height() / 2);
        const QPointF fromCentre = m_animFrom.origin + half / m_animFrom.zoom;
        const QPointF toCentre = m_animTarget.origin + half / m_animTarget.zoom;
        const double zoom = m_animFrom.zoom + (m_animTarget.zoom - m_animFrom.zoom) * t;
        const QPointF centre = fromCentre + (toCentre - fromCentre) * t;
        m_state = {zoom, centre - half / zoom}; // unclamped in between: the ends are clamped
        emit zoomChanged();
        polish();
    });
    // Reaching the end lands exactly on the clamped target. A stop() does not get here, so callers
    // that stop a move emit moveFinished themselves.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        setState(m_animTarget);
        emit moveFinished();
    });
    // The device pixel ratio comes from the window, so a new window means new image sizes.
    connect(this, &QQuickItem::windowChanged, this, [this] { polish(); });
}

PdfView::~PdfView()
{
    // Signals the running render's cookie and drops the queue.
    cancelRendering();
    // m_document's destructor queues the release on the worker; nothing waits.
}

// --- settings ---------------------------------------------------------------

void PdfView::setPath(const QString &path)
{
    if (m_source.path == path)
        return;
    m_source.path = path;
    emit sourceChanged();
    scheduleReload();
}

void PdfView::setBytes(const QByteArray &bytes)
{
    // QByteArray == treats null and empty as equal, so switching between the two is counted as a
    // change through the isNull test.
    if (m_source.bytes == bytes && m_source.bytes.isNull() == bytes.isNull())
        return;
    m_source.bytes = bytes;
    emit sourceChanged();
    scheduleReload();
}

void PdfView::setBytesFrom(QObject *object)
{
    // Only notifies; no reload is scheduled here, loading follows only when setBytes is called.
    if (m_followed.setObject(object))
        emit sourceChanged();
}

void PdfView::setBytesProperty(const QString &name)
{
    if (m_followed.setPropertyName(name))
        emit sourceChanged();
}

void PdfView::setSourceName(const QString &name)
{
    if (m_source.name == name)
        return;
    m_source.name = name;
    emit sourceChanged();
    scheduleReload();
}

// A new identity reloads even when path, bytes and name are unchanged.
void PdfView::setIdentity(int identity)
{
    if (m_identity == identity)
        return;
    m_identity = identity;
    emit sourceChanged();
    scheduleReload();
}

void PdfView::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    // The margin only affects the continuous layout, but the layout is rebuilt either way.
    rebuildLayout();
    emit settingsChanged();
}

void PdfView::setBackgroundColor(const QColor &color)
{
    if (m_background == color)
        return;
    m_background = color;
    update();
    emit settingsChanged();
}

void PdfView::setCustomLayout(const QVariant &layout)
{
    // No equality check: every assignment re-parses the value and resets the zoom to follow the
    // cover scale.
    m_customLayoutValue = layout;
    m_customLayout = parseLayout(layout);
    m_zoomFollowsCover = true; // another layout: show it at its own cover scale
    rebuildLayout();
    emit settingsChanged();
}

void PdfView::setPanEnabled(bool on)
{
    if (m_panEnabled == on)
        return;
    m_panEnabled = on;
    emit settingsChanged();
}

void PdfView::setDrawAnnotations(bool on)
{
    if (m_drawAnnotations == on)
        return;
    m_drawAnnotations = on;
    m_cache.clear(); // every image was drawn the other way
    polish();
    emit settingsChanged();
}

void PdfView::setShadowEnabled(bool on)
{
    if (m_shadowEnabled == on)
        return;
    m_shadowEnabled = on;
    update();
    emit settingsChanged();
}

void PdfView::setCacheBytes(qint64 bytes)
{
    // The new budget takes effect at the next plan, which polish starts.
    if (m_cache.budget() == bytes)
        return;
    m_cache.setBudget(bytes);
    polish();
    emit settingsChanged();
}

void PdfView::setPreRenderHorizontal(qreal f)
{
    if (qFuzzyCompare(m_preRenderH, f))
        return;
    m_preRenderH = f;
    polish();
    emit settingsChanged();
}

void PdfView::setPreRenderVertical(qreal f)
{
    if (qFuzzyCompare(m_preRenderV, f))
        return;
    m_preRenderV = f;
    polish();
    emit settingsChanged();
}

void PdfView::setController(PdfViewerController *controller)
{
    if (m_controller == controller)
        return;
    // The old controller is detached before the new one is attached, so at most one controller
    // points at this view. m_controller is a QPointer, so a deleted controller reads as null.
    if (m_controller)
        m_controller->attach(nullptr);
    m_controller = controller;
    if (m_controller)
        m_controller->attach(this);
    emit controllerChanged();
}

qreal PdfView::coverScale() const { return pdf::coverScale(size(), m_layout.size); }

// --- loading ----------------------------------------------------------------

void PdfView::scheduleReload()
{
    // Several properties usually change together: load once, after them.
    if (m_reloadQueued)
        return;
    // A zero-delay timer runs after the current event has been handled, so several setters called
    // together cause one reload.
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        reload();
    });
}

void PdfView::reload()
{
    // The order matters: the render is cancelled before the document goes. The id bump makes any
    // answer still in flight (render, sizes, outline, delayed timer) fail its id check, and the
    // cache is cleared because its keys carry the old id.
    cancelRendering();
    m_document.reset();
    ++m_documentId;
    m_cache.clear();
    m_opened = {};
    m_layout = {};
    m_zoomFollowsCover = true;
    if (m_currentPage != 0) {
        m_currentPage = 0;
        emit currentPageChanged();
    }
    if (m_controller)
        m_controller->documentChanged();
    // An empty source ends in Empty with no document, so onOpened's Loading check rejects any late
    // open.
    if (m_source.isEmpty()) {
        setStatus(Status::Empty);
        polish();
        return;
    }
    setStatus(Status::Loading);
    m_document = std::make_unique<pdf::ViewerDocument>();
    watch(m_openWatcher, m_document->open(m_source)); // an earlier open's answer is no longer heard
    polish();
}

void PdfView::onOpened()
{
    // A reload to an empty source, or a failure already reported, leaves the status other than
    // Loading, and the answer is ignored.
    if (m_status != Status::Loading)
        return;
    try {
        m_opened = m_openWatcher.future().result();
    } catch (const std::exception &e) {
        qInfo("document not opened: %s", e.what());
        m_document.reset();
        setStatus(Status::Error, QString::fromUtf8(e.what()));
        emit openFailed();
        return;
    }
    rebuildLayout();
    m_zoomFollowsCover = true;
    // The first view is the cover scale at origin (0,0). A non-positive cover, for example with a
    // zero-sized view, falls back to zoom 1.
    const double cover = coverScale();
    setState({cover > 0 ? cover : 1.0, {}});
    setStatus(Status::Ready);
    if (m_controller)
        m_controller->documentChanged();
    emit viewerReady(m_controller);
    if (!m_opened.allSizesExact() || !m_opened.outlineLoaded) // in case no page gets to render soon
        QTimer::singleShot(kPageSizesDelayMs, this, [this, id = m_documentId] {
            if (id == m_documentId)
                requestPageSizes();
        });
}

void PdfView::requestPageSizes()
{
    // Runs at most once per document: m_sizesFor records the id, so the call from the first render
    // and the delayed timer do not both ask.
    if (!m_document || m_status != Status::Ready || m_sizesFor == m_documentId)
        return;
    m_sizesFor = m_documentId;
    if (!m_opened.allSizesExact())
        watch(m_sizesWatcher, m_document->pageSizes());
    if (!m_opened.outlineLoaded)
        watch(m_outlineWatcher, m_document->outline());
}

void PdfView::onOutline()
{
    // outlineLoaded is set even when reading fails, so the outline is never asked for again and
    // the controller is still told.
    if (m_sizesFor != m_documentId || m_status != Status::Ready || m_opened.outlineLoaded)
        return; // an earlier document's answer
    try {
        m_opened.outline = m_outlineWatcher.future().result();
    } catch (const std::exception &e) {
        qInfo("outline not read: %s", e.what());
    }
    m_opened.outlineLoaded = true;
    if (m_controller)
        m_controller->outlineLoaded();
}

void PdfView::onPageSizes()
{
    // m_sizesFor is compared with m_documentId to drop answers meant for a previous document.
    if (m_sizesFor != m_documentId || m_status != Status::Ready || m_opened.allSizesExact())
        return; // an earlier document's answer
    QList<QSizeF> sizes;
    try {
        sizes = m_sizesWatcher.future().result();
    } catch (const std::exception &e) {
        qInfo("page sizes not read: %s", e.what()); // the pages keep the first pages' size
        return;
    }
    // An empty answer, or one with more pages than the document stated, is ignored and the current
    // sizes stay.
    if (sizes.isEmpty() || sizes.size() > m_opened.pageSizes.size())
        return;
    // Example: the document stated 10 pages but 8 sizes come back. pageSizes shrinks to 8 and
    // every listener sees the document as if it had just loaded.
    if (sizes.size() < m_opened.pageSizes.size()) {
        // The file stated more pages than its tree holds: the view shows the
        // pages it has, and tells its users as after a load.
        m_opened.pageSizes = std::move(sizes);
        m_opened.exactSizes = int(m_opened.pageSizes.size());
        rebuildLayout();
        if (m_controller)
            m_controller->documentChanged();
        emit statusChanged();
        emit viewerReady(m_controller);
        return;
    }
    const bool changed = sizes != m_opened.pageSizes;
    m_opened.pageSizes = std::move(sizes);
    m_opened.exactSizes = int(m_opened.pageSizes.size());
    // The exact count is stored even when the sizes match, but only a real difference rebuilds the
    // layout and tells the controller.
    if (!changed)
        return;
    rebuildLayout();
    if (m_controller)
        m_controller->sizesChanged();
}

void PdfView::setStatus(Status status, const QString &error)
{
    // A repeat of the same status and text sends no signals.
    if (m_status == status && m_errorText == error)
        return;
    m_status = status;
    m_errorText = error;
    emit statusChanged();
    if (m_controller)
        m_controller->statusChanged();
    update();
}

void PdfView::rebuildLayout()
{
    if (m_opened.pageSizes.isEmpty()) {
        m_layout = {};
    } else if (m_customLayout && m_customLayout->pages.size() == m_opened.pageSizes.size()) {
        m_layout = *m_customLayout;
    } else {
        m_layout = pdf::continuousLayout(m_opened.pageSizes, m_margin);
    }
    if (m_status == Status::Ready) {
        // While following the cover, the zoom takes the new cover scale (or keeps its value if
        // that is not positive). Otherwise the current state is only re-clamped to the new layout.
        if (m_zoomFollowsCover) {
            const double cover = coverScale();
            setState({cover > 0 ? cover : m_state.zoom, m_state.origin});
        } else {
            setState(m_state);
        }
    }
    // Emitted unconditionally because the cover scale depends on the layout size.
    emit zoomChanged();
    polish();
}

// --- view state -------------------------------------------------------------

void PdfView::setState(const ViewState &state)
{
    ViewState next = state;
    // With no pages there is nothing to clamp against, and the state is stored as given.
    if (!m_layout.pages.isEmpty()) {
        next.zoom = pdf::clampZoom(next.zoom, coverScale());
        next = pdf::clampState(next, size(), m_layout.size);
    }
    const bool zoomChange = next.zoom != m_state.zoom;
    m_state = next;
    if (zoomChange)
        emit zoomChanged();
    polish();
}

void PdfView::moveTo(const ViewState &target, bool animate)
{
    // An explicit move ends cover following, so later resizes keep this zoom.
    m_zoomFollowsCover = false;
    // Stopping first makes a new move start from wherever an earlier one had got to.
    m_animation.stop();
    // Clamped here, as setState would, so that the comparison with m_state and the animation's end
    // both use the real destination.
    ViewState clamped = target;
    if (!m_layout.pages.isEmpty()) {
        clamped.zoom = pdf::clampZoom(clamped.zoom, coverScale());
        clamped = pdf::clampState(clamped, size(), m_layout.size);
    }
    // Jumps at once when not animated, with reduced motion, while hidden, or when already there.
    // moveFinished is still emitted, so callers get one per move.
    if (!animate || UiMetrics::instance().reduceMotion() || !isVisible() || clamped == m_state) {
        setState(clamped);
        emit moveFinished();
        return;
    }
    m_animFrom = m_state;
    m_animTarget = clamped;
    m_animation.start();
}

void PdfView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A change of position only alters nothing that is shown.
    if (newGeometry.size() == oldGeometry.size())
        return;
    if (m_zoomFollowsCover && m_status == Status::Ready) {
        const double cover = coverScale();
        setState({cover > 0 ? cover : m_state.zoom, m_state.origin});
    } else if (const auto refit = m_status == Status::Ready ? pdf::refitWidthState(m_layout, targetState(),
                                                                                    oldGeometry.size(), size(), m_margin)
                                                            : std::nullopt) {
        // A page fitted to the width stays fitted, or a narrower window cuts it.
        const bool moving = isMoving();
        // The running move's target is replaced by the refit, so it is stopped. moveFinished is
        // emitted for it, since stop() does not reach the finished handler.
        m_animation.stop();
        setState(*refit);
        if (moving)
            emit moveFinished();
    } else {
        setState(m_state);
    }
    emit zoomChanged(); // the cover scale follows the size
}

double PdfView::devicePixelRatio() const
{
    // The window's effective ratio; 1.0 before the item has a window.
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

// --- each frame: leading page, overlays, render requests, what to draw ------

void PdfView::updatePolish()
{
    // Rebuilt from scratch on every polish. With no ready document or a zero size, the frame, the
    // overlays and the leading page (0) all empty out.
    m_frame.clear();
    QList<PageOverlayModel::Entry> overlays;
    int leading = 0;
    if (m_status == Status::Ready && !m_layout.pages.isEmpty() && width() > 0 && height() > 0) {
        const QRectF shown = pdf::visibleArea(m_state, size());
        leading = pdf::leadingPage(m_layout, shown) + 1;
        const double dpr = devicePixelRatio();
        for (int i : pdf::pagesIn(m_layout, shown)) {
            const QRectF page = m_layout.pages[i];
            FramePage frame;
            // From page units to item pixels. Example: a page at (0,800) of size 600×800, origin
            // (0,700) and zoom 1.5 give a rect at (0,150) of size 900×1200.
            frame.rect = QRectF((page.topLeft() - m_state.origin) * m_state.zoom, page.size() * m_state.zoom);
            // The exact size for this zoom and pixel ratio, capped at kMaxImagePixels.
            const pdf::PageImageKey key{m_documentId, i,
                                        pdf::renderPixelSize(page.size(), m_state.zoom * dpr, kMaxImagePixels)};
            frame.image = m_cache.find(key);
            // When no image of that exact size is cached (not rendered yet, or planned coarser),
            // the nearest cached size of the same page is stretched over the rect.
            if (frame.image.isNull())
                frame.image = m_cache.nearest(m_documentId, i, key.pixels);
            // Painters receive the 1-based page number and add their marks to this frame.
            if (m_controller)
                for (const PagePainter *painter : m_controller->pagePainters())
                    painter->paintPage(i + 1, frame.marks);
            m_frame.append(frame);
            overlays.append({i + 1, frame.rect});
        }
        // Renders are planned for where the view is going, not for each step on the way.
        planRenders(isMoving() ? m_animTarget : m_state);
    }
    // Updated even when empty, so the overlays of pages that scrolled away are removed.
    m_overlays.update(overlays);
    if (leading != m_currentPage) {
        m_currentPage = leading;
        emit currentPageChanged();
        // currentPage may become 0, but pageChanged is only sent for a real page.
        if (leading > 0)
            emit pageChanged(leading);
    }
    update();
}

void PdfView::planRenders(const ViewState &planned)
{
    const double dpr = devicePixelRatio();
    const QRectF shown = pdf::visibleArea(planned, size());
    // Requests cover the visible area grown on each side by the pre-render factors; shown is kept
    // for visibility and distance.
    const QRectF around = pdf::grownArea(shown, m_preRenderH, m_preRenderV);
    const qint64 budget = m_cache.budget();
    // Each image is capped at the smaller of kMaxImagePixels and a twelfth of the budget. With the
    // default 104,857,600 bytes that is 8,738,133 pixels.
    const qint64 maxPixels = std::min(kMaxImagePixels, budget / (4 * 3));

    double scale = planned.zoom * dpr;
    const auto requestsAt = [&](double s) {
        QList<pdf::RenderRequest> wanted;
        for (int i : pdf::pagesIn(m_layout, around)) {
            const QRectF page = m_layout.pages[i];
            const QPointF d = page.center() - shown.center();
            // Each request records whether the page is on screen and its centre's distance from
            // the view's centre.
            wanted.append({m_documentId, i, pdf::renderPixelSize(page.size(), s, maxPixels),
                           page.intersects(shown), std::hypot(d.x(), d.y())});
        }
        return wanted;
    };
    QList<pdf::RenderRequest> wanted = requestsAt(scale);
    qint64 visibleBytes = 0;
    for (const auto &r : wanted)
        if (r.visible)
            visibleBytes += r.bytes();
    // Pixel count grows with the square of scale, so the scale shrinks by the square root of the
    // excess. Example: visible requests of 150 MiB against a 75 MiB share give ratio 0.5, and the
    // scale is multiplied by about 0.707.
    if (visibleBytes > budget * kVisibleShare) {
        scale *= std::sqrt(budget * kVisibleShare / double(visibleBytes));
        wanted = requestsAt(scale);
    }
    m_wanted = wanted;
    const auto isCached = [this](const pdf::PageImageKey &k) { return m_cache.contains(k); };
    // A render that is still running may be cancelled if the new plan decides it is no longer
    // worth finishing.
    if (m_running && m_runningCookie
        && pdf::decideRunning(*m_running, m_wanted, isCached) == pdf::RunningRender::cancel)
        m_runningCookie->cancel();
    // The queue is replaced as a whole on every plan, never appended to.
    m_queue = pdf::planQueue(m_wanted, isCached, m_running, budget);
    startNextRender();
}

void PdfView::startNextRender()
{
    // One render at a time: the next starts only after onRendered clears m_running.
    if (m_running || !m_document || m_status != Status::Ready)
        return;
    while (!m_queue.isEmpty()) {
        const pdf::RenderRequest next = m_queue.takeFirst();
        // Requests that became cached after planning are skipped without starting a job.
        if (m_cache.contains(next.key()))
            continue;
        m_running = next;
        m_runningCookie = std::make_shared<pdf::RenderCookie>();
        watch(m_renderWatcher,
              m_document->render(next.page, next.pixels, m_runningCookie, m_drawAnnotations));
        requestPageSizes(); // queued behind the first render
        return;
    }
}

void PdfView::onRendered()
{
    const QFuture<QImage> future = m_renderWatcher.future();
    // The request is copied and cleared before anything else, so the next polish can start a new
    // render even if this result is dropped.
    const std::optional<pdf::RenderRequest> done = m_running;
    m_running.reset();
    m_runningCookie.reset();
    // An image for an earlier document is thrown away; its key would never be asked for again.
    if (done && done->document == m_documentId) {
        try {
            const QImage image = future.result();
            m_cache.insert(done->key(), image);
        } catch (const pdf::EngineError &e) {
            // A cancelled render is expected after a replan or reload and is not logged.
            if (e.kind() != pdf::EngineError::Kind::Cancelled)
                qInfo("page %d not rendered: %s", done->page + 1, e.what());
        } catch (const std::exception &e) {
            qInfo("page %d not rendered: %s", done->page + 1, e.what());
        }
    }
    polish(); // draws the new image and starts the next render from a fresh plan
}

void PdfView::cancelRendering()
{
    // m_running stays set: the worker still answers, and onRendered clears it.
    if (m_runningCookie)
        m_runningCookie->cancel();
    m_queue.clear();
}

// --- drawing ----------------------------------------------------------------

QSGNode *PdfView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Runs on the render thread. All child nodes are deleted and rebuilt each frame; only the
    // textures survive between frames.
    auto *root = static_cast<PagesNode *>(old);
    if (!root)
        root = new PagesNode;
    while (QSGNode *child = root->firstChild())
        delete child;
    QQuickWindow *win = window();

    QSGRectangleNode *background = win->createRectangleNode();
    background->setRect(boundingRect());
    background->setColor(m_background);
    root->appendChildNode(background);

    QHash<qint64, QSGTexture *> used;
    for (const FramePage &page : std::as_const(m_frame)) {
        // Example with spread 2 and blur 4: the four layers grow by 0.5, 1.5, 2.5 and 3.5. Each
        // has a quarter of the alpha, so overlaps darken towards the page edge.
        if (m_shadowEnabled && m_shadowColor.alpha() > 0) {
            // A soft edge from a few stacked translucent boxes: no shader needed.
            constexpr int kLayers = 4;
            QColor layer = m_shadowColor;
            layer.setAlphaF(m_shadowColor.alphaF() / kLayers);
            for (int k = 0; k < kLayers; ++k) {
                const double grow = m_shadowSpread - m_shadowBlur / 2 + m_shadowBlur * (k + 0.5) / kLayers;
                QSGRectangleNode *shadow = win->createRectangleNode();
                shadow->setRect(page.rect.translated(m_shadowOffset).adjusted(-grow, -grow, grow, grow));
                shadow->setColor(layer);
                root->appendChildNode(shadow);
            }
        }
        QSGRectangleNode *paper = win->createRectangleNode();
        paper->setRect(page.rect);
        // White paper is drawn under the image, so a page with no image yet shows blank.
        paper->setColor(Qt::white);
        root->appendChildNode(paper);
        if (!page.image.isNull()) {
            const qint64 key = page.image.cacheKey();
            // A texture is first taken out of last frame's map (so it is not deleted below), then
            // looked up among this frame's textures, and is only uploaded when neither has it.
            QSGTexture *texture = root->textures.take(key);
            if (!texture)
                texture = used.value(key);
            if (!texture)
                texture = win->createTextureFromImage(page.image);
            used.insert(key, texture);
            QSGImageNode *node = win->createImageNode();
            node->setTexture(texture);
            // The root's map owns the texture; the node must not delete it.
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
            node->setRect(page.rect);
            root->appendChildNode(node);
        }
        for (const PageMark &mark : page.marks) {
            QSGRectangleNode *box = win->createRectangleNode();
            const QRectF &a = mark.area;
            // Mark areas are fractions of the page. Example: (0.5, 0.25, 0.1, 0.1) on the rect
            // (0,150,900,1200) gives (450,450,90,120).
            box->setRect(QRectF(page.rect.x() + a.x() * page.rect.width(), page.rect.y() + a.y() * page.rect.height(),
                                a.width() * page.rect.width(), a.height() * page.rect.height()));
            box->setColor(mark.color);
            root->appendChildNode(box);
        }
    }
    qDeleteAll(root->textures); // textures of images no longer shown
    // Every texture drawn this frame stays for the next.
    root->textures = used;
    return root;
}

void PdfView::releaseResources()
{
    // The scene graph is going away: the root node (with its textures) is deleted by it.
}

// --- input ------------------------------------------------------------------

void PdfView::mousePressEvent(QMouseEvent *event)
{
    // Focus is taken even when panning is off, so the keys still work. Ignoring the press lets
    // items underneath have it.
    forceActiveFocus(Qt::MouseFocusReason);
    if (!m_panEnabled) {
        event->ignore();
        return;
    }
    // A press stops any move, so dragging starts from where the view is.
    m_animation.stop();
    m_dragging = true;
    m_lastDrag = event->position();
    event->accept();
}

void PdfView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPointF delta = event->position() - m_lastDrag;
    m_lastDrag = event->position();
    // Dividing by zoom turns screen pixels into page units, so the content follows the pointer
    // exactly.
    setState({m_state.zoom, m_state.origin - delta / m_state.zoom});
}

void PdfView::mouseReleaseEvent(QMouseEvent *) { m_dragging = false; }

void PdfView::wheelEvent(QWheelEvent *event)
{
    if (m_status != Status::Ready) {
        event->ignore();
        return;
    }
    m_animation.stop();
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        m_zoomFollowsCover = false;
        // One standard notch of 120 gives a factor of about 1.197 in, and -120 its inverse. The
        // state is rebuilt around the cursor position.
        const double factor = std::pow(1.0015, angle.y());
        const double zoom = pdf::clampZoom(m_state.zoom * factor, coverScale());
        setState(pdf::zoomAround(m_state, zoom, event->position()));
    } else if (m_panEnabled) {
        // Without pixel deltas, a notch of 120 scrolls 60 pixels. Shift swaps the axes to scroll
        // sideways.
        QPointF step = event->pixelDelta().isNull() ? QPointF(angle) / 120.0 * 60.0 : QPointF(event->pixelDelta());
        if (event->modifiers() & Qt::ShiftModifier)
            step = QPointF(step.y(), step.x());
        setState({m_state.zoom, m_state.origin - step / m_state.zoom});
    }
    event->accept();
}

void PdfView::keyPressEvent(QKeyEvent *event)
{
    // Keys with any modifier other than keypad or shift are ignored, so shortcuts reach other
    // items.
    if (m_status != Status::Ready || event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Up: step = {0, -40}; break;
    case Qt::Key_Down: step = {0, 40}; break;
    case Qt::Key_Left: step = {-40, 0}; break;
    case Qt::Key_Right: step = {40, 0}; break;
    // Page keys move by 90% of the view height, so a strip of the old view stays on screen.
    case Qt::Key_PageUp: step = {0, -0.9 * height()}; break;
    case Qt::Key_PageDown:
    case Qt::Key_Space: step = {0, 0.9 * height()}; break;
    case Qt::Key_Home: moveTo({m_state.zoom, {m_state.origin.x(), 0}}, true); return;
    // The layout height is beyond any valid origin; clamping in moveTo turns it into the bottom.
    case Qt::Key_End: moveTo({m_state.zoom, {m_state.origin.x(), m_layout.size.height()}}, true); return;
    default: event->ignore(); return;
    }
    // Arrow and page keys jump without animation, and stop any move first so it cannot overwrite
    // the step.
    m_animation.stop();
    setState({m_state.zoom, m_state.origin + step / m_state.zoom});
}

} // namespace zuvo
