/*
 * Builds a PDF as a list of object records that save() writes out. Objects are numbered in the
 * order they are added: 1 is the catalog and 2 the page tree, followed by the encryption
 * dictionary, images and a page/contents pair per page. Page and tree dictionaries and content
 * streams are produced only during save, from the pages' state. Serializer writes each object,
 * encrypting strings under the owning object's reference, and save() records its offset for the
 * cross-reference table.
 */
#include "pdfwriterdocument.h"

#include "concurrency/workerpool.h"
#include "jpeginfo.h"
#include "pdf/detail/pdfwriterimpl.h"
#include "pdfwriterpage.h"

#include <openssl/rand.h>
#include <zlib.h>


#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace zuvo::pdf {
namespace {

std::mutex g_fixedIdMutex;
std::optional<QByteArray> g_fixedId;

QByteArray newDocumentId()
{
    {
        const std::lock_guard lock(g_fixedIdMutex);
        // The fixed ID set by ScopedFixedDocumentId is returned as is, under the same mutex that
        // sets it.
        if (g_fixedId)
            return *g_fixedId;
    }
    QByteArray id(32, Qt::Uninitialized);
    // RAND_bytes returns 1 only on success. Any failure throws, so a document never gets an
    // unfilled ID.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(id.data()), int(id.size())) != 1)
        throw std::runtime_error("no secure random bytes for the document ID");
    return id;
}

bool isRegular(unsigned char c)
{
    // Bytes outside printable ASCII, and the delimiter characters, are not regular and are
    // hex-escaped in names. For example "A B" is written "/A#20B".
    static constexpr char kDelimiters[] = "()<>[]{}/%#";
    return c > 0x20 && c < 0x7F && !std::strchr(kDelimiters, c);
}

QByteArray deflate(const QByteArray &data)
{
    // compressBound is the worst-case output size, so compress2 has room. It then sets size to the
    // real length, used by truncate.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("stream compression failed");
    out.truncate(qsizetype(size));
    return out;
}

// Writes values into one growing file. `owner` is the object whose strings
// are being written: null where strings are never encrypted.
class Serializer {
public:
    explicit Serializer(const PdfEncryption *encryption) : m_encryption(encryption) {}

    QByteArray &out() { return m_out; }

    void write(const PdfValue &value, const PdfRef *owner)
    {
        std::visit([&](const auto &v) { writeOne(v, owner); }, value.variant());
    }

private:
    void writeOne(std::monostate, const PdfRef *) { m_out += "null"; }
    void writeOne(bool v, const PdfRef *) { m_out += v ? "true" : "false"; }
    void writeOne(long long v, const PdfRef *) { m_out += QByteArray::number(v); }
    void writeOne(double v, const PdfRef *) { m_out += formatReal(v); }
    void writeOne(const PdfRef &v, const PdfRef *)
    {
        m_out += QByteArray::number(v.number) + ' ' + QByteArray::number(v.generation) + " R";
    }
    void writeOne(const PdfName &v, const PdfRef *)
    {
        m_out += '/';
        for (const char c : v.name) {
            const auto u = static_cast<unsigned char>(c);
            if (isRegular(u))
                m_out += c;
            else
                m_out += '#' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        }
    }
    void writeOne(const PdfString &v, const PdfRef *owner)
    {
        // Encryption applies only when the document has it, an owner is given and the string was
        // not made unencrypted. Ciphertext is written as hex, so it needs no escaping.
        if (m_encryption && owner && v.encrypted) {
            m_out += '<' + m_encryption->encrypt(v.bytes, *owner).toHex() + '>';
            return;
        }
        if (v.hex) {
            m_out += '<' + v.bytes.toHex() + '>';
            return;
        }
        m_out += '(';
        for (const char c : v.bytes) {
            // Parentheses and backslashes are escaped so they do not end or break the literal. A
            // raw CR would be read as a line end, so it is written as \r.
            if (c == '(' || c == ')' || c == '\\')
                m_out += '\\';
            if (c == '\r')
                m_out += "\\r";
            else
                m_out += c;
        }
        m_out += ')';
    }
    void writeOne(const PdfArray &v, const PdfRef *owner)
    {
        m_out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i)
                m_out += ' ';
            // Nested values keep the same owner, so strings inside arrays and dictionaries are
            // encrypted under the enclosing object's reference.
            write(v[i], owner);
        }
        m_out += ']';
    }
    void writeOne(const PdfDict &v, const PdfRef *owner)
    {
        m_out += "<<";
        for (const auto &[key, value] : v.entries()) {
            m_out += ' ';
            // Keys go through the name writer, so they get the same escaping.
            writeOne(PdfName{key}, owner);
            m_out += ' ';
            write(value, owner);
        }
        m_out += " >>";
    }

    const PdfEncryption *m_encryption;
    QByteArray m_out;
};

} // namespace

PdfWriterDocument::PdfWriterDocument() : m_impl(std::make_unique<Impl>())
{
    m_impl->id = newDocumentId();
    // save() hard-codes /Root 1 and /Pages 2, so these two must be the first objects added.
    m_impl->add({Impl::Kind::catalog, {}, {}, false, -1});  // 1
    m_impl->add({Impl::Kind::pageTree, {}, {}, false, -1}); // 2
}

PdfWriterDocument::~PdfWriterDocument() = default;
PdfWriterDocument::PdfWriterDocument(PdfWriterDocument &&) noexcept = default;
PdfWriterDocument &PdfWriterDocument::operator=(PdfWriterDocument &&) noexcept = default;

const QByteArray &PdfWriterDocument::documentId() const { return m_impl->id; }

void PdfWriterDocument::setEncryption(std::unique_ptr<PdfEncryption> encryption)
{
    if (!encryption)
        throw std::invalid_argument("no encryption object");
    if (m_impl->encryption)
        throw std::logic_error("the document already has an encryption object");
    if (!m_impl->pages.empty())
        throw std::logic_error("encryption must be installed before the first page");
    m_impl->encryption = std::move(encryption);
    // The object number is kept for the trailer's /Encrypt.
    m_impl->encryptionObject = m_impl->add({Impl::Kind::encryption, {}, {}, false, -1});
}

const PdfEncryption *PdfWriterDocument::encryption() const { return m_impl->encryption.get(); }

PdfImage PdfWriterDocument::addJpeg(const QByteArray &jpeg)
{
    const JpegInfo info = readJpegInfo(jpeg);
    PdfDict dict;
    dict.set("Type", name("XObject"))
        .set("Subtype", name("Image"))
        .set("Width", info.width)
        .set("Height", info.height)
        .set("ColorSpace", name(info.components == 1   ? "DeviceGray"
                                : info.components == 3 ? "DeviceRGB"
                                                       : "DeviceCMYK"))
        .set("BitsPerComponent", info.bitsPerComponent);
    // The Decode array inverts the sample range of each of four components.
    if (info.adobeInverted)
        dict.set("Decode", PdfArray{1, 0, 1, 0, 1, 0, 1, 0});
    dict.set("Filter", name("DCTDecode"));
    // The JPEG bytes become the stream unchanged; save() adds /Length to the dictionary.
    const int number = m_impl->add({Impl::Kind::plain, std::move(dict), jpeg, true, -1});
    m_impl->images.insert(number);
    return {number, info.width, info.height};
}

PdfWriterPage &PdfWriterDocument::addPage(const PdfPageFormat &format)
{
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    const auto nonNegative = [](double v) { return std::isfinite(v) && v >= 0; };
    const PdfMargins &m = format.margins;
    if (!positive(format.width) || !positive(format.height))
        throw std::invalid_argument("page size must be positive");
    // Example: a 595-point-wide page with left and right margins of 300 is rejected.
    if (!nonNegative(m.left) || !nonNegative(m.top) || !nonNegative(m.right)
        || !nonNegative(m.bottom) || m.left + m.right > format.width
        || m.top + m.bottom > format.height)
        throw std::invalid_argument("page margins do not fit the page");
    const int pageIndex = int(m_impl->pages.size());
    const int pageObject = m_impl->add({Impl::Kind::page, {}, {}, false, pageIndex});
    // Page and contents get consecutive numbers. pageIndex links each record back to its
    // PdfWriterPage at save time.
    const int contentsObject = m_impl->add({Impl::Kind::contents, {}, {}, true, pageIndex});
    m_impl->pages.push_back(std::unique_ptr<PdfWriterPage>(
        new PdfWriterPage(m_impl.get(), format, pageObject, contentsObject)));
    return *m_impl->pages.back();
}

int PdfWriterDocument::pageCount() const { return int(m_impl->pages.size()); }

QByteArray PdfWriterDocument::save()
{
    Impl &d = *m_impl;
    if (d.pages.empty())
        throw std::logic_error("the document has no pages");
    if (d.saved)
        throw std::logic_error("the document was saved already");
    // The flag is set before any object is written, because records give up their data as they go.
    // A save that throws part way cannot be repeated.
    d.saved = true;

    // A PDF of photos is mostly their JPEGs. Each stream leaves the document
    // as it goes into the file, and the file grows by what each object adds
    // (with a little room for the small ones): the photos' bytes are held
    // once, not once in the document and again in a file made its full
    // size beside it.
    QByteArray out;
    // Growing by what is needed plus 64 KiB spares a reallocation for each small object.
    const auto makeRoom = [&out](qsizetype bytes) {
        constexpr qsizetype kRoom = 64 * 1024;
        if (out.capacity() - out.size() < bytes)
            out.reserve(out.size() + bytes + kRoom);
    };
    makeRoom(64);
    // The second line is a comment of bytes above 0x7F, the usual marker that the file holds
    // binary data.
    out += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    offsets.reserve(d.objects.size());

    for (size_t i = 0; i < d.objects.size(); ++i) {
        Impl::Object &object = d.objects[i];
        // Object numbers are index + 1, all with generation 0.
        const PdfRef ref{int(i) + 1, 0};
        PdfDict dict = std::move(object.dict);
        QByteArray stream = std::move(object.stream);
        const PdfRef *owner = &ref;
        switch (object.kind) {
        case Impl::Kind::catalog:
            dict.set("Type", name("Catalog")).set("Pages", PdfRef{2});
            break;
        case Impl::Kind::pageTree: {
            PdfArray kids;
            for (const auto &page : d.pages)
                kids.emplace_back(PdfRef{page->m_pageObject});
            dict.set("Type", name("Pages")).set("Kids", kids).set("Count", int(d.pages.size()));
            break;
        }
        case Impl::Kind::encryption:
            dict = d.encryption->dictionary();
            owner = nullptr; // the security handler's own strings stay as they are
            break;
        case Impl::Kind::page:
            dict = d.pageDict(*d.pages[size_t(object.pageIndex)]);
            break;
        case Impl::Kind::contents:
            stream = deflate(d.pages[size_t(object.pageIndex)]->finishedContent());
            dict.set("Filter", name("FlateDecode"));
            break;
        case Impl::Kind::plain:
            break;
        }
        if (object.hasStream) {
            // A stream is compressed first and then encrypted under its own reference, so /Length
            // is the encrypted size.
            if (d.encryption)
                stream = d.encryption->encrypt(stream, ref);
            dict.set("Length", static_cast<long long>(stream.size()));
        }

        Serializer head(d.encryption.get());
        head.out() += QByteArray::number(ref.number) + " 0 obj\n";
        head.write(dict, owner);
        if (object.hasStream)
            head.out() += "\nstream\n";
        // The extra 32 bytes cover the "endstream" and "endobj" text.
        makeRoom(head.out().size() + stream.size() + 32);
        // The offset is taken before the "N 0 obj" header, which is where the cross-reference
        // entry must point.
        offsets.push_back(out.size());
        out += head.out();
        if (object.hasStream) {
            out += stream;
            // The stream is released at once, so each stream's bytes are held in only one place.
            stream = QByteArray();
            out += "\nendstream";
        }
        out += "\nendobj\n";
    }

    const qsizetype xref = out.size();
    // Size counts object 0, the free head entry with generation 65535.
    const qsizetype size = qsizetype(d.objects.size()) + 1;
    Serializer tail(nullptr);
    tail.out() += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    char line[21];
    for (const qsizetype offset : offsets) {
        // Every entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, "n" and the
        // line end. The buffer's 21st byte holds the NUL, which is not copied.
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
        tail.out() += QByteArray(line, 20);
    }
    PdfDict trailer;
    trailer.set("Size", static_cast<long long>(size)).set("Root", PdfRef{1});
    if (d.encryption)
        trailer.set("Encrypt", PdfRef{d.encryptionObject});
    // The ID is written in clear text and serves as both elements.
    trailer.set("ID", PdfArray{PdfString::unencrypted(d.id), PdfString::unencrypted(d.id)});
    tail.out() += "trailer\n";
    tail.write(trailer, nullptr);
    // startxref gives the offset of the "xref" keyword.
    tail.out() += "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    makeRoom(tail.out().size());
    out += tail.out();
    return out;
}

WorkerFuture<QByteArray> PdfWriterDocument::saveInBackground(PdfWriterDocument document)
{
    // Thread-pool jobs must be copyable; the document is not.
    auto shared = std::make_shared<PdfWriterDocument>(std::move(document));
    // Serialising waits for nothing of ours: a leaf job.
    return runInBackground(WorkerPool::codec(), [shared] { return shared->save(); });
}

ScopedFixedDocumentId::ScopedFixedDocumentId(const QByteArray &id)
{
    const std::lock_guard lock(g_fixedIdMutex);
    // This replaces any fixed ID already set. The destructor clears it outright rather than
    // restoring an earlier one.
    g_fixedId = id;
}

ScopedFixedDocumentId::~ScopedFixedDocumentId()
{
    const std::lock_guard lock(g_fixedIdMutex);
    g_fixedId.reset();
}

} // namespace zuvo::pdf
