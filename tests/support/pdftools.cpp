/*
 * Runs the qpdf and pdftotext command-line tools on a PDF held in memory. runOnFile writes the
 * bytes to in.pdf in a fresh temporary folder and puts that path in place of each {in} argument.
 * It then waits up to a minute for the tool and returns the exit code with stdout followed by
 * stderr. The public helpers read that result as qpdf's report on a nonzero exit, as qpdf's
 * written output file, or as the printed text.
 */
#include "pdftools.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace pdftools {
namespace {

struct Run {
    int exitCode;
    QString output;
};

Run runOnFile(const QByteArray &pdf, const QString &program, QStringList args)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("cannot write the file to check");
    file.close();
    for (QString &arg : args)
        arg.replace(QStringLiteral("{in}"), path);
    QProcess process;
    process.start(program, args);
    // A tool still running after 60 seconds counts as a failure instead of hanging the test.
    if (!process.waitForFinished(60000))
        throw std::runtime_error("tool did not finish: " + program.toStdString());
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())
                                    + QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

QString qpdfProblems(const QByteArray &pdf)
{
    const Run run = runOnFile(pdf, QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("{in}")});
    return run.exitCode == 0 ? QString() : run.output;
}

QByteArray qpdfOutput(const QByteArray &pdf, const QStringList &options)
{
    QTemporaryDir dir;
    // The output goes to a separate temporary folder, which is removed when this function returns,
    // after the file has been read.
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const Run run = runOnFile(pdf, QStringLiteral("qpdf"), options + QStringList{QStringLiteral("{in}"), out});
    QFile file(out);
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("qpdf failed: " + run.output.toStdString());
    return file.readAll();
}

QString textOf(const QByteArray &pdf)
{
    return runOnFile(pdf, QStringLiteral("pdftotext"), {QStringLiteral("{in}"), QStringLiteral("-")})
        .output;
}

} // namespace pdftools
