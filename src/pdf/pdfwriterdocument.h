#pragma once

#include "concurrency/workerfuture.h"
#include "pdfencryption.h"
#include "pdffont.h"
#include "pdfvalue.h"

#include <QByteArray>
#include <QFuture>

#include <memory>

namespace zuvo::pdf {

class PdfWriterPage;

// Page margins in points. The writer only reports them (contentRect());
// drawing may still cover the whole page.
struct PdfMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// A page's size in points, used as given (no orientation change).
struct PdfPageFormat {
    double width = 0;
    double height = 0;
    PdfMargins margins;
};

// An image added to a document; place it on any of its pages.
struct PdfImage {
    int objectNumber = 0;
    int width = 0;  // pixels
    int height = 0;
};

// A new PDF built in memory and written in one piece by save(): our own
// writer, no engine. Pages hold JPEG images, Helvetica text, invisible text
// and simple shapes; streams are Flate-compressed (JPEGs stay as they are).
// One encryption object may be installed before the first page. Move-only;
// one thread at a time.
class PdfWriterDocument {
public:
    // Draws a new random 32-byte document ID (see ScopedFixedDocumentId).
    PdfWriterDocument();
    ~PdfWriterDocument();
    PdfWriterDocument(PdfWriterDocument &&) noexcept;
    PdfWriterDocument &operator=(PdfWriterDocument &&) noexcept;

    // Written as both elements of the trailer's /ID; stable for the document.
    const QByteArray &documentId() const;

    // Installs the document's encryption: from then on every stream and every
    // string not marked unencrypted goes through it. Throws std::logic_error
    // once a page exists or when one is installed already.
    void setEncryption(std::unique_ptr<PdfEncryption> encryption);
    const PdfEncryption *encryption() const;

    // Embeds a JPEG byte for byte (DCTDecode). Throws std::invalid_argument
    // when readJpegInfo() cannot read it.
    PdfImage addJpeg(const QByteArray &jpeg);

    // Appends a page. The reference stays valid as long as the document.
    // Throws std::invalid_argument for a size that is not a positive finite
    // number or margins that do not fit it.
    PdfWriterPage &addPage(const PdfPageFormat &format);
    int pageCount() const;

    // The whole file. Each stream leaves the document as it is written, so
    // a document is saved once: throws std::logic_error for a second save
    // and for a document without pages. May run on any thread, one at a time.
    QByteArray save();

    // Serialises on the global thread pool; the document (and its encryption
    // object) moves there with the job.
    static WorkerFuture<QByteArray> saveInBackground(PdfWriterDocument document);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// For tests: while one is alive, every new document takes `id` as its
// document ID instead of a random one, so output can be compared byte for
// byte. Not for concurrent use.
class ScopedFixedDocumentId {
public:
    explicit ScopedFixedDocumentId(const QByteArray &id);
    ~ScopedFixedDocumentId();
    ScopedFixedDocumentId(const ScopedFixedDocumentId &) = delete;
    ScopedFixedDocumentId &operator=(const ScopedFixedDocumentId &) = delete;
};

} // namespace zuvo::pdf
