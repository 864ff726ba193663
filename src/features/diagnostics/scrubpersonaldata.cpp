#include "scrubpersonaldata.h"

#include "scrubpaths.h"
#include "scrubtext.h"

#include "l10n/applocalizations.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include <pwd.h>
#include <unistd.h>

// A hand-written scanner, not regular expressions: an error text may be long
// (a list of files, a long URL), and patterns that backtrack over runs of
// names and spaces took minutes on a few hundred kilobytes. One scan runs a
// table of rules; each rule answers in constant time where nothing of its
// kind starts, or keeps what it read ahead, so the scan stays linear.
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

// The code of the ASCII letter, digit, "_", "-" or "/" that "u00XX" at `i`
// escapes; 0 for none.
char16_t escapedNameCharAt(QStringView s, qsizetype i)
{
    if (!hasAt(s, i, u"u00") || i + 5 > s.size())
        return 0;
    const QChar high = s[i + 3], low = s[i + 4];
    const auto hex = [](QChar c) {
        return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : (c.unicode() | 0x20) - u'a' + 10;
    };
    const bool isHex = [&] {
        for (QChar c : {high, low})
            if (!((c >= u'0' && c <= u'9') || ((c.unicode() | 0x20) >= u'a' && (c.unicode() | 0x20) <= u'f')))
                return false;
        return true;
    }();
    if (!isHex)
        return 0;
    const char16_t c = char16_t(hex(high) * 16 + hex(low));
    return isAsciiAlnum(QChar(c)) || c == u'_' || c == u'-' || c == u'/' ? c : 0;
}

// Slashes and the characters of names as JSON and other escapers write them
// read as what they are: "\/" (with any number of backslashes, as JSON
// inside JSON gives), "\u002F" and "\x2F", and "\u0077" for "w". A path or
// a secret's name written so ({"pass\u0077ord": ...}) is then seen as the
// path or the name it is.
QString unescapeSlashes(const QString &text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    const QStringView s = text;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] != u'\\') {
            out += s[i++];
            continue;
        }
        qsizetype end = i;
        while (end < s.size() && s[end] == u'\\')
            ++end;
        if (end < s.size() && s[end] == u'/') {
            out += u'/';
            i = end + 1;
        } else if (const char16_t c = escapedNameCharAt(s, end)) {
            out += QChar(c);
            i = end + 5;
        } else if (hasAt(s, end, u"x2f")) {
            out += u'/';
            i = end + 3;
        } else {
            out += s.sliced(i, end - i);
            i = end;
        }
    }
    return out;
}

const QStringView kSecret = u"<secret>";
const QStringView kEmail = u"<email>";
const QStringView kUser = u"<user>";

// Characters of a parameter's or a header's name.
bool isNameCharBefore(QStringView s, qsizetype i) { return i > 0 && (s[i - 1] == u'-' || isWordBefore(s, i)); }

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

// `text` (base64url, without padding) decoded; a last group of one
// character, which no bytes encode, is dropped.
QByteArray decodeBase64Url(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    int bits = 0, count = 0;
    for (QChar c : text) {
        bits = bits << 6 | base64UrlValue(c);
        if (++count == 4) {
            bytes += char(bits >> 16);
            bytes += char(bits >> 8);
            bytes += char(bits);
            bits = count = 0;
        }
    }
    if (count >= 2)
        bytes += char(bits >> (count * 6 - 8));
    if (count == 3)
        bytes += char(bits >> 2);
    return bytes;
}

// Whether a token's first part may be a JSON object in base64url, as a JWT's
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

bool equalsAnyCase(QStringView word, QStringView lower) { return word.size() == lower.size() && endsWithAnyCase(word, lower); }

// How much a name tells of its value.
enum class SecretName {
    none,
    // A bare short name ("key", "auth", "code", "sig", "sid", "session"): a
    // secret as a parameter or a JSON name, a word of the app's after a label
    // ("key: Escape", "auth: failed").
    bare,
    // A secret wherever it appears, as a label too.
    always,
};

// The words of a name: split at "_", "-" and ".", and where the letter case
// turns ("refreshToken", "AWSAccessKeyId" = AWS Access Key Id).
template <typename Visit> void forEachWord(QStringView name, Visit visit)
{
    const auto isUpper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const auto isLower = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    qsizetype start = 0;
    for (qsizetype k = 0; k <= name.size(); ++k) {
        const bool cut = k == name.size() || isOneOf(name[k], u"_-.");
        const bool turn = k > start && k < name.size() && isUpper(name[k])
                          && (isLower(name[k - 1])
                              || (isUpper(name[k - 1]) && k + 1 < name.size() && isLower(name[k + 1])));
        if (cut || turn) {
            if (k > start)
                visit(name.sliced(start, k - start));
            start = cut ? k + 1 : k;
        }
    }
}

// Names whose values are secrets, in any letter case, by their words: secret,
// token, password, passwd, pwd, passphrase, credential, signature,
// authorization, hmac, otp and the Spanish contraseña (plurals too)
// anywhere; key, auth, sig, pass, pin and the Spanish clave joined to other words
// (api_key, AWSAccessKeyId, X-Auth-User, smtp_pass); those alone, "code",
// "session" and "sid" alone. Names run together end in one of their own
// ("PHPSESSID", "csrftoken").
SecretName secretName(QStringView name)
{
    if (name.size() < 3) // shorter than any secret's name: most words of a sentence
        return SecretName::none;
    static const QStringView kAlways[] = {u"secret",     u"token",     u"password",      u"passwd",
                                          u"pwd",        u"passphrase", u"credential",   u"signature",
                                          u"authorization", u"hmac",   u"otp",          u"contraseña",
                                          u"contrasena"};
    static const QStringView kJoined[] = {u"key", u"auth", u"sig", u"pass", u"pin", u"clave"};
    static const QStringView kEndings[] = {u"token",  u"secret", u"password",  u"passwd",     u"apikey",
                                           u"sessid", u"sessionid", u"session_id", u"session-id",
                                           u"cookie", u"credential", u"signature", u"hmac"};
    int words = 0;
    bool always = false, joined = false;
    forEachWord(name, [&](QStringView word) {
        ++words;
        const QStringView singular = word.size() > 3 && (word.back() == u's' || word.back() == u'S') ? word.chopped(1) : word;
        for (QStringView w : kAlways)
            always |= equalsAnyCase(word, w) || equalsAnyCase(singular, w);
        for (QStringView w : kJoined)
            joined |= equalsAnyCase(word, w) || equalsAnyCase(singular, w);
    });
    if (always || (joined && words > 1))
        return SecretName::always;
    for (QStringView ending : kEndings)
        if (endsWithAnyCase(name, ending))
            return SecretName::always;
    if (joined || equalsAnyCase(name, u"code") || equalsAnyCase(name, u"session") || equalsAnyCase(name, u"sid"))
        return SecretName::bare;
    return SecretName::none;
}

bool isSecretName(QStringView name) { return secretName(name) != SecretName::none; }

// Names whose values are an account's name, in any letter case ("USER",
// "LOGNAME", "username"), as the environment and login records write them.
bool isUserName(QStringView name)
{
    static const QStringView kNames[] = {u"user",   u"username",  u"user_name", u"userid",
                                         u"user_id", u"logname",  u"sudo_user"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](QStringView n) { return equalsAnyCase(name, n); });
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The words of the app's own error and log texts (its engine's, its script
// engine's and its own) that its messages do not hold. Among them the words
// that tell a state rather than a value after a secret's name ("the password
// is incorrect", "the token is expired").
const QStringView kLogWords[] = {
    // states
    u"not", u"no", u"now", u"still", u"too", u"being", u"a", u"an", u"the", u"set", u"unset", u"empty", u"blank",
    u"missing", u"required", u"needed", u"wrong", u"incorrect", u"correct", u"invalid", u"valid", u"expired",
    u"revoked", u"null", u"none", u"nil", u"undefined", u"ok", u"okay", u"weak", u"strong", u"short", u"long",
    u"changed", u"locked", u"unknown", u"stored", u"saved", u"shown", u"hidden", u"incomplete", u"accepted",
    u"rejected", u"used", u"in", u"on", u"of", u"for",
    // the engine's, the script engine's and the app's own error words
    u"mupdf", u"warning", u"object", u"xref", u"tree", u"marker", u"broken", u"trying", u"syntax", u"stream",
    u"typeerror", u"referenceerror", u"rangeerror", u"property", u"defined", u"uncaught", u"qml", u"renderpage",
    u"bad", u"token", u"target", u"key", u"decode", u"usable", u"premature", u"encoding", u"colour", u"map",
    u"written", u"space", u"worker", u"waited", u"pool", u"outside", u"reply", u"user", u"json", u"secure",
    u"random", u"bytes", u"keyring", u"lasts", u"closes"};

// Whether `word` is a word of the app's own texts, in any letter case: of
// its messages in both languages, or of its error and log texts. Any thread.
bool isAppWord(QStringView word)
{
    static const QSet<QString> words = [] {
        const QStringList &messages = appMessageWords();
        QSet<QString> all(messages.begin(), messages.end());
        for (QStringView w : kLogWords)
            all.insert(w.toString());
        return all;
    }();
    return words.contains(word.toString().toLower());
}

bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

uint hexValue(QChar c) { return isDigit(c) ? c.unicode() - u'0' : (c.unicode() | 0x20) - u'a' + 10; }

// Past the digits from `i`.
qsizetype skipDigits(QStringView s, qsizetype i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// Whether a numeric account id is a person's: from 1000 up, as Debian
// gives them to people's own accounts and groups and directory services
// give them beyond 65535; root, services, the range Debian keeps for the
// system (60000 to 65535, "nobody" among them) are no one's.
bool isPersonalId(QStringView digits)
{
    bool ok = false;
    const qlonglong id = digits.size() <= 10 ? digits.toLongLong(&ok) : -1;
    return ok && id >= 1000 && !(id >= 60000 && id <= 65535) && id < 4294967295;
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

// Whether a name/value pair's name names a secret: its last dotted part
// ("Set-Cookie", "auth.token").
bool namesSecret(QStringView named)
{
    const QStringView last = named.sliced(named.lastIndexOf(u'.') + 1);
    return skipWord(last, 0, u"-") == last.size() && isSecretName(last);
}

// The text once through: at each position the rules of the table are asked
// in turn, and the first that finds something has it; what it matched no
// other rule reads. The order settles overlaps: a resource is the app's own,
// an address is whole before its host reads as a path, a Cookie header's
// line goes whole before its parts read as parameters.
class Scanner {
public:
    Scanner(const QString &text, const MachineNames &names) : m_text(text), m_s(text), m_paths(m_s), m_names(names)
    {
        for (const QStringList &list : {QStringList{names.host}, names.users, names.people})
            for (const QString &name : list)
                if (!name.isEmpty()) {
                    m_firstLetters += name[0].toLower();
                    m_firstLetters += name[0].toUpper();
                    if (isAppWord(name))
                        m_appWordNames.insert(name);
                }
    }

    QString run();

private:
    using Rule = std::optional<Match> (Scanner::*)(qsizetype);
    static const Rule kRules[];

    // The app's and Qt's own resources ("qrc:/...", ":/Zuvo/..."): kept as written.
    std::optional<Match> resource(qsizetype i)
    {
        const QStringView s = m_s;
        const bool resource = (s[i] == u':' && i + 1 < s.size() && s[i + 1] == u'/')
                              || ((s[i] == u'q' || s[i] == u'Q') && hasAt(s, i, u"qrc:"));
        if (!resource || isWordBefore(s, i))
            return {};
        // A bare ":/" only at the app's own roots: ":/home/ana/..." is a path
        // like any other. "qrc:" names nothing but compiled-in files.
        static constexpr QStringView kRoots[] = {u":/Zuvo/", u":/assets/", u":/fonts/", u":/qt/",
                                                 u":/qt-project.org/"};
        if (s[i] == u':' && std::none_of(std::begin(kRoots), std::end(kRoots),
                                         [&](QStringView r) { return s.sliced(i).startsWith(r); }))
            return {};
        qsizetype end = i;
        while (end < s.size() && !s[end].isSpace() && !isOneOf(s[end], u"\"'`"))
            ++end;
        return Match{i, end, {}};
    }

    // The rules that begin at a few characters only, none inside a word,
    // asked before the table by the character at `i`, so that most places
    // of the text pay a comparison for them all. Each of their kinds begins
    // where none of the table's does, so they may go first.
    bool mayBeginKeyAccountOrMachine(qsizetype i) const
    {
        return m_s[i] == u'-' || i == 0 || !isAsciiAlnum(m_s[i - 1]);
    }

    std::optional<Match> keysAccountsAndMachines(qsizetype i)
    {
        const QStringView s = m_s;
        const QChar c = s[i];
        if (c == u'-')
            return privateKey(i);
        if (i >= 4 && s[i - 1] == u'/')
            if (std::optional<Match> info = urlUserInfo(i))
                return info;
        if (isDigit(c))
            if (std::optional<Match> name = accountName(i))
                return name;
        if (isAsciiLetter(c) && (i == 0 || isOneOf(s[i - 1], u" \t\n\r")))
            if (std::optional<Match> owner = processOwner(i))
                return owner;
        if (isHexDigit(c) || c == u':')
            return machineAddress(i);
        return {};
    }

    // Private keys in their armour (PEM, OpenSSH, PGP, SSH2): what lies
    // between the line that starts one and the line that ends it goes, those
    // two lines stay. Without an end, the rest of the text goes: a key cut
    // short is still a key. A certificate or a public key stays.
    std::optional<Match> privateKey(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (s[i] != u'-' || (i > 0 && s[i - 1] == u'-'))
            return {};
        const auto pastDashes = [&](qsizetype j) {
            const qsizetype from = j;
            while (j < n && s[j] == u'-')
                ++j;
            return j - from >= 4 && j - from <= 5 ? skipBlanks(s, j) : -1;
        };
        const qsizetype begin = pastDashes(i);
        if (begin < 0 || !hasAt(s, begin, u"begin "))
            return {};
        qsizetype labelEnd = begin + 6;
        while (labelEnd < n && labelEnd - begin <= 48 && (isAsciiAlnum(s[labelEnd]) || s[labelEnd] == u' '))
            ++labelEnd;
        const QStringView label = s.sliced(begin + 6, labelEnd - begin - 6);
        if (labelEnd == n || s[labelEnd] != u'-' || !label.contains(u"PRIVATE KEY", Qt::CaseInsensitive))
            return {};
        qsizetype body = labelEnd;
        while (body < n && s[body] == u'-')
            ++body;
        // The end line: dashes, then "END".
        qsizetype end = body;
        for (; end < n; ++end) {
            if (s[end] == u'-' && hasAt(s, skipBlanks(s, end + 1), u"end ")) {
                while (end > body && s[end - 1] == u'-')
                    --end;
                break;
            }
        }
        // Line breaks around the body stay, written or escaped ("\n" in JSON).
        const auto isBreak = [&](qsizetype j, qsizetype step) {
            if (s[j].isSpace())
                return qsizetype(1);
            if (step > 0 && s[j] == u'\\' && j + 1 < n && isOneOf(s[j + 1], u"nr"))
                return qsizetype(2);
            if (step < 0 && j > 0 && s[j - 1] == u'\\' && isOneOf(s[j], u"nr"))
                return qsizetype(2);
            return qsizetype(0);
        };
        qsizetype from = body;
        for (qsizetype k; from < end && (k = isBreak(from, 1)) > 0;)
            from += k;
        qsizetype to = end;
        for (qsizetype k; to > from && (k = isBreak(to - 1, -1)) > 0;)
            to -= k;
        if (to <= from)
            return Match{i, body, {}};
        return Match{from, to, kSecret};
    }

    // The user and password in a URL ("https://ana:pw@host/"): they go, the
    // host stays. The user info ends at the last at sign before the host's
    // end; when a password holds a slash, a "?" or a space (decoded from
    // "%2F" and the like), at the first at sign after it on its line.
    std::optional<Match> urlUserInfo(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (i < 4 || s[i - 1] != u'/' || s[i - 2] != u'/' || s[i - 3] != u':' || !isAsciiAlnum(s[i - 4]))
            return {};
        const auto endsHost = [&](QChar c) { return c.isSpace() || isOneOf(c, u"/?#\"'<>`"); };
        qsizetype stop = i, at = -1, colon = -1;
        for (; stop < n && !endsHost(s[stop]); ++stop) {
            if (s[stop] == u'@')
                at = stop;
            else if (s[stop] == u':' && colon < 0)
                colon = stop;
        }
        if (at < 0 && colon >= 0) {
            // No at sign before the host's end: a password cut there, unless
            // what follows the colon is a port.
            const qsizetype port = skipDigits(s, colon + 1);
            if (port == stop && port > colon + 1)
                return {};
            for (qsizetype j = stop; j < n && j - i <= 256 && !isLineBreak(s[j]) && !isOneOf(s[j], u"\"'<>`"); ++j) {
                if (s[j] == u'@') {
                    at = j;
                    break;
                }
            }
        }
        if (at <= i)
            return {};
        if (colon < 0 || colon > at)
            return Match{i, at, kUser};
        return Match{i, at, u"<user>:<secret>"};
    }

    // IPv6 addresses that point at one machine: link-local ones (fe80::/10),
    // any with a zone ("%wlp3s0"), and those whose interface part is made
    // from the network card's hardware address (EUI-64, "..ff:fe.."). A
    // service's address ("2001:db8::1"), "::1", C++ names ("std::x") and
    // times ("10:30:15") stay.
    std::optional<Match> machineAddress(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (!(isHexDigit(s[i]) || s[i] == u':') || isWordBefore(s, i) || (i > 0 && isOneOf(s[i - 1], u":.")))
            return {};
        if (const qsizetype end = hardwareAddressEnd(i); end > i)
            return Match{i, end, u"<mac>"};
        std::array<uint, 8> groups{};
        int count = 0, gap = -1; // the groups read, and where "::" stands among them
        qsizetype j = i;
        if (hasAt(s, j, u"::")) {
            gap = 0;
            j += 2;
        }
        while (j < n && isHexDigit(s[j])) {
            uint value = 0;
            const qsizetype from = j;
            for (; j < n && isHexDigit(s[j]); ++j)
                value = value * 16 + hexValue(s[j]);
            if (j - from > 4 || count == 8)
                return {};
            groups[count++] = value;
            if (hasAt(s, j, u"::") && gap < 0) {
                gap = count;
                j += 2;
            } else if (j + 1 < n && s[j] == u':' && isHexDigit(s[j + 1])) {
                ++j;
            } else {
                break;
            }
        }
        const bool ipv4After = j + 1 < n && s[j] == u'.' && isDigit(s[j + 1]); // "::ffff:192.0.2.1"
        if (count == 0 || (gap < 0 ? count != 8 : count > 7) || ipv4After || (j < n && isWord(codePointAt(s, j))))
            return {};
        std::array<uint, 8> full{};
        const int tail = gap < 0 ? 0 : count - gap;
        for (int k = 0; k < count; ++k)
            full[std::size_t(gap >= 0 && k >= gap ? 8 - tail + (k - gap) : k)] = groups[std::size_t(k)];
        qsizetype end = j;
        if (j + 1 < n && s[j] == u'%' && isAsciiAlnum(s[j + 1])) {
            end = skipWord(s, j + 1, u".-");
            while (s[end - 1] == u'.')
                --end; // a sentence's full stop
        }
        const bool linkLocal = (full[0] & 0xffc0) == 0xfe80;
        const bool fromHardware = (full[5] & 0xff) == 0xff && full[6] >> 8 == 0xfe;
        if (end == j && !linkLocal && !fromHardware)
            return {};
        return Match{i, end, u"<ip>"};
    }

    // Where a network card's hardware address at `i` ends, six pairs of hex
    // digits joined by ":" or "-" ("3c:52:82:1a:9f:07"); `i` when none is
    // there. The empty and broadcast addresses are nobody's and stay.
    qsizetype hardwareAddressEnd(qsizetype i) const
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (i + 14 <= n && isOneOf(s[i + 4], u".-"))
            return groupedHardwareAddressEnd(i);
        if (i + 17 > n || !isOneOf(s[i + 2], u":-"))
            return i;
        const QChar separator = s[i + 2];
        bool empty = true, broadcast = true;
        for (qsizetype k = 0; k < 6; ++k) {
            const qsizetype at = i + 3 * k;
            if (!isHexDigit(s[at]) || !isHexDigit(s[at + 1]) || (k < 5 && s[at + 2] != separator))
                return i;
            const uint value = hexValue(s[at]) * 16 + hexValue(s[at + 1]);
            empty &= value == 0;
            broadcast &= value == 0xff;
        }
        const qsizetype end = i + 17;
        if (end < n && (isWord(codePointAt(s, end)) || (isOneOf(s[end], u":-") && end + 1 < n && isHexDigit(s[end + 1]))))
            return i;
        return empty || broadcast ? i : end;
    }

    // The same in three groups of four joined by "." or "-", as network
    // switches write them ("3c22.fb9a.1e07").
    qsizetype groupedHardwareAddressEnd(qsizetype i) const
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        const QChar separator = s[i + 4];
        bool empty = true, broadcast = true;
        for (qsizetype k = 0; k < 12; ++k) {
            const qsizetype at = i + k + k / 4;
            if (!isHexDigit(s[at]) || (k % 4 == 3 && k < 11 && s[at + 1] != separator))
                return i;
            empty &= s[at] == u'0';
            broadcast &= s[at] == u'f' || s[at] == u'F';
        }
        const qsizetype end = i + 14;
        const bool more = end + 1 < n && isOneOf(s[end], u".:-") && isHexDigit(s[end + 1]);
        if (end < n && (isWord(codePointAt(s, end)) || more))
            return i;
        return empty || broadcast ? i : end;
    }

    // A row of a process listing ("ps aux", "ps -ef"): its first column
    // names the account the process runs as. A row is a name at a line's
    // start, its process id, then its shares of processor and memory as
    // decimals, or its parent's id, a count and a start time. root stays.
    std::optional<Match> processOwner(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (!(isAsciiLetter(s[i]) || s[i] == u'_'))
            return {};
        qsizetype lineStart = i;
        while (lineStart > m_done && isOneOf(s[lineStart - 1], u" \t"))
            --lineStart;
        if (lineStart > 0 && !isLineBreak(s[lineStart - 1]))
            return {};
        qsizetype nameEnd = i;
        while (nameEnd < n && nameEnd - i < 32 && (isAsciiAlnum(s[nameEnd]) || isOneOf(s[nameEnd], u"_.-")))
            ++nameEnd;
        if (nameEnd < n && isOneOf(s[nameEnd], u"+$"))
            ++nameEnd; // a name ps cut short, a machine account
        std::array<QStringView, 4> fields;
        qsizetype j = nameEnd;
        for (QStringView &field : fields) {
            const qsizetype from = skipBlanks(s, j);
            for (j = from; j < n && !s[j].isSpace();)
                ++j;
            if (from == j || !s[from - 1].isSpace())
                return {};
            field = s.sliced(from, j - from);
        }
        const auto isCount = [](QStringView f) { return !f.isEmpty() && std::all_of(f.begin(), f.end(), isDigit); };
        const auto isShare = [&](QStringView f) {
            const qsizetype dot = f.indexOf(u'.');
            return dot > 0 && isCount(f.first(dot)) && isCount(f.sliced(dot + 1));
        };
        const auto isStartTime = [&](QStringView f) { // "10:02", "Dec16", "2025"
            const qsizetype colon = f.indexOf(u':');
            if (colon > 0)
                return isCount(f.first(colon)) && isCount(f.sliced(colon + 1));
            return f.size() >= 4 && (isCount(f) || (isAsciiLetter(f[0]) && isCount(f.sliced(3))));
        };
        const bool aux = isCount(fields[0]) && isShare(fields[1]) && isShare(fields[2]);
        const bool full = isCount(fields[0]) && isCount(fields[1]) && isCount(fields[2]) && isStartTime(fields[3]);
        if (!aux && !full)
            return {};
        if (s.sliced(i, nameEnd - i) == u"root")
            return Match{i, nameEnd, {}};
        return Match{i, nameEnd, kUser};
    }

    // The names beside numeric ids as id(1) and process records write them
    // ("uid=1000(ana) gid=1000(ana) groups=1000(ana),27(sudo)"): a person's
    // account's or group's name goes; root's and the system's stay.
    std::optional<Match> accountName(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (!isDigit(s[i]) || i == 0)
            return {};
        bool group = true;
        if (s[i - 1] == u'=') {
            const qsizetype label = skipWordBack(s, i - 1, std::max(m_done, i - 8));
            const QStringView name = s.sliced(label, i - 1 - label);
            if (isNameCharBefore(s, label))
                return {};
            if (equalsAnyCase(name, u"uid") || equalsAnyCase(name, u"euid"))
                group = false;
            else if (!equalsAnyCase(name, u"gid") && !equalsAnyCase(name, u"egid") && !equalsAnyCase(name, u"groups"))
                return {};
        } else if (s[i - 1] != u',' || m_idsEnd != i - 1) { // the next of a list of groups
            return {};
        }
        const qsizetype open = skipDigits(s, i);
        if (open == n || s[open] != u'(')
            return {};
        qsizetype close = open + 1;
        while (close < n && close - open <= 64 && s[close] != u')' && !s[close].isSpace())
            ++close;
        if (close == n || s[close] != u')' || close == open + 1)
            return {};
        m_idsEnd = close + 1;
        if (!isPersonalId(s.sliced(i, open - i)))
            return Match{i, close + 1, {}};
        return Match{open + 1, close, group ? u"<group>" : kUser};
    }

    // E-mail addresses, in any script: a local part of word characters (with
    // their combining marks) and ".+-'" and the like, or a quoted one ("ana maria"@...); an
    // at sign, fullwidth or small ones too; a host of one or more labels,
    // with any of the dots host names are written with (bob@localhost,
    // ana＠example．com), or an address literal (bob@[192.168.1.10]). Not a
    // script's frame before a URL ("onClicked@qrc:/...").
    std::optional<Match> email(qsizetype at)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (s[at] != u'@' && s[at] != u'\uFF20' && s[at] != u'\uFE6B')
            return {};
        qsizetype start = at;
        if (at - 2 >= m_done && s[at - 1] == u'"') {
            qsizetype open = at - 2;
            while (open > m_done && s[open] != u'"' && !isLineBreak(s[open]))
                --open;
            if (s[open] == u'"' && open < at - 2)
                start = open;
        }
        if (start == at) {
            // The characters RFC 5322 allows in a dot-atom, but those that
            // separate parameters and paths ("=", "?", "&", "/", "%") or
            // quote them ("`"); an apostrophe or brace before the first word
            // character quotes the address rather than belonging to it.
            start = skipWordBack(s, at, m_done, u".+-'!#$*^~{}|");
            while (start < at && !isWord(codePointAt(s, start)))
                ++start;
        }
        if (start == at)
            return {};
        qsizetype end = at + 1;
        if (end < n && s[end] == u'[') { // an IPv4 or "IPv6:" literal, short by nature
            qsizetype close = end + 1;
            while (close < n && close - end <= 64 && (isAsciiAlnum(s[close]) || isOneOf(s[close], u".:")))
                ++close;
            if (close > end + 1 && close < n && s[close] == u']')
                return Match{start, close + 1, kEmail};
            return {};
        }
        for (qsizetype label = skipWord(s, end, u"-"); label > end; label = skipWord(s, end, u"-")) {
            end = label;
            if (end + 1 < n && isOneOf(s[end], u".\uFF0E\u3002\uFF61") && s[end + 1] != u'.')
                ++end;
            else
                break;
        }
        while (end > at + 1 && !isWord(codePointBefore(s, end)) && s[end - 1] != u'-')
            --end; // a sentence's full stop stays
        if (end == at + 1 || (end + 1 < n && s[end] == u':' && s[end + 1] == u'/'))
            return {};
        if (start > 0 && s[start - 1] == u'<' && end < n && s[end] == u'>') {
            if (const qsizetype name = displayNameBefore(start - 1); name >= 0)
                return Match{name, end + 1, u"<name> <<email>>"};
        }
        return Match{start, end, kEmail};
    }

    // Where the name shown beside an address in angle brackets begins, its
    // "<" at `lt`; -1 for none. A quoted name ("Ana Ruiz" <...>); encoded
    // words (=?UTF-8?B?...?= <...>); after an address header's label or
    // after the address before it in a list, all the words ("From: Ana Ruiz
    // <...>, Bo Li <...>"); else the capitalised words right before it, with
    // the particles between them ("José da Silva"), or one word of a script
    // without letter case. Read back a little way only.
    qsizetype displayNameBefore(qsizetype lt)
    {
        const QStringView s = m_s;
        const qsizetype floor = std::max(m_done, lt - 256);
        qsizetype end = lt;
        while (end > floor && isOneOf(s[end - 1], u" \t"))
            --end;
        if (end == floor)
            return -1;
        if (s[end - 1] == u'"')
            return quotedNameStart(floor, end);
        if (end - 2 >= floor && s[end - 1] == u'=' && s[end - 2] == u'?') {
            qsizetype from = -1;
            for (qsizetype word = end; word > floor;) {
                qsizetype wordStart = word;
                while (wordStart > floor && !s[wordStart - 1].isSpace())
                    --wordStart;
                const QStringView token = s.sliced(wordStart, word - wordStart);
                if (!token.startsWith(u"=?") || !token.endsWith(u"?=") || token.size() < 6)
                    break;
                from = wordStart;
                word = wordStart;
                while (word > floor && isOneOf(s[word - 1], u" \t"))
                    --word;
            }
            return from;
        }
        // The words before the "<", back to a mark that ends a phrase.
        const auto isPhrase = [&](qsizetype j) { return isWord(codePointBefore(s, j)) || isOneOf(s[j - 1], u" \t.'-"); };
        qsizetype phrase = end;
        while (phrase > floor && isPhrase(phrase))
            phrase -= s[phrase - 1].isLowSurrogate() && phrase - 1 > floor ? 2 : 1;
        const qsizetype mark = phrase > 0 ? phrase - 1 : -1;
        const qsizetype first = skipBlanks(s, phrase);
        if (mark >= 0 && s[mark] == u',' && mark == m_done && first < end)
            return first; // the next name of a list
        if (mark >= 0 && s[mark] == u':' && first < end) {
            const qsizetype label = skipWordBack(s, mark, std::max(floor, mark - 16), u"-");
            for (QStringView header : {u"from", u"to", u"cc", u"bcc", u"reply-to", u"sender"})
                if (equalsAnyCase(s.sliced(label, mark - label), header))
                    return first;
        }
        // Else the capitalised words nearest the address.
        qsizetype from = -1;
        for (qsizetype word = end; word > first;) {
            const qsizetype wordStart = skipWordBack(s, word, first, u".'-");
            if (wordStart == word)
                break;
            const char32_t c = codePointAt(s, wordStart);
            const QStringView w = s.sliced(wordStart, word - wordStart);
            if (QChar::category(c) == QChar::Letter_Other) {
                if (word == end)
                    from = wordStart;
                break;
            }
            static const QStringView kParticles[] = {u"da", u"de", u"di", u"do", u"dos", u"das", u"du", u"del",
                                                     u"della", u"der", u"den", u"van", u"von", u"le", u"la",
                                                     u"bin", u"ibn", u"al", u"y"};
            const bool particle = from >= 0 && std::any_of(std::begin(kParticles), std::end(kParticles),
                                                           [&](QStringView p) { return w == p; });
            if (!QChar::isUpper(c) && !particle)
                break;
            if (!particle)
                from = wordStart;
            word = wordStart;
            while (word > first && isOneOf(s[word - 1], u" \t"))
                --word;
        }
        return from;
    }

    // The opening quote of a quoted name that ends before `end`, on its line.
    qsizetype quotedNameStart(qsizetype floor, qsizetype end) const
    {
        for (qsizetype j = end - 2; j >= floor && !isLineBreak(m_s[j]); --j)
            if (m_s[j] == u'"' && !(j > 0 && m_s[j - 1] == u'\\'))
                return j;
        return -1;
    }

    // Cookie and Set-Cookie headers: the rest of the line.
    std::optional<Match> cookieHeader(qsizetype i)
    {
        const QStringView s = m_s;
        if (!isOneOf(s[i], u"cCsS") || isNameCharBefore(s, i))
            return {};
        const qsizetype nameEnd = hasAt(s, i, u"set-cookie") ? i + 10 : hasAt(s, i, u"cookie") ? i + 6 : -1;
        if (nameEnd < 0 || skipWord(s, nameEnd, u"-") > nameEnd)
            return {};
        const qsizetype colon = skipSpaces(s, nameEnd);
        if (colon == s.size() || s[colon] != u':')
            return {};
        const qsizetype value = skipBlanks(s, colon + 1);
        qsizetype end = value;
        while (end < s.size() && !isLineBreak(s[end]))
            ++end;
        if (end == value)
            return {};
        return Match{value, end, kSecret};
    }

    // A path inside a JSON string ends at the string's closing quote.
    std::optional<Match> path(qsizetype i) { return m_paths.at(i, i >= m_stringStart && i < m_stringEnd ? m_stringEnd : -1); }

    // Whether the quote at `i` opens a JSON string: after a name's colon
    // ("a": "..."), an opening brace or bracket, or a comma after a string,
    // a number or a closed object or array.
    bool opensJsonString(qsizetype i) const
    {
        const QStringView s = m_s;
        const auto before = [&](qsizetype j) {
            while (j > 0 && s[j - 1].isSpace())
                --j;
            return j > 0 ? j - 1 : -1;
        };
        const qsizetype mark = before(i);
        if (mark < 0)
            return false;
        if (isOneOf(s[mark], u"[{"))
            return true;
        const qsizetype prior = before(mark);
        if (prior < 0)
            return false;
        if (s[mark] == u':')
            return s[prior] == u'"';
        return s[mark] == u',' && (isOneOf(s[prior], u"\"}]") || isDigit(s[prior]));
    }

    // Profile folders where no path may begin ("x/home/ana"): their names.
    std::optional<Match> profileFolder(qsizetype i)
    {
        if (const ProfileFolder profile = profileFolderAt(m_s, i))
            return Match{i, profile.end, profile.placeholder};
        return {};
    }

    // The value of an Authorization or Proxy-Authorization header, whatever
    // its scheme ("token ghp_...", "Negotiate YIIG...", Digest's quoted
    // parameters): the rest of its line, or after "=" up to the parameter's
    // end. A scheme word before the credentials stays.
    std::optional<Match> authorizationHeader(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (!isOneOf(s[i], u"aApP") || isNameCharBefore(s, i))
            return {};
        const qsizetype nameEnd = hasAt(s, i, u"authorization")         ? i + 13
                                  : hasAt(s, i, u"proxy-authorization") ? i + 19
                                                                         : -1;
        if (nameEnd < 0 || skipWord(s, nameEnd, u"-") > nameEnd)
            return {};
        const qsizetype mark = skipBlanks(s, nameEnd);
        if (mark == n || !isOneOf(s[mark], u":="))
            return {};
        const bool parameter = s[mark] == u'=';
        const qsizetype value = skipBlanks(s, mark + 1);
        qsizetype end = value;
        while (end < n && !isLineBreak(s[end]) && !(parameter && isOneOf(s[end], u"&;\"'")))
            ++end;
        while (end > value && s[end - 1].isSpace())
            --end;
        if (end == value)
            return {};
        // The scheme: a word, then blanks, then something more.
        const qsizetype schemeEnd = skipWord(s, value, u"-");
        const qsizetype credentials = skipBlanks(s, schemeEnd);
        if (schemeEnd > value && credentials > schemeEnd && credentials < end)
            return Match{schemeEnd, end, u" <secret>"};
        return Match{value, end, kSecret};
    }

    // "Bearer <token>" and "Basic <base64>" wherever they stand: the scheme
    // stays, the credentials go. Basic credentials are a user and a password
    // with a colon between them: "Basic headings" is no credential.
    std::optional<Match> authorization(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if ((s[i] != u'b' && s[i] != u'B') || isWordBefore(s, i))
            return {};
        const bool bearer = hasAt(s, i, u"bearer");
        const qsizetype scheme = bearer ? 6 : hasAt(s, i, u"basic") ? 5 : 0;
        if (scheme == 0 || i + scheme == n || !s[i + scheme].isSpace())
            return {};
        const qsizetype start = skipSpaces(s, i + scheme);
        qsizetype end = start;
        while (end < n && (isAsciiAlnum(s[end]) || isOneOf(s[end], bearer ? u"._~+/-" : u"+/")))
            ++end;
        if (end - start < (bearer ? 1 : 8))
            return {};
        while (end < n && s[end] == u'=')
            ++end;
        if (!bearer && !QByteArray::fromBase64(s.sliced(start, end - start).toLatin1()).contains(':'))
            return {};
        return Match{i + scheme, end, u" <secret>"};
    }

    // Tokens whose shape names their service, wherever they stand: cloud
    // access key ids (AWS's "AKIA" and its kin, Google's "AIza"), chat
    // tokens (Slack's "xoxb-", a Telegram bot's "123456789:AAH..."),
    // code-hosting tokens ("ghp_", "github_pat_", "glpat-"), package
    // registries' ("npm_", "pypi-", "rubygems_", "dckr_pat_"), mail services'
    // (SendGrid's "SG.x.y") and payment keys ("sk_live_"). A prefix counts
    // only with as many characters after it as the service writes.
    std::optional<Match> knownToken(qsizetype i)
    {
        struct Shape {
            QStringView prefix; // in upper or lower case as written
            int least; // characters after the prefix, at least
            int most; // at most; 0 for any number
            bool upperOnly; // only A-Z and 0-9 after the prefix
        };
        static const Shape kShapes[] = {
            {u"AKIA", 16, 16, true}, {u"ASIA", 16, 16, true}, {u"AGPA", 16, 16, true}, {u"AIDA", 16, 16, true},
            {u"AROA", 16, 16, true}, {u"AIPA", 16, 16, true}, {u"ANPA", 16, 16, true}, {u"ANVA", 16, 16, true},
            {u"ABIA", 16, 16, true}, {u"ACCA", 16, 16, true}, {u"AIza", 35, 35, false},
            {u"xoxb-", 10, 0, false}, {u"xoxp-", 10, 0, false}, {u"xoxa-", 10, 0, false},
            {u"xoxr-", 10, 0, false}, {u"xoxs-", 10, 0, false}, {u"xoxe-", 10, 0, false},
            {u"xapp-", 10, 0, false}, {u"ghp_", 30, 0, false},  {u"gho_", 30, 0, false},
            {u"ghu_", 30, 0, false},  {u"ghs_", 30, 0, false},  {u"ghr_", 30, 0, false},
            {u"github_pat_", 20, 0, false}, {u"glpat-", 20, 0, false}, {u"sk_live_", 16, 0, false},
            {u"rk_live_", 16, 0, false}, {u"sk_test_", 16, 0, false}, {u"npm_", 36, 36, false},
            {u"pypi-", 50, 0, false}, {u"rubygems_", 48, 48, false}, {u"dckr_pat_", 20, 0, false},
        };
        const QStringView s = m_s;
        const qsizetype n = s.size();
        const QChar c = s[i];
        if (!(isDigit(c) || isOneOf(c, u"AadgnprsxS")) || isNameCharBefore(s, i))
            return {};
        if (const qsizetype end = sendGridKeyEnd(i); end > i)
            return Match{i, end, kSecret};
        if (const qsizetype end = chatBotTokenEnd(i); end > i)
            return Match{i, end, kSecret};
        for (const Shape &shape : kShapes) {
            if (shape.prefix[0] != c || !s.sliced(i).startsWith(shape.prefix))
                continue;
            qsizetype end = i + shape.prefix.size();
            const qsizetype from = end;
            const auto fits = [&](QChar d) {
                if (shape.upperOnly)
                    return (d >= u'A' && d <= u'Z') || isDigit(d);
                return isAsciiAlnum(d) || d == u'_' || d == u'-';
            };
            while (end < n && fits(s[end]))
                ++end;
            const qsizetype length = end - from;
            if (length >= shape.least && (shape.most == 0 || length == shape.most)
                && !(end < n && isWord(codePointAt(s, end))))
                return Match{i, end, kSecret};
        }
        return {};
    }

    // Where a mail service's key at `i` ends ("SG." then two base64url parts
    // joined by a dot, of 22 and 43 characters as SendGrid writes them); `i`
    // when none is there.
    qsizetype sendGridKeyEnd(qsizetype i) const
    {
        const QStringView s = m_s;
        if (!hasAt(s, i, u"sg.") || s[i] != u'S' || s[i + 1] != u'G')
            return i;
        qsizetype end = i + 3;
        for (int part = 0; part < 2; ++part) {
            const qsizetype from = end;
            while (end < s.size() && isBase64Url(s[end]))
                ++end;
            if (end - from < 16 || (part == 0 && (end == s.size() || s[end++] != u'.')))
                return i;
        }
        return end < s.size() && isWord(codePointAt(s, end)) ? i : end;
    }

    // Where a chat bot's token at `i` ends (Telegram's: the bot's number, a
    // colon, 35 base64url characters); `i` when none is there.
    qsizetype chatBotTokenEnd(qsizetype i) const
    {
        const QStringView s = m_s;
        const qsizetype colon = skipDigits(s, i);
        if (colon - i < 6 || colon - i > 12 || colon == s.size() || s[colon] != u':')
            return i;
        qsizetype end = colon + 1;
        while (end < s.size() && isBase64Url(s[end]))
            ++end;
        return end - colon - 1 == 35 && !(end < s.size() && isWord(codePointAt(s, end))) ? end : i;
    }

    // This machine's host name, login names and real names, in any letter
    // case, where they stand between characters that are no letters or
    // digits: "_", "-" and "." part them from the rest of a compound
    // ("jdoe-laptop.local" is the host with its domain, "ana_backup.tar" a
    // login name in a file's name), a letter or a digit beside them makes
    // another word ("jdoes", "jdoe2"). A name that is also a word of the
    // app's own texts ("page", "error", "pdf") goes only where it stands as a
    // name: a URL's host, after "@", as an assignment's value ("host=pdf"),
    // or after a label that names a machine or an account ("login page").
    std::optional<Match> machineName(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        const auto isLetterOrDigit = [](char32_t c) { return c != u'_' && isWord(c); };
        if (!m_firstLetters.contains(s[i]) || (i > 0 && isLetterOrDigit(codePointBefore(s, i))))
            return {};
        const auto wholeAt = [&](const QString &name) {
            const qsizetype end = i + name.size();
            return end <= n && s.sliced(i, name.size()).compare(name, Qt::CaseInsensitive) == 0
                           && (end == n || !isLetterOrDigit(codePointAt(s, end)))
                           && (!m_appWordNames.contains(name) || isNameSlot(i))
                       ? end
                       : qsizetype(-1);
        };
        if (const qsizetype end = m_names.host.isEmpty() ? -1 : wholeAt(m_names.host); end >= 0) {
            qsizetype domain = end;
            while (domain + 1 < n && s[domain] == u'.' && isAsciiAlnum(s[domain + 1]))
                domain = skipWord(s, domain + 1, u"-");
            return Match{i, domain, u"<host>"};
        }
        for (const QString &person : m_names.people)
            if (const qsizetype end = wholeAt(person); end >= 0)
                return Match{i, end, u"<name>"};
        for (const QString &user : m_names.users)
            if (const qsizetype end = wholeAt(user); end >= 0)
                return Match{i, end, kUser};
        return {};
    }

    // Whether a name at `i` stands where a name is written: a URL's host
    // ("://"), after an at sign, as an assignment's value ("HOST=pdf",
    // "host = pdf") or after a label that names a machine or an account
    // ("login: page", "machine pdf").
    bool isNameSlot(qsizetype i) const
    {
        const QStringView s = m_s;
        if (i > 0 && s[i - 1] == u'@')
            return true;
        if (i >= 3 && s[i - 1] == u'/' && s[i - 2] == u'/' && s[i - 3] == u':')
            return true;
        qsizetype j = i;
        while (j > m_done && isOneOf(s[j - 1], u" \t"))
            --j;
        if (j > m_done && s[j - 1] == u'=')
            return true;
        if (j > m_done && s[j - 1] == u':')
            --j;
        else if (j == i)
            return false;
        const qsizetype label = skipWordBack(s, j, std::max(m_done, j - 16), u"-");
        const QStringView word = s.sliced(label, j - label);
        static const QStringView kLabels[] = {u"user",    u"username", u"login",   u"logname", u"host",
                                              u"hostname", u"machine", u"computer", u"owner",   u"account"};
        return label < j && !isNameCharBefore(s, label)
               && std::any_of(std::begin(kLabels), std::end(kLabels),
                              [&](QStringView w) { return equalsAnyCase(word, w); });
    }

    // JSON Web Tokens, signed (three parts) or encrypted (five, some of them
    // empty), whose first part decodes to a JSON object: "example.org" or
    // "exif.cpp" start as one would, but decode to no JSON. The run of
    // base64url characters read last is kept: a token may start after any
    // "-" in it, and none starts in a run no part follows.
    std::optional<Match> webToken(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (!isBase64Url(s[i]) || s[i] == u'-' || isWordBefore(s, i))
            return {};
        if (i >= m_runEnd) {
            for (m_runEnd = i; m_runEnd < n && isBase64Url(s[m_runEnd]);)
                ++m_runEnd;
            m_runStart = i;
            m_decodedFresh = false; // decoded again when first asked: most runs never are
        }
        if (m_runEnd == n || s[m_runEnd] != u'.' || !isJsonHeader(s.sliced(i, m_runEnd - i)) || !decodesToObject(i))
            return {};
        qsizetype end = m_runEnd;
        while (end < n && s[end] == u'.') {
            ++end;
            while (end < n && isBase64Url(s[end]))
                ++end;
        }
        if (s[end - 1] == u'.' && end - 1 > m_runEnd)
            --end; // a sentence's full stop
        return Match{i, end, kSecret};
    }

    // Whether the run's part from `i` decodes to a JSON object. The run is
    // decoded once for each of the four places a group of four may start, so
    // the parts after each "-" of a long run share one decoding; a part is
    // parsed only when it both begins and ends as an object does.
    bool decodesToObject(qsizetype i)
    {
        if (!m_decodedFresh) {
            m_decoded.fill({});
            m_decodedFresh = true;
        }
        Decoded &run = m_decoded[std::size_t((i - m_runStart) % 4)];
        if (!run.done) {
            run.done = true;
            const qsizetype from = m_runStart + (i - m_runStart) % 4;
            run.bytes = decodeBase64Url(m_s.sliced(from, m_runEnd - from));
            qsizetype last = run.bytes.size();
            while (last > 0 && isspace(uchar(run.bytes[last - 1])))
                --last;
            run.endsAsObject = last > 0 && run.bytes[last - 1] == '}';
        }
        if (!run.endsAsObject)
            return false;
        const qsizetype offset = (i - m_runStart) / 4 * 3;
        const QByteArray part = QByteArray::fromRawData(run.bytes.constData() + offset, run.bytes.size() - offset);
        return QJsonDocument::fromJson(part).isObject();
    }

    // Values of secret names: in JSON ("refreshToken": "..."), as a
    // name/value pair in either order ({"name": "Set-Cookie", "value": ...}),
    // as a parameter (key=...), after "=" with spaces around it ("db_password
    // = x"), after a label (token: ...) and after "is" ("the password is
    // x"). A quoted value goes whole, its spaces included; the quotes stay.
    std::optional<Match> namedSecret(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (!(s[i] == u'-' || isWord(codePointAt(s, i))) || isNameCharBefore(s, i))
            return {};
        const qsizetype nameEnd = skipWord(s, i, u"-");
        const QStringView name = s.sliced(i, nameEnd - i);
        if (i > 0 && s[i - 1] == u'"' && nameEnd < n && s[nameEnd] == u'"')
            return jsonSecret(name, nameEnd + 1);
        const SecretName secret = secretName(name);
        const qsizetype mark = skipBlanks(s, nameEnd);
        if (mark < n && s[mark] == u'=' && !(mark + 1 < n && s[mark + 1] == u'=')) {
            const bool spaced = mark > nameEnd || (mark + 1 < n && isOneOf(s[mark + 1], u" \t"));
            const qsizetype value = skipBlanks(s, mark + 1);
            if (isUserName(name) || (equalsAnyCase(name, u"id") && userBefore(i))
                || (equalsAnyCase(name, u"uid") && value < n && !isDigit(s[value])))
                return valueAt(value, u"&\"',;", kUser);
            // A bare name is a secret as a parameter: "key = Escape" is a
            // setting. A bare pass, pin or clave spaced is one too when its
            // value has a value's shape, as INI files write it ("Pass =
            // MailPa55word").
            if (secret == SecretName::always || (secret == SecretName::bare && !spaced))
                return valueAt(value, u"&\"',;");
            if (equalsAnyCase(name, u"pass") || equalsAnyCase(name, u"pin") || equalsAnyCase(name, u"clave"))
                return shapedValueAt(value, false);
            return {};
        }
        if (secret == SecretName::none)
            return {};
        const bool always = secret == SecretName::always;
        if (mark < n && s[mark] == u':')
            return always ? shapedValueAt(skipBlanks(s, mark + 1), always) : std::nullopt;
        if (mark == nameEnd || mark == n)
            return {};
        if (always && netrcBefore(i))
            return valueAt(mark, u"\"'");
        return proseValue(mark, always);
    }

    // After a secret's name and a blank at `j`, in a sentence: the value
    // after "is", "was", "es", "era" and their kin, past "now", "still", "set
    // to" and the like ("my password is now hunter2x", "the api key is still
    // Zq8wLk2mN4"), the name perhaps qualified first ("el token de acceso es
    // ..."); only a value-shaped one, so "the password is only used on your
    // device" stays.
    std::optional<Match> proseValue(qsizetype j, bool always) const
    {
        static const QStringView kQualifiers[] = {u"de", u"del", u"of", u"for"};
        static const QStringView kVerbs[] = {u"is", u"was", u"are", u"were", u"es", u"era", u"fue", u"sigue"};
        static const QStringView kFillers[] = {u"now", u"still", u"set", u"to", u"changed", u"currently", u"not",
                                               u"ahora", u"todavía", u"aún", u"siendo"};
        if (wordIsOneOf(j, kQualifiers)) {
            const qsizetype qualified = skipBlanks(m_s, skipWord(m_s, j));
            const qsizetype after = skipWord(m_s, qualified);
            if (after == qualified)
                return {};
            j = skipBlanks(m_s, after);
        }
        if (!wordIsOneOf(j, kVerbs))
            return {};
        for (j = skipBlanks(m_s, skipWord(m_s, j)); wordIsOneOf(j, kFillers);)
            j = skipBlanks(m_s, skipWord(m_s, j));
        return shapedValueAt(j, always);
    }

    // Whether the word at `j` is one of `words` (ASCII, lower case), in any
    // letter case.
    template <std::size_t N> bool wordIsOneOf(qsizetype j, const QStringView (&words)[N]) const
    {
        const qsizetype end = skipWord(m_s, j);
        if (end == j || isWordBefore(m_s, j))
            return false;
        const QStringView word = m_s.sliced(j, end - j);
        return std::any_of(std::begin(words), std::end(words), [&](QStringView w) { return equalsAnyCase(word, w); });
    }

    // A value at `start` when it has a value's shape: quoted, or a word with a
    // digit, a mark or a capital inside ("hunter2", "Tortuga#88"), or, after a
    // name that is always a secret's, any word that is not one of the app's
    // own ("dragon"; "there", "only" and "incorrect" stay).
    std::optional<Match> shapedValueAt(qsizetype start, bool always) const
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (start >= n)
            return {};
        if (isOneOf(s[start], u"\"'`"))
            return valueAt(start, u"\"',;&");
        qsizetype end = start;
        while (end < n && !s[end].isSpace() && !isOneOf(s[end], u"\"',;&"))
            ++end;
        while (end > start && isOneOf(s[end - 1], u".,:;!?)"))
            --end; // a sentence's marks judge nothing
        if (end == start)
            return {};
        const QStringView word = s.sliced(start, end - start);
        bool shaped = false;
        for (qsizetype k = 0; k < word.size() && !shaped; ++k)
            shaped = !word[k].isLetter() || (k > 0 && word[k].isUpper());
        if (!shaped && !(always && !isAppWord(word)))
            return {};
        return valueAt(start, u"\"',;&");
    }

    // Whether the secret's name at `i` follows "login <name>", "machine
    // <host>" or "account <name>" on its line, as a .netrc file writes them:
    // its value follows a blank.
    bool netrcBefore(qsizetype i) const
    {
        const QStringView s = m_s;
        const auto blanksBack = [&](qsizetype j) {
            while (j > m_done && isOneOf(s[j - 1], u" \t"))
                --j;
            return j;
        };
        const qsizetype tokenEnd = blanksBack(i);
        qsizetype token = tokenEnd;
        while (token > m_done && !s[token - 1].isSpace())
            --token;
        const qsizetype labelEnd = blanksBack(token);
        if (tokenEnd == i || token == tokenEnd || labelEnd == token)
            return false;
        const qsizetype label = skipWordBack(s, labelEnd, m_done);
        const QStringView word = s.sliced(label, labelEnd - label);
        return !isNameCharBefore(s, label)
               && (equalsAnyCase(word, u"login") || equalsAnyCase(word, u"machine") || equalsAnyCase(word, u"account"));
    }

    // A value from `start`: a quoted one up to its closing quote on its line
    // (the quotes stay), else up to white space or one of `stops`.
    std::optional<Match> valueAt(qsizetype start, QStringView stops, QStringView with = kSecret) const
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        if (start < n && isOneOf(s[start], u"\"'`")) {
            qsizetype close = start + 1;
            while (close < n && s[close] != s[start] && !isLineBreak(s[close]))
                ++close;
            if (close < n && s[close] == s[start] && close > start + 1)
                return Match{start + 1, close, with};
            return {};
        }
        qsizetype end = start;
        while (end < n && !s[end].isSpace() && !isOneOf(s[end], stops))
            ++end;
        if (end > start + 1 && s[end - 1] == u'.' && (end == n || s[end].isSpace()))
            --end; // a sentence's full stop
        return end > start ? std::optional(Match{start, end, with}) : std::nullopt;
    }

    // Whether "Id" at `i` follows "User " as a connection string writes it
    // ("User Id=ana").
    bool userBefore(qsizetype i) const
    {
        const qsizetype word = i - 5;
        return word >= 0 && m_s[i - 1] == u' ' && hasAt(m_s, word, u"user") && !isNameCharBefore(m_s, word);
    }

    // The value of the JSON name `name`, whose closing quote ends before
    // `after`, when it is a secret.
    std::optional<Match> jsonSecret(QStringView name, qsizetype after)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        const qsizetype open = jsonValueAfter(s, after);
        if (open < 0)
            return {};
        const qsizetype close = jsonStringEnd(s, open);
        if (isSecretName(name))
            return Match{open + 1, close, kSecret};
        if (isUserName(name) && close > open + 1)
            return Match{open + 1, close, kUser};
        const bool nameFirst = name.compare(u"name", Qt::CaseInsensitive) == 0;
        if (!nameFirst && name.compare(u"value", Qt::CaseInsensitive) != 0)
            return {};
        // The pair's other half: `, "value": "..."` after a name, `, "name":
        // "..."` after a value.
        const qsizetype comma = close < n ? skipSpaces(s, close + 1) : n;
        const qsizetype key = comma < n && s[comma] == u',' ? skipSpaces(s, comma + 1) : n;
        const QStringView otherKey = nameFirst ? u"\"value\"" : u"\"name\"";
        const qsizetype other = hasAt(s, key, otherKey) ? jsonValueAfter(s, key + otherKey.size()) : -1;
        if (other < 0)
            return {};
        const qsizetype otherEnd = jsonStringEnd(s, other);
        if (nameFirst && namesSecret(s.sliced(open + 1, close - open - 1)))
            return Match{other + 1, otherEnd, kSecret};
        if (!nameFirst && namesSecret(s.sliced(other + 1, otherEnd - other - 1)))
            return Match{open + 1, close, kSecret};
        return {};
    }

    const QString &m_text;
    QStringView m_s;
    qsizetype m_done = 0; // the end of the last match: no rule reads back before it
    qsizetype m_idsEnd = -1; // the end of the last id with its name (see accountName)
    qsizetype m_stringStart = -1, m_stringEnd = -1; // the JSON string read last, from its opening quote to its closing one
    PathRule m_paths;
    const MachineNames &m_names;
    QString m_firstLetters; // of m_names, in both cases: most places ask no further
    QSet<QString> m_appWordNames; // those of m_names that are words of the app's own texts too
    qsizetype m_runStart = 0, m_runEnd = 0; // see webToken
    struct Decoded {
        bool done = false;
        bool endsAsObject = false;
        QByteArray bytes;
    };
    std::array<Decoded, 4> m_decoded; // see decodesToObject
    bool m_decodedFresh = true; // m_decoded belongs to the run read last
};

const Scanner::Rule Scanner::kRules[] = {
    &Scanner::resource,      &Scanner::email,         &Scanner::cookieHeader,
    &Scanner::authorizationHeader, &Scanner::path,    &Scanner::profileFolder,
    &Scanner::authorization, &Scanner::knownToken,    &Scanner::webToken,
    &Scanner::namedSecret,   &Scanner::machineName,
};

QString Scanner::run()
{
    const qsizetype n = m_s.size();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n;) {
        // No rule's match begins at a blank or between two letters or digits
        // (a drive's letter before its colon aside): most places ask none.
        if (isOneOf(m_s[i], u" \t\n\r")
            || (i > 0 && isAsciiAlnum(m_s[i]) && isAsciiAlnum(m_s[i - 1]) && !(i + 1 < n && m_s[i + 1] == u':'))) {
            ++i;
            continue;
        }
        if (m_s[i] == u'"' && i >= m_stringEnd && opensJsonString(i)) {
            m_stringStart = i;
            m_stringEnd = jsonStringEnd(m_s, i);
        }
        std::optional<Match> match;
        if (mayBeginKeyAccountOrMachine(i))
            match = keysAccountsAndMachines(i);
        for (const Rule rule : kRules)
            if (!match && (match = (this->*rule)(i)))
                break;
        if (!match) {
            ++i;
            continue;
        }
        if (!match->with.isNull()) {
            if (out.isNull())
                out.reserve(n);
            out += m_s.sliced(copied, match->from - copied);
            out += match->with;
            copied = match->to;
        }
        m_done = match->to;
        i = std::max(match->to, i + 1);
    }
    if (out.isNull())
        return m_text;
    out += m_s.sliced(copied);
    return out;
}

} // namespace

QString scrubPersonalData(const QString &text, const MachineNames &names)
{
    // "alice%40example.com" and "%2Fhome%2Fana" are what they encode, however
    // often they were encoded.
    // "\/home\/ana" as JSON writes it is "/home/ana".
    const QString decoded = unescapeSlashes(decodeAllPercents(text));
    return Scanner(decoded, names).run();
}

QString scrubPersonalData(const QString &text) { return scrubPersonalData(text, MachineNames::ofThisMachine()); }

const MachineNames &MachineNames::ofThisMachine()
{
    static const MachineNames names = [] {
        // Names too short or too common to be anyone's stay: "root" would
        // take every mention of root's files.
        const auto personal = [](const QString &name) {
            static const QStringList kCommon{"root", "localhost", "user", "admin", "guest", "debian", "ubuntu"};
            return name.size() >= 3 && !kCommon.contains(name, Qt::CaseInsensitive);
        };
        MachineNames found;
        const QString host = QSysInfo::machineHostName();
        if (personal(host))
            found.host = host;
        if (const passwd *account = getpwuid(getuid())) {
            const QString login = QString::fromLocal8Bit(account->pw_name);
            if (personal(login))
                found.users += login;
            // The real name is the first field of the account's comment.
            const QString real = QString::fromLocal8Bit(account->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
            if (personal(real) && real != login)
                found.people += real;
        }
        for (const char *variable : {"USER", "LOGNAME"}) {
            const QString login = qEnvironmentVariable(variable);
            if (personal(login) && !found.users.contains(login))
                found.users += login;
        }
        return found;
    }();
    return names;
}

} // namespace zuvo
