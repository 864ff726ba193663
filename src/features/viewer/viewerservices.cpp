#include "viewerservices.h"

#include "core/approuter.h"
#include "core/appstate.h"
#include "core/notices.h"
#include "documentopener.h"
#include "features/pdf_tools/toolinputnotifier.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace zuvo {

namespace {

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

    QFuture<QByteArray> readFile(const QString &path) override
    {
        return QtConcurrent::run([path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the document");
            return file.readAll();
        });
    }

    // The form engine is not in the app yet: no document has fields to fill.
    QFuture<bool> hasFillableFields(const ViewerArgs &) override { return QtFuture::makeReadyFuture(false); }
};

} // namespace

std::unique_ptr<ViewerServices> makeAppViewerServices() { return std::make_unique<AppViewerServices>(); }

} // namespace zuvo
