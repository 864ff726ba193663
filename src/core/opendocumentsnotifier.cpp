/*
 * Keeps the list of open documents free of duplicate viewerKey values, emits changed only when the
 * list really changes, and hands the list to QML as variants.
 */
#include "opendocumentsnotifier.h"

namespace zuvo {

void OpenDocumentsNotifier::add(const ViewerArgs &args)
{
    const QString key = viewerKey(args);
    // This is a linear scan. A duplicate key returns without a signal, so the entry added first is
    // kept.
    for (const ViewerArgs &open : m_documents)
        if (viewerKey(open) == key)
            return;
    m_documents.append(args);
    emit changed();
}

void OpenDocumentsNotifier::remove(const ViewerArgs &args)
{
    const QString key = viewerKey(args);
    if (m_documents.removeIf([&](const ViewerArgs &open) { return viewerKey(open) == key; }) > 0)
        emit changed();
}

QVariantList OpenDocumentsNotifier::documentsForQml() const
{
    QVariantList list;
    for (const ViewerArgs &args : m_documents)
        list << QVariant::fromValue(args);
    return list;
}

} // namespace zuvo
