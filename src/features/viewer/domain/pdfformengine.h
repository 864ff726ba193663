#pragma once

#include "concurrency/workerfuture.h"
#include "pdfformfield.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

namespace zuvo {

namespace pdf {
class EngineContext;
}

// Reads the interactive form of a PDF and writes filled copies of it. The
// work runs as jobs on the PDF worker; each job opens its own document from
// the bytes and releases it before it ends. Any thread.
class PdfFormEngine {
public:
    // Every widget of every page, in page order and annotation order. Fails
    // with std::runtime_error "Could not open the PDF" for a damaged file or
    // one that needs a password.
    static WorkerFuture<QList<PdfFormField>> read(const QByteArray &bytes);

    // A complete (not incremental) copy of `bytes` with the fillable fields'
    // values applied, each field once (see pdf::fillForm). Fails as read().
    static WorkerFuture<QByteArray> save(const QByteArray &bytes, const QList<PdfFormField> &fields);

    // The same, on the calling thread with its context (worker threads only).
    static QList<PdfFormField> read(pdf::EngineContext &context, const QByteArray &bytes);
    static QByteArray save(pdf::EngineContext &context, const QByteArray &bytes, const QList<PdfFormField> &fields);
};

} // namespace zuvo
