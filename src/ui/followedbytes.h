#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The bytes an item shows (a picture, a document), read in C++ from a
// property of another object (`bytesFrom`, `bytesProperty` in QML) and read
// again on the property's notify signal. Bytes handed through a QML binding
// become a script value that holds them until the engine's next
// collection, long after the view is gone. Interface thread.
//
//   ImageThumbnail { bytesFrom: ocr; bytesProperty: "preview" }
namespace zuvo {

class FollowedBytes : public QObject {
    Q_OBJECT
public:
    // `changed` is told the bytes each time they are read again (empty while
    // there is no object, no such property, or once the object is gone).
    explicit FollowedBytes(std::function<void(const QByteArray &)> changed, QObject *parent = nullptr);

    QObject *object() const { return m_object; }
    QString propertyName() const { return m_property; }
    // Each reads the bytes again; false when it was so already.
    bool setObject(QObject *object);
    bool setPropertyName(const QString &name);

private slots:
    void read();

private:
    void follow();

    QPointer<QObject> m_object;
    QString m_property;
    QMetaObject::Connection m_notify;
    QMetaObject::Connection m_destroyed;
    std::function<void(const QByteArray &)> m_changed;
};

} // namespace zuvo
