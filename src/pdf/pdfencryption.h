#pragma once

#include "pdfvalue.h"

#include <QByteArray>

namespace zuvo::pdf {

// The encryption object a writer document can hold. It is an ordinary
// indirect object of the document whose value is dictionary(); the writer
// writes that dictionary as it stands (its strings are never encrypted) and
// refers to it from the trailer's /Encrypt.
class PdfEncryption {
public:
    virtual ~PdfEncryption() = default;

    const PdfDict &dictionary() const { return m_dictionary; }

    // Called by the writer for every stream, with its bytes after the
    // stream's own filter, and for every string not marked unencrypted; the
    // result is written in their place. `object` is the indirect object that
    // owns the data. Runs on the thread that serialises the document.
    virtual QByteArray encrypt(const QByteArray &data, PdfRef object) const = 0;

protected:
    PdfDict m_dictionary; // filled by the subclass's constructor
};

} // namespace zuvo::pdf
