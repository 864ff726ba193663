#include "leavingrows.h"

#include <QEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>

namespace zuvo {

LeavingRows::LeavingRows(QObject *parent) : QObject(parent) {}

LeavingRows::~LeavingRows()
{
    for (const Kept &kept : std::as_const(m_rows)) {
        if (!kept.row)
            continue;
        kept.row->removeEventFilter(this);
        if (kept.deleteAsked) {
            if (auto *item = qobject_cast<QQuickItem *>(kept.row.data()))
                item->setParentItem(nullptr);
            delete kept.row.data();
        }
    }
}

void LeavingRows::keep(QObject *row)
{
    if (!row || std::any_of(m_rows.cbegin(), m_rows.cend(), [row](const Kept &k) { return k.row == row; }))
        return;
    row->installEventFilter(this);
    auto *item = qobject_cast<QQuickItem *>(row);
    m_rows.append({row, item ? item->parentItem() : nullptr, false});
    QTimer::singleShot(m_grace, this, [this, row = QPointer<QObject>(row)] {
        if (row)
            release(row);
    });
}

int LeavingRows::waiting() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Kept &k) { return k.row && k.deleteAsked; }));
}

bool LeavingRows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::DeferredDelete)
        return QObject::eventFilter(watched, event);
    const auto kept = std::find_if(m_rows.begin(), m_rows.end(), [watched](const Kept &k) { return k.row == watched; });
    if (kept == m_rows.end())
        return QObject::eventFilter(watched, event);
    // Ours from now: hidden under the item it was in, so a reader still
    // finds the list it was part of and says no more than the next focus;
    // out of its parent object (nothing finds it, nothing deletes it with
    // the list), and out of the script engine's reach.
    kept->deleteAsked = true;
    if (auto *item = qobject_cast<QQuickItem *>(watched)) {
        item->setVisible(false);
        item->setParentItem(kept->under);
    }
    watched->setParent(nullptr);
    QQmlEngine::setObjectOwnership(watched, QQmlEngine::CppOwnership);
    return true;
}

void LeavingRows::release(QObject *row)
{
    const auto kept = std::find_if(m_rows.begin(), m_rows.end(), [row](const Kept &k) { return k.row == row; });
    if (kept == m_rows.end())
        return;
    const bool deleteAsked = kept->deleteAsked;
    m_rows.erase(kept);
    m_rows.removeIf([](const Kept &k) { return !k.row; });
    row->removeEventFilter(this);
    if (deleteAsked) {
        if (auto *item = qobject_cast<QQuickItem *>(row))
            item->setParentItem(nullptr);
        row->deleteLater();
    }
}

} // namespace zuvo
