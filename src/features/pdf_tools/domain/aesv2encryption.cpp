/*
 * Builds the encryption object a writer document uses for password-protected output. The
 * constructors derive the owner value, the 16-byte file key and the user value once from the
 * padded password and the document ID, then fill the encryption dictionary. encrypt() then derives
 * a per-object key from the file key and writes a random IV followed by AES-128-CBC ciphertext.
 * The RC4, key-XOR and MD5 helpers exist only to compute the /O and /U values and the keys.
 */
#include "aesv2encryption.h"

#include "pdf/pdfpassword.h"
#include "pdf/pdfwriterdocument.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace zuvo {
namespace {

constexpr int kPermissions = -4; // every permission bit but the two lowest
constexpr int kRounds = 19;      // the RC4 rounds of Algorithms 3 and 5 after the first

// The permission value as four little-endian bytes: -4 gives FC FF FF FF.
QByteArray permissionBytes()
{
    const auto p = static_cast<quint32>(kPermissions);
    QByteArray out(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        out[i] = char((p >> (8 * i)) & 0xFF);
    return out;
}

// Algorithm 3 with the owner password equal to the user password.
QByteArray ownerValue(const QByteArray &padded)
{
    // The padded password is hashed once, then rehashed 50 times; the first 16 bytes of the digest
    // become the RC4 key.
    QByteArray h = AesV2Encryption::_md5(padded);
    for (int i = 0; i < 50; ++i)
        h = AesV2Encryption::_md5(h);
    const QByteArray key = h.left(16);
    QByteArray o = AesV2Encryption::_rc4(key, padded);
    // Each later round uses the key with every byte XORed with the round number, 1 through 19.
    for (int i = 1; i <= kRounds; ++i)
        o = AesV2Encryption::_rc4(AesV2Encryption::_xorKey(key, i), o);
    return o;
}

// Algorithm 2. Nothing is appended for metadata: it is encrypted too.
QByteArray fileKey(const QByteArray &padded, const QByteArray &owner, const QByteArray &id)
{
    // Only the first 16 bytes of each digest are fed back into the next hash; the last 16 bytes
    // become the file key.
    QByteArray h = AesV2Encryption::_md5(padded + owner + permissionBytes() + id);
    for (int i = 0; i < 50; ++i)
        h = AesV2Encryption::_md5(h.left(16));
    return h.left(16);
}

// Algorithm 5.
QByteArray userValue(const QByteArray &key, const QByteArray &id)
{
    QByteArray u = AesV2Encryption::_rc4(key, AesV2Encryption::_md5(AesV2Encryption::_passwordPadding + id));
    for (int i = 1; i <= kRounds; ++i)
        u = AesV2Encryption::_rc4(AesV2Encryption::_xorKey(key, i), u);
    // The 16 RC4 output bytes are followed by 16 zero bytes, so the value is 32 bytes long.
    return u + QByteArray(16, '\0');
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

} // namespace

const QByteArray AesV2Encryption::_passwordPadding = QByteArray::fromHex(
    "28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");

// The password is padded twice here, once for the key and once for the owner value; the private
// constructor receives both results.
AesV2Encryption::AesV2Encryption(const pdf::PdfWriterDocument &document, const QString &password)
    : AesV2Encryption(document.documentId(), _padPassword(password),
                      ownerValue(_padPassword(password)))
{
}

// _fileKey is the only member initialised here, so it is ready before userValue reads it in the
// body below.
AesV2Encryption::AesV2Encryption(const QByteArray &documentId, const QByteArray &paddedPassword,
                                 const QByteArray &owner)
    : _fileKey(fileKey(paddedPassword, owner, documentId))
{
    using pdf::name;
    using pdf::PdfDict;
    using pdf::PdfString;
    PdfDict filter;
    filter.set("AuthEvent", name("DocOpen")).set("CFM", name("AESV2")).set("Length", 16);
    PdfDict filters;
    filters.set("StdCF", filter);
    m_dictionary.set("Filter", name("Standard"))
        .set("V", 4)
        .set("R", 4)
        .set("Length", 128)
        .set("P", kPermissions)
        .set("O", PdfString::unencrypted(owner))
        .set("U", PdfString::unencrypted(userValue(_fileKey, documentId)))
        .set("CF", filters)
        .set("StmF", name("StdCF"))
        .set("StrF", name("StdCF"));
}

QByteArray AesV2Encryption::_padPassword(const QString &password)
{
    // A five-byte password keeps its five bytes and is followed by the first 27 padding bytes; a
    // 40-byte password is cut to 32 bytes.
    return (pdf::standardPasswordBytes(password) + _passwordPadding).left(32);
}

QByteArray AesV2Encryption::_rc4(const QByteArray &key, const QByteArray &data)
{
    // The key-schedule loop takes `i % key.size()`, which needs at least one key byte.
    if (key.isEmpty())
        throw std::invalid_argument("RC4 needs a key");
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[size_t(i)] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    int i = 0;
    int j = 0;
    for (qsizetype n = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[size_t(i)]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
        const unsigned char k = s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xFF)];
        out[n] = char(static_cast<unsigned char>(data[n]) ^ k);
    }
    return out;
}

QByteArray AesV2Encryption::_xorKey(const QByteArray &key, int i)
{
    QByteArray out = key;
    for (char &c : out)
        c = char(static_cast<unsigned char>(c) ^ static_cast<unsigned char>(i));
    return out;
}

QByteArray AesV2Encryption::_md5(const QByteArray &bytes)
{
    QByteArray digest(16, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()),
                   reinterpret_cast<unsigned char *>(digest.data()), &length, EVP_md5(), nullptr)
            != 1
        || length != 16)
        throw std::runtime_error("MD5 failed");
    return digest;
}

QByteArray AesV2Encryption::_objectKey(int objectNumber) const
{
    QByteArray input = _fileKey;
    // The three low bytes of the object number are appended, lowest first: object 258 adds 02 01
    // 00.
    for (int i = 0; i < 3; ++i)
        input += char((objectNumber >> (8 * i)) & 0xFF);
    input += QByteArray(2, '\0'); // generation 0
    input += "sAlT";
    return _md5(input);
}

QByteArray AesV2Encryption::encrypt(const QByteArray &data, pdf::PdfRef object) const
{
    const QByteArray key = _objectKey(object.number);
    // PKCS#7 always adds 1 to 16 bytes: 20 bytes of data become 32 bytes of ciphertext, 48 bytes
    // with the IV; empty data becomes 16 bytes, 32 with the IV.
    QByteArray out(16 + (data.size() / 16 + 1) * 16, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(out.data()); // IV, then ciphertext
    if (RAND_bytes(bytes, 16) != 1)
        throw std::runtime_error("no secure random bytes for the IV");

    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    // Chunks keep each update's length within int for any stream size.
    constexpr qsizetype kChunk = 1 << 30;
    // The chain stops at the first failed step; a failed context allocation also counts as
    // failure.
    bool ok = ctx
              && EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                                    reinterpret_cast<const unsigned char *>(key.constData()), bytes)
                     == 1;
    qsizetype done = 0;
    qsizetype outPos = 16;
    while (ok && done < data.size()) {
        const int n = int(std::min(kChunk, data.size() - done));
        ok = EVP_EncryptUpdate(ctx.get(), bytes + outPos, &written,
                               reinterpret_cast<const unsigned char *>(data.constData()) + done, n)
             == 1;
        done += n;
        outPos += written;
    }
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes + outPos, &last) == 1;
    // The written length must equal the preallocated size exactly, so a short write also throws
    // instead of returning uninitialised bytes.
    if (!ok || outPos + last != out.size())
        throw std::runtime_error("AES encryption failed");
    return out;
}

} // namespace zuvo
