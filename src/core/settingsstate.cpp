/*
 * Loads the theme, language and flag preferences from the store at construction and writes each
 * set back. Each set updates memory and emits only on a real change, but writes every time, even
 * when the value is unchanged; the store's futures are dropped.
 */
#include "settingsstate.h"

#include "language.h"

namespace zuvo {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode_v1");
const QString kLocaleKey = QStringLiteral("locale_v1");

const char *modeName(ThemeModeNotifier::Mode mode)
{
    switch (mode) {
    case ThemeModeNotifier::System:
        return "system";
    case ThemeModeNotifier::Dark:
        return "dark";
    case ThemeModeNotifier::Light:
        break;
    }
    // Light has no return of its own and falls through to here.
    return "light";
}
} // namespace

ThemeModeNotifier::ThemeModeNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_mode(Light)
{
    const QString stored = store.getString(kThemeKey);
    // The mode starts as Light, so a missing or unknown stored value leaves it Light.
    for (Mode mode : {System, Light, Dark})
        if (stored == QLatin1String(modeName(mode)))
            m_mode = mode; // exact match only: "Dark" stays light
}

void ThemeModeNotifier::set(Mode mode)
{
    if (m_mode != mode) {
        m_mode = mode;
        emit modeChanged();
    }
    m_store.setString(kThemeKey, QLatin1String(modeName(mode)));
}

LocaleNotifier::LocaleNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    const QString stored = store.getString(kLocaleKey);
    // An empty stored value means the language follows the system.
    if (!stored.isEmpty())
        m_override = stored;
}

void LocaleNotifier::set(const QString &code)
{
    const std::optional<QString> next =
        code.isEmpty() ? std::nullopt : std::optional<QString>(canonicalLanguageCode(code));
    if (next != m_override) {
        m_override = next;
        emit changed();
    }
    if (m_override)
        m_store.setString(kLocaleKey, *m_override);
    else
        m_store.remove(kLocaleKey);
}

FlagNotifier::FlagNotifier(PreferenceStore &store, QString key, QObject *parent)
    : QObject(parent), m_store(store), m_key(std::move(key)), m_value(store.getBool(m_key))
{
}

void FlagNotifier::set(bool value)
{
    if (m_value != value) {
        m_value = value;
        emit changed();
    }
    m_store.setBool(m_key, value);
}

void TourRequestNotifier::request()
{
    // The count only grows, so every request changes it and watchers react even to a repeated ask.
    ++m_count;
    emit changed();
}

} // namespace zuvo
