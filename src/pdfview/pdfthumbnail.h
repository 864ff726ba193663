#pragma once

#include "pdf/viewer/viewerdocument.h"
#include "thumbnaildocument.h"
#include "ui/followedbytes.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One page drawn fitted and centred in the item, rendered on the PDF worker
// no finer than `dpiCap` dots per inch. The page comes from `document` when
// one is set (a grid shares one open document; the render is cancelled when
// the item goes or asks for another), else from `path` or `bytes`, opened
// per render. `quarterTurns` turns the page as drawn clockwise on top of its
// own rotation. Interface thread.
class PdfThumbnail : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path MEMBER m_path WRITE setPath NOTIFY sourceChanged)
    // Read from `bytesFrom`'s property `bytesProperty` in C++ (FollowedBytes), or given in C++.
    Q_PROPERTY(QByteArray bytes READ bytes SCRIPTABLE false NOTIFY sourceChanged)
    Q_PROPERTY(QObject *bytesFrom READ bytesFrom WRITE setBytesFrom NOTIFY sourceChanged)
    Q_PROPERTY(QString bytesProperty READ bytesProperty WRITE setBytesProperty NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName MEMBER m_name NOTIFY sourceChanged)
    Q_PROPERTY(int page MEMBER m_page WRITE setPage NOTIFY sourceChanged) // 1-based
    Q_PROPERTY(qreal dpiCap MEMBER m_dpiCap WRITE setDpiCap NOTIFY sourceChanged)
    Q_PROPERTY(zuvo::ThumbnailDocument *document READ document WRITE setDocument NOTIFY sourceChanged)
    Q_PROPERTY(int quarterTurns READ quarterTurns WRITE setQuarterTurns NOTIFY quarterTurnsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum class Status { Empty, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit PdfThumbnail(QQuickItem *parent = nullptr);
    ~PdfThumbnail() override;

    void setPath(const QString &path);
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    QObject *bytesFrom() const { return m_followed.object(); }
    void setBytesFrom(QObject *object);
    QString bytesProperty() const { return m_followed.propertyName(); }
    void setBytesProperty(const QString &name);
    void setPage(int page);
    void setDpiCap(qreal dpi);
    ThumbnailDocument *document() const { return m_document; }
    void setDocument(ThumbnailDocument *document);
    int quarterTurns() const { return m_turns; }
    void setQuarterTurns(int turns);
    Status status() const { return m_status; }
    QImage image() const { return m_image; } // as drawn, turned

signals:
    void sourceChanged();
    void statusChanged();
    void quarterTurnsChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void setStatus(Status status);
    void cancelRender();
    void showTurned();

    QString m_path;
    QByteArray m_bytes;
    QString m_name;
    int m_page = 1;
    qreal m_dpiCap = 96;
    Status m_status = Status::Empty;
    QPointer<ThumbnailDocument> m_document;
    int m_turns = 0;
    std::shared_ptr<pdf::RenderCookie> m_cookie;
    QImage m_rendered; // the page as the engine drew it
    QImage m_image;    // turned by m_turns
    bool m_imageChanged = false;
    QSize m_requestedFor;
    QFutureWatcher<QImage> m_watcher;
    // Last: it goes first, so no read reaches a half-destroyed item.
    FollowedBytes m_followed;
};

} // namespace zuvo
