/*
 * Asynchronous open, save and folder dialogs built on QFileDialog, each answered through a
 * QFuture. Every public call makes its dialog through create, which picks the start folder from a
 * remembered preference, applies the theme palette and ties modality to the app window. answerOf
 * then shows the dialog, settles a promise when it finishes and deletes it later. An accepted
 * choice stores its folder under the open or the save key, and m_open tracks the most recent
 * dialog so the destructor can delete it.
 */
#include "widgetfiledialogs.h"

#include "apptheme.h"
#include "preferencestore.h"
#include "zuvocolors.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <QWindow>

namespace zuvo {
namespace {

// The theme's colours for the widgets Qt draws itself; a desktop's own
// dialog ignores them.
QPalette themePalette(bool dark)
{
    const ZuvoColors c = dark ? ZuvoColors::dark() : ZuvoColors::light();
    // The two-colour constructor derives the remaining roles, such as the bevel shades, from the
    // button and window colours.
    QPalette palette(c.surfaceAlt, c.background); // button, window: the bevels follow
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        palette.setColor(role, c.text);
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::AlternateBase, c.surfaceAlt);
    palette.setColor(QPalette::ToolTipBase, c.surface);
    palette.setColor(QPalette::PlaceholderText, c.textFaint);
    palette.setColor(QPalette::Highlight, c.primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c.primary);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c.textFaint);
    return palette;
}

QString folderOf(const QUrl &url)
{
    // A URL that is not a local file gives an empty folder, which remember ignores.
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath() : QString();
}

// Settles `promise` with `read(dialog)` when the dialog closes (`empty` on a
// cancel), then lets the dialog go.
template <typename T>
QFuture<T> answerOf(QFileDialog *dialog, T empty, std::function<T(QFileDialog *)> read)
{
    // Shared, so the promise lives on in the connected lambda after this call returns.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    // The dialog is also the connection's context, so the connection goes away with it.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, empty, read](int result) {
        promise->addResult(result == QDialog::Accepted ? read(dialog) : empty);
        promise->finish();
        dialog->deleteLater();
    });
    // show does not block: the caller's future settles later, from the finished signal.
    dialog->show();
    return promise->future();
}

} // namespace

WidgetFileDialogs::WidgetFileDialogs(PreferenceStore &prefs, std::function<QWindow *()> window, bool nativeDialogs)
    : m_prefs(prefs), m_window(std::move(window)), m_nativeDialogs(nativeDialogs)
{
}

WidgetFileDialogs::~WidgetFileDialogs()
{
    delete m_open.data(); // its request stays unanswered: the app is going
}

QString WidgetFileDialogs::startFolder(const QString &remembered)
{
    // The start folder falls back in order: the remembered folder if it still exists, then
    // Documents, then home.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QFileDialog *WidgetFileDialogs::create(const QString &title, const char *folderKey)
{
    auto *dialog = new QFileDialog(nullptr, title, startFolder(m_prefs.getString(QLatin1String(folderKey))));
    if (!m_nativeDialogs)
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setPalette(themePalette(AppTheme::instance().dark()));
    QWindow *window = m_window ? m_window() : nullptr;
    if (window) {
        // The window handle exists once asked for; belonging to the app
        // window makes the dialog modal to it and keeps it above it.
        dialog->setWindowModality(Qt::WindowModal);
        // Asking for winId creates the native window, so windowHandle is not null on the next
        // line.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(window);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    // Only the latest dialog is tracked; an earlier one is replaced here.
    m_open = dialog;
    return dialog;
}

void WidgetFileDialogs::remember(const char *folderKey, const QString &folder)
{
    // The preference is written only when the folder changes.
    if (!folder.isEmpty() && folder != m_prefs.getString(QLatin1String(folderKey)))
        m_prefs.setString(QLatin1String(folderKey), folder);
}

QFuture<std::optional<QUrl>> WidgetFileDialogs::saveFile(const SaveRequest &request)
{
    QFileDialog *dialog = create(request.title, kSaveFolderKey);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->selectFile(request.proposedName);
    return answerOf<std::optional<QUrl>>(dialog, std::nullopt, [this](QFileDialog *d) -> std::optional<QUrl> {
        const QList<QUrl> urls = d->selectedUrls();
        if (urls.isEmpty() || urls.first().isEmpty())
            return std::nullopt;
        remember(kSaveFolderKey, folderOf(urls.first()));
        return urls.first();
    });
}

QFuture<std::optional<QUrl>> WidgetFileDialogs::pickFolder(const QString &title)
{
    QFileDialog *dialog = create(title, kSaveFolderKey); // outputs go into the folder picked
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return answerOf<std::optional<QUrl>>(dialog, std::nullopt, [this](QFileDialog *d) -> std::optional<QUrl> {
        const QList<QUrl> urls = d->selectedUrls();
        if (urls.isEmpty() || urls.first().isEmpty())
            return std::nullopt;
        if (urls.first().isLocalFile())
            remember(kSaveFolderKey, QFileInfo(urls.first().toLocalFile()).absoluteFilePath());
        return urls.first();
    });
}

QFuture<QList<QUrl>> WidgetFileDialogs::openFiles(const OpenRequest &request)
{
    QFileDialog *dialog = create(request.title, kOpenFolderKey);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(request.nameFilter);
    return answerOf<QList<QUrl>>(dialog, {}, [this](QFileDialog *d) {
        const QList<QUrl> urls = d->selectedUrls();
        // The first file's folder is remembered; a cancel gives an empty list.
        if (!urls.isEmpty())
            remember(kOpenFolderKey, folderOf(urls.first()));
        return urls;
    });
}

} // namespace zuvo
