/*
 * Implements the lookups of PdfDict by linear scans of its entry vector, so set keeps each key
 * once, at the position where it was first set. formatReal prints a double with four fixed
 * decimals, then trims the trailing zeros and the dot.
 */
#include "pdfvalue.h"

#include <cmath>
#include <stdexcept>

namespace zuvo::pdf {

PdfDict &PdfDict::set(const QByteArray &key, PdfValue value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    m_entries.emplace_back(key, std::move(value));
    return *this;
}

const PdfValue *PdfDict::find(const QByteArray &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

QByteArray formatReal(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("a PDF number must be finite");
    QByteArray text = QByteArray::number(value, 'f', 4);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // Rounding a tiny negative such as -0.00001 leaves "-0", which is written as 0.
    if (text == "-0")
        text = "0";
    return text;
}

} // namespace zuvo::pdf
