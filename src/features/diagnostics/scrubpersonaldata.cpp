#include "scrubpersonaldata.h"

#include "scrubpaths.h"
#include "scrubtext.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>

// A hand-written scanner, not regular expressions: an error text may be long
// (a list of files, a long URL), and patterns that backtrack over runs of
// names and spaces took minutes on a few hundred kilobytes. Each pass below
// reads the text once and hands on a new one.
namespace zuvo {
namespace {

using namespace scrub;

// Decodes "%" and two hex digits; anything else ("50% done") stays as written.
// An escaped line break or other control character is data inside a name or
// an address, not the message's own layout: it becomes a space, so a path
// does not end at it.
QString decodePercents(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && isxdigit(uchar(bytes[i + 1])) && isxdigit(uchar(bytes[i + 2]))) {
            const char decoded = char(QByteArray::fromHex(bytes.mid(i + 1, 2)).at(0));
            out += uchar(decoded) < 0x20 || decoded == 0x7f ? ' ' : decoded;
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}

// Decoded until nothing changes: "%2540" is "%40" once, "@" twice. Each
// round shortens the text, so this ends; the cap only bounds the work.
QString decodeAllPercents(QString text)
{
    for (int round = 0; round < 16; ++round) {
        QString decoded = decodePercents(text);
        if (decoded == text)
            break;
        text = std::move(decoded);
    }
    return text;
}

// Builds the scrubbed text: what lies between the replacements is copied as
// it was; a text without any is handed back as it is.
class Rewriter {
public:
    explicit Rewriter(const QString &text) : m_text(text) {}
    // Copies up to `from`, writes `with` in place of the text up to `to`.
    void replace(qsizetype from, qsizetype to, QStringView with)
    {
        if (m_out.isNull())
            m_out.reserve(m_text.size());
        m_out += QStringView(m_text).sliced(m_copied, from - m_copied);
        m_out += with;
        m_copied = to;
    }
    // Where the text is still to be copied: nothing before it may change.
    qsizetype copied() const { return m_copied; }
    QString finish()
    {
        if (m_out.isNull())
            return m_text;
        m_out += QStringView(m_text).sliced(m_copied);
        return std::move(m_out);
    }

private:
    const QString &m_text;
    QString m_out;
    qsizetype m_copied = 0;
};

const QString kSecret = QStringLiteral("<secret>");

// E-mail addresses, in any script: a local part of word characters (with
// their combining marks) and ".+-", or a quoted one ("ana maria"@...); an
// at sign, fullwidth or small ones too; a host of one or more labels, with
// any of the dots host names are written with (bob@localhost,
// ana＠example．com). Not a script's frame before a URL ("onClicked@qrc:/...").
QString replaceEmails(const QString &text)
{
    const QStringView s(text);
    const qsizetype n = s.size();
    Rewriter out(text);
    for (qsizetype at = 0; at < n; ++at) {
        if (s[at] != u'@' && s[at] != u'\uFF20' && s[at] != u'\uFE6B')
            continue;
        qsizetype start = at;
        if (at - 2 >= out.copied() && s[at - 1] == u'"') {
            qsizetype open = at - 2;
            while (open > out.copied() && s[open] != u'"' && !isLineBreak(s[open]))
                --open;
            if (s[open] == u'"' && open < at - 2)
                start = open;
        }
        if (start == at)
            start = skipWordBack(s, at, out.copied(), u".+-");
        if (start == at)
            continue;
        qsizetype end = at + 1;
        for (qsizetype label = skipWord(s, end, u"-"); label > end; label = skipWord(s, end, u"-")) {
            end = label;
            if (end + 1 < n && isOneOf(s[end], u".\uFF0E\u3002\uFF61") && s[end + 1] != u'.')
                ++end;
            else
                break;
        }
        while (end > at + 1 && !isWord(codePointBefore(s, end)) && s[end - 1] != u'-')
            --end; // a sentence's full stop stays
        if (end == at + 1 || (end + 1 < n && s[end] == u':' && s[end + 1] == u'/')) {
            at = end - 1;
            continue;
        }
        out.replace(start, end, u"<email>");
        at = end - 1;
    }
    return out.finish();
}

// Characters of a parameter's or a header's name.
bool isNameCharBefore(QStringView s, qsizetype i) { return i > 0 && (s[i - 1] == u'-' || isWordBefore(s, i)); }

// Cookie and Set-Cookie headers: the rest of the line.
QString replaceCookieHeaders(const QString &text)
{
    const QStringView s(text);
    Rewriter out(text);
    for (qsizetype i = s.indexOf(u"cookie", 0, Qt::CaseInsensitive); i >= 0;
         i = s.indexOf(u"cookie", i + 1, Qt::CaseInsensitive)) {
        const qsizetype start = hasAt(s, i - 4, u"set-") ? i - 4 : i;
        const qsizetype nameEnd = i + 6;
        if (start < out.copied() || isNameCharBefore(s, start) || skipWord(s, nameEnd, u"-") > nameEnd)
            continue;
        const qsizetype colon = skipSpaces(s, nameEnd);
        if (colon == s.size() || s[colon] != u':')
            continue;
        const qsizetype value = skipBlanks(s, colon + 1);
        qsizetype end = value;
        while (end < s.size() && !isLineBreak(s[end]))
            ++end;
        if (end > value) {
            out.replace(value, end, kSecret);
            i = end - 1;
        }
    }
    return out.finish();
}

// Profile folders where no path may begin ("x/home/ana"): their names. Not
// in the app's own resources ("qrc:/Zuvo/features/home/...").
QString replaceProfileFolders(const QString &text)
{
    const QStringView s(text);
    const qsizetype n = s.size();
    Rewriter out(text);
    const auto skipResource = [&](qsizetype i) {
        while (i < n && !s[i].isSpace() && !isOneOf(s[i], u"\"'`"))
            ++i;
        return i;
    };
    // The end of a profile's name from `i`: up to a separator, white space or
    // a double quote.
    const auto nameEnd = [&](qsizetype i, QStringView stops) {
        while (i < n && !s[i].isSpace() && s[i] != u'"' && !isOneOf(s[i], stops))
            ++i;
        return i;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const bool resource = (s[i] == u':' && i + 1 < n && s[i + 1] == u'/')
                              || ((s[i] == u'q' || s[i] == u'Q') && hasAt(s, i, u"qrc:"));
        if (resource && !isWordBefore(s, i)) {
            i = skipResource(i) - 1;
            continue;
        }
        if (s[i] != u'/' && !(isAsciiLetter(s[i]) && i + 1 < n && s[i + 1] == u':'))
            continue;
        qsizetype name = -1;
        QStringView placeholder;
        QStringView stops = u"/";
        if (s.sliced(i).startsWith(u"/home/")) {
            name = i + 6;
            placeholder = u"/home/<user>";
        } else if (s.sliced(i).startsWith(u"/Users/")) {
            name = i + 7;
            placeholder = u"/Users/<user>";
        } else if (isAsciiLetter(s[i]) && i + 9 < n && s[i + 1] == u':' && isSlash(s[i + 2])
                   && hasAt(s, i + 3, u"users") && isSlash(s[i + 8])) {
            name = i + 9;
            placeholder = uR"(C:\Users\<user>)";
            stops = u"/\\";
        }
        if (name < 0)
            continue;
        const qsizetype end = nameEnd(name, stops);
        if (end > name) {
            out.replace(i, end, placeholder);
            i = end - 1;
        }
    }
    return out.finish();
}

// "Bearer <token>" and "Basic <base64>": the scheme stays, the credentials go.
QString replaceAuthorizations(const QString &text)
{
    const QStringView s(text);
    const qsizetype n = s.size();
    Rewriter out(text);
    for (qsizetype i = 0; i < n; ++i) {
        if ((s[i] != u'b' && s[i] != u'B') || isWordBefore(s, i))
            continue;
        const bool bearer = hasAt(s, i, u"bearer");
        const qsizetype scheme = bearer ? 6 : hasAt(s, i, u"basic") ? 5 : 0;
        if (scheme == 0 || i + scheme == n || !s[i + scheme].isSpace())
            continue;
        const qsizetype start = skipSpaces(s, i + scheme);
        qsizetype end = start;
        while (end < n && (isAsciiAlnum(s[end]) || isOneOf(s[end], bearer ? u"._~+/-" : u"+/")))
            ++end;
        if (end - start < (bearer ? 1 : 8))
            continue;
        while (end < n && s[end] == u'=')
            ++end;
        out.replace(i + scheme, end, u" <secret>");
        i = end - 1;
    }
    return out.finish();
}

bool isBase64Url(QChar c) { return isAsciiAlnum(c) || c == u'_' || c == u'-'; }

// The value of a base64url character.
int base64UrlValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
        return u - u'0' + 52;
    return u == u'-' ? 62 : 63;
}

// Whether a token's first part is a JSON object in base64url, as a JWT's
// header is: "eyJ" when it starts {", "eyA" or "ewo" when white space
// follows the brace, and white space may come before it.
bool isJsonHeader(QStringView part)
{
    // Up to twelve bytes, from whole groups of four characters.
    const qsizetype groups = std::min<qsizetype>(part.size() / 4, 4);
    for (qsizetype g = 0; g < groups; ++g) {
        int bits = 0;
        for (qsizetype k = 0; k < 4; ++k)
            bits = bits << 6 | base64UrlValue(part[g * 4 + k]);
        for (int shift : {16, 8, 0}) {
            const uchar byte = uchar(bits >> shift);
            if (byte == '{')
                return true;
            if (!isspace(byte))
                return false;
        }
    }
    return false;
}

// JSON Web Tokens, signed (three parts) or encrypted (five, some of them
// empty).
QString replaceWebTokens(const QString &text)
{
    const QStringView s(text);
    const qsizetype n = s.size();
    Rewriter out(text);
    qsizetype runEnd = 0; // the end of the current run of base64url characters
    for (qsizetype i = 0; i < n; ++i) {
        if (!isBase64Url(s[i]) || s[i] == u'-' || isWordBefore(s, i))
            continue;
        if (i >= runEnd)
            for (runEnd = i; runEnd < n && isBase64Url(s[runEnd]);)
                ++runEnd;
        if (runEnd == n || s[runEnd] != u'.') { // no part follows: no token starts in this run
            i = runEnd - 1;
            continue;
        }
        if (!isJsonHeader(s.sliced(i, runEnd - i)))
            continue;
        qsizetype end = runEnd;
        while (end < n && s[end] == u'.') {
            ++end;
            while (end < n && isBase64Url(s[end]))
                ++end;
        }
        if (s[end - 1] == u'.' && end - 1 > runEnd)
            --end; // a sentence's full stop
        out.replace(i, end, kSecret);
        i = end - 1;
    }
    return out.finish();
}

// Whether `name` ends in `ending` (ASCII, lower case) in any letter case.
bool endsWithAnyCase(QStringView name, QStringView ending)
{
    if (name.size() < ending.size())
        return false;
    for (qsizetype k = 1; k <= ending.size(); ++k) {
        const char16_t c = name[name.size() - k].unicode();
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != ending[ending.size() - k].unicode())
            return false;
    }
    return true;
}

// Names whose values are secrets, in any letter case. Those ending in one of
// these are secrets wherever they appear ("X-Api-Key: ...", "PHPSESSID=...");
bool hasSecretEnding(QStringView name)
{
    static const QStringView endings[] = {u"token",      u"secret",    u"password",   u"passwd",     u"apikey",
                                          u"api_key",    u"api-key",   u"credential", u"signature",  u"hmac",
                                          u"sessid",     u"sessionid", u"session_id", u"session-id", u"cookie"};
    for (QStringView ending : endings)
        if (endsWithAnyCase(name, ending))
            return true;
    return false;
}

// these short ones only as a parameter or a JSON name ("error code: 5" is no
// secret).
bool isSecretName(QStringView name)
{
    static const QStringView shortNames[] = {u"key", u"code", u"sig", u"sid", u"auth", u"session"};
    if (hasSecretEnding(name))
        return true;
    for (QStringView shortName : shortNames)
        if (name.size() == shortName.size() && endsWithAnyCase(name, shortName))
            return true;
    return false;
}

// The opening quote of a JSON string value after a name's closing quote at
// `i` (`: "`); -1 when none follows.
qsizetype jsonValueAfter(QStringView s, qsizetype i)
{
    i = skipSpaces(s, i);
    if (i == s.size() || s[i] != u':')
        return -1;
    i = skipSpaces(s, i + 1);
    return i < s.size() && s[i] == u'"' ? i : -1;
}

// The closing quote of the JSON string opened at `open`; a string cut off
// ends with its line.
qsizetype jsonStringEnd(QStringView s, qsizetype open)
{
    qsizetype i = open + 1;
    while (i < s.size() && s[i] != u'"' && !isLineBreak(s[i]))
        i += s[i] == u'\\' && i + 1 < s.size() && !isLineBreak(s[i + 1]) ? 2 : 1;
    return std::min(i, s.size());
}

// Values of secret names: in JSON ("refreshToken": "..."), as a name/value
// pair ({"name": "Set-Cookie", "value": "..."}), as a parameter (key=...)
// and after a label (token: ...).
QString replaceNamedSecrets(const QString &text)
{
    const QStringView s(text);
    const qsizetype n = s.size();
    Rewriter out(text);
    qsizetype i = 0;
    while (i < n) {
        if (!(s[i] == u'-' || isWord(codePointAt(s, i))) || isNameCharBefore(s, i)) {
            ++i;
            continue;
        }
        const qsizetype nameEnd = skipWord(s, i, u"-");
        const QStringView name = s.sliced(i, nameEnd - i);
        const bool secret = isSecretName(name);
        if (i > 0 && s[i - 1] == u'"' && nameEnd < n && s[nameEnd] == u'"') {
            const qsizetype open = jsonValueAfter(s, nameEnd + 1);
            if (open >= 0 && secret) {
                const qsizetype close = jsonStringEnd(s, open);
                out.replace(open + 1, close, kSecret);
                i = close;
                continue;
            }
            if (open >= 0 && name.compare(u"name", Qt::CaseInsensitive) == 0) {
                // {"name": "<a secret name>", "value": "..."}
                const qsizetype close = jsonStringEnd(s, open);
                const QStringView named = s.sliced(open + 1, close - open - 1);
                const qsizetype comma = close < n ? skipSpaces(s, close + 1) : n;
                const qsizetype key = comma < n && s[comma] == u',' ? skipSpaces(s, comma + 1) : n;
                const qsizetype value = hasAt(s, key, u"\"value\"") ? jsonValueAfter(s, key + 7) : -1;
                const QStringView last = named.sliced(named.lastIndexOf(u'.') + 1);
                if (value >= 0 && skipWord(last, 0, u"-") == last.size() && isSecretName(last)) {
                    const qsizetype valueEnd = jsonStringEnd(s, value);
                    out.replace(value + 1, valueEnd, kSecret);
                    i = valueEnd;
                    continue;
                }
            }
            i = nameEnd;
            continue;
        }
        // A value up to the next separator, unless it is a placeholder already.
        const auto replaceValue = [&](qsizetype start, QStringView stops) {
            qsizetype end = start;
            while (end < n && !s[end].isSpace() && !isOneOf(s[end], stops))
                ++end;
            if (end > start && !s.sliced(start).startsWith(kSecret))
                out.replace(start, end, kSecret);
            return std::max(end, nameEnd);
        };
        if (secret && nameEnd < n && s[nameEnd] == u'=') {
            i = replaceValue(nameEnd + 1, u"&\"',;");
            continue;
        }
        if (hasSecretEnding(name)) {
            const qsizetype colon = skipSpaces(s, nameEnd);
            if (colon < n && s[colon] == u':') {
                i = replaceValue(skipSpaces(s, colon + 1), u"\"',;&");
                continue;
            }
        }
        i = nameEnd;
    }
    return out.finish();
}

} // namespace

QString scrubPersonalData(const QString &text)
{
    // "alice%40example.com" and "%2Fhome%2Fana" are what they encode, however
    // often they were encoded.
    QString out = decodeAllPercents(text);
    out = replaceEmails(out);
    out = replaceCookieHeaders(out);
    out = scrubPaths(out);
    out = replaceProfileFolders(out);
    out = replaceAuthorizations(out);
    out = replaceWebTokens(out);
    out = replaceNamedSecrets(out);
    return out;
}

} // namespace zuvo
