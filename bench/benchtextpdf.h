#pragma once

// The text pages the recognition benches read.

#include "pdf/pdflayout.h"
#include "pdf/pdfwriterdocument.h"

#include <QStringList>

namespace bench {

// `pages` dense A4 pages of 11 pt text in English and Spanish with numbers,
// about 45 lines each (what does not fit a page is left out).
inline QByteArray textPdf(int pages)
{
    const QStringList words = QStringLiteral(
        "the report shows that page recognition of printed documents works well when the text is clear "
        "el informe muestra que el reconocimiento de paginas impresas funciona bien cuando el texto es claro "
        "numbers like 2026 and 41.5 percent appear in tables invoices letters and contracts")
                                  .split(QLatin1Char(' '));
    zuvo::pdf::PdfWriterDocument document;
    int word = 0;
    for (int page = 0; page < pages; ++page) {
        zuvo::pdf::PdfFlow flow(document, {595, 842, {56, 56, 56, 56}}, zuvo::pdf::PdfFlow::Mode::onePage);
        for (int paragraph = 0; paragraph < 10; ++paragraph) {
            QStringList text;
            for (int i = 0; i < 70; ++i)
                text << words[(word++ * 7) % words.size()];
            flow.add(zuvo::pdf::PdfTextBlock{text.join(QLatin1Char(' ')), 11});
            flow.add(zuvo::pdf::PdfGap{6});
        }
    }
    return document.save();
}

} // namespace bench
