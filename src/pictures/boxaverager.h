#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Makes a picture smaller a row at a time: each pixel of the answer is the
// average of the source pixels that fall in it. A decoder hands its rows
// over as it reads them, so a large picture is never held whole, nor widened
// whole to 32 bits. Not thread-safe; one per picture.
namespace zuvo {

class BoxAverager {
public:
    // How the rows' 32-bit pixels hold their channels: QRgb's order, or
    // libtiff's (red in the low byte). Either way premultiplied.
    enum class Order { argb, abgr };

    // A source of `from` pixels into an answer of `to` (each side no larger).
    BoxAverager(QSize from, QSize to, Order order = Order::argb);

    // What one holds beside its answer, in bytes.
    static qint64 workingBytes(QSize from, QSize to);

    // False when the answer could not be allocated.
    bool isValid() const { return !m_out.isNull(); }

    // The next row, as 1-bit pixels (the most significant bit first when
    // `msbFirst`), `ink[bit]` premultiplied in the rows' order. Eight pixels a byte are counted
    // at once where they fall in one column.
    void addMonoRow(const uchar *bits, bool msbFirst, const quint32 ink[2]);
    // The next row, `from.width()` pixels.
    void addRow(const quint32 *pixels);

    // The answer, Format_ARGB32_Premultiplied, once every row is in.
    QImage finish();

private:
    static void add(quint64 *sum, quint32 p, quint64 n);
    void nextRow();
    void flush();

    QImage m_out;
    int m_width;
    int m_height;
    Order m_order;
    std::vector<int> m_column; // the answer's column of each source column
    std::vector<int> m_start;  // the first source column of each of the answer's
    std::vector<quint32> m_columnWidth;
    std::vector<double> m_inverseWidth;
    std::vector<quint64> m_sums;
    int m_row = 0;
    int m_outRow = 0;
    int m_rowsSummed = 0;
};

} // namespace zuvo
