#pragma once

#include "pdffont.h"
#include "pdfwriterdocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace zuvo::pdf {

// Text wrapped at the width of the frame: at spaces, or between characters
// for a word wider than a line. Leading spaces are kept on the first line;
// tabs count as spaces.
struct PdfTextBlock {
    QString text;
    double size = 11;
    PdfFont font = PdfFont::helvetica;
    double spaceBelow = 0;
};

// Empty space; dropped when it does not fit on the page.
struct PdfGap {
    double height = 8;
};

// A table as wide as the frame with columns of equal width and a thin
// border around every cell; the first row is the header row, set in bold.
// Rows shorter than the widest one leave their last cells empty.
struct PdfTable {
    QList<QStringList> rows;
    double size = 10;
};

using PdfBlock = std::variant<PdfTextBlock, PdfGap, PdfTable>;

// Line height of text set at `size` points.
inline double lineHeight(double size) { return size * 1.2; }

class PdfWriterPage;

// Lays blocks out top to bottom inside the margins of new pages of one
// format, as they are added. A flowing layout adds pages as long as the
// blocks need them; a table row that does not fit moves on to the next page,
// one taller than a whole page is cut between its lines. A one-page layout
// leaves out whatever does not fit on its page. The first page is added at
// construction. Borrows the document, which must outlive it.
class PdfFlow {
public:
    enum class Mode { flowing, onePage };

    PdfFlow(PdfWriterDocument &document, const PdfPageFormat &format, Mode mode = Mode::flowing);

    void add(const PdfBlock &block);

private:
    double bottom() const;
    bool pageIsEmpty() const;
    double width() const;
    void newPage();
    bool makeRoom(double height);
    void place(const PdfTextBlock &block);
    void place(const PdfGap &gap);
    void place(const PdfTable &table);
    void placeRow(const std::vector<QStringList> &cells, qsizetype lines, PdfFont font, double size,
                  double columnWidth);

    PdfWriterDocument &m_document;
    PdfPageFormat m_format;
    Mode m_mode;
    PdfWriterPage *m_page = nullptr;
    double m_y = 0;
    bool m_full = false;
};

// The lines `text` wraps into at `width` points (see PdfTextBlock), in
// WinAnsi-safe text. Never empty: an empty text is one empty line.
QStringList wrapText(const QString &text, PdfFont font, double size, double width);

} // namespace zuvo::pdf
