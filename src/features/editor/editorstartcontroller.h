#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace zuvo {

// The "/open-editor" card: one editor tool introduced, and a PDF opened into
// the editor with it. The three cards are the catalog's editor entries
// (signing, covering, and editing for every other tool). Interface thread.
class EditorStartController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's tool name, already resolved ("text" when it named none).
    Q_PROPERTY(QString tool READ tool WRITE setTool NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
public:
    explicit EditorStartController(QObject *parent = nullptr);

    QString tool() const { return m_tool; }
    void setTool(const QString &tool);
    QString title() const;
    QString subtitle() const;
    QString icon() const;
    QColor color() const;

    // The open dialog for one PDF, then the editor with the tool; a cancel
    // leaves the card as it is.
    Q_INVOKABLE void openPdf(QQuickItem *view);

signals:
    void changed();

private:
    // The catalog entry the card shows: "signature", "redact" or "editText".
    QString entryTool() const;

    QString m_tool = QStringLiteral("text");
};

} // namespace zuvo
