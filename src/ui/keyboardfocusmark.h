#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// What a control tells the keyboard rule about itself, attached to it as
// `KeyboardFocus.discards: true` (see KeyboardFocus::discards). Interface
// thread.
class KeyboardFocusMark : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The control cancels work, removes or deletes something, or leaves
    // its screen (Back, Cancel, Remove, Delete, "Start a new one"): the keys
    // never move onto it by themselves, only when the user takes them there.
    Q_PROPERTY(bool discards READ discards WRITE setDiscards NOTIFY discardsChanged)
public:
    using QObject::QObject;

    bool discards() const { return m_discards; }
    void setDiscards(bool discards)
    {
        if (m_discards == discards)
            return;
        m_discards = discards;
        emit discardsChanged();
    }

signals:
    void discardsChanged();

private:
    bool m_discards = false;
};

} // namespace zuvo
