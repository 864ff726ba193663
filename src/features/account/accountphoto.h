#pragma once

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zuvo {

// The most an account picture's file may be: a profile photo is a few
// dozen kilobytes.
inline constexpr qint64 kAccountPhotoMaxBytes = 2 * 1024 * 1024;

// The user's picture at `address` (https only) fetched through the app's
// HTTP layer (at most kAccountPhotoMaxBytes, bounded in time) and decoded
// through the picture gate to cover `box` pixels, as every picture of the
// app is, within a preview's share of the budget (a thumbnail never holds
// hundreds of MB). Nothing for any failure: another scheme, no answer, a status
// other than 2xx, a body too large, bytes that are no picture the app
// reads. The answer comes on `context`'s thread; nothing once it is gone.
// Interface thread.
QFuture<std::optional<QImage>> loadAccountPhoto(const QUrl &address, QSize box, QObject *context);

// The user's picture clipped to a circle, cropped to fill the item, loaded
// with loadAccountPhoto at the item's size in device pixels. `shown` is
// false until a picture is in and whenever it cannot be had: the avatar
// then shows the initials.
class AccountPhotoItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountPhoto)
    Q_PROPERTY(QUrl address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    explicit AccountPhotoItem(QQuickItem *parent = nullptr);

    QUrl address() const { return m_address; }
    void setAddress(const QUrl &address);
    bool shown() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

    void paint(QPainter *painter) override;

signals:
    void addressChanged();
    void shownChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reload();
    QSize pixelBox() const;

    QUrl m_address;
    QImage m_picture;
    QSize m_loadedBox;
    int m_loadNumber = 0;
};

} // namespace zuvo
