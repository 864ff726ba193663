#pragma once

#include "concurrency/workerfuture.h"

#include <QObject>
#include <QVariantList>
#include <QFuture>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppLocalizations;
class AppState;
class PreferenceStore;

// One row of the what's-new card.
struct WhatsNewItem {
    QString icon;
    QString (*title)(const AppLocalizations &);
    QString (*body)(const AppLocalizations &);
};
// The rows of this version, in order.
const QList<WhatsNewItem> &whatsNewItems();

// Whether the what's-new card is to be shown. Its first value is worked out
// once, from the stored version seen and the first-run flag. Interface thread.
class WhatsNewNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WhatsNew)
    QML_SINGLETON
    Q_PROPERTY(bool value READ value NOTIFY changed)
    // Maps {icon, title, body} in the active language.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    static constexpr const char *kSeenKey = "whatsnew_seen_v1";

    explicit WhatsNewNotifier(PreferenceStore &store, QObject *parent = nullptr);

    // The holder of the running state container, made on first use.
    static WhatsNewNotifier &of(AppState &state);
    static WhatsNewNotifier *create(QQmlEngine *, QJSEngine *);

    // Seen this version: false; else a user who finished the first run:
    // true; else a new user: stores this version (unwaited) and is false.
    static bool build(PreferenceStore &store);

    bool value() const { return m_value; }
    QVariantList items() const;
    static QString version();

    Q_INVOKABLE void show();
    // Hides the card, then stores this version as seen.
    Q_INVOKABLE WorkerFuture<bool> dismiss();

signals:
    void changed();
    void itemsChanged();

private:
    void setValue(bool value);

    PreferenceStore &m_store;
    bool m_value;
};

} // namespace zuvo
