#pragma once

#include "pdf/pdfencryption.h"

#include <QByteArray>
#include <QString>

namespace zuvo::pdf {
class PdfWriterDocument;
}

namespace zuvo {

// The Standard security handler of ISO 32000-1, 7.6.3, revision 4 with
// AES-128 (AESV2), as the encryption object of a writer document. The
// password is both the user and the owner password and every permission is
// granted (/P -4). The keys are derived once, on the constructing thread;
// the password itself is not kept.
class AesV2Encryption : public pdf::PdfEncryption {
public:
    // Computes /O, the file key and /U from the password and the document's
    // ID and fills the encryption dictionary. Install it before any page.
    AesV2Encryption(const pdf::PdfWriterDocument &document, const QString &password);

    // A fresh random 16-byte IV, then the AES-128-CBC ciphertext of `data`
    // with PKCS#7 padding, under the object's key: 16 + 16 * (n / 16 + 1)
    // bytes. Any thread. Throws std::runtime_error when the crypto library
    // fails.
    QByteArray encrypt(const QByteArray &data, pdf::PdfRef object) const override;

    // The key of one object (generation 0): Algorithm 1 with the AES salt.
    QByteArray _objectKey(int objectNumber) const;

    // 16 bytes, set once by the constructor.
    const QByteArray _fileKey;

    // The 32-byte padding string of Algorithm 2, step (a).
    static const QByteArray _passwordPadding;
    // The password's bytes (Latin-1, or UTF-8 when a character is above
    // U+00FF), cut or padded to 32 bytes.
    static QByteArray _padPassword(const QString &password);
    static QByteArray _rc4(const QByteArray &key, const QByteArray &data);
    static QByteArray _xorKey(const QByteArray &key, int i);
    static QByteArray _md5(const QByteArray &bytes);

private:
    AesV2Encryption(const QByteArray &documentId, const QByteArray &paddedPassword,
                    const QByteArray &ownerValue);
};

} // namespace zuvo
