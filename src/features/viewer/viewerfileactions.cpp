/*
 * Implements the viewer's file actions on ViewerController. Most of them start with readBytes,
 * which takes the document's in-memory bytes or reads the file through the services. They chain
 * continuations with this as the context through onContext, and hand the result to m_services for
 * saving, printing, sharing, dialogs and navigation. guarded wraps saveCopy, print and share, so
 * only one of them runs at a time through m_busy, and a failure turns into a notice. Rename and
 * move both end in relocate, which renames on a worker thread, drops the cached copy and the
 * recent entry, and reopens the file at its new path. requestFileAction maps menu action names to
 * handlers through a static table and then emits fileActionRequested.
 */
#include "viewercontroller.h"

#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"
#include "core/formatting.h"
#include "desktopshare.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "fileactionrules.h"
#include "pdf/pdfwriterdocument.h"
#include "viewerbookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include "concurrency/workerpool.h"

#include <algorithm>
#include <functional>

// The file actions of the viewer: save as, print, share, new document,
// rename, move, delete, word count, bookmarks and go to page.

namespace zuvo {

namespace {

const AppLocalizations &messages() { return L10n::instance().current(); }

// An existing entry blocks a new name, a dangling link too.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Reads the pages' text one after another on the PDF worker, adding up.
QFuture<TextCount> countPagesFrom(QObject *context, const PdfSource &source, int page, int last, TextCount sum)
{
    // Base case: once past the last page the sum is returned, so a document with no pages (last 0)
    // counts as empty at once.
    if (page > last)
        return QtFuture::makeReadyFuture(sum);
    // Chains one page at a time, because the next read starts only after the current page's text
    // has been counted. For pages 1 to 3 it reads page 1 and adds its count, then reads page 2,
    // and so on. unwrap flattens the nested futures into one.
    return onContext(context, readPageText(source, page))
        .then(context,
              [context, source, page, last, sum](const QString &text) {
                  TextCount next = sum;
                  next += countText(text);
                  return countPagesFrom(context, source, page + 1, last, next);
              })
        .unwrap();
}

} // namespace

void ViewerController::wireFileActions()
{
    // documentInfo depends on the args, the file info and the page, so a change to any of them
    // re-announces it.
    connect(this, &ViewerController::argsChanged, this, &ViewerController::documentInfoChanged);
    connect(this, &ViewerController::fileInfoChanged, this, &ViewerController::documentInfoChanged);
    connect(this, &ViewerController::pageChanged, this, &ViewerController::documentInfoChanged);
}

void ViewerController::guarded(std::function<QFuture<void>()> action)
{
    // A second call while busy is dropped, not queued.
    if (m_busy)
        return;
    setBusy(true);
    QFuture<void> running;
    // A throw inside action itself becomes a failed future, so m_busy is still cleared through the
    // same path.
    try {
        running = action();
    } catch (...) {
        running = failedFuture();
    }
    // `this` as context: once the screen is gone nothing here runs.
    onContext(this, running)
        .then(this,
              [this](QFuture<void> done) {
                  try {
                      done.waitForFinished(); // rethrows the action's failure
                  } catch (const MissingFolderError &e) {
                      m_services->showNotice(saveFailureMessage(L10n::instance().current(), e));
                  } catch (...) {
                      m_services->showNotice(L10n::instance().viewerActionFailed());
                  }
                  // Cleared after both success and failure, and onCanceled clears it when the
                  // future is cancelled.
                  setBusy(false);
              })
        .onCanceled(this, [this] { setBusy(false); });
}

QFuture<QByteArray> ViewerController::readBytes()
{
    // Read anew each time: every action works on the file as it is now.
    return m_args.bytes() ? QtFuture::makeReadyFuture(*m_args.bytes())
                          : onContext(this, m_services->readFile(m_args.pathText()));
}

void ViewerController::saveCopy()
{
    guarded([this] {
        return readBytes()
            .then(this,
                  [this, name = m_args.name()](const QByteArray &bytes) {
                      // Saves a single file under the document's name.
                      return onContext(this, m_services->saveFiles({NamedBytes{name, bytes}}));
                  })
            .unwrap()
            .then(this, [this](const SaveOutcome &outcome) {
                // A count of zero shows no confirmation.
                if (outcome.count > 0)
                    m_services->showSaved(m_view, describeSave(messages(), outcome, L10n::instance().fileSaved()));
            });
    });
}

void ViewerController::print()
{
    guarded([this] {
        return readBytes()
            .then(this,
                  [this, name = m_args.name()](const QByteArray &bytes) {
                      return onContext(this, m_services->print(name, bytes));
                  })
            .unwrap()
            .then(this, [this](const std::optional<QString> &file) {
                // A printer shows its own progress; a file is told as a save is.
                if (!file)
                    return;
                const QFileInfo written(*file);
                // A single file, reported by the name of the folder it was written to.
                const SaveOutcome outcome{1, written.absoluteDir().dirName()};
                m_services->showSaved(m_view, describeSave(messages(), outcome,
                                                           L10n::instance().printedToFile(written.fileName())));
            });
    });
}

void ViewerController::share()
{
    guarded([this] {
        // The anchor is taken before any waiting, from the view's width, and is 0 when there is no
        // view.
        const QRectF anchor = shareAnchor(m_view ? m_view->width() : 0);
        const QString name = m_args.name();
        return readBytes()
            .then(this,
                  [this, name](const QByteArray &bytes) {
                      // Written and synced to disk on a worker, not in the window's thread.
                      return onContext(this, runInBackground(WorkerPool::jobs(), [name, bytes] {
                                         return desktopshare::writeShareCopy(name, bytes);
                                     }));
                  })
            .unwrap()
            .then(this,
                  [this, name, anchor](const QString &path) {
                      const QVariantMap input{{QStringLiteral("anchor"), anchor}, {QStringLiteral("name"), name}};
                      return m_services->ask(m_view, QStringLiteral("share"), input)
                          .then(this, [this, path](const QVariant &how) {
                              // A copy nobody took does not stay in the temporary folder.
                              if (how.isNull())
                                  return desktopshare::removeShareCopy(path);
                              // If shareFile throws, the copy is removed and the error rethrown,
                              // so guarded shows the generic notice.
                              try {
                                  m_services->shareFile(how.toString(), path);
                              } catch (...) {
                                  desktopshare::removeShareCopy(path);
                                  throw;
                              }
                          });
                  })
            .unwrap();
    });
}

void ViewerController::newDocument()
{
    // Builds a one-page document in the background and opens it as bytes only, with no path. The
    // name is captured when the action starts.
    pdf::PdfWriterDocument document;
    document.addPage(pdf::PdfPageFormat{595.28, 841.89, {}}); // A4, the writer's own format
    onContext(this, pdf::PdfWriterDocument::saveInBackground(std::move(document)))
        .then(this,
              [this, name = L10n::instance().newDocumentName()](const QByteArray &bytes) {
                  m_services->push(QStringLiteral("/viewer"), QVariant::fromValue(ViewerArgs::fromBytes(name, bytes)));
              })
        .onFailed(this, [this] { m_services->showNotice(L10n::instance().viewerActionFailed()); });
}

void ViewerController::reopenAt(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The file is already at its new place: show it there even when the
    // recent list could not be updated.
    const auto reopen = [this, name, path] {
        m_services->replace(QStringLiteral("/viewer"), QVariant::fromValue(ViewerArgs::fromPath(name, path)));
    };
    // The bool from recordRecent is ignored, and both success and failure reopen the file.
    onContext(this, m_services->recordRecent(name, path, QFileInfo(path).size()))
        .then(this, [reopen](bool) { reopen(); })
        .onFailed(this, reopen);
}

void ViewerController::relocate(const ViewerArgs &document, const QString &newPath)
{
    enum class Outcome { moved, exists, failed };
    const QString oldPath = document.pathText();
    // Off the interface thread: across file systems the rename copies the
    // whole file. QFile::rename refuses an existing target itself; the test
    // before it only picks the message.
    onContext(this, runInBackground(WorkerPool::jobs(), [oldPath, newPath] {
                  if (entryExists(newPath))
                      return Outcome::exists;
                  if (QFile::rename(oldPath, newPath))
                      return Outcome::moved;
                  // A target that appeared between the first test and the rename is reported as
                  // existing.
                  return entryExists(newPath) ? Outcome::exists : Outcome::failed;
              }))
        .then(this, [this, document, oldPath, newPath](Outcome outcome) {
            if (outcome != Outcome::moved) {
                m_services->showNotice(outcome == Outcome::exists
                                           ? L10n::instance().fileAlreadyExists(QFileInfo(newPath).fileName())
                                           : L10n::instance().checkFolderPermissions());
                return;
            }
            // Only after a real move: the cache copy and the recent entry of the old path are
            // dropped. If removing the recent entry fails, a notice is shown and the viewer stays
            // on the old args.
            m_services->forgetCachedCopy(oldPath);
            onContext(this, m_services->removeRecent(oldPath))
                .then(this, [this, document, newPath](bool) {
                    m_services->removeOpenDocument(document);
                    reopenAt(newPath);
                })
                .onFailed(this, [this] { m_services->showNotice(L10n::instance().checkFolderPermissions()); });
        });
}

void ViewerController::renameFile()
{
    // Documents held only as bytes have no file to rename, move or delete.
    if (!m_args.hasPath())
        return;
    // A copy of the args, so the later callbacks act on the document the dialog was opened for,
    // even if m_args changes meanwhile.
    const ViewerArgs document = m_args;
    const QString oldPath = document.pathText();
    // Prefilled with completeBaseName, so "a.b.pdf" shows as "a.b".
    m_services->ask(m_view, QStringLiteral("rename"), {{QStringLiteral("text"), QFileInfo(oldPath).completeBaseName()}})
        .then(this, [this, document, oldPath](const QVariant &answer) {
            const QString text = answer.toString().trimmed();
            if (answer.isNull() || text.isEmpty())
                return;
            const QString newPath = renameTarget(oldPath, text);
            // An unchanged target means nothing to do.
            if (newPath == oldPath)
                return;
            relocate(document, newPath);
        });
}

void ViewerController::moveFile()
{
    if (!m_args.hasPath())
        return;
    const ViewerArgs document = m_args;
    const QString oldPath = document.pathText();
    m_services->pickFolder(L10n::instance().fileMenuMove())
        .then(this, [this, document, oldPath](const std::optional<QString> &folder) {
            if (!folder)
                return;
            const QString newPath = moveTarget(oldPath, *folder);
            // Compared after cleanPath, so "dir/./x.pdf" and "dir/x.pdf" count as the same path,
            // and picking the file's own folder does nothing.
            if (QDir::cleanPath(newPath) == QDir::cleanPath(oldPath))
                return;
            relocate(document, newPath);
        });
}

void ViewerController::deleteFile()
{
    if (!m_args.hasPath())
        return;
    const ViewerArgs document = m_args;
    const QString path = document.pathText();
    m_services->ask(m_view, QStringLiteral("delete"), {{QStringLiteral("name"), QFileInfo(path).fileName()}})
        .then(this, [this, document, path](const QVariant &answer) {
            // Any answer other than true, including a closed dialog, cancels.
            if (!answer.toBool())
                return;
            // On failure only a notice is shown, and nothing else changes.
            if (!QFile::remove(path)) {
                m_services->showNotice(L10n::instance().checkFolderPermissions());
                return;
            }
            // The dialog promised the file is gone from the computer: the
            // recent cache's copy goes with it.
            m_services->forgetCachedCopy(path);
            onContext(this, m_services->removeRecent(path))
                .then(this, [this, document](bool) {
                    m_services->removeOpenDocument(document);
                    // Leaves the viewer, because the shown file no longer exists.
                    m_services->pop();
                })
                .onFailed(this, [this] { m_services->showNotice(L10n::instance().checkFolderPermissions()); });
        });
}

void ViewerController::countWords()
{
    // The page count is captured when counting starts, and pages 1 through pages are counted.
    const int pages = m_pageCount;
    readBytes()
        .then(this,
              [this, name = m_args.name(), pages](const QByteArray &bytes) {
                  return countPagesFrom(this, PdfSource{name, bytes}, 1, pages, {});
              })
        .unwrap()
        .then(this,
              [this, pages](const TextCount &count) {
                  const QString line = L10n::instance().wordCountLine(
                      QString::number(count.words), QString::number(count.characters), QString::number(pages));
                  // The result is shown in a dialog whose answer is ignored.
                  m_services->ask(m_view, QStringLiteral("wordCount"), {{QStringLiteral("text"), line}});
              })
        .onFailed(this, [](const std::exception &e) { qCritical("Word count failed: %s", e.what()); });
}

void ViewerController::showBookmarks()
{
    if (!m_pdf.isReady())
        return;
    // Flattens the same outline the left panel uses.
    const QVariantList entries = bookmarksToVariant(flattenOutline(m_pdf.outline()));
    m_services->ask(m_view, QStringLiteral("bookmarks"), {{QStringLiteral("entries"), entries}})
        .then(this, [this](const QVariant &page) {
            // A null or cancelled answer converts to 0 and is ignored, like any page below 1.
            if (page.toInt() >= 1)
                goToPage(page.toInt());
        });
}

void ViewerController::focusPageField()
{
    // Prefilled with the current page, and the hint names the page count.
    const QVariantMap input{{QStringLiteral("text"), QString::number(m_currentPage)},
                            {QStringLiteral("hint"), L10n::instance().goToPageHint(QString::number(m_pageCount))}};
    m_services->ask(m_view, QStringLiteral("goToPage"), input).then(this, [this](const QVariant &answer) {
        // A null answer means the dialog was cancelled, and text that does not parse leaves the
        // page unchanged.
        if (const std::optional<int> page = answer.isNull() ? std::nullopt : parsePageNumber(answer.toString()))
            goToPage(*page);
    });
}

void ViewerController::revert()
{
    // Each revert gives m_reloadKey a new value before listeners are told, and then loadFileInfo
    // runs.
    ++m_reloadKey;
    emit reloadKeyChanged();
    loadFileInfo();
}

void ViewerController::openRecent(const QString &path) { m_services->openPdfPath(m_view, path); }

void ViewerController::closeTab() { closeTab(m_args, true); }

void ViewerController::requestFileAction(const QString &action)
{
    using Run = std::function<void(ViewerController &)>;
    // Built once. Member pointers and lambdas alike are stored as calls on a controller reference,
    // and several names share a handler, such as saveCopy and onSaveAs.
    static const QHash<QString, Run> actions{
        {QStringLiteral("saveCopy"), &ViewerController::saveCopy},
        {QStringLiteral("print"), &ViewerController::print},
        {QStringLiteral("share"), &ViewerController::share},
        {QStringLiteral("closeTab"), [](ViewerController &v) { v.closeTab(); }},
        {QStringLiteral("goToPage"), &ViewerController::focusPageField},
        {QStringLiteral("onOpen"), [](ViewerController &v) { v.m_services->pickAndOpenPdf(v.m_view); }},
        {QStringLiteral("onNew"), &ViewerController::newDocument},
        {QStringLiteral("onSaveAs"), &ViewerController::saveCopy},
        {QStringLiteral("onPrint"), &ViewerController::print},
        {QStringLiteral("onExport"), [](ViewerController &v) { v.openToolWithDocument(QStringLiteral("/convert-pdf")); }},
        {QStringLiteral("onShare"), &ViewerController::share},
        {QStringLiteral("onRevert"), &ViewerController::revert},
        {QStringLiteral("onRename"), &ViewerController::renameFile},
        {QStringLiteral("onMove"), &ViewerController::moveFile},
        {QStringLiteral("onDelete"), &ViewerController::deleteFile},
        {QStringLiteral("onCloseDocument"), &ViewerController::close},
        {QStringLiteral("onCloseAll"), [](ViewerController &v) { v.m_services->go(QStringLiteral("/")); }},
        {QStringLiteral("onPreferences"), [](ViewerController &v) { v.m_services->push(QStringLiteral("/settings"), {}); }},
        {QStringLiteral("onExit"), [](ViewerController &v) { v.m_services->exitApp(); }},
    };
    const auto run = actions.constFind(action);
    // An unknown name is logged and emits no signal.
    if (run == actions.cend()) {
        qWarning("Unknown file action %s", qPrintable(action));
        return;
    }
    (*run)(*this);
    // Emitted after the handler returns, which for the async actions means only after their work
    // has started.
    emit fileActionRequested(action);
}

// The menu entries depend on whether the document has a path.
QStringList ViewerController::fileActions() const { return fileMenuActions(m_args.hasPath()); }

DocumentInfo ViewerController::documentInfo() const
{
    DocumentInfo info;
    info.name = m_args.name();
    info.hasPath = m_args.hasPath();
    info.path = m_args.pathText();
    info.fileSize = m_fileSize;
    // An unknown (negative) size gives empty text here, not the dash from formatFileSize.
    info.fileSizeText = m_fileSize >= 0 ? formatBytes(m_fileSize) : QString();
    info.modified = m_modified;
    info.modifiedText = modifiedText(m_modified);
    info.pageCount = m_pageCount;
    if (m_pdf.isReady() && m_pageCount > 0) {
        // The page size shown is the first page's only.
        const QList<QSizeF> sizes = m_pdf.pageSizes();
        if (!sizes.isEmpty())
            info.pageSize = pageSizeText(sizes.first());
    }
    return info;
}

} // namespace zuvo
