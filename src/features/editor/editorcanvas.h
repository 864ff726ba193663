#pragma once

#include "editorcontroller.h" // completes the property type for moc

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace zuvo {



// The page editor's canvas: the rendered page, then the overlays, block
// outlines, selection and handles, all on one surface so highlights can
// multiply with the page. The item covers only the visible part of the
// canvas area; `boxRect` places the page box (logical pixels, item
// coordinates, usually partly outside when zoomed), so a drag repaints the
// viewport rather than a page-sized texture. Interface thread.
class EditorCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::EditorController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QRectF boxRect READ boxRect WRITE setBoxRect NOTIFY boxRectChanged)
    // The theme colour of the selection and the text block outlines.
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(bool shadowEnabled MEMBER m_shadowEnabled NOTIFY accentChanged)
public:
    explicit EditorCanvas(QQuickItem *parent = nullptr);

    EditorController *controller() const { return m_controller; }
    void setController(EditorController *controller);
    QRectF boxRect() const { return m_boxRect; }
    void setBoxRect(const QRectF &rect);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void controllerChanged();
    void boxRectChanged();
    void accentChanged();

private:
    QPointer<EditorController> m_controller;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_imageChanged;
    QRectF m_boxRect;
    QColor m_accent = QColor(0xFF2F6FED);
    bool m_shadowEnabled = true;
};

} // namespace zuvo
