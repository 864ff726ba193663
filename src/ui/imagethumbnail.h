#pragma once

#include "pictures/imagecodec.h"
#include "ui/followedbytes.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// Where a picture goes in an item: `rect` (in the unturned frame) shows the
// `source` part of the picture, and `matrix` turns that frame into the item.
struct ThumbnailPlacement {
    QRectF rect;
    QRectF source;
    QMatrix4x4 matrix;
};

// The placement of an `image`-sized picture in a `box`-sized item, turned
// clockwise by `quarterTurns` (any integer). Fitted: the whole picture,
// centred, as large as fits. Cropped: the item filled by the centred part
// of the picture that has the item's shape.
ThumbnailPlacement thumbnailPlacement(QSize image, QSizeF box, bool cropped, int quarterTurns);

// The app's one picture item: shows an image a controller gives (`image`) or
// the picture in `bytes`, decoded on the codec pool no larger than asked
// (`decodeWidth`, `decodeSide`, or else the item's own size in device
// pixels). Whatever was given last wins; the picture shown stays until the
// next one is decoded. Bytes that are no picture give the Error status and
// an empty item. Interface thread.
//
//   ImageThumbnail { image: controller.preview; quarterTurns: controller.turns }
//
// Bytes are read in C++, never handed through a QML property (a script
// value would keep them after the view is gone): from a property of an
// object (FollowedBytes), or a list's from its model (`model`, `modelRow`,
// `modelRole`), again as the property or the row changes.
//
//   ImageThumbnail { bytesFrom: ocr; bytesProperty: "preview" }
//   ImageThumbnail { model: list.model; modelRow: index; modelRole: "bytes"; decodeWidth: 220 }
class ImageThumbnail : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The picture shown (given, or decoded from bytes); setting it shows it at once.
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    // The encoded picture (JPEG, PNG, WebP, ...) decoded and shown: given
    // in C++, read from `bytesFrom`'s property `bytesProperty`, or from the
    // model; never from a script, which would keep a copy.
    Q_PROPERTY(QByteArray bytes READ bytes SCRIPTABLE false NOTIFY bytesChanged)
    Q_PROPERTY(QObject *bytesFrom READ bytesFrom WRITE setBytesFrom NOTIFY sourceChanged)
    Q_PROPERTY(QString bytesProperty READ bytesProperty WRITE setBytesProperty NOTIFY sourceChanged)
    // The bytes in `modelRole` (by name) of `modelRow` of `model`, followed as they change.
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY sourceChanged)
    Q_PROPERTY(int modelRow READ modelRow WRITE setModelRow NOTIFY sourceChanged)
    Q_PROPERTY(QString modelRole READ modelRole WRITE setModelRole NOTIFY sourceChanged)
    // Decode bytes at most this wide (0: unset; wins over decodeSide).
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeSizeChanged)
    // Decode bytes with the longer side at most this (0: unset).
    Q_PROPERTY(int decodeSide READ decodeSide WRITE setDecodeSide NOTIFY decodeSizeChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    // Clockwise quarter turns applied when drawing (the picture is not changed).
    Q_PROPERTY(int quarterTurns READ quarterTurns WRITE setQuarterTurns NOTIFY quarterTurnsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The pixel size of the picture shown, before the quarter turns.
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
public:
    enum class Status { Empty, Loading, Ready, Error };
    Q_ENUM(Status)
    enum class FillMode { Fit, Crop };
    Q_ENUM(FillMode)

    explicit ImageThumbnail(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    QObject *bytesFrom() const { return m_followed.object(); }
    void setBytesFrom(QObject *object);
    QString bytesProperty() const { return m_followed.propertyName(); }
    void setBytesProperty(const QString &name);
    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    int modelRow() const { return m_row; }
    void setModelRow(int row);
    QString modelRole() const { return m_role; }
    void setModelRole(const QString &role);
    int decodeWidth() const { return m_decodeWidth; }
    void setDecodeWidth(int width);
    int decodeSide() const { return m_decodeSide; }
    void setDecodeSide(int side);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    int quarterTurns() const { return m_quarterTurns; }
    void setQuarterTurns(int turns);
    Status status() const { return m_status; }
    QSize imageSize() const { return m_image.size(); }

    // What bytes are decoded at now; nothing while the item has no size
    // and no decode size is set.
    std::optional<ImageTarget> decodeTarget() const;

signals:
    void imageChanged();
    void bytesChanged();
    void sourceChanged();
    void decodeSizeChanged();
    void fillModeChanged();
    void quarterTurnsChanged();
    void statusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void show(const QImage &image);
    void setStatus(Status status);
    void decodeAgain();
    void readModel();
    void showBytesRead(const QByteArray &bytes);

    QImage m_image;
    QByteArray m_bytes;
    QPointer<QAbstractItemModel> m_model;
    int m_row = -1;
    QString m_role;
    QMetaObject::Connection m_modelChanged[3];
    bool m_fromBytes = false; // the bytes were given last
    int m_decodeWidth = 0;
    int m_decodeSide = 0;
    FillMode m_fillMode = FillMode::Fit;
    int m_quarterTurns = 0;
    Status m_status = Status::Empty;
    std::optional<ImageTarget> m_decodedFor; // the target of the latest decode asked
    quint64 m_generation = 0;                // a decode answers only if still the latest
    bool m_textureStale = false;
    // Last: it goes first, so no read reaches a half-destroyed item.
    FollowedBytes m_followed;
};

} // namespace zuvo
