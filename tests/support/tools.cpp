/*
 * Helpers that let tests drive command-line tools and read back what they produce. run and shell
 * start a process and collect its exit code and both output streams. writeFile, writeBytes and
 * readBytes move bytes between the tests and the disk. wordsOf chains these: it writes a PDF to a
 * temporary directory, runs pdftotext -bbox on it and parses the printed markup into pages of
 * words with boxes.
 */
#include "tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace tools {

Run run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    Run result;
    // A tool that runs past 60 s or crashes throws instead of returning, so a returned Run always
    // comes from a normal exit; a non-zero exit code is left for the caller to judge.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("tool did not finish: " + program.toStdString());
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Run shell(const QByteArray &commandLine)
{
    // fromLatin1 keeps ASCII bytes as they are; bytes outside ASCII are meant to come in as
    // shellBytes escapes, so the line stays ASCII on its way through QProcess.
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(commandLine)});
}

QByteArray shellBytes(const QByteArray &bytes)
{
    QByteArray escaped;
    // Every byte, printable or not, becomes a three-digit octal escape: 0xE9 gives \351 and 0x07
    // gives \007.
    for (const char c : bytes)
        escaped += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
    return "\"$(printf '" + escaped + "')\"";
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    return path;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<PageWords> wordsOf(const QByteArray &pdf)
{
    // The temporary directory lives until return, so the input file exists for the whole pdftotext
    // run.
    QTemporaryDir dir;
    const Run r = run(QStringLiteral("pdftotext"),
                      {QStringLiteral("-bbox"), writeFile(dir, QStringLiteral("in.pdf"), pdf),
                       QStringLiteral("-")});
    if (r.exitCode != 0)
        throw std::runtime_error("pdftotext failed: " + r.err.toStdString());
    static const QRegularExpression page(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">(.*)</word>)re"));
    QList<PageWords> pages;
    for (const QString &line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        // A page line opens a new entry; word lines that come before any page line are dropped by
        // the isEmpty check.
        if (const auto m = page.match(line); m.hasMatch()) {
            pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (const auto w = word.match(line); w.hasMatch() && !pages.isEmpty()) {
            QString text = w.captured(5);
            // Undoes the XML escapes that pdftotext puts into word text.
            text.replace(QLatin1String("&amp;"), QLatin1String("&"))
                .replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""));
            // xMin/yMin and xMax/yMax become the rectangle's corners, in pdftotext's points
            // measured from the top left.
            const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
            pages.last().words.append({text, QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

} // namespace tools
