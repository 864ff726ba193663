/*
 * Loads documents for a tool screen one at a time through a shared Batch. Each Pending entry holds
 * either bytes or a picked file that is read on a worker first; then it is probed, and what the
 * probe accepts goes to the replace or the append callback. start, pick, drop, load and loadFiles
 * all end in loadPending, which builds the batch and calls next. next moves on only from
 * continuations on the screen object, so each step runs on the interface thread. Replacing loads
 * are numbered, and current lets a superseded batch stop at its next step.
 */
#include "pdfloader.h"

#include "l10n/applocalizations.h"
#include "files/droppedfiles.h"
#include "ui/framecallback.h"
#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "pdftoolerrormessage.h"
#include "features/pdf_tools/domain/pdftoolexception.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

namespace zuvo {
// One document to load: its bytes at hand, or a file to read first.
struct PdfLoader::Pending {
    QString name;
    QByteArray bytes;
    // Set while the bytes still have to be read; next fills `bytes` and resets this before
    // probing.
    std::optional<PickedFile> file;
};

// One call's documents, loaded one after another.
struct PdfLoader::Batch {
    int number = 0; // replacing loads: the load's number
    QList<Pending> files;
    // The documents the probe accepted, in the order given; only appending batches collect them.
    QList<LoadedPdf> taken;
    // The entry next works on; it moves on only after that entry's probe has finished, never after
    // a read.
    qsizetype index = 0;
};

// m_append stays empty here, and every method tells the two modes apart by which callback is set;
// an empty probe falls back to countPages.
PdfLoader::PdfLoader(QObject *screen, ToolServices &services, Replace replace, Probe probe)
    : m_screen(screen), m_services(services), m_replace(std::move(replace)),
      m_probe(probe ? std::move(probe) : Probe(&PdfLoader::countPages))
{
}

PdfLoader::PdfLoader(QObject *screen, ToolServices &services, Append append, Probe probe)
    : m_screen(screen), m_services(services), m_append(std::move(append)),
      m_probe(probe ? std::move(probe) : Probe(&PdfLoader::countPages))
{
}

QFuture<LoadProbe> PdfLoader::countPages(const PdfSource &source)
{
    QObject *app = QCoreApplication::instance();
    // Continues on the application object, so the count arrives on the interface thread; this
    // default probe never marks a document as password protected.
    return onContext(app, readPageCount(source)).then(app, [](int pages) { return LoadProbe{pages, false}; });
}

void PdfLoader::start(QQuickItem *view)
{
    // Guards the hand-off so a second call, or a second view, cannot take the inputs again.
    if (m_started)
        return;
    m_started = true;
    afterFirstFrame(view, m_screen, [this] {
        // Replacing takes only the tool input, while appending gathers the slot first and then
        // every seed into one batch.
        if (m_replace) {
            if (std::optional<NamedBytes> input = m_services.takeToolInput())
                load({*input});
            return;
        }
        QList<NamedBytes> inputs;
        if (std::optional<NamedBytes> slot = m_services.takeToolInputSlot())
            inputs << *slot;
        inputs << m_services.toolInputSeeds();
        if (!inputs.isEmpty())
            load(inputs);
    });
}

void PdfLoader::pick()
{
    const QStringList pdf{QStringLiteral("pdf")};
    QFuture<QList<PickedFile>> picking;
    try {
        // A throw while asking becomes a failed future, so the one continuation below handles
        // every failure.
        if (m_append)
            picking = m_services.pickFiles(FileChooser::FileType::custom, pdf);
        else
            picking = m_services.pickFile(FileChooser::FileType::custom, pdf).then([](std::optional<PickedFile> one) {
                return one ? QList<PickedFile>{*one} : QList<PickedFile>{};
            });
    } catch (...) {
        picking = failedFuture();
    }
    onContext(m_screen, picking).then(m_screen, [this](QFuture<QList<PickedFile>> done) {
        try {
            // waitForFinished rethrows a failure, which goes to the uncaught-error report; an
            // empty list loads nothing.
            done.waitForFinished();
            if (done.resultCount() > 0 && !done.result().isEmpty())
                loadFiles(done.result());
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    });
}

bool PdfLoader::setDragging(bool dragging)
{
    // exchange returns the old flag, so this is true only when the value changed.
    return std::exchange(m_dragging, dragging) != dragging;
}

void PdfLoader::drop(const QList<QUrl> &urls)
{
    QStringList pdfs = droppedLocalFiles(urls, {QStringLiteral("pdf")});
    // A replacing screen takes one document, so only the first dropped PDF is kept.
    if (m_replace && !pdfs.isEmpty())
        pdfs = {pdfs.first()};
    QList<PickedFile> files;
    for (const QString &path : pdfs)
        files << PickedFile{QFileInfo(path).fileName(), path, QUrl::fromLocalFile(path)};
    if (!files.isEmpty())
        loadFiles(files);
}

void PdfLoader::load(const QList<NamedBytes> &documents)
{
    QList<Pending> files;
    for (const NamedBytes &document : documents)
        files << Pending{document.name, document.bytes, std::nullopt};
    loadPending(files);
}

void PdfLoader::loadFiles(const QList<PickedFile> &files)
{
    QList<Pending> pending;
    for (const PickedFile &file : files)
        pending << Pending{file.name, {}, file};
    loadPending(pending);
}

void PdfLoader::loadPending(QList<Pending> files)
{
    auto batch = std::make_shared<Batch>();
    batch->files = std::move(files);
    // Only replacing loads are numbered; appending batches keep 0, and current always accepts
    // them.
    if (m_replace)
        batch->number = ++m_loadNumber;
    next(batch);
}

bool PdfLoader::current(const Batch &batch) const { return !m_replace || batch.number == m_loadNumber; }

void PdfLoader::next(std::shared_ptr<Batch> batch)
{
    // Appending: with three files whose second fails its probe, taken holds the first and third,
    // and the callback gets those two. A replacing batch only gets here when no document was
    // accepted.
    if (batch->index == batch->files.size()) {
        if (m_append && !batch->taken.isEmpty())
            m_append(batch->taken);
        return;
    }
    const Pending &file = batch->files.at(batch->index);
    if (file.file) { // read it first, then come back with its bytes
        WorkerFuture<QByteArray> reading;
        try {
            // As in pick, a throw from readFile becomes a failed future and ends in the unreadable
            // notice.
            reading = m_services.readFile(*file.file);
        } catch (...) {
            reading = failedFuture();
        }
        onContext(m_screen, reading).then(m_screen, [this, batch](QFuture<QByteArray> done) {
            if (!current(*batch)) // the user chose another file meanwhile
                return;
            Pending &read = batch->files[batch->index];
            try {
                done.waitForFinished();
                // A read with no result ends the batch without a notice, so an appending call
                // hands over nothing.
                if (done.resultCount() == 0)
                    return;
                read.bytes = done.result();
            } catch (...) { // what is loaded stays, and none of this call is added
                // Only the unreadable notice is shown; the batch ends here, dropping what it had
                // already taken.
                m_services.showNotice(pdfToolErrorMessage(L10n::instance().current(),
                                                          PdfToolException(PdfToolFailure::unreadable, read.name)));
                return;
            }
            // Without this reset the next pass would read the file again instead of probing the
            // bytes; the index stays put.
            read.file.reset();
            next(batch);
        });
        return;
    }
    QFuture<LoadProbe> probing;
    try {
        probing = m_probe(PdfSource{file.name, file.bytes});
    } catch (...) {
        probing = failedFuture();
    }
    onContext(m_screen, probing).then(m_screen, [this, batch](QFuture<LoadProbe> done) {
        if (!current(*batch))
            return;
        // The index advances only after the current check, so a superseded batch is never stepped
        // on.
        const Pending &file = batch->files.at(batch->index++);
        std::optional<LoadProbe> found;
        try {
            done.waitForFinished();
            if (done.resultCount() == 0)
                return;
            found = done.result();
        } catch (const PdfToolException &e) { // skipped; what is loaded stays
            m_services.showNotice(pdfToolErrorMessage(L10n::instance().current(), e));
        } catch (...) {
            reportUncaughtError(std::current_exception());
            return;
        }
        // A replacing load hands over the first document it accepts and probes none after it.
        if (found && m_replace) {
            m_replace(batch->number, LoadedPdf{file.name, file.bytes, *found});
            return;
        }
        if (found)
            batch->taken << LoadedPdf{file.name, file.bytes, *found};
        next(batch);
    });
}

} // namespace zuvo
