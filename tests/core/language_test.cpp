/*
 * Checks how the app language is chosen from an override and the system's list, how locale tags
 * are written, that both message sets answer with correct plurals, and that the shared L10n object
 * notifies only on a real change.
 */
#include "l10n/applocalizations.h"
#include "core/language.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace zuvo;

TEST(Language, Resolution)
{
    // An override, when present, decides even if it is unsupported, and then gives Spanish rather
    // than the system's English. Without one, an English system language such as en-US or en_GB
    // gives English, and anything else or an empty list gives Spanish.
    struct {
        std::optional<QString> override;
        QStringList system;
        const char *expected;
    } cases[] = {
        {std::nullopt, {"de-DE"}, "es"},        // any other language gives Spanish
        {std::nullopt, {"en-US", "de"}, "en"},
        {std::nullopt, {"en_GB"}, "en"},
        {std::nullopt, {"es-AR"}, "es"},
        {std::nullopt, {}, "es"},                 // no system language at all
        {QString("en"), {"es-ES"}, "en"},         // the override wins
        {QString("fr"), {"en-US"}, "es"},         // an unsupported override stays one
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveLanguage(c.override, c.system), QLatin1String(c.expected))
            << c.override.value_or("none").toStdString() << " / " << c.system.join(',').toStdString();
    // The legacy code iw maps to he, and the region is dropped.
    EXPECT_EQ(canonicalLanguageCode("iw-IL"), "he");
}

// Error reports carry the region too: Qt's short form drops the likely one.
TEST(Language, LocaleTagsKeepTheirRegion)
{
    const struct {
        const char *locale;
        const char *tag;
    } cases[] = {
        {"en_US", "en-US"}, {"es_ES", "es-ES"}, {"en_GB", "en-GB"},      {"de_AT", "de-AT"},
        {"zh_CN", "zh-CN"}, {"zh_TW", "zh-TW"}, {"sr_Latn_RS", "sr-Latn-RS"}, {"pt_BR", "pt-BR"},
        {"C", "en"},
    };
    // The script subtag is kept too; the C locale gives plain en.
    for (const auto &c : cases)
        EXPECT_EQ(localeTag(QLocale(QString::fromLatin1(c.locale))), QLatin1String(c.tag)) << c.locale;
}

TEST(MessageSets, BothSetsAnswerEveryMessage)
{
    const auto en = lookupAppLocalizations("en");
    // A regional code selects the base set, as its languageCode shows.
    const auto es = lookupAppLocalizations("es-MX");
    EXPECT_EQ(en->languageCode(), "en");
    EXPECT_EQ(es->languageCode(), "es");
    EXPECT_EQ(es->done(), QString::fromUtf8("Completado"));
    // Exactly 1 is singular; 0 is plural in both languages.
    EXPECT_EQ(en->minutesAgo(1), "1 minute ago");
    EXPECT_EQ(en->minutesAgo(0), "0 minutes ago");
    EXPECT_EQ(es->daysAgo(1), QString::fromUtf8("Hace 1 día"));
    EXPECT_EQ(es->daysAgo(3), QString::fromUtf8("Hace 3 días"));
    // An unsupported code throws std::invalid_argument rather than falling back.
    try {
        lookupAppLocalizations("fr");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            "AppLocalizations.delegate failed to load unsupported locale \"fr\""));
    }
}

TEST(MessageSets, QmlFacingSetSwitchesAndNotifies)
{
    L10n &l10n = L10n::instance();
    // Setting English first makes the switch to Spanish a real change, whatever language an
    // earlier test left.
    l10n.setLanguage("en");
    int changes = 0;
    auto connection = QObject::connect(&l10n, &L10n::changed, [&] { ++changes; });
    l10n.setLanguage("es");
    // Setting the same language again emits no second changed signal.
    l10n.setLanguage("es");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(l10n.keepEditing(), "Volver a editar");
    QObject::disconnect(connection);
}
