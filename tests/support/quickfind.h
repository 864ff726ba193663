#pragma once

#include <QQuickItem>
#include <QQuickWindow>

namespace zuvo::test {

// The visible items of that name in the window, in tree order (repeater and
// loader items have no QObject parent, so the item tree is walked).
inline QList<QQuickItem *> findVisibleItems(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> items{window->contentItem()}, found;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->objectName() == name && items[i]->isVisible())
            found << items[i];
        items += items[i]->childItems();
    }
    return found;
}

inline QQuickItem *findVisibleItem(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> found = findVisibleItems(window, name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace zuvo::test
