/*
 * Opens PDFs into the viewer or editor routes, starting either from the file dialog or from a
 * known path. Each asynchronous step re-checks the caller's item through a QPointer, so closing or
 * hiding that view stops the chain before any route is pushed. A readable path is recorded in the
 * recent files and stored in the cache before the viewer opens. An unreadable path falls back to
 * the cached copy, to a notice offering the dialog, or to removal from the recent list once the
 * file is gone. Continuations run with this object as their context.
 */
#include "documentopener.h"
#include "concurrency/futurecontext.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "files/filechooser.h"
#include "core/notices.h"
#include "core/recentfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>

#include <stdexcept>

namespace zuvo {
namespace {

// The constructor sets this and the destructor clears it only while it still points at that
// object, so destroying an older opener leaves a newer one registered.
DocumentOpener *g_opener = nullptr;

const QStringList kPdf{QStringLiteral("pdf")};

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

} // namespace

DocumentOpener::DocumentOpener(FileDialogService &dialogs, RecentFilesNotifier &recentFiles, RecentCache cache,
                               AppRouter &router, Notices &notices, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_recentFiles(recentFiles), m_cache(std::move(cache)),
      m_router(router), m_notices(notices)
{
    g_opener = this;
}

DocumentOpener::~DocumentOpener()
{
    if (g_opener == this)
        g_opener = nullptr;
}

DocumentOpener &DocumentOpener::instance()
{
    if (!g_opener)
        throw std::logic_error("no DocumentOpener made");
    return *g_opener;
}

// QML's singleton factory returns the application's opener; C++ ownership stops the JS engine from
// deleting an object it did not create.
DocumentOpener *DocumentOpener::create(QQmlEngine *, QJSEngine *)
{
    DocumentOpener *opener = &instance();
    QJSEngine::setObjectOwnership(opener, QJSEngine::CppOwnership);
    return opener;
}

// Readability is tested by really opening the file, so a missing file and a refused permission
// both count as unreadable.
bool DocumentOpener::canRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

bool DocumentOpener::shown(const QPointer<QQuickItem> &view) { return view && view->isVisible(); }

void DocumentOpener::showViewer(const QPointer<QQuickItem> &view, const ViewerArgs &args)
{
    if (shown(view))
        m_router.push(QStringLiteral("/viewer"), QVariant::fromValue(args));
}

QFuture<void> DocumentOpener::pickAndOpenPdf(QQuickItem *caller)
{
    QPointer<QQuickItem> view(caller);
    return FileChooser(m_dialogs)
        .pickFile(FileChooser::FileType::custom, kPdf)
        .then(this, [this, view](const std::optional<PickedFile> &file) {
            if (!file || !shown(view))
                return done();
            if (!file->path.isEmpty())
                return openPdfPath(view, file->path);
            // A picked file without a path is read into memory and shown from its bytes; nothing
            // goes into the recent list.
            showViewer(view, ViewerArgs::fromBytes(file->name, file->readBytes()));
            return done();
        })
        .unwrap();
}

QFuture<void> DocumentOpener::openPdfPath(QQuickItem *caller, const QString &path)
{
    QPointer<QQuickItem> view(caller);
    const QString name = QFileInfo(path).fileName();
    if (!canRead(path))
        return openUnreadable(view, path, name);
    // The recent entry is written before the viewer opens; its bool result is ignored.
    return onContext(this, m_recentFiles.record(name, path, QFileInfo(path).size())).then(this, [this, view, path, name](bool) {
        m_cache.store(path); // not awaited: the viewer need not wait for the copy
        showViewer(view, ViewerArgs::fromPath(name, path));
    });
}

QFuture<void> DocumentOpener::openUnreadable(const QPointer<QQuickItem> &view, const QString &path,
                                             const QString &name)
{
    // The cached copy opens in place of the unreadable file, and the recorded size is the copy's
    // size.
    if (std::optional<QByteArray> copy = m_cache.read(path)) {
        return onContext(this, m_recentFiles.record(name, path, copy->size()))
            .then(this, [this, view, name, bytes = *copy](bool) { showViewer(view, ViewerArgs::fromBytes(name, bytes)); });
    }
    if (!shown(view))
        return done();
    // The file exists but cannot be read: the notice's choose action reopens the dialog, but only
    // while the view is still shown.
    if (QFileInfo::exists(path)) {
        m_notices.show(L10n::instance().current().recentNotAllowed(), L10n::instance().current().choose(),
                       [this, view] {
                           if (shown(view))
                               pickAndOpenPdf(view);
                       });
        return done();
    }
    // The file is gone: its recent entry is removed first, then the notice reports it as moved.
    return onContext(this, m_recentFiles.remove(path)).then(this, [this, view](bool) {
        if (shown(view))
            m_notices.show(L10n::instance().current().recentMoved());
    });
}

QFuture<void> DocumentOpener::pickAndOpenEditor(QQuickItem *caller, EditorTool tool)
{
    QPointer<QQuickItem> view(caller);
    return FileChooser(m_dialogs)
        .pickFile(FileChooser::FileType::custom, kPdf)
        .then(this, [this, view, tool](const std::optional<PickedFile> &file) {
            if (!file || !shown(view))
                return;
            const ViewerArgs document = file->path.isEmpty() ? ViewerArgs::fromBytes(file->name, file->readBytes())
                                                             : ViewerArgs::fromPath(file->name, file->path);
            // Checked again because readBytes runs between the first check and the push.
            if (shown(view))
                m_router.push(QStringLiteral("/edit"), QVariant::fromValue(EditorArgs(document, tool)));
        });
}

QFuture<void> DocumentOpener::pickAndOpenEditor(QQuickItem *view, const QString &toolName)
{
    // The QML entry point; editorToolFromName maps the tool's name to an EditorTool.
    return pickAndOpenEditor(view, editorToolFromName(toolName));
}

} // namespace zuvo
