#pragma once

#include "pdf/viewer/viewerdocument.h"

#include <QFutureWatcher>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One page drawn fitted and centred in the item, rendered on the PDF worker
// no finer than `dpiCap` dots per inch. Interface thread.
class PdfThumbnail : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path MEMBER m_path WRITE setPath NOTIFY sourceChanged)
    Q_PROPERTY(QByteArray bytes MEMBER m_bytes WRITE setBytes NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName MEMBER m_name NOTIFY sourceChanged)
    Q_PROPERTY(int page MEMBER m_page WRITE setPage NOTIFY sourceChanged) // 1-based
    Q_PROPERTY(qreal dpiCap MEMBER m_dpiCap WRITE setDpiCap NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum class Status { Empty, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit PdfThumbnail(QQuickItem *parent = nullptr);

    void setPath(const QString &path);
    void setBytes(const QByteArray &bytes);
    void setPage(int page);
    void setDpiCap(qreal dpi);
    Status status() const { return m_status; }
    QImage image() const { return m_image; }

signals:
    void sourceChanged();
    void statusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void setStatus(Status status);

    QString m_path;
    QByteArray m_bytes;
    QString m_name;
    int m_page = 1;
    qreal m_dpiCap = 96;
    Status m_status = Status::Empty;
    QImage m_image;
    bool m_imageChanged = false;
    QSize m_requestedFor;
    QFutureWatcher<QImage> m_watcher;
};

} // namespace zuvo
