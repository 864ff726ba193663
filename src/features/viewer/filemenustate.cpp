/*
 * Backs the File menu. Its setters emit a signal only on a real change, and rows() rebuilds the
 * filtered recent list on every read. QML therefore re-reads the rows each time rowsChanged fires,
 * including when the attached RecentFilesNotifier reports a change.
 */
#include "filemenustate.h"

#include "core/formatting.h"

namespace zuvo {

QList<RecentFile> filterRecentFiles(const QList<RecentFile> &files, const QString &filter)
{
    if (filter.isEmpty())
        return files;
    // Both sides are lower-cased and any substring matches, so "rep" finds "Report.pdf".
    const QString needle = filter.toLower();
    QList<RecentFile> matching;
    for (const RecentFile &file : files)
        if (file.name.toLower().contains(needle))
            matching.append(file);
    return matching;
}

void FileMenuState::setPane(int pane)
{
    if (m_pane == pane)
        return;
    m_pane = pane;
    emit paneChanged();
}

void FileMenuState::setFilter(const QString &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit rowsChanged();
}

void FileMenuState::setRecentFiles(RecentFilesNotifier *files)
{
    if (m_recentFiles == files)
        return;
    // The old notifier's connections to this object are dropped so a replaced list no longer
    // refreshes the rows.
    if (m_recentFiles)
        disconnect(m_recentFiles, nullptr, this, nullptr);
    m_recentFiles = files;
    if (files)
        connect(files, &RecentFilesNotifier::changed, this, &FileMenuState::rowsChanged);
    emit rowsChanged();
}

QVariantList FileMenuState::rows() const
{
    QVariantList rows;
    // No notifier attached, or one already destroyed (the QPointer nulls it), gives no rows.
    if (!m_recentFiles)
        return rows;
    for (const RecentFile &file : filterRecentFiles(m_recentFiles->files(), m_filter))
        rows.append(QVariantMap{{QStringLiteral("name"), file.name},
                                {QStringLiteral("path"), file.path},
                                {QStringLiteral("size"), formatBytes(file.size)}});
    return rows;
}

} // namespace zuvo
