/*
 * Implements the viewer's service interface by forwarding to the app's singletons: router, open
 * documents, opener, recent files, notices and dialogs. File and form work returns worker futures.
 * Screen dialogs are reached by finding a QML item by object name in the view, calling its
 * openDialog, and settling a shared promise when that item emits answered.
 */
#include "viewerservices.h"

#include "core/approuter.h"
#include "core/appstate.h"
#include "core/notices.h"
#include "core/recentfiles.h"
#include "ui/saveddialogcontroller.h"
#include "desktopshare.h"
#include "documentopener.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "pdfprinting.h"
#include "recentcache.h"
#include "features/viewer/domain/pdfformengine.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QQuickItem>
#include "concurrency/workerpool.h"

#include <stdexcept>

namespace zuvo {

namespace {

// The screen's dialogs live in its view (ViewerFileDialogs.qml), inside the
// window; this settles one request when the dialog of that name answers.
class DialogRequest : public QObject {
    Q_OBJECT
public:
    // Parented to the host, so the request dies with it and is never leaked. The string-based
    // connect is used because answered is declared in QML.
    DialogRequest(QObject *host, QString dialog, std::shared_ptr<QPromise<QVariant>> promise)
        : QObject(host), m_dialog(std::move(dialog)), m_promise(std::move(promise))
    {
        connect(host, SIGNAL(answered(QString,QVariant)), this, SLOT(onAnswered(QString,QVariant)));
    }
    ~DialogRequest() override
    {
        // The promise is still set only if no answer came. Finishing it here with a null QVariant
        // keeps the awaiting future from hanging.
        if (m_promise) { // the screen went first: no answer
            m_promise->addResult(QVariant());
            m_promise->finish();
        }
    }

private slots:
    void onAnswered(const QString &dialog, const QVariant &answer)
    {
        // Every request on one host hears every answer. The name check lets several open requests
        // each take only their own answer.
        if (dialog != m_dialog || !m_promise)
            return;
        m_promise->addResult(answer);
        m_promise->finish();
        // Resetting the promise keeps the destructor, which runs after deleteLater, from adding a
        // second result.
        m_promise.reset();
        deleteLater();
    }

private:
    QString m_dialog;
    std::shared_ptr<QPromise<QVariant>> m_promise;
};

QObject *findDialogHost(QQuickItem *view)
{
    if (!view)
        return nullptr;
    // Breadth-first search: the list grows while it is walked, so the view is checked before its
    // children and shallower items before deeper ones.
    QList<QQuickItem *> items{view};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->objectName() == QLatin1String("viewerFileDialogs"))
            return items[i];
        items += items[i]->childItems();
    }
    return nullptr;
}

class AppViewerServices final : public ViewerServices {
public:
    QList<ViewerArgs> openDocuments() const override { return AppState::instance().openDocuments()->documents(); }
    void addOpenDocument(const ViewerArgs &document) override { AppState::instance().openDocuments()->add(document); }
    void removeOpenDocument(const ViewerArgs &document) override
    {
        AppState::instance().openDocuments()->remove(document);
    }
    void push(const QString &route, const QVariant &argument) override { AppRouter::instance().push(route, argument); }
    void pop() override { AppRouter::instance().pop(); }
    void pickAndOpenPdf(QQuickItem *view) override { DocumentOpener::instance().pickAndOpenPdf(view); }
    void setToolInput(NamedBytes input) override { ToolInputNotifier::instance().set(std::move(input)); }
    void showNotice(const QString &text) override { Notices::instance().show(text); }

    WorkerFuture<QByteArray> readFile(const QString &path) override
    {
        // Runs on the jobs pool. The throw fails the returned future instead of yielding empty
        // bytes.
        return runInBackground(WorkerPool::jobs(), [path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the document");
            return file.readAll();
        });
    }

    WorkerFuture<QList<PdfFormField>> readFormFields(const QByteArray &bytes) override { return PdfFormEngine::read(bytes); }
    WorkerFuture<QByteArray> fillForm(const QByteArray &bytes, const QList<PdfFormField> &fields) override
    {
        return PdfFormEngine::save(bytes, fields);
    }
    void replace(const QString &route, const QVariant &argument) override { AppRouter::instance().replace(route, argument); }
    void go(const QString &route) override { AppRouter::instance().go(route); }
    void openPdfPath(QQuickItem *view, const QString &path) override { DocumentOpener::instance().openPdfPath(view, path); }
    WorkerFuture<bool> recordRecent(const QString &name, const QString &path, qint64 size) override
    {
        return AppState::instance().recentFiles()->record(name, path, size);
    }
    WorkerFuture<bool> removeRecent(const QString &path) override { return AppState::instance().recentFiles()->remove(path); }
    void forgetCachedCopy(const QString &path) override { RecentCache().remove(path); }
    WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) override { return zuvo::saveFiles(std::move(files)); }
    void showSaved(QQuickItem *view, const QString &message) override { zuvo::showSaved(view, message); }
    QFuture<std::optional<QString>> pickFolder(const QString &title) override
    {
        return FileDialogService::current().pickFolder(title).then([](const std::optional<QUrl> &url) {
            return url ? std::optional<QString>(url->toLocalFile()) : std::nullopt;
        });
    }
    WorkerFuture<std::optional<QString>> print(const QString &jobName, const QByteArray &pdf) override
    {
        return printPdf(jobName, pdf);
    }
    void shareFile(const QString &how, const QString &path) override
    {
        // Any other value of how does nothing.
        if (how == QLatin1String("email"))
            desktopshare::sendByEmail(path);
        else if (how == QLatin1String("folder"))
            desktopshare::showInFolder(path);
        else if (how == QLatin1String("copy"))
            desktopshare::copyFile(path);
    }
    QFuture<QVariant> ask(QQuickItem *view, const QString &dialog, const QVariantMap &input) override
    {
        auto promise = std::make_shared<QPromise<QVariant>>();
        // The promise is started before the host lookup, so the future returned in either branch
        // is a running one that gets exactly one result.
        promise->start();
        QFuture<QVariant> answer = promise->future();
        QObject *host = findDialogHost(view);
        if (!host) {
            // Without a host the answer is null at once, the same as a dismissed dialog.
            promise->addResult(QVariant());
            promise->finish();
            return answer;
        }
        // The request is made before openDialog is invoked, so an answer emitted during that call
        // is still caught.
        new DialogRequest(host, dialog, promise);
        // Both arguments are wrapped as QVariant to match the QML function's var parameters.
        QMetaObject::invokeMethod(host, "openDialog", Q_ARG(QVariant, dialog), Q_ARG(QVariant, input));
        return answer;
    }
    void exitApp() override { QCoreApplication::exit(0); }
};

} // namespace

std::unique_ptr<ViewerServices> makeAppViewerServices() { return std::make_unique<AppViewerServices>(); }

} // namespace zuvo

#include "viewerservices.moc"
