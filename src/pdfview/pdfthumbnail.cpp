#include "pdfthumbnail.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace zuvo {

PdfThumbnail::PdfThumbnail(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        try {
            m_image = m_watcher.future().result();
            m_imageChanged = true;
            setStatus(Status::Ready);
        } catch (const std::exception &e) {
            qInfo("thumbnail not rendered: %s", e.what());
            m_image = QImage();
            m_imageChanged = true;
            setStatus(Status::Error);
        }
        update();
    });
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
    if (box.isEmpty() || (m_path.isEmpty() && m_bytes.isEmpty()) || box == m_requestedFor)
        return;
    m_requestedFor = box;
    setStatus(Status::Loading);
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_watcher.setFuture(pdf::renderThumbnail({m_name, m_path, m_bytes}, m_page - 1, size(), dpr, m_dpiCap));
}

QSGNode *PdfThumbnail::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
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
