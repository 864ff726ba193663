/*
 * Small pure helpers behind the viewer's file actions: name clean-up and target paths for rename
 * and move, text counting, page-size and date text, go-to-page parsing, the File menu's command
 * list and the share menu's anchor.
 */
#include "fileactionrules.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace zuvo {

QString sanitizeFileStem(const QString &typed)
{
    // Only these nine characters are replaced; control characters, leading dots or an empty result
    // pass through.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out = typed;
    for (QChar &c : out)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    return out;
}

QString renameTarget(const QString &oldPath, const QString &typed)
{
    // Example: oldPath "/docs/a.pdf" and typed "b:c" give "/docs/b_c.pdf".
    return QFileInfo(oldPath).dir().filePath(sanitizeFileStem(typed) + QStringLiteral(".pdf"));
}

QString moveTarget(const QString &oldPath, const QString &folder)
{
    return QDir(folder).filePath(QFileInfo(oldPath).fileName());
}

TextCount countText(const QString &text)
{
    TextCount count;
    bool inWord = false;
    // The loop walks UTF-16 units, so a character outside the Basic Multilingual Plane adds 2 to
    // characters but is still part of one word.
    for (const QChar c : text) {
        // QChar::isSpace covers the Unicode separators (no-break space too),
        // tabs and line ends, as the "\s" class of the word count asks.
        if (c.isSpace()) {
            inWord = false;
            continue;
        }
        ++count.characters;
        if (!inWord)
            ++count.words;
        inWord = true;
    }
    return count;
}

QString pageSizeText(const QSizeF &points)
{
    // Worked example: 595.28 / 72 × 25.4 = 210.0 rounds to 210, and 841.89 gives 296.99, which
    // rounds to 297.
    auto mm = [](double pt) { return qint64(std::llround(pt / 72.0 * 25.4)); };
    return QStringLiteral("%1 × %2 mm").arg(mm(points.width())).arg(mm(points.height()));
}

QString modifiedText(const QDateTime &time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

std::optional<int> parsePageNumber(const QString &text)
{
    bool ok = false;
    // Text such as "12a", an empty box or a number beyond int's range fails; "0" and "-3" succeed,
    // so range checks fall to the caller.
    const int page = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(page) : std::nullopt;
}

QStringList fileMenuActions(bool hasPath)
{
    QStringList actions{QStringLiteral("onOpen"), QStringLiteral("onOpenRecent"), QStringLiteral("onNew"),
                        QStringLiteral("onSaveAs"), QStringLiteral("onPrint"), QStringLiteral("onExport"),
                        QStringLiteral("onShare"), QStringLiteral("onRevert")};
    if (hasPath)
        actions << QStringLiteral("onRename") << QStringLiteral("onMove") << QStringLiteral("onDelete");
    actions << QStringLiteral("onCloseDocument") << QStringLiteral("onCloseAll") << QStringLiteral("onPreferences")
            << QStringLiteral("onExit");
    return actions;
}

// 120 wide and 40 high, 20 from the right edge and 56 down; a width of 800 gives
// (660,56)–(780,96).
QRectF shareAnchor(qreal width) { return QRectF(QPointF(width - 140, 56), QPointF(width - 20, 96)); }

} // namespace zuvo
