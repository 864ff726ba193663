#include "scrubpersonaldata.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <cctype>
#include <functional>

namespace zuvo {
namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// The rest of a path outside quotes: spaces and quotes belong to it (names
// have them); it ends at the line's end, before ": " or ":12" (a message or a
// line number follows), before ", " or "; " or a closing bracket, and
// without a sentence's last full stop.
const QString kPathTail = QStringLiteral(R"([^\r\n]*?(?=\.?[\r\n]|\.?$|:(?:\s|\d|$)|[,;)\]](?:\s|$)))");

// Where a path may begin: the text's start, after white space, a quote, an
// opening bracket, "=" or a separator. Not after ":" or "/" (URLs, qrc:/).
const QString kPathStart = QStringLiteral(R"((?<![^\s"'`(\[=,;]))");

// The first characters of a path: a file: URL, an absolute or "~/" path
// outside the system's own folders, a drive, a UNC share with either slash.
const QString kPathHead = QStringLiteral(
    R"((?:\b(?i:file):)"
    R"(|%1~?/(?!(?:usr|lib|lib32|lib64|bin|sbin|etc|proc|sys|dev)(?:/|\s|["'`]|$))(?=[^\s/]))"
    R"(|(?<![\w\\/])[A-Za-z]:[\\/])"
    R"(|(?<![\w\\])\\\\[^\s\\"']+\\)"
    R"(|%1//[^\s/\\"']+/))").arg(kPathStart);

// Names whose values are secrets, in any letter case. Those ending in token,
// secret, password, api key, credential or signature are secrets wherever
// they appear; key, code and sig alone only as a parameter or JSON name
// ("error code: 5" is no secret).
const QString kSecretEnding =
    QStringLiteral(R"((?:[\w-]*?(?:token|secret|password|passwd|api[_-]?key|credential|signature)))");
const QString kSecretName = QStringLiteral(R"((?:%1|key|code|sig))").arg(kSecretEnding);

// Decodes "%" and two hex digits; anything else ("50% done") stays as written.
QString decodePercents(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && isxdigit(uchar(bytes[i + 1])) && isxdigit(uchar(bytes[i + 2]))) {
            out += char(QByteArray::fromHex(bytes.mid(i + 1, 2)).at(0));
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

// A profile folder alone keeps a placeholder that says what it was; any
// path below it, or elsewhere, is "<path>" whole.
QString pathPlaceholder(const QString &path)
{
    static const QRegularExpression windowsProfile(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([A-Za-z]:[\\/]Users[\\/][^\\/]+[\\/]?)")),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression macProfile(QRegularExpression::anchoredPattern(QStringLiteral("/Users/[^/]+/?")));
    static const QRegularExpression linuxHome(QRegularExpression::anchoredPattern(QStringLiteral("/home/[^/]+/?")));
    if (windowsProfile.match(path).hasMatch())
        return QStringLiteral(R"(C:\Users\<user>)");
    if (macProfile.match(path).hasMatch())
        return QStringLiteral("/Users/<user>");
    if (linuxHome.match(path).hasMatch())
        return QStringLiteral("/home/<user>");
    return QStringLiteral("<path>");
}

// Replaces the captured group `group` of each match by what `replacement`
// makes of it.
QString replaceEach(const QString &text, const QRegularExpression &expression, int group,
                    const std::function<QString(const QString &)> &replacement)
{
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : expression.globalMatch(text)) {
        out += QStringView(text).mid(from, match.capturedStart(group) - from);
        out += replacement(match.captured(group));
        from = match.capturedEnd(group);
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString scrubPersonalData(const QString &text)
{
    // Whatever a profile folder's name holds, up to the next separator.
    static const QRegularExpression windowsProfile(QStringLiteral(R"([A-Za-z]:[\\/]Users[\\/][^\\/\s"]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression macProfile(QStringLiteral(R"(/Users/[^/\s"]+)"));
    static const QRegularExpression linuxHome(QStringLiteral(R"(/home/[^/\s"]+)"));
    static const QRegularExpression email(QStringLiteral(R"([\w.+-]+@[\w-]+\.[\w.-]+)"), kUnicode);

    // A quoted path runs to the last closing quote on its line, so quotes
    // inside a name stay in it; without one there, to the next closing quote
    // on a later line (a name with a line break).
    static const QRegularExpression quotedPath(
        QStringLiteral(R"((["'`])(%1(?:[^\r\n]*(?=\1(?:[\s,;:)\]}.]|$))|[\s\S]*?(?=\1(?:[\s,;:)\]}.]|$)))))")
            .arg(kPathHead),
        kUnicode);
    static const QRegularExpression path(QStringLiteral("(%1%2)").arg(kPathHead, kPathTail), kUnicode);

    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+[A-Za-z0-9._~+/-]+=*)"), kAnyCase);
    static const QRegularExpression basic(QStringLiteral(R"(\b(Basic)\s+[A-Za-z0-9+/]{8,}=*)"), kAnyCase);
    static const QRegularExpression cookie(QStringLiteral(R"((?<![\w-])((?:Set-)?Cookie)(\s*:\s*)[^\r\n]+)"), kAnyCase);
    // A JWT has three parts and an encrypted one five, some of them empty.
    static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]*)+)"));
    static const QRegularExpression jsonSecret(
        QStringLiteral(R"re(("%1"\s*:\s*)"(?:[^"\\]|\\.)*")re").arg(kSecretName), kAnyCase);
    static const QRegularExpression assignedSecret(
        QStringLiteral(R"((?<![\w-])(%1)=(?!<secret>)[^&\s"',;]+)").arg(kSecretName), kAnyCase);
    static const QRegularExpression labelledSecret(
        QStringLiteral(R"((?<![\w-])(%1)(\s*:\s*)(?!<secret>)[^\s"',;&]+)").arg(kSecretEnding), kAnyCase);

    // "alice%40example.com" and "%2Fhome%2Fana" are what they encode, however
    // often they were encoded.
    QString out = decodeAllPercents(text);

    out.replace(email, QStringLiteral("<email>"));
    out.replace(cookie, QStringLiteral(R"(\1\2<secret>)"));
    out = replaceEach(out, quotedPath, 2, pathPlaceholder);
    out = replaceEach(out, path, 1, pathPlaceholder);
    // Profile folders where no path may begin ("dir:/home/ana").
    out.replace(windowsProfile, QStringLiteral(R"(C:\Users\<user>)"));
    out.replace(macProfile, QStringLiteral("/Users/<user>"));
    out.replace(linuxHome, QStringLiteral("/home/<user>"));

    out.replace(bearer, QStringLiteral(R"(\1 <secret>)"));
    out.replace(basic, QStringLiteral(R"(\1 <secret>)"));
    out.replace(jwt, QStringLiteral("<secret>"));
    out.replace(jsonSecret, QStringLiteral(R"(\1"<secret>")"));
    out.replace(assignedSecret, QStringLiteral(R"(\1=<secret>)"));
    out.replace(labelledSecret, QStringLiteral(R"(\1\2<secret>)"));
    return out;
}

} // namespace zuvo
