/*
 * Shows one picture in the scene graph: either an image set directly, or bytes from setBytes, a
 * followed property or a model row. Bytes are not decoded where they arrive. A change marks the
 * item for polish, and updatePolish starts one background decode sized by decodeTarget and stamped
 * with m_generation, so only the newest answer is shown. show stores the picture and flags the
 * texture stale, and updatePaintNode then rebuilds the image node under a transform node laid out
 * by thumbnailPlacement.
 */
#include "imagethumbnail.h"

#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>

#include <algorithm>

namespace zuvo {

namespace {

int normalisedTurns(int turns)
{
    // Maps any integer to 0..3: -1 gives 3, 5 gives 1.
    return ((turns % 4) + 4) % 4;
}

QRectF centred(QSizeF size, QSizeF in)
{
    return {QPointF((in.width() - size.width()) / 2, (in.height() - size.height()) / 2), size};
}

} // namespace

ThumbnailPlacement thumbnailPlacement(QSize image, QSizeF box, bool cropped, int quarterTurns)
{
    const int turns = normalisedTurns(quarterTurns);
    // The item's box as the unturned picture sees it.
    const QSizeF frame = turns % 2 ? box.transposed() : box;
    ThumbnailPlacement placement;
    if (cropped) {
        placement.rect = QRectF(QPointF(0, 0), frame);
        // The largest frame-shaped part of the picture: a 400 by 300 picture in a square frame
        // shows the centred 300 by 300 square starting at x = 50.
        placement.source = centred(frame.scaled(QSizeF(image), Qt::KeepAspectRatio), QSizeF(image));
    } else {
        // A 400 by 300 picture in a 200 by 100 frame is drawn 133.3 by 100, starting at x = 33.3.
        placement.rect = centred(QSizeF(image).scaled(frame, Qt::KeepAspectRatio), frame);
        placement.source = QRectF(QPointF(0, 0), QSizeF(image));
    }
    // Read right to left on a point: the frame's centre is moved to the origin, turned, then put
    // on the box's centre, so a turned frame lands exactly on the item.
    placement.matrix.translate(float(box.width() / 2), float(box.height() / 2));
    placement.matrix.rotate(90.0f * float(turns), 0, 0, 1); // clockwise on a screen, y down
    placement.matrix.translate(float(-frame.width() / 2), float(-frame.height() / 2));
    return placement;
}

ImageThumbnail::ImageThumbnail(QQuickItem *parent)
    : QQuickItem(parent), m_followed([this](const QByteArray &bytes) { showBytesRead(bytes); })
{
    setFlag(ItemHasContents);
}

void ImageThumbnail::setImage(const QImage &image)
{
    ++m_generation; // a decode still running no longer answers
    m_fromBytes = false;
    // Forgetting the last target makes bytes given later decode even when the target is unchanged.
    m_decodedFor.reset();
    show(image);
    setStatus(image.isNull() ? Status::Empty : Status::Ready);
}

void ImageThumbnail::setBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_fromBytes = true;
    emit bytesChanged();
    decodeAgain();
}

void ImageThumbnail::setBytesFrom(QObject *object)
{
    if (m_followed.setObject(object))
        emit sourceChanged();
}

void ImageThumbnail::setBytesProperty(const QString &name)
{
    if (m_followed.setPropertyName(name))
        emit sourceChanged();
}

void ImageThumbnail::setModel(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    // The old model's three connections go first, so its signals stop reaching this.
    for (QMetaObject::Connection &connection : m_modelChanged)
        disconnect(connection);
    const bool hadModel = m_model != nullptr;
    m_model = model;
    // Only a picture that came from bytes is cleared; an image set directly stays.
    if (!model && hadModel && m_fromBytes)
        setBytes({}); // the picture was the model's
    if (model) {
        m_modelChanged[0] = connect(model, &QAbstractItemModel::dataChanged, this,
                                    [this](const QModelIndex &from, const QModelIndex &to) {
                                        if (m_row >= from.row() && m_row <= to.row())
                                            readModel();
                                    });
        m_modelChanged[1] = connect(model, &QAbstractItemModel::modelReset, this, &ImageThumbnail::readModel);
        m_modelChanged[2] = connect(model, &QObject::destroyed, this, [this] { setBytes({}); });
    }
    emit sourceChanged();
    readModel();
}

void ImageThumbnail::setModelRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    emit sourceChanged();
    readModel();
}

void ImageThumbnail::setModelRole(const QString &role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit sourceChanged();
    readModel();
}

void ImageThumbnail::readModel()
{
    if (!m_model || m_role.isEmpty())
        return;
    // An unknown role name gives -1 and a row out of range gives an invalid index; both show empty
    // bytes.
    const int role = m_model->roleNames().key(m_role.toUtf8(), -1);
    const QModelIndex at = m_model->index(m_row, 0);
    showBytesRead(role >= 0 && at.isValid() ? m_model->data(at, role).toByteArray() : QByteArray());
}

// The skip compares data pointer and size, not content: the same buffer handed back is skipped,
// while a new buffer with equal contents decodes again.
void ImageThumbnail::showBytesRead(const QByteArray &bytes)
{
    // Something else of the row or the object changed: the picture shown stays.
    if (m_fromBytes && bytes.constData() == m_bytes.constData() && bytes.size() == m_bytes.size())
        return;
    setBytes(bytes);
}

void ImageThumbnail::setDecodeWidth(int width)
{
    if (m_decodeWidth == width)
        return;
    m_decodeWidth = width;
    emit decodeSizeChanged();
    polish();
}

void ImageThumbnail::setDecodeSide(int side)
{
    if (m_decodeSide == side)
        return;
    m_decodeSide = side;
    emit decodeSizeChanged();
    polish();
}

void ImageThumbnail::setFillMode(FillMode mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    emit fillModeChanged();
    polish(); // a crop may need more pixels
    update();
}

void ImageThumbnail::setQuarterTurns(int turns)
{
    if (m_quarterTurns == turns)
        return;
    m_quarterTurns = turns;
    emit quarterTurnsChanged();
    polish();
    update();
}

std::optional<ImageTarget> ImageThumbnail::decodeTarget() const
{
    if (m_decodeWidth > 0)
        return ImageTarget::width(m_decodeWidth).asPreview();
    if (m_decodeSide > 0)
        return ImageTarget::longestSide(m_decodeSide).asPreview();
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A 100 by 50 item at ratio 2 is 200 by 100 device pixels; one quarter turn makes it 100 by
    // 200, which Fit asks for as a longest side of 200 and Crop as covering 100 by 200.
    QSize box = (size() * dpr).toSize();
    if (box.isEmpty())
        return std::nullopt;
    if (normalisedTurns(m_quarterTurns) % 2)
        box.transpose();
    return (m_fillMode == FillMode::Crop ? ImageTarget::covering(box)
                                         : ImageTarget::longestSide(std::max(box.width(), box.height())))
        .asPreview();
}

void ImageThumbnail::decodeAgain()
{
    ++m_generation;
    m_decodedFor.reset();
    if (m_bytes.isEmpty()) {
        show(QImage());
        setStatus(Status::Empty);
        return;
    }
    setStatus(Status::Loading);
    // The decode waits for the polish pass, so several changes before a frame cost one decode.
    polish();
}

void ImageThumbnail::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a new size matters; a move needs neither a new decode nor a new layout.
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        update();
    }
}

void ImageThumbnail::updatePolish()
{
    if (!m_fromBytes || m_bytes.isEmpty())
        return;
    const std::optional<ImageTarget> target = decodeTarget();
    // With no size yet, this waits for geometryChange; an unchanged target, as after a Fit resize
    // that keeps the longest side, starts no decode.
    if (!target || target == m_decodedFor)
        return;
    m_decodedFor = target;
    const quint64 generation = ++m_generation;
    setStatus(Status::Loading);
    WorkerFuture<std::optional<QImage>> decoded = runInBackground(
        WorkerPool::codec(), [bytes = m_bytes, target = *target] { return decodeImage(bytes, target); });
    onContext(this, decoded).then(this, [this, generation](QFuture<std::optional<QImage>> done) {
        if (generation != m_generation)
            return; // something newer was given meanwhile
        std::optional<QImage> image;
        try {
            // result() rethrows what the decode threw; that is logged and, like an empty answer,
            // ends as Error with an empty item.
            image = done.result();
        } catch (const std::exception &e) {
            qInfo("picture not decoded: %s", e.what());
        }
        show(image.value_or(QImage()));
        setStatus(image ? Status::Ready : Status::Error);
    });
}

void ImageThumbnail::show(const QImage &image)
{
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    m_textureStale = true;
    emit imageChanged();
    update();
}

void ImageThumbnail::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

QSGNode *ImageThumbnail::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *root = static_cast<QSGTransformNode *>(old);
    // When there is nothing to draw, the whole subtree goes and null tells the scene graph there
    // is no node.
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete root;
        return nullptr;
    }
    if (!root)
        root = new QSGTransformNode;
    // The tree is a transform node with one image node as its only child.
    auto *node = static_cast<QSGImageNode *>(root->firstChild());
    if (node && m_textureStale) {
        root->removeChildNode(node);
        delete node; // it owns the old texture and frees it
        node = nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(window()->createTextureFromImage(m_image));
        root->appendChildNode(node);
        m_textureStale = false;
    }
    // The placement is worked out on every paint, so a resize, a turn or a fill mode change needs
    // only update(), not a new texture.
    const ThumbnailPlacement placement =
        thumbnailPlacement(m_image.size(), size(), m_fillMode == FillMode::Crop, m_quarterTurns);
    node->setRect(placement.rect);
    node->setSourceRect(placement.source);
    root->setMatrix(placement.matrix);
    return root;
}

} // namespace zuvo
