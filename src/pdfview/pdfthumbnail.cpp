/*
 * Shows one PDF page as a thumbnail item, fitted and centred. The source setters clear
 * m_requestedFor and call polish. updatePolish then starts a render sized to the box, either
 * through the shared document with a cancel cookie or through renderThumbnail, which opens the
 * path or bytes. The watcher's finished handler stores m_rendered, turns it through showTurned
 * into m_image and sets the status. updatePaintNode uploads m_image as a new texture whenever it
 * changed. m_requestedFor stops a repeated render for a box size already asked for.
 */
#include "pdfthumbnail.h"

#include "pdf/enginedocument.h"
#include "pdf/viewer/viewerlayout.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QTransform>

namespace zuvo {

PdfThumbnail::PdfThumbnail(QQuickItem *parent)
    : QQuickItem(parent), m_followed([this](const QByteArray &bytes) {
          // Only bytes with a different data pointer or size are taken, so the same shared bytes
          // announced again do not restart a render.
          if (bytes.constData() != m_bytes.constData() || bytes.size() != m_bytes.size())
              setBytes(bytes);
      })
{
    setFlag(ItemHasContents);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        try {
            m_rendered = m_watcher.future().result();
            showTurned();
            setStatus(Status::Ready);
        } catch (const std::exception &e) {
            // A failure of a cancelled render is ignored, so it cannot overwrite the image or
            // status of the newer request.
            if (m_cookie && m_cookie->isCancelled())
                return; // replaced by a newer request
            qInfo("thumbnail not rendered: %s", e.what());
            m_rendered = QImage();
            m_image = QImage();
            m_imageChanged = true;
            setStatus(Status::Error);
        }
        update();
    });
}

PdfThumbnail::~PdfThumbnail() { cancelRender(); }

void PdfThumbnail::cancelRender()
{
    if (m_cookie)
        m_cookie->cancel();
}

void PdfThumbnail::setDocument(ThumbnailDocument *document)
{
    if (document == m_document)
        return;
    cancelRender();
    m_document = document;
    m_requestedFor = {};
    emit sourceChanged();
    polish();
}

void PdfThumbnail::setQuarterTurns(int turns)
{
    // Brought into 0..3 even for negative input: -1 gives 3, and 5 gives 1.
    turns = ((turns % 4) + 4) % 4;
    if (turns == m_turns)
        return;
    // An odd difference swaps the orientation: 1 to 2 swaps, 1 to 3 does not.
    const bool swapped = (turns - m_turns) % 2 != 0;
    m_turns = turns;
    emit quarterTurnsChanged();
    showTurned(); // at once, from the image at hand
    update();
    if (swapped) { // the page now fits the box the other way round
        m_requestedFor = {};
        polish();
    }
}

void PdfThumbnail::showTurned()
{
    // Positive angles of QTransform turn clockwise on screen, so each turn is 90 degrees
    // clockwise.
    m_image = m_turns == 0 || m_rendered.isNull() ? m_rendered
                                                   : m_rendered.transformed(QTransform().rotate(90.0 * m_turns));
    m_imageChanged = true;
}

void PdfThumbnail::setPath(const QString &path)
{
    m_path = path;
    m_requestedFor = {};
    emit sourceChanged();
    polish();
}

void PdfThumbnail::setBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_requestedFor = {};
    emit sourceChanged();
    polish();
}

void PdfThumbnail::setBytesFrom(QObject *object)
{
    if (m_followed.setObject(object))
        emit sourceChanged();
}

void PdfThumbnail::setBytesProperty(const QString &name)
{
    if (m_followed.setPropertyName(name))
        emit sourceChanged();
}

void PdfThumbnail::setPage(int page)
{
    m_page = page;
    m_requestedFor = {};
    emit sourceChanged();
    polish();
}

void PdfThumbnail::setDpiCap(qreal dpi)
{
    m_dpiCap = dpi;
    m_requestedFor = {};
    emit sourceChanged();
    polish();
}

void PdfThumbnail::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void PdfThumbnail::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void PdfThumbnail::updatePolish()
{
    const QSize box = size().toSize();
    // Nothing is rendered for an empty box or a missing source. A box equal to m_requestedFor was
    // already requested; the setters clear it to force a new render.
    if (box.isEmpty() || (!m_document && m_path.isEmpty() && m_bytes.isEmpty()) || box == m_requestedFor)
        return;
    m_requestedFor = box;
    setStatus(Status::Loading);
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (!m_document) {
        // The page is 0-based here. This path sets no cookie and does not fit the box to the
        // turns.
        watch(m_watcher, pdf::renderThumbnail({m_name, m_path, m_bytes}, m_page - 1, size(), dpr, m_dpiCap));
        return;
    }
    // Odd turns stand the page on its side: it is fitted into the box turned.
    const QSizeF fitInto = m_turns % 2 ? size().transposed() : size();
    const QSizeF points = m_document->pageSize(m_page - 1);
    // An empty page size yields an error at once, without a render.
    if (points.isEmpty()) {
        m_rendered = QImage();
        showTurned();
        setStatus(Status::Error);
        update();
        return;
    }
    // The previous render is cancelled before its cookie is replaced, so the finished handler can
    // tell a stale failure apart.
    cancelRender();
    m_cookie = std::make_shared<pdf::RenderCookie>();
    watch(m_watcher, m_document->render(m_page - 1, pdf::thumbnailPixelSize(points, fitInto, dpr, m_dpiCap), m_cookie));
}

QSGNode *PdfThumbnail::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    // Returning no node clears whatever was drawn.
    if (m_image.isNull()) {
        delete node;
        return nullptr;
    }
    if (node && m_imageChanged) {
        delete node; // a fresh node owns the new texture and frees the old one
        node = nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    // Fitted and centred.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    return node;
}

} // namespace zuvo
