#include "scrubpersonaldata.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace zuvo {
namespace {

// A path ends before white space, quotes, a colon (":12:5", "x.pdf: damaged")
// or a sentence's closing full stop.
const QString kPathTail = QStringLiteral(R"([^\s"'`]+?(?=\.?(?:[\s"'`,;:)\]]|$)))");

const QRegularExpression &privatePaths()
{
    static const QRegularExpression expression = [] {
        QStringList roots{QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/media"),
                          QStringLiteral("/mnt"), QStringLiteral("/run/media")};
        for (QString folder : {QDir::tempPath(), QDir::homePath()}) {
            while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            if (folder.size() > 1)
                roots << folder;
        }
        for (QString &root : roots)
            root = QRegularExpression::escape(root);
        return QRegularExpression(QStringLiteral(R"((?<![\w.~/-])(?:%1)/)").arg(roots.join(QLatin1Char('|'))) +
                                  kPathTail);
    }();
    return expression;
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
    static const QRegularExpression email(QStringLiteral(R"([\w.+-]+@[\w-]+\.[\w.-]+)"));
    static const QRegularExpression fileUrl(QStringLiteral("(?i:file):") + kPathTail);
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+[A-Za-z0-9._~+/=-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
    static const QRegularExpression secretValue(QStringLiteral(R"((?<![A-Za-z0-9])(key|token|refresh_token)=[^&\s"']+)"),
                                                QRegularExpression::CaseInsensitiveOption);

    QString out = text;
    out.replace(windowsProfile, QStringLiteral(R"(C:\Users\<user>)"));
    out.replace(macProfile, QStringLiteral("/Users/<user>"));
    out.replace(linuxHome, QStringLiteral("/home/<user>"));
    out.replace(email, QStringLiteral("<email>"));

    out = replaceAll(out, fileUrl, QStringLiteral("<path>"));
    out = replaceAll(out, privatePaths(), QStringLiteral("<path>"), {QStringLiteral("/home/<user>")});
    out.replace(bearer, QStringLiteral(R"(\1 <secret>)"));
    out.replace(jwt, QStringLiteral("<secret>"));
    out.replace(secretValue, QStringLiteral(R"(\1=<secret>)"));
    return out;
}

} // namespace zuvo
