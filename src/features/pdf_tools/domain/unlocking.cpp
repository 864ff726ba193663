#include "unlocking.h"

#include "documentaccess.h"
#include "pdf/documentsaving.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/pdfpassword.h"
#include "pdf/pdfworker.h"


namespace zuvo {

using pdf::EngineContext;
using pdf::EngineDocument;
using pdf::EngineError;

namespace {

// Opens with the first of the password's forms the engine accepts, a new
// document for every try: a failed try after a success would clobber the
// engine's key. Throws PdfToolException when none opens it.
EngineDocument openUnlocked(EngineContext &context, const PdfSource &source, const QString &name,
                            const QString &password)
{
    try {
        for (const QByteArray &form : pdf::passwordByteForms(password)) {
            try {
                EngineDocument doc =
                    EngineDocument::openBytesWithPasswordBytes(context, source.bytes, name, form);
                if (doc.pageCount() <= 0)
                    break;
                return doc;
            } catch (const EngineError &error) {
                if (error.kind() != EngineError::Kind::WrongPassword)
                    throw;
            }
        }
    } catch (const EngineError &error) {
        if (error.kind() == EngineError::Kind::OutOfMemory)
            throw PdfToolException(PdfToolFailure::unreadable, source.name);
        // Anything else the engine says while opening counts as refusing the file.
    } catch (const std::bad_alloc &) {
        throw PdfToolException(PdfToolFailure::unreadable, source.name);
    }
    throw _passwordOrDamaged(source);
}

} // namespace

QByteArray unlockPdf(EngineContext &context, const PdfSource &source, const QString &password)
{
    const QString name = QStringLiteral("unlock-") + QString::number(takeSourceNumber())
                         + QLatin1Char(':') + source.name;
    const EngineDocument doc = openUnlocked(context, source, name, password);
    try {
        return pdf::saveWithoutSecurity(doc);
    } catch (const EngineError &) {
        throw PdfToolException(PdfToolFailure::unreadable, source.name);
    } catch (const std::bad_alloc &) {
        throw PdfToolException(PdfToolFailure::unreadable, source.name);
    }
}

WorkerFuture<QByteArray> unlockPdf(const PdfSource &source, const QString &password)
{
    return pdf::PdfWorker::instance().submit(
        [source, password](EngineContext &context) { return unlockPdf(context, source, password); });
}

} // namespace zuvo
