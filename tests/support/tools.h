#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the command-line PDF tools (qpdf, poppler) on files the tests write,
// to check our output with readers that are not our engine.
namespace tools {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &args);

// Runs `commandLine` with /bin/sh, for arguments that must reach a tool as
// raw bytes (QProcess would re-encode them as UTF-8).
Run shell(const QByteArray &commandLine);

// A shell word that expands to exactly `bytes` ("$(printf '\351')").
QByteArray shellBytes(const QByteArray &bytes);

// A file in `dir` holding `bytes`; returns its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
// Writes `bytes` to `path`; throws std::runtime_error when it cannot.
void writeBytes(const QString &path, const QByteArray &bytes);
// The bytes of the file at `path`; empty when it cannot be read.
QByteArray readBytes(const QString &path);

struct Word {
    QString text;
    QRectF box; // points from the page's top-left corner
};
struct PageWords {
    QSizeF size;
    QList<Word> words;
};

// pdftotext -bbox: every page with its words and their boxes.
QList<PageWords> wordsOf(const QByteArray &pdf);

} // namespace tools
