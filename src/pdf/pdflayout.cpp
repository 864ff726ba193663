/*
 * Lays text blocks, gaps and tables down the pages of a document with a vertical cursor, m_y, on
 * the current page. wrapText splits a string into lines that fit a width by adding up glyph widths
 * byte by byte. Every line or row asks makeRoom first. makeRoom accepts the height, or starts a
 * new page in flowing mode, or sets m_full in one-page mode, after which add() drops every later
 * block. Table rows go through placeRow, which can split a row between its lines across pages.
 */
#include "pdflayout.h"

#include "pdfwriterpage.h"

#include <algorithm>
#include <cmath>

namespace zuvo::pdf {
namespace {

constexpr double kCellPadding = 3;
constexpr double kBorderWidth = 0.5;

// The baseline sits so that ascent to descent is centred in the line box.
double baselineOffset(double size)
{
    const double glyphs = size * (kHelveticaAscent - kHelveticaDescent) / 1000.0;
    // Centres the glyph extent (ascent minus descent) in the line box, then drops by the ascent.
    // At size 10 the box is 12 points, and half of what the glyphs leave unused goes above them.
    return (lineHeight(size) - glyphs) / 2 + size * kHelveticaAscent / 1000.0;
}

} // namespace

QStringList wrapText(const QString &text, PdfFont font, double size, double width)
{
    // Tabs become spaces before conversion, so they measure and wrap as spaces. After conversion
    // each character is one byte, so byte indices are character indices.
    QByteArray bytes = toWinAnsi(QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        double used = 0;
        qsizetype end = start;   // one past the last character that fits
        // Leading spaces never count as break points, because seenVisible is still false. That
        // keeps them on the first line.
        qsizetype lastBreak = -1; // a space after some visible character
        bool seenVisible = false;
        while (end < n) {
            const auto code = static_cast<unsigned char>(bytes[end]);
            const double w = glyphWidth(font, code) * size / 1000.0;
            // Spaces skip the width test, so trailing spaces may run past the width and are
            // trimmed later.
            if (code == ' ') {
                if (seenVisible)
                    lastBreak = end;
            } else {
                // The end > start test lets the first character in always, even one wider than the
                // line. Each line therefore advances by at least one character and the loop ends.
                if (used + w > width && end > start)
                    break;
                seenVisible = true;
            }
            used += w;
            ++end;
        }
        qsizetype cut = end;
        // Example with widths of 1 and width 4, "ab cd": the loop stops before 'd' at end 4 and
        // lastBreak is 2. The cut falls at 2 and gives "ab", then "cd". Without a usable space the
        // word is cut between characters.
        if (end < n && lastBreak > start)
            cut = lastBreak;
        qsizetype lineEnd = cut;
        while (lineEnd > start && bytes[lineEnd - 1] == ' ')
            --lineEnd;
        lines.append(QString::fromLatin1(bytes.mid(start, lineEnd - start)));
        start = cut;
        // Spaces at a break are swallowed, so continuation lines never start with spaces.
        while (start < n && bytes[start] == ' ')
            ++start;
    }
    // An empty text never enters the loop. It still yields one empty line, so the block takes one
    // line height.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

PdfFlow::PdfFlow(PdfWriterDocument &document, const PdfPageFormat &format, Mode mode)
    : m_document(document), m_format(format), m_mode(mode)
{
    // A page exists from construction on, so m_page is never null in the other methods.
    newPage();
}

void PdfFlow::add(const PdfBlock &block)
{
    // Once the one-page layout is full, every later block is ignored.
    if (!m_full)
        std::visit([this](const auto &b) { place(b); }, block);
}

double PdfFlow::bottom() const { return m_page->contentRect().bottom(); }
bool PdfFlow::pageIsEmpty() const { return m_y <= m_page->contentRect().top(); }
double PdfFlow::width() const { return m_page->contentRect().width(); }

void PdfFlow::newPage()
{
    m_page = &m_document.addPage(m_format);
    m_y = m_page->contentRect().top();
}

// Makes room for `height` below the cursor: false when the layout is full.
// An empty page takes whatever comes, so a tall line still moves on.
bool PdfFlow::makeRoom(double height)
{
    // The 1e-6 absorbs rounding when summed line heights land exactly on the bottom. An empty page
    // accepts anything, so an oversized line overflows instead of starting page after page.
    if (m_y + height <= bottom() + 1e-6 || pageIsEmpty())
        return true;
    if (m_mode == Mode::onePage) {
        m_full = true;
        return false;
    }
    newPage();
    return true;
}

void PdfFlow::place(const PdfTextBlock &block)
{
    const double lh = lineHeight(block.size);
    for (const QString &line : wrapText(block.text, block.font, block.size, width())) {
        // Each line is checked separately, so a text block may split across pages. In one-page
        // mode it stops at the first line that does not fit and skips spaceBelow.
        if (!makeRoom(lh))
            return;
        m_page->drawText(line, {m_page->contentRect().left(), m_y + baselineOffset(block.size)},
                         block.font, block.size);
        m_y += lh;
    }
    // spaceBelow is added without a check and may pass the bottom; the next makeRoom then moves
    // on.
    m_y += block.spaceBelow;
}

void PdfFlow::place(const PdfGap &gap)
{
    // A gap that does not fit adds no height. In flowing mode it starts a new page; in one-page
    // mode it neither moves the cursor nor sets m_full.
    if (m_y + gap.height <= bottom())
        m_y += gap.height;
    else if (m_mode == Mode::flowing && !pageIsEmpty())
        newPage();
}

void PdfFlow::place(const PdfTable &table)
{
    qsizetype columns = 0;
    for (const QStringList &row : table.rows)
        columns = std::max(columns, row.size());
    // A table whose rows are all empty, or one with no rows, draws nothing.
    if (columns == 0)
        return;
    const double columnWidth = width() / double(columns);
    // Clamped at zero: with no room for text, wrapText puts one character per line.
    const double textWidth = std::max(columnWidth - 2 * kCellPadding, 0.0);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const PdfFont font = r == 0 ? PdfFont::helveticaBold : PdfFont::helvetica;
        // There is one cell per column, so the missing cells of a short row stay empty lists that
        // still get a border.
        std::vector<QStringList> cells(static_cast<size_t>(columns));
        qsizetype lines = 1;
        for (qsizetype c = 0; c < table.rows[r].size(); ++c) {
            cells[size_t(c)] = wrapText(table.rows[r][c], font, table.size, textWidth);
            lines = std::max(lines, cells[size_t(c)].size());
        }
        placeRow(cells, lines, font, table.size, columnWidth);
        if (m_full)
            return;
    }
}

// Draws a row's cells, continuing it on the next page between two lines when
// it is taller than what remains of an empty page.
void PdfFlow::placeRow(const std::vector<QStringList> &cells, qsizetype lines, PdfFont font,
                       double size, double columnWidth)
{
    const double lh = lineHeight(size);
    qsizetype first = 0;
    while (first < lines) {
        const double wanted = double(lines - first) * lh + 2 * kCellPadding;
        // Only the first piece asks makeRoom. Later pieces follow a newPage and start on an empty
        // page.
        if (first == 0 && !makeRoom(wanted))
            return;
        const auto fitting = qsizetype(std::floor((bottom() - m_y - 2 * kCellPadding) / lh));
        // At least one line is drawn even when less than a line fits, so the loop always
        // progresses. At most the remaining lines are drawn.
        const qsizetype count = std::clamp(fitting, qsizetype(1), lines - first);
        const double height = double(count) * lh + 2 * kCellPadding;
        double x = m_page->contentRect().left();
        for (const QStringList &cell : cells) {
            m_page->strokeRect(QRectF(x, m_y, columnWidth, height), kBorderWidth, Qt::black);
            // Cells with fewer lines stop early, but their border spans the full piece height.
            for (qsizetype i = first; i < std::min(first + count, cell.size()); ++i) {
                const double top = m_y + kCellPadding + double(i - first) * lh;
                m_page->drawText(cell[i], {x + kCellPadding, top + baselineOffset(size)}, font,
                                 size);
            }
            x += columnWidth;
        }
        m_y += height;
        first += count;
        // When lines remain, one-page mode marks the layout full; flowing mode continues the row
        // on a new page.
        if (first < lines) {
            if (m_mode == Mode::onePage) {
                m_full = true;
                return;
            }
            newPage();
        }
    }
}

} // namespace zuvo::pdf
