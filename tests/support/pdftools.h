#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The command-line PDF tools the tests check our outputs with.
namespace pdftools {

// qpdf --check: empty when the file is clean, else qpdf's report.
QString qpdfProblems(const QByteArray &pdf);

// What qpdf writes for the file with these options. Throws std::runtime_error.
QByteArray qpdfOutput(const QByteArray &pdf, const QStringList &options);

// pdftotext of the whole file.
QString textOf(const QByteArray &pdf);

} // namespace pdftools
