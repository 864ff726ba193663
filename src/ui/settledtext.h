#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// A text that follows `text` once it has stayed the same for `delayMs`, so
// what changes on every keystroke is told once the typing pauses. An empty
// text is taken at once: a message that went away is never told late.
// With no delay it follows at once. Interface thread.
class SettledText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int delayMs READ delayMs WRITE setDelayMs NOTIFY delayMsChanged)
    Q_PROPERTY(QString settled READ settled NOTIFY settledChanged)
public:
    explicit SettledText(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int delayMs() const { return m_timer.interval(); }
    void setDelayMs(int ms);
    QString settled() const { return m_settled; }

signals:
    void textChanged();
    void delayMsChanged();
    void settledChanged();

private:
    void settle();

    QString m_text;
    QString m_settled;
    QTimer m_timer;
};

} // namespace zuvo
