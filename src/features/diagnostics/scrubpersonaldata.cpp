#include "scrubpersonaldata.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <cctype>

namespace zuvo {
namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// The rest of a path: spaces belong to it (folder and file names have them);
// it ends before a quote or the line's end, before ": " or ":12" (a message
// or a line number follows), before ", " or "; " or a closing bracket, and
// without a sentence's last full stop.
const QString kPathTail = QStringLiteral(R"([^"'`\r\n]*?(?=\.?["'`\r\n]|\.?$|:(?:\s|\d|$)|[,;)\]](?:\s|$)))");

// Where a path may begin: the text's start, after white space, a quote, an
// opening bracket, "=" or a separator. Not after ":" or "/" (URLs, qrc:/).
const QString kPathStart = QStringLiteral(R"((?<![^\s"'`(\[=,;]))");

// Names whose values are secrets, in any letter case: anything ending in
// token, secret, password or api key, and key, code, sig, signature alone.
const QString kSecretName =
    QStringLiteral(R"((?:[\w-]*?(?:token|secret|password|passwd|api[_-]?key)|key|code|sig|signature))");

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

// Replaces every match of `expression` by `replacement`, except matches that
// are exactly one of `keep` (the placeholders earlier rules left).
QString replaceAll(const QString &text, const QRegularExpression &expression, const QString &replacement,
                   const QStringList &keep = {})
{
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : expression.globalMatch(text)) {
        if (keep.contains(match.captured()))
            continue;
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += replacement;
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString scrubPersonalData(const QString &text)
{
    static const QRegularExpression windowsProfile(QStringLiteral(R"([A-Za-z]:\\Users\\[^\\\s"]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression macProfile(QStringLiteral(R"(/Users/[^/\s"]+)"));
    static const QRegularExpression linuxHome(QStringLiteral(R"(/home/[^/\s"]+)"));
    static const QRegularExpression email(QStringLiteral(R"([\w.+-]+@[\w-]+\.[\w.-]+)"), kUnicode);

    static const QRegularExpression fileUrl(QStringLiteral("(?i:file):") + kPathTail, kUnicode);
    static const QRegularExpression posixPath(
        kPathStart + QStringLiteral(R"(~?/(?!(?:usr|lib|lib32|lib64|bin|sbin|etc|proc|sys|dev)(?:/|\s|$))(?=[^\s/]))") +
            kPathTail,
        kUnicode);
    static const QRegularExpression windowsPath(
        QStringLiteral(R"((?:(?<![\w\\/])[A-Za-z]:\\(?!Users\\<user>)|(?<![\w\\])\\\\[^\s\\"']+\\))") + kPathTail,
        kUnicode);

    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+[A-Za-z0-9._~+/-]+=*)"), kAnyCase);
    static const QRegularExpression basic(QStringLiteral(R"(\b(Basic)\s+[A-Za-z0-9+/]{8,}=*)"), kAnyCase);
    static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
    static const QRegularExpression jsonSecret(
        QStringLiteral(R"re(("%1"\s*:\s*)"(?:[^"\\]|\\.)*")re").arg(kSecretName), kAnyCase);
    static const QRegularExpression assignedSecret(
        QStringLiteral(R"((?<![\w-])(%1)=(?!<secret>)[^&\s"',;]+)").arg(kSecretName), kAnyCase);
    static const QRegularExpression labelledSecret(
        QStringLiteral(R"((?<![\w-])([\w-]*?(?:token|secret|password|passwd|api[_-]?key))(\s*:\s*)(?!<secret>)[^\s"',;&]+)"),
        kAnyCase);

    // "alice%40example.com" and "%2Fhome%2Fana" are what they encode.
    QString out = decodePercents(text);

    out.replace(windowsProfile, QStringLiteral(R"(C:\Users\<user>)"));
    out.replace(macProfile, QStringLiteral("/Users/<user>"));
    out.replace(linuxHome, QStringLiteral("/home/<user>"));
    out.replace(email, QStringLiteral("<email>"));

    out = replaceAll(out, fileUrl, QStringLiteral("<path>"));
    out = replaceAll(out, posixPath, QStringLiteral("<path>"), {QStringLiteral("/home/<user>"), QStringLiteral("/Users/<user>")});
    out = replaceAll(out, windowsPath, QStringLiteral("<path>"));

    out.replace(bearer, QStringLiteral(R"(\1 <secret>)"));
    out.replace(basic, QStringLiteral(R"(\1 <secret>)"));
    out.replace(jwt, QStringLiteral("<secret>"));
    out.replace(jsonSecret, QStringLiteral(R"(\1"<secret>")"));
    out.replace(assignedSecret, QStringLiteral(R"(\1=<secret>)"));
    out.replace(labelledSecret, QStringLiteral(R"(\1\2<secret>)"));
    return out;
}

} // namespace zuvo
