#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace zuvo {

// The language code with deprecated subtags replaced ("iw" -> "he"), region
// dropped ("en-GB" -> "en"), lower case.
QString canonicalLanguageCode(const QString &localeName);

// The message set to show: the override when set, else the system's first
// preferred language; English or Spanish when the code matches, Spanish for
// anything else or nothing.
QString resolveLanguage(const std::optional<QString> &override,
                        const QStringList &systemLanguages);

// The locale as a full BCP-47 tag with its region ("en-US", "sr-Latn-RS"):
// Qt's bcp47Name() drops a region that is the language's most likely one
// ("en_US" gives "en").
QString localeTag(const QLocale &locale);

} // namespace zuvo
