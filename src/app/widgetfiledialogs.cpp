#include "widgetfiledialogs.h"

#include "ui/apptheme.h"
#include "core/preferencestore.h"
#include "ui/zuvocolors.h"

#include <QDir>
#include <QFileDialog>
#include <QChildEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPromise>
#include <QStandardPaths>
#include <QTreeView>
#include <QWindow>

#include <linux/magic.h>
#include <sys/vfs.h>

namespace zuvo {
namespace {

// Qt's dialog reads the start of every listed file on the interface thread to
// tell its type; in the kernel's own folders such a read can block for ever
// (/proc/kmsg), and a remembered folder there would freeze every later dialog.
bool isKernelFolder(const QString &folder)
{
    struct statfs fs {};
    if (statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The theme's colours for the widgets Qt draws itself; a desktop's own
// dialog ignores them.
QPalette themePalette(bool dark)
{
    const ZuvoColors c = dark ? ZuvoColors::dark() : ZuvoColors::light();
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

// Qt's dialog with two fixes for names typed in its name field: a folder
// typed by a relative name is entered (Qt would add the default suffix and
// take it as a file), and entering a folder by its typed path puts the
// proposed name back instead of leaving the path in the field. Its own
// questions take its palette, and the proposed name's stem is selected, so
// typing keeps the extension.
class FileDialog final : public QFileDialog {
public:
    FileDialog(const QString &title, const QString &folder) : QFileDialog(nullptr, title, folder) {}
    QString proposedName;

protected:
    void childEvent(QChildEvent *event) override
    {
        // A question box is a window of its own: palettes do not reach it by themselves.
        if (event->polished()) {
            if (auto *child = qobject_cast<QWidget *>(event->child()); child && child->isWindow())
                child->setPalette(palette());
        }
        QFileDialog::childEvent(event);
    }
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        if (auto *names = findChild<QTreeView *>(QStringLiteral("treeView"))) {
            // Long names get the width; size, type and date show whole.
            QHeaderView *header = names->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        if (QLineEdit *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            field && !proposedName.isEmpty() && field->text() == proposedName)
            field->setSelection(0, int(QFileInfo(proposedName).completeBaseName().size()));
    }

public:

    void accept() override
    {
        QLineEdit *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); // none in a desktop's own dialog
        if (field && fileMode() != QFileDialog::Directory) {
            QString typed = field->text();
            if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
                typed.replace(0, 1, QDir::homePath());
            const QString path = QDir(directory().absolutePath()).absoluteFilePath(typed);
            if (!typed.isEmpty() && !typed.contains(QLatin1Char('"')) && QFileInfo(path).isDir()) {
                setDirectory(path);
                field->setText(proposedName);
                field->setSelection(0, int(QFileInfo(proposedName).completeBaseName().size()));
                return;
            }
        }
        QFileDialog::accept();
    }
};

// "PDF files (*.pdf)" -> "pdf": the extension a filter of one pattern stands for.
QString soleExtension(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('(')), close = filter.lastIndexOf(QLatin1Char(')'));
    const QStringList patterns = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (open < 0 || close < open || patterns.size() != 1 || !patterns.first().startsWith(QLatin1String("*.")))
        return {};
    const QString extension = patterns.first().mid(2);
    return extension.contains(QLatin1Char('*')) ? QString() : extension;
}

QString folderOf(const QUrl &url)
{
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath() : QString();
}

// Settles `promise` with `read(dialog)` when the dialog closes (`empty` on a
// cancel), then lets the dialog go.
template <typename T>
QFuture<T> answerOf(QFileDialog *dialog, T empty, std::function<T(QFileDialog *)> read)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, empty, read](int result) {
        promise->addResult(result == QDialog::Accepted ? read(dialog) : empty);
        promise->finish();
        dialog->deleteLater();
    });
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
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir() && !isKernelFolder(remembered))
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QFileDialog *WidgetFileDialogs::create(const QString &title, const char *folderKey, const QString &proposedName)
{
    auto *dialog = new FileDialog(title, startFolder(m_prefs.getString(QLatin1String(folderKey))));
    dialog->proposedName = proposedName;
    if (!m_nativeDialogs)
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setPalette(themePalette(AppTheme::instance().dark()));
    QWindow *window = m_window ? m_window() : nullptr;
    if (window) {
        // The window handle exists once asked for; belonging to the app
        // window makes the dialog modal to it and keeps it above it.
        dialog->setWindowModality(Qt::WindowModal);
        dialog->winId();
        dialog->windowHandle()->setTransientParent(window);
        // Room for long names and the details columns.
        dialog->resize(qBound(640, window->width() * 7 / 10, 960), qBound(440, window->height() * 7 / 10, 640));
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    m_open = dialog;
    return dialog;
}

void WidgetFileDialogs::remember(const char *folderKey, const QString &folder)
{
    if (!folder.isEmpty() && folder != m_prefs.getString(QLatin1String(folderKey)))
        m_prefs.setString(QLatin1String(folderKey), folder);
}

QFuture<std::optional<QUrl>> WidgetFileDialogs::saveFile(const SaveRequest &request)
{
    QFileDialog *dialog = create(request.title, kSaveFolderKey, request.proposedName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->selectFile(request.proposedName);
    return answerOf<std::optional<QUrl>>(dialog, std::nullopt, [](QFileDialog *d) -> std::optional<QUrl> {
        const QList<QUrl> urls = d->selectedUrls();
        if (urls.isEmpty() || urls.first().isEmpty())
            return std::nullopt;
        return urls.first();
    });
}

QFuture<std::optional<QUrl>> WidgetFileDialogs::pickFolder(const QString &title)
{
    QFileDialog *dialog = create(title, kSaveFolderKey); // outputs go into the folder picked
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return answerOf<std::optional<QUrl>>(dialog, std::nullopt, [](QFileDialog *d) -> std::optional<QUrl> {
        const QList<QUrl> urls = d->selectedUrls();
        if (urls.isEmpty() || urls.first().isEmpty())
            return std::nullopt;
        return urls.first();
    });
}

QFuture<QList<QUrl>> WidgetFileDialogs::openFiles(const OpenRequest &request)
{
    QFileDialog *dialog = create(request.title, kOpenFolderKey);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setDefaultSuffix(soleExtension(request.nameFilter)); // "report" finds report.pdf
    return answerOf<QList<QUrl>>(dialog, {}, [this](QFileDialog *d) {
        const QList<QUrl> urls = d->selectedUrls();
        if (!urls.isEmpty())
            remember(kOpenFolderKey, folderOf(urls.first()));
        return urls;
    });
}

void WidgetFileDialogs::savedInto(const QString &folder)
{
    // The preferences belong to the interface thread; a queued call made
    // before the write's result is told arrives before it.
    QMetaObject::invokeMethod(&m_receiver, [this, folder] { remember(kSaveFolderKey, folder); });
}

} // namespace zuvo
