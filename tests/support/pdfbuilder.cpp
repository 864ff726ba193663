/*
 * Builds PDF bytes from objects kept in a list indexed by object number minus one. reserve hands
 * out the next number with an empty body, and set or setStream fill it later, so an object can
 * refer to one written after it; add and addStream reserve and fill at once. build writes the
 * objects in number order and records where each starts for the xref table.
 */
#include "pdfbuilder.h"

int PdfBuilder::reserve()
{
    m_objects.append(QByteArray());
    // Numbers start at 1: the first reserve returns 1, because xref entry 0 is the free head.
    return int(m_objects.size());
}

int PdfBuilder::add(const QByteArray &body)
{
    const int number = reserve();
    set(number, body);
    return number;
}

int PdfBuilder::addStream(const QByteArray &dict, const QByteArray &data)
{
    const int number = reserve();
    setStream(number, dict, data);
    return number;
}

void PdfBuilder::set(int number, const QByteArray &body) { m_objects[number - 1] = body; }

void PdfBuilder::setStream(int number, const QByteArray &dict, const QByteArray &data)
{
    set(number, "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n"
                    + data + "\nendstream");
}

QByteArray PdfBuilder::build(int root, const QByteArray &trailerExtra) const
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(m_objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(m_objects.size() + 1) + " /Root "
           + QByteArray::number(root) + " 0 R " + trailerExtra + " >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}
