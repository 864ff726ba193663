/*
 * Decides whether the what's-new card shows and lists its rows. The first value is computed once
 * at construction from the stored seen version. show and dismiss flip it afterwards. One notifier
 * lives as a direct child of AppState and is shared with QML as a C++-owned singleton.
 */
#include "whatsnewnotifier.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "ui/uikit.h"

#include <QJSEngine>

#ifndef ZUVO_BLOG_ADDRESS
// Used only when the build defines no blog address.
#define ZUVO_BLOG_ADDRESS "zuvopdf.app/blog"
#endif

namespace zuvo {

const QList<WhatsNewItem> &whatsNewItems()
{
    // Built once. The texts are functions, not strings, so each call to items() reads them in the
    // current language.
    static const QList<WhatsNewItem> items{
        {QStringLiteral("photo_library"), [](const AppLocalizations &m) { return m.whatsNewImageToolsTitle(); },
         [](const AppLocalizations &m) { return m.whatsNewImageToolsBody(); }},
        {QStringLiteral("image"), [](const AppLocalizations &m) { return m.whatsNewWebpTitle(); },
         [](const AppLocalizations &m) { return m.whatsNewWebpBody(); }},
        {QStringLiteral("palette:outlined"), [](const AppLocalizations &m) { return m.whatsNewIconsTitle(); },
         [](const AppLocalizations &m) { return m.whatsNewIconsBody(); }},
        {QStringLiteral("menu_book"), [](const AppLocalizations &m) { return m.whatsNewBlogTitle(); },
         [](const AppLocalizations &m) {
             return m.whatsNewBlogBody() + QStringLiteral(ZUVO_BLOG_ADDRESS) + QLatin1Char('.');
         }},
    };
    return items;
}

WhatsNewNotifier::WhatsNewNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_value(build(store))
{
    // A language change re-emits itemsChanged so QML fetches items again.
    connect(&L10n::instance(), &L10n::changed, this, &WhatsNewNotifier::itemsChanged);
}

WhatsNewNotifier &WhatsNewNotifier::of(AppState &state)
{
    // Only direct children are searched, and the first call creates the notifier parented to
    // state, so each AppState gets one.
    if (auto *existing = state.findChild<WhatsNewNotifier *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new WhatsNewNotifier(state.sharedPrefs(), &state);
}

WhatsNewNotifier *WhatsNewNotifier::create(QQmlEngine *, QJSEngine *)
{
    WhatsNewNotifier *notifier = &of(AppState::instance());
    // Keeps the QML engine from deleting an object that AppState owns.
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

QString WhatsNewNotifier::version() { return UiKit::version(); }

bool WhatsNewNotifier::build(PreferenceStore &store)
{
    if (store.getString(kSeenKey) == version())
        return false;
    // This flag is read only when the stored version differs, so a returning user sees the card
    // once per new version.
    if (store.getBool(QStringLiteral("onboarding_done_v1")))
        return true;
    // Marks a brand-new user as having seen this version without waiting on the write.
    store.setString(kSeenKey, version());
    return false;
}

QVariantList WhatsNewNotifier::items() const
{
    const AppLocalizations &texts = L10n::instance().current();
    QVariantList list;
    for (const WhatsNewItem &item : whatsNewItems())
        list << QVariantMap{{QStringLiteral("icon"), item.icon},
                            {QStringLiteral("title"), item.title(texts)},
                            {QStringLiteral("body"), item.body(texts)}};
    return list;
}

void WhatsNewNotifier::setValue(bool value)
{
    // Unchanged values emit nothing.
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

void WhatsNewNotifier::show() { setValue(true); }

WorkerFuture<bool> WhatsNewNotifier::dismiss()
{
    // The card hides at once; the returned future only reports the store write.
    setValue(false);
    return m_store.setString(kSeenKey, version());
}

} // namespace zuvo
