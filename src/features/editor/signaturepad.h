#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace zuvo {

// One stroke of the pen, in the pad's logical pixels, in drawing order.
using SignatureStroke = QList<QPointF>;

// Paints strokes in the signature ink: round caps and joins, 3.2 wide; a
// stroke of one point is a dot of radius 1.6. Any thread.
void paintSignatureStrokes(QPainter &painter, const QList<SignatureStroke> &strokes);

// The strokes as a PNG with a transparent background, cropped to their box
// grown by 10 pixels (never past the pad) and drawn three times larger.
// Empty bytes when there is nothing to draw or the encoder fails.
QByteArray exportSignaturePng(const QList<SignatureStroke> &strokes, QSizeF padSize);

// The signature pad's state: the strokes drawn so far and the pad's size.
// The pad dialog forwards pointer input here; `use` exports the drawing once.
// Interface thread.
class SignaturePad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF padSize READ padSize WRITE setPadSize NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool canUse READ canUse NOTIFY changed)
public:
    static constexpr int kMargin = 10;  // pad pixels kept around the strokes
    static constexpr int kScale = 3;    // picture pixels per pad pixel
    static constexpr int kMaxSide = 4000;

    using QObject::QObject;

    const QList<SignatureStroke> &strokes() const { return m_strokes; }
    QSizeF padSize() const { return m_padSize; }
    void setPadSize(QSizeF size);
    bool empty() const { return m_strokes.isEmpty(); }
    bool canUse() const { return !empty() && !m_exporting; }

    // A drag start begins a stroke; each update extends the last one.
    Q_INVOKABLE void press(QPointF p);
    Q_INVOKABLE void move(QPointF p);
    Q_INVOKABLE void clear();
    // Exports once: nothing without strokes, before the pad has a size or
    // after the first call. Emits used() with the PNG (empty when the encoder
    // gave none) and answers it.
    Q_INVOKABLE QByteArray use();

signals:
    void changed();
    void used(const QByteArray &png);

private:
    QList<SignatureStroke> m_strokes;
    QSizeF m_padSize;
    bool m_exporting = false;
};

// The pad's drawing surface: white, rounded, bordered, with the strokes.
class SignaturePadCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::SignaturePad *pad READ pad WRITE setPad NOTIFY padChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY padChanged)
public:
    explicit SignaturePadCanvas(QQuickItem *parent = nullptr);

    SignaturePad *pad() const { return m_pad; }
    void setPad(SignaturePad *pad);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void padChanged();

private:
    QPointer<SignaturePad> m_pad;
    QColor m_border = QColor(0xDD, 0xDD, 0xE2);
};

} // namespace zuvo
