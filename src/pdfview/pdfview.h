#pragma once

#include "pageoverlaymodel.h"
#include "pdfviewercontroller.h"
#include "pagepainter.h"
#include "pdf/viewer/pageimagecache.h"
#include "pdf/viewer/renderplan.h"
#include "pdf/viewer/viewerdocument.h"
#include "pdf/viewer/viewerlayout.h"
#include "ui/followedbytes.h"

#include <QColor>
#include <QFutureWatcher>
#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zuvo {

// The document view: lays the pages out (continuously or as the caller's
// rectangles), pans and zooms, and draws page images that the PDF worker
// renders at the zoom shown. Interface thread; it never calls or waits on
// the engine: opens and renders are jobs whose results come back here.
class PdfView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The source: a path, or bytes shown under sourceName. A change of any of
    // them, or of identity, loads the document again. The bytes are read
    // from `bytesFrom`'s property `bytesProperty` in C++ (FollowedBytes), or
    // given in C++: a script value would keep a copy of the document.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray bytes READ bytes SCRIPTABLE false NOTIFY sourceChanged)
    Q_PROPERTY(QObject *bytesFrom READ bytesFrom WRITE setBytesFrom NOTIFY sourceChanged)
    Q_PROPERTY(QString bytesProperty READ bytesProperty WRITE setBytesProperty NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName READ sourceName WRITE setSourceName NOTIFY sourceChanged)
    Q_PROPERTY(int identity READ identity WRITE setIdentity NOTIFY sourceChanged)

    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY settingsChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY settingsChanged)
    // null for the continuous layout, else {pages: [rect per page], size: size}.
    Q_PROPERTY(QVariant customLayout READ customLayout WRITE setCustomLayout NOTIFY settingsChanged)
    Q_PROPERTY(bool panEnabled READ panEnabled WRITE setPanEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool drawAnnotations READ drawAnnotations WRITE setDrawAnnotations NOTIFY settingsChanged)
    Q_PROPERTY(bool shadowEnabled READ shadowEnabled WRITE setShadowEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor NOTIFY settingsChanged)
    Q_PROPERTY(QPointF shadowOffset MEMBER m_shadowOffset NOTIFY settingsChanged)
    Q_PROPERTY(qreal shadowBlur MEMBER m_shadowBlur NOTIFY settingsChanged)
    Q_PROPERTY(qreal shadowSpread MEMBER m_shadowSpread NOTIFY settingsChanged)
    Q_PROPERTY(qint64 cacheBytes READ cacheBytes WRITE setCacheBytes NOTIFY settingsChanged)
    // The pre-rendered area: the view grown each side by these times its size.
    Q_PROPERTY(qreal preRenderHorizontal READ preRenderHorizontal WRITE setPreRenderHorizontal NOTIFY settingsChanged)
    Q_PROPERTY(qreal preRenderVertical READ preRenderVertical WRITE setPreRenderVertical NOTIFY settingsChanged)

    Q_PROPERTY(zuvo::PdfViewerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY statusChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(qreal zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal coverScale READ coverScale NOTIFY zoomChanged)
    Q_PROPERTY(QAbstractItemModel *pageOverlays READ pageOverlays CONSTANT)
public:
    enum class Status { Empty, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit PdfView(QQuickItem *parent = nullptr);
    ~PdfView() override;

    QString path() const { return m_source.path; }
    void setPath(const QString &path);
    QByteArray bytes() const { return m_source.bytes; }
    void setBytes(const QByteArray &bytes);
    QObject *bytesFrom() const { return m_followed.object(); }
    void setBytesFrom(QObject *object);
    QString bytesProperty() const { return m_followed.propertyName(); }
    void setBytesProperty(const QString &name);
    QString sourceName() const { return m_source.name; }
    void setSourceName(const QString &name);
    int identity() const { return m_identity; }
    void setIdentity(int identity);

    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    QVariant customLayout() const { return m_customLayoutValue; }
    void setCustomLayout(const QVariant &layout);
    bool panEnabled() const { return m_panEnabled; }
    void setPanEnabled(bool on);
    bool drawAnnotations() const { return m_drawAnnotations; }
    void setDrawAnnotations(bool on);
    bool shadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool on);
    qint64 cacheBytes() const { return m_cache.budget(); }
    void setCacheBytes(qint64 bytes);
    qreal preRenderHorizontal() const { return m_preRenderH; }
    void setPreRenderHorizontal(qreal f);
    qreal preRenderVertical() const { return m_preRenderV; }
    void setPreRenderVertical(qreal f);

    PdfViewerController *controller() const { return m_controller; }
    void setController(PdfViewerController *controller);

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    int pageCount() const { return int(m_opened.pageSizes.size()); }
    int currentPage() const { return m_currentPage; } // 1-based; 0 while none
    qreal zoom() const { return m_state.zoom; }
    qreal coverScale() const;
    QAbstractItemModel *pageOverlays() { return &m_overlays; }

    // For the controller and tests.
    const pdf::PageLayout &layout() const { return m_layout; }
    const pdf::ViewState &viewState() const { return m_state; }
    const pdf::OpenedDocument &document() const { return m_opened; }
    const pdf::ViewerSource &source() const { return m_source; }
    quint64 documentId() const { return m_documentId; }
    QSizeF viewSize() const { return size(); }
    const pdf::PageImageCache &cache() const { return m_cache; }
    // Moves the view, over 200 ms unless motion is reduced or `animate` is false.
    void moveTo(const pdf::ViewState &target, bool animate);
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Where the view is going: the end of a running move, else where it is.
    const pdf::ViewState &targetState() const { return isMoving() ? m_animTarget : m_state; }

    // The controller's painters changed their marks: draw again.
    void pagePaintersChanged() { polish(); }

signals:
    void sourceChanged();
    void settingsChanged();
    void controllerChanged();
    void statusChanged();
    void currentPageChanged();
    void zoomChanged();
    // The document opened: its pages and outline are on the controller.
    void viewerReady(zuvo::PdfViewerController *controller);
    // The document could not be opened; the status is Error.
    void openFailed();
    // The page that now leads the view (1-based), 0 when none.
    void pageChanged(int page);
    void moveFinished();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void releaseResources() override;

private:
    struct FramePage {
        QRectF rect; // on screen
        QImage image;
        QList<PageMark> marks;
    };

    void scheduleReload();
    void reload();
    void onOpened();
    void rebuildLayout();
    void setState(const pdf::ViewState &state);
    void setStatus(Status status, const QString &error = {});
    void planRenders(const pdf::ViewState &planned);
    void startNextRender();
    void onRendered();
    // A long document's remaining page sizes and its outline, asked for
    // once its first render is queued (or a moment after it opened), and
    // their answers.
    void requestPageSizes();
    void onPageSizes();
    void onOutline();
    void cancelRendering();
    double devicePixelRatio() const;

    pdf::ViewerSource m_source;
    int m_identity = 0;
    bool m_reloadQueued = false;

    qreal m_margin = 8;
    QColor m_background{0xE8, 0xEA, 0xED};
    QVariant m_customLayoutValue;
    std::optional<pdf::PageLayout> m_customLayout;
    bool m_panEnabled = true;
    bool m_drawAnnotations = true;
    bool m_shadowEnabled = true;
    QColor m_shadowColor{0, 0, 0, 0x8A};
    QPointF m_shadowOffset{2, 2};
    qreal m_shadowBlur = 4;
    qreal m_shadowSpread = 2;
    qreal m_preRenderH = 1.0;
    qreal m_preRenderV = 1.0;

    QPointer<PdfViewerController> m_controller;
    Status m_status = Status::Empty;
    QString m_errorText;

    std::unique_ptr<pdf::ViewerDocument> m_document;
    quint64 m_documentId = 0;
    QFutureWatcher<pdf::OpenedDocument> m_openWatcher;
    pdf::OpenedDocument m_opened;
    pdf::PageLayout m_layout;
    pdf::ViewState m_state;
    bool m_zoomFollowsCover = true; // until someone zooms, resizes keep the cover scale
    int m_currentPage = 0;

    pdf::PageImageCache m_cache;
    QList<pdf::RenderRequest> m_wanted;
    QList<pdf::RenderRequest> m_queue;
    std::optional<pdf::RenderRequest> m_running;
    std::shared_ptr<pdf::RenderCookie> m_runningCookie;
    QFutureWatcher<QImage> m_renderWatcher;
    QFutureWatcher<QList<QSizeF>> m_sizesWatcher;
    QFutureWatcher<QList<pdf::OutlineNode>> m_outlineWatcher;
    quint64 m_sizesFor = 0; // the document whose sizes were asked for

    QVariantAnimation m_animation;
    pdf::ViewState m_animFrom;
    pdf::ViewState m_animTarget;

    PageOverlayModel m_overlays;
    QList<FramePage> m_frame;
    bool m_dragging = false;
    QPointF m_lastDrag;
    // Last: it goes first, so no read reaches a half-destroyed item.
    FollowedBytes m_followed;
};

} // namespace zuvo
