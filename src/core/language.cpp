/*
 * Reduces locale names to a bare language code, picks the interface language from an override or
 * the system list, and builds a BCP-47 tag that keeps the region. resolveLanguage passes its
 * candidate through canonicalLanguageCode before matching it.
 */
#include "language.h"

namespace zuvo {

QString canonicalLanguageCode(const QString &localeName)
{
    // The name is cut at the first '-' and then at the first '_', so "pt_BR", "zh-Hant-TW" and
    // "EN" give "pt", "zh" and "en"; an empty name stays empty.
    QString code = localeName.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    static const struct {
        const char *deprecated;
        const char *current;
    } replacements[] = {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"},
                        {"mo", "ro"}, {"tl", "fil"}, {"no", "nb"}, {"sh", "sr"}};
    for (const auto &r : replacements)
        if (code == QLatin1String(r.deprecated))
            return QString::fromLatin1(r.current);
    return code;
}

QString resolveLanguage(const std::optional<QString> &override, const QStringList &systemLanguages)
{
    QString candidate;
    if (override)
        candidate = *override;
    else if (!systemLanguages.isEmpty())
        candidate = systemLanguages.first();
    // With no override and no system languages the candidate is empty, so the code matches nothing
    // and Spanish is chosen; an override set to an empty string does the same.
    const QString code = canonicalLanguageCode(candidate);
    for (const char *supported : {"en", "es"})
        if (code == QLatin1String(supported))
            return code;
    return QStringLiteral("es");
}

QString localeTag(const QLocale &locale)
{
    QString tag = locale.bcp47Name();
    if (locale.territory() == QLocale::AnyTerritory)
        return tag;
    // For en_US, bcp47Name gives "en" and the region is "-US", so the result is "en-US"; a tag
    // that already ends in its region is returned unchanged.
    const QString region = QLatin1Char('-') + QLocale::territoryToCode(locale.territory());
    if (!tag.endsWith(region))
        tag += region;
    return tag;
}

} // namespace zuvo
