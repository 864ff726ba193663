/*
 * Shows QtQuick.Dialogs file and folder dialogs, making a fresh dialog object for each request and
 * turning its answer into a QFuture. Each request builds its dialog from a one-line QML text and
 * sets its properties. It then attaches a DialogAnswer that fills a shared promise when the dialog
 * is accepted or rejected, records the dialog in g_openDialog and opens it. A dialog that cannot
 * be made settles the future at once with no result (nullopt or an empty list). The promise lives
 * in a shared_ptr captured by the answer, so it outlives the call that returned its future.
 */
#include "quickfiledialogs.h"

#include <QDir>
#include <QPointer>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QWindow>

namespace zuvo {
namespace {

// The dialog most recently opened by any instance; QPointer turns null once that dialog is
// deleted, so openDialog never hands out a dangling pointer.
QPointer<QObject> g_openDialog;

// Settles one request when its dialog closes, then lets the dialog go.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    using Read = std::function<void(QObject *dialog, bool accepted)>;
    // Parented to the dialog, so this answer object is destroyed together with it.
    DialogAnswer(QObject *dialog, Read read) : QObject(dialog), m_dialog(dialog), m_read(std::move(read))
    {
        // String-based connect: the signals are looked up at run time, as the dialog's type exists
        // only in QML.
        connect(dialog, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(onRejected()));
    }

private slots:
    void onAccepted() { settle(true); }
    void onRejected() { settle(false); }

private:
    void settle(bool accepted)
    {
        // m_read is emptied before it runs, so a second accepted or rejected from the same dialog
        // does nothing and each promise gets exactly one result.
        if (!m_read)
            return;
        auto read = std::move(m_read);
        m_read = nullptr;
        read(m_dialog, accepted);
        // deleteLater rather than delete, because settle runs inside the dialog's own signal
        // emission.
        m_dialog->deleteLater();
    }
    QObject *m_dialog;
    Read m_read;
};

// The user's documents folder when it exists, otherwise the home folder.
QUrl startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(QDir(documents).exists() ? documents : QDir::homePath());
}

constexpr int kOpenFile = 0, kOpenFiles = 1, kSaveFile = 2; // FileDialog.FileMode

} // namespace

QuickFileDialogs::QuickFileDialogs(QQmlEngine &engine, std::function<QWindow *()> window)
    : m_engine(engine), m_window(std::move(window))
{
}

QObject *QuickFileDialogs::openDialog() const { return g_openDialog; }

QObject *QuickFileDialogs::create(const QByteArray &type)
{
    QQmlComponent component(&m_engine);
    // The QML text only imports QtQuick.Dialogs and instantiates the named type; the URL gives the
    // component a base address for resolving and for error messages.
    component.setData("import QtQuick.Dialogs\n" + type + " {}\n", QUrl(QStringLiteral("qrc:/Zuvo/SystemDialog.qml")));
    QObject *dialog = component.create();
    if (!dialog)
        qWarning("File dialog unavailable: %s", qPrintable(component.errorString()));
    else
        dialog->setProperty("parentWindow", QVariant::fromValue(m_window ? m_window() : nullptr));
    return dialog;
}

QFuture<std::optional<QUrl>> QuickFileDialogs::saveFile(const SaveRequest &request)
{
    auto promise = std::make_shared<QPromise<std::optional<QUrl>>>();
    promise->start();
    QObject *dialog = create("FileDialog");
    if (!dialog) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    dialog->setProperty("title", request.title);
    dialog->setProperty("fileMode", kSaveFile);
    dialog->setProperty("nameFilters", QStringList{request.nameFilter});
    dialog->setProperty("defaultSuffix", request.defaultSuffix);
    dialog->setProperty("currentFolder", startFolder());
    // The proposed name is joined onto the start folder, e.g. "report.pdf" becomes
    // <documents>/report.pdf.
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(startFolder().toLocalFile()).filePath(request.proposedName)));
    new DialogAnswer(dialog, [promise](QObject *d, bool accepted) {
        const QUrl url = d->property("selectedFile").toUrl();
        // An accepted dialog that reports an empty URL still answers nullopt, the same as a
        // cancel.
        promise->addResult(accepted && !url.isEmpty() ? std::optional<QUrl>(url) : std::nullopt);
        promise->finish();
    });
    g_openDialog = dialog;
    // Opened by name through the meta-object, since the dialog is known here only as a QObject.
    QMetaObject::invokeMethod(dialog, "open");
    return promise->future();
}

QFuture<std::optional<QUrl>> QuickFileDialogs::pickFolder(const QString &title)
{
    auto promise = std::make_shared<QPromise<std::optional<QUrl>>>();
    promise->start();
    QObject *dialog = create("FolderDialog");
    if (!dialog) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    dialog->setProperty("title", title);
    dialog->setProperty("currentFolder", startFolder());
    new DialogAnswer(dialog, [promise](QObject *d, bool accepted) {
        const QUrl url = d->property("selectedFolder").toUrl();
        promise->addResult(accepted && !url.isEmpty() ? std::optional<QUrl>(url) : std::nullopt);
        promise->finish();
    });
    g_openDialog = dialog;
    QMetaObject::invokeMethod(dialog, "open");
    return promise->future();
}

QFuture<QList<QUrl>> QuickFileDialogs::openFiles(const OpenRequest &request)
{
    auto promise = std::make_shared<QPromise<QList<QUrl>>>();
    promise->start();
    QObject *dialog = create("FileDialog");
    if (!dialog) {
        promise->addResult(QList<QUrl>{});
        promise->finish();
        return promise->future();
    }
    dialog->setProperty("title", request.title);
    dialog->setProperty("fileMode", request.multiple ? kOpenFiles : kOpenFile);
    dialog->setProperty("nameFilters", QStringList{request.nameFilter});
    dialog->setProperty("currentFolder", startFolder());
    new DialogAnswer(dialog, [promise](QObject *d, bool accepted) {
        // A cancel answers an empty list rather than an optional.
        promise->addResult(accepted ? d->property("selectedFiles").value<QList<QUrl>>() : QList<QUrl>{});
        promise->finish();
    });
    g_openDialog = dialog;
    QMetaObject::invokeMethod(dialog, "open");
    return promise->future();
}

} // namespace zuvo

#include "quickfiledialogs.moc"
