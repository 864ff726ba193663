/*
 * Converts one Word, Excel, PowerPoint, text or Markdown file into a PDF. Files arrive through
 * pickDocument's dialog or dropDocuments, and both end in loadFile with the same extension list.
 * probe returns an empty LoadProbe without reading the file. operate runs officeToPdf in the jobs
 * pool and maps its bytes to one named output. A read failure yields no outputs and a snack naming
 * the file.
 */
#include "officetopdfcontroller.h"

#include "l10n/applocalizations.h"
#include "files/droppedfiles.h"
#include "core/formatting.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/domain/officeimport.h"
#include "concurrency/workerpool.h"

#include <QFileInfo>

namespace zuvo {

const QStringList &OfficeToPdfController::acceptedExtensions()
{
    // The dialog's filter and the drop's filter share this list.
    static const QStringList extensions{QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"),
                                        QStringLiteral("txt"), QStringLiteral("md")};
    return extensions;
}

OfficeToPdfController::OfficeToPdfController(QObject *parent) : OfficeToPdfController(makeAppToolServices(), parent)
{
}

OfficeToPdfController::OfficeToPdfController(std::shared_ptr<ToolServices> services, QObject *parent)
    : DedicatedToolController(std::move(services), parent)
{
}

QString OfficeToPdfController::info() const
{
    const AppLocalizations &t = L10n::instance().current();
    // The Excel line only for a loaded file ending ".xlsx" in any case, e.g. "Budget.XLSX".
    const bool sheet = loaded() && fileName().toLower().endsWith(QStringLiteral(".xlsx"));
    return sheet ? t.officeSheetInfo() : t.officeGeneralInfo();
}

// Empty until a file is loaded.
QString OfficeToPdfController::fileDetail() const { return loaded() ? formatBytes(bytes().size()) : QString(); }

void OfficeToPdfController::pickDocument()
{
    if (busy())
        return;
    QFuture<std::optional<PickedFile>> picking;
    // A throwing pickFile becomes a failed future, so one continuation handles both.
    try {
        picking = services().pickFile(FileChooser::FileType::custom, acceptedExtensions());
    } catch (...) {
        picking = failedFuture();
    }
    // Takes the whole future to check for a result and to catch its exception itself.
    onContext(this, picking).then(this, [this](QFuture<std::optional<PickedFile>> done) {
        try {
            done.waitForFinished();
            // A cancelled dialog gives no result or an empty optional, and nothing loads.
            if (done.resultCount() > 0 && done.result())
                loadFile(*done.result());
        } catch (...) {
            // Any other failure is reported rather than left in the continuation.
            reportUncaughtError(std::current_exception());
        }
    });
}

void OfficeToPdfController::dropDocuments(const QList<QUrl> &urls)
{
    // Clears the drag state even when no file is accepted.
    dragLeft();
    const QStringList files = droppedLocalFiles(urls, acceptedExtensions());
    if (files.isEmpty())
        return;
    // Only the first accepted file; the rest are ignored.
    const QString path = files.first();
    loadFile(PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)});
}

// The content is not examined before the conversion.
QFuture<LoadProbe> OfficeToPdfController::probe(const PdfSource &)
{
    return QtFuture::makeReadyFuture(LoadProbe{});
}

QFuture<QList<NamedBytes>> OfficeToPdfController::operate(const RunInput &input)
{
    const OfficeFile file{input.source.name, input.source.bytes};
    const QString name = outputName(input, QString());
    // Reading and layout run on the calling thread: start them on a worker,
    // which waits for the writer's save (a pool below its own).
    WorkerFuture<QByteArray> converting =
        runInBackground(WorkerPool::jobs(), [file] { return officeToPdf(file).result(); });
    return onContext(this, converting).then(this, [this, name, source = file.name](QFuture<QByteArray> done) {
        try {
            done.waitForFinished();
            // No result: no outputs, nothing is saved.
            if (done.resultCount() == 0)
                return QList<NamedBytes>{};
            return QList<NamedBytes>{NamedBytes{name, done.result()}};
        } catch (const OfficeImportException &) {
            snack(L10n::instance().current().officeCouldNotRead(source));
            return QList<NamedBytes>{};
        }
    });
}

QString OfficeToPdfController::savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &) const
{
    // One message for every source format.
    return messages.toolFileSaved();
}

} // namespace zuvo
