#pragma once

#include <QChar>
#include <QStringView>

#include <cstddef>

// Characters as the personal-data scrubber reads them. Every scan of the
// scrubber moves forward through the text, or back over one run it then
// consumes, so the whole scrub stays linear in the text's length.
namespace zuvo::scrub {

// What a rule of the scrubber found: the text from `from` to `to` becomes
// `with`; a null `with` keeps it as written, and no other rule reads it.
struct Match {
    qsizetype from;
    qsizetype to;
    QStringView with;
};

// The code point at `i` (a surrogate pair read whole); `length` gets its
// UTF-16 length.
inline char32_t codePointAt(QStringView s, qsizetype i, qsizetype *length = nullptr)
{
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    }
    if (length)
        *length = 1;
    return s[i].unicode();
}

// The code point that ends just before `i`.
inline char32_t codePointBefore(QStringView s, qsizetype i, qsizetype *length = nullptr)
{
    if (s[i - 1].isLowSurrogate() && i >= 2 && s[i - 2].isHighSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(s[i - 2], s[i - 1]);
    }
    if (length)
        *length = 1;
    return s[i - 1].unicode();
}

// A word character of any script: letters, digits, connectors, and the
// combining marks that carry the vowels of Devanagari or Thai.
inline bool isWord(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

inline bool isWordBefore(QStringView s, qsizetype i) { return i > 0 && isWord(codePointBefore(s, i)); }

inline bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool isAsciiAlnum(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }
inline bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }
inline bool isSlash(QChar c) { return c == u'/' || c == u'\\'; }
// A literal set is read as it is: made into a view, it would be measured at
// every call.
template <std::size_t N> bool isOneOf(QChar c, const char16_t (&set)[N])
{
    for (std::size_t k = 0; k + 1 < N; ++k)
        if (c.unicode() == set[k])
            return true;
    return false;
}

inline bool isOneOf(QChar c, QStringView set)
{
    for (QChar member : set)
        if (c == member)
            return true;
    return false;
}

// Past the word characters, and those of `extra`, from `i`.
inline qsizetype skipWord(QStringView s, qsizetype i, QStringView extra = {})
{
    qsizetype length = 1;
    while (i < s.size() && (isOneOf(s[i], extra) || isWord(codePointAt(s, i, &length))))
        i += isOneOf(s[i], extra) ? 1 : length;
    return i;
}

// Back over the word characters, and those of `extra`, before `i`, not
// below `floor`.
inline qsizetype skipWordBack(QStringView s, qsizetype i, qsizetype floor, QStringView extra = {})
{
    qsizetype length = 1;
    while (i > floor && (isOneOf(s[i - 1], extra) || isWord(codePointBefore(s, i, &length))))
        i -= isOneOf(s[i - 1], extra) ? 1 : length;
    return i < floor ? floor : i;
}

// Past white space, line breaks included.
inline qsizetype skipSpaces(QStringView s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// Past white space on this line.
inline qsizetype skipBlanks(QStringView s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace() && !isLineBreak(s[i]))
        ++i;
    return i;
}

// Whether `word` (ASCII, lower case), in any letter case, is written at `i`.
// Asked at most places of the text, so it folds the case itself.
inline bool hasAt(QStringView s, qsizetype i, QStringView word)
{
    if (i < 0 || i + word.size() > s.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = s[i + k].unicode();
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != word[k].unicode())
            return false;
    }
    return true;
}

} // namespace zuvo::scrub
