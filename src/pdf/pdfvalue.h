#pragma once

#include <QByteArray>

#include <utility>
#include <variant>
#include <vector>

namespace zuvo::pdf {

// The small set of PDF values the writer produces. Plain values: copy freely.

struct PdfName {
    QByteArray name; // without the leading slash
};

// An indirect reference. The writer makes every object with generation 0.
struct PdfRef {
    int number = 0;
    int generation = 0;
};

// A string of raw bytes. Strings of an encrypted document are encrypted with
// the object that holds them, unless made with unencrypted() (the security
// handler's own /O and /U, the /ID).
struct PdfString {
    QByteArray bytes;
    bool hex = false;
    bool encrypted = true;

    static PdfString literal(QByteArray bytes) { return {std::move(bytes), false, true}; }
    static PdfString unencrypted(QByteArray bytes) { return {std::move(bytes), true, false}; }
};

class PdfValue;
using PdfArray = std::vector<PdfValue>;

// A dictionary that keeps its entries in the order they were set.
class PdfDict {
public:
    // Replaces the value of an existing key in place, else appends.
    PdfDict &set(const QByteArray &key, PdfValue value);
    const PdfValue *find(const QByteArray &key) const; // null when absent
    const std::vector<std::pair<QByteArray, PdfValue>> &entries() const { return m_entries; }
    bool isEmpty() const;

private:
    std::vector<std::pair<QByteArray, PdfValue>> m_entries;
};

class PdfValue {
public:
    using Variant = std::variant<std::monostate, bool, long long, double, PdfName, PdfString, PdfRef,
                                 PdfArray, PdfDict>;

    PdfValue() = default; // null
    PdfValue(bool v) : m_v(v) {}
    PdfValue(int v) : m_v(static_cast<long long>(v)) {}
    PdfValue(long long v) : m_v(v) {}
    PdfValue(double v) : m_v(v) {}
    PdfValue(PdfName v) : m_v(std::move(v)) {}
    PdfValue(PdfString v) : m_v(std::move(v)) {}
    PdfValue(PdfRef v) : m_v(v) {}
    PdfValue(PdfArray v) : m_v(std::move(v)) {}
    PdfValue(PdfDict v) : m_v(std::move(v)) {}

    const Variant &variant() const { return m_v; }
    template <class T> const T *get() const { return std::get_if<T>(&m_v); }

private:
    Variant m_v;
};

// Out of the class: the entries' type is complete only here.
inline bool PdfDict::isEmpty() const { return m_entries.empty(); }

inline PdfName name(const char *n) { return PdfName{QByteArray(n)}; }

// A real number as PDF writes it: fixed point, at most 4 decimals, no
// exponent, no trailing zeros ("12.5", "-3", "0.0004"). Throws
// std::invalid_argument for NaN and infinities, which PDF cannot express.
QByteArray formatReal(double value);

} // namespace zuvo::pdf
