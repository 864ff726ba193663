#pragma once

#include <QByteArray>
#include <QString>

// The command-line PDF tools the tests check our outputs with.
namespace pdftools {

// qpdf --check: empty when the file is clean, else qpdf's report.
QString qpdfProblems(const QByteArray &pdf);

// pdftotext of the whole file.
QString textOf(const QByteArray &pdf);

} // namespace pdftools
