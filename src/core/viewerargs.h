/*
 * A QML value type that carries a document's display name together with either a file path or its
 * bytes. It can only be made through fromPath or fromBytes, because the full constructor is
 * private; a default-constructed value has neither. QML reads the name, the path as text, whether
 * a path exists, and key. For bytes, key combines the name with the byte length, so two payloads
 * with the same name and length share a key, while operator== still tells them apart by their
 * contents.
 */
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zuvo {

// The viewer's route argument and an open document's identity: the display
// name and exactly one of a path or the bytes.
class ViewerArgs {
    Q_GADGET
    QML_VALUE_TYPE(viewerArgs)
    QML_UNCREATABLE("made by the opening routines")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString path READ pathText CONSTANT)
    Q_PROPERTY(bool hasPath READ hasPath CONSTANT)
    Q_PROPERTY(QString key READ key CONSTANT)
public:
    ViewerArgs() = default;
    static ViewerArgs fromPath(QString name, QString path) { return ViewerArgs(std::move(name), std::move(path), {}); }
    static ViewerArgs fromBytes(QString name, QByteArray bytes) { return ViewerArgs(std::move(name), {}, std::move(bytes)); }

    const QString &name() const { return m_name; }
    const std::optional<QString> &path() const { return m_path; }
    const std::optional<QByteArray> &bytes() const { return m_bytes; }
    bool hasPath() const { return m_path.has_value(); }
    QString pathText() const { return m_path.value_or(QString()); }

    // The path, or "mem:" + name + ":" + byte length (0 without bytes).
    QString key() const
    {
        // For example, fromBytes("a.pdf", 1200 bytes) gives "mem:a.pdf:1200".
        return m_path ? *m_path
                      : QStringLiteral("mem:") + m_name + QLatin1Char(':')
                            + QString::number(m_bytes ? m_bytes->size() : 0);
    }

    bool operator==(const ViewerArgs &o) const { return m_name == o.m_name && m_path == o.m_path && m_bytes == o.m_bytes; }

private:
    ViewerArgs(QString name, std::optional<QString> path, std::optional<QByteArray> bytes)
        : m_name(std::move(name)), m_path(std::move(path)), m_bytes(std::move(bytes)) {}
    QString m_name;
    std::optional<QString> m_path;
    std::optional<QByteArray> m_bytes;
};

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::ViewerArgs)
