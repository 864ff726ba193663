/*
 * Makes a picture smaller from rows fed to it one at a time. The constructor maps each source
 * column to a column of the answer. addRow and addMonoRow add each row's pixel bytes into sums
 * kept for each of the answer's columns. nextRow writes the sums into the answer's row when an
 * incoming row maps to a new one, and finish writes the last one. Rows must come in order from top
 * to bottom, and rows past the source height are ignored. The answer is allocated up front, and
 * only one row of sums is held however large the source is.
 */
#include "boxaverager.h"

#include <algorithm>
#include <bit>

namespace zuvo {

BoxAverager::BoxAverager(QSize from, QSize to, Order order)
    : m_out(to, QImage::Format_ARGB32_Premultiplied), m_width(from.width()), m_height(from.height()), m_order(order)
{
    if (m_out.isNull())
        return;
    const int tw = to.width();
    m_column.resize(size_t(m_width));
    m_columnWidth.assign(size_t(tw), 0);
    m_start.assign(size_t(tw) + 1, m_width);
    // Walking x downward leaves in m_start the lowest source column of each answer column, and
    // m_start[tw] stays m_width as the end. For 5 columns into 2, x*2/5 gives 0,0,0,1,1, so the
    // widths are 3 and 2 and the starts are 0, 3 and 5.
    for (int x = m_width - 1; x >= 0; --x) {
        m_column[size_t(x)] = int(qint64(x) * tw / m_width);
        ++m_columnWidth[size_t(m_column[size_t(x)])];
        m_start[size_t(m_column[size_t(x)])] = x;
    }
    m_inverseWidth.resize(size_t(tw));
    for (int c = 0; c < tw; ++c)
        m_inverseWidth[size_t(c)] = m_columnWidth[size_t(c)] ? 1.0 / m_columnWidth[size_t(c)] : 0.0;
    m_sums.assign(size_t(tw) * 4, 0);
}

qint64 BoxAverager::workingBytes(QSize from, QSize to)
{
    // One int per source column for m_column; for each answer column, 4 bytes for m_start, 4 for
    // m_columnWidth, 8 for m_inverseWidth and 32 for four 64-bit sums.
    return qint64(from.width()) * qint64(sizeof(int)) + qint64(to.width()) * (4 + 4 + 8 + 4 * 8);
}

// Sums each byte of a pixel where it stands; the order is put right once,
// when a row of the answer is made.
void BoxAverager::add(quint64 *sum, quint32 p, quint64 n)
{
    sum[0] += quint64(p & 0xFF) * n;
    sum[1] += quint64((p >> 8) & 0xFF) * n;
    sum[2] += quint64((p >> 16) & 0xFF) * n;
    sum[3] += quint64(p >> 24) * n;
}

void BoxAverager::nextRow()
{
    // Source row r goes to answer row r*outHeight/height. For 10 rows into 4, rows 0-2 go to 0,
    // rows 3-4 to 1, rows 5-7 to 2 and rows 8-9 to 3.
    const int target = int(qint64(m_row) * m_out.height() / m_height);
    if (target != m_outRow) {
        flush();
        m_outRow = target;
    }
}

void BoxAverager::flush()
{
    // With nothing summed there is no row to write.
    if (m_rowsSummed == 0)
        return;
    auto *line = reinterpret_cast<QRgb *>(m_out.scanLine(m_outRow));
    // Multiplies by each column's reciprocal rather than four divisions a
    // pixel: a pixel of the answer costs no more than the few it averages.
    const double perRow = 1.0 / m_rowsSummed;
    const bool argb = m_order == Order::argb;
    for (int x = 0; x < m_out.width(); ++x) {
        const qint64 *s = reinterpret_cast<const qint64 *>(m_sums.data()) + size_t(x) * 4;
        const double inverse = m_inverseWidth[size_t(x)] * perRow;
        // Adding 0.5 rounds to the nearest value and the cap is 255: a sum of 300 over two pixels
        // gives 150.
        const auto mean = [inverse](qint64 sum) { return std::min(quint32(double(sum) * inverse + 0.5), 255u); };
        const quint32 low = mean(s[0]);
        const quint32 green = mean(s[1]);
        const quint32 high = mean(s[2]);
        const quint32 alpha = mean(s[3]);
        // The sums keep the source's byte order; for abgr the low and high bytes are swapped here,
        // so the answer is always in QRgb order.
        line[x] = argb ? (alpha << 24) | (high << 16) | (green << 8) | low
                       : (alpha << 24) | (low << 16) | (green << 8) | high;
    }
    // The sums are cleared for the next answer row.
    std::fill(m_sums.begin(), m_sums.end(), 0);
    m_rowsSummed = 0;
}

void BoxAverager::addMonoRow(const uchar *bits, bool msbFirst, const quint32 ink[2])
{
    // Rows after the last are ignored, so feeding too many rows cannot write past the answer.
    if (m_row >= m_height)
        return;
    nextRow();
    const int w = m_width;
    int x = 0;
    // Whole bytes come first; the loop below takes the last w % 8 pixels.
    for (; x + 8 <= w; x += 8) {
        const int byte = bits[x / 8];
        const int column = m_column[size_t(x)];
        // When all eight pixels of a byte fall in one answer column, bit order does not matter:
        // popcount gives the set pixels and the others take ink[0].
        if (column == m_column[size_t(x + 7)]) {
            const int set = std::popcount(unsigned(byte));
            quint64 *s = m_sums.data() + size_t(column) * 4;
            add(s, ink[1], quint64(set));
            add(s, ink[0], quint64(8 - set));
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            const int bit = msbFirst ? (byte >> (7 - i)) & 1 : (byte >> i) & 1;
            add(m_sums.data() + size_t(m_column[size_t(x + i)]) * 4, ink[bit], 1);
        }
    }
    for (; x < w; ++x) {
        const int byte = bits[x / 8];
        const int bit = msbFirst ? (byte >> (7 - x % 8)) & 1 : (byte >> (x % 8)) & 1;
        add(m_sums.data() + size_t(m_column[size_t(x)]) * 4, ink[bit], 1);
    }
    ++m_rowsSummed;
    ++m_row;
}

void BoxAverager::addRow(const quint32 *pixels)
{
    if (m_row >= m_height)
        return;
    nextRow();
    // A column of the answer at a time: bytes 0 and 2, and 1 and 3, of up
    // to 256 pixels summed two at once in 16-bit lanes (256 x 255 fits),
    // then added to its sums. No look-up a pixel.
    const int tw = m_out.width();
    for (int c = 0; c < tw; ++c) {
        quint64 *s = m_sums.data() + size_t(c) * 4;
        const int end = m_start[size_t(c) + 1];
        for (int x = m_start[size_t(c)]; x < end;) {
            const int stop = std::min(end, x + 256);
            quint32 even = 0;
            quint32 odd = 0;
            for (; x < stop; ++x) {
                const quint32 p = pixels[x];
                even += p & 0x00FF00FFu;
                odd += (p >> 8) & 0x00FF00FFu;
            }
            // The low 16 bits of even hold byte 0's sum and the high bits byte 2's; odd holds
            // bytes 1 and 3 the same way, matching add()'s sum[0] to sum[3].
            s[0] += even & 0xFFFF;
            s[1] += odd & 0xFFFF;
            s[2] += even >> 16;
            s[3] += odd >> 16;
        }
    }
    ++m_rowsSummed;
    ++m_row;
}

QImage BoxAverager::finish()
{
    // The last answer row is written here, since nextRow writes a row only when a later one
    // starts.
    flush();
    return std::move(m_out);
}

} // namespace zuvo
