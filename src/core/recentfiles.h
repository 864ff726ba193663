#pragma once

#include "concurrency/workerfuture.h"
#include "clock.h"
#include "preferencestore.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One remembered file; a change makes a new record.
class RecentFile {
    Q_GADGET
    QML_VALUE_TYPE(recentFile)
    QML_UNCREATABLE("made by RecentFilesNotifier")
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(qint64 size MEMBER size CONSTANT)
    Q_PROPERTY(QDateTime openedAt MEMBER openedAt CONSTANT)
    Q_PROPERTY(bool favorite MEMBER favorite CONSTANT)
public:
    QString path; // the identity, compared exactly
    QString name;
    qint64 size = 0;
    QDateTime openedAt;
    bool favorite = false;

    bool operator==(const RecentFile &) const = default;
};

// The stored form under "recent_files_v1": a JSON array of objects with the
// keys path, name, size, openedAt (ms since the epoch) and favorite, in that
// order. Decoding drops every element that is not such an object and reads a
// text that is not a JSON array as an empty list.
QString encodeRecentFiles(const QList<RecentFile> &files);
QList<RecentFile> decodeRecentFiles(const QString &json);

// The PDF files opened from disk, newest first, at most kMaxEntries. Each
// operation sets the new list first (views rebuild at once), then writes it;
// the future answers whether the write succeeded. Interface thread.
class RecentFilesNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    Q_PROPERTY(QVariantList files READ filesForQml NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    static constexpr const char *kKey = "recent_files_v1";
    static constexpr int kMaxEntries = 50;

    RecentFilesNotifier(PreferenceStore &store, const Clock &clock, QObject *parent = nullptr);

    const QList<RecentFile> &files() const { return m_files; }
    int count() const { return int(m_files.size()); }

    // Puts the file at the top with the time now, keeping the favourite mark
    // of an entry with the same path; the oldest beyond the limit goes,
    // favourite or not.
    Q_INVOKABLE WorkerFuture<bool> record(const QString &name, const QString &path, qint64 size);
    Q_INVOKABLE WorkerFuture<bool> remove(const QString &path);
    Q_INVOKABLE WorkerFuture<bool> clear();
    // Saves even when no entry matched.
    Q_INVOKABLE WorkerFuture<bool> toggleFavorite(const QString &path);

signals:
    void changed();

private:
    QVariantList filesForQml() const;
    WorkerFuture<bool> save(QList<RecentFile> files);

    PreferenceStore &m_store;
    const Clock &m_clock;
    QList<RecentFile> m_files;
};

// The search text shared by the shell's search box, home and the Files
// screen: in memory only, "" at start, stored as typed.
class SearchQueryNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    using QObject::QObject;
    QString text() const { return m_text; }
    Q_INVOKABLE void set(const QString &text);
    // The box showing `shown` went away: its text no longer filters. A text
    // another box wrote since stays.
    void release(const QString &shown);

signals:
    void changed();

private:
    QString m_text;
};

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::RecentFile)
