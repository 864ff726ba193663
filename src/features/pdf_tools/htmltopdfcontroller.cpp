/*
 * Drives the HTML-to-PDF tool: it checks the typed address and, on run(), chains download,
 * conversion and saving as asynchronous steps, each continuing on the application object when its
 * future finishes. A shared Run carries the services, converter, output name and a QPointer to the
 * controller, so the steps can outlive the controller. A step's exception goes to fail, which
 * shows a notice; failed runs end in finish through fail and saved runs call it directly. finish
 * clears m_busy, which blocks a second run until then, as long as the controller still exists.
 */
#include "htmltopdfcontroller.h"

#include "l10n/applocalizations.h"
#include "files/filesaving.h"
#include "concurrency/futurecontext.h"

#include <QCoreApplication>
#include <QFutureWatcher>

namespace zuvo {
namespace {

// A call that may throw instead of failing its future: its future, or one
// failed with what it threw.
template <typename Start> auto started(Start start) -> decltype(start())
{
    try {
        return start();
    } catch (...) {
        return failedFuture();
    }
}

} // namespace

// One run's context, shared by its steps.
struct HtmlToPdfController::Run {
    // Becomes null if the controller is destroyed mid-run; steps check it before touching the
    // controller or its view.
    QPointer<HtmlToPdfController> controller;
    // Shared copies keep the services and converter alive for the whole run even after the
    // controller is gone.
    std::shared_ptr<ToolServices> services;
    std::shared_ptr<HtmlToPdfConverter> converter;
    QString name;
};

// Uses the app's services and converter with default download limits.
HtmlToPdfController::HtmlToPdfController(QObject *parent)
    : HtmlToPdfController(makeAppToolServices(), makeAppHtmlToPdfConverter(), {}, parent)
{
}

HtmlToPdfController::HtmlToPdfController(std::shared_ptr<ToolServices> services,
                                         std::shared_ptr<HtmlToPdfConverter> converter, PageDownloadLimits limits,
                                         QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_converter(std::move(converter)), m_limits(limits)
{
    // Relays language changes as changed so bound localized text such as addressError is read
    // again.
    connect(&L10n::instance(), &L10n::changed, this, &HtmlToPdfController::changed);
}

void HtmlToPdfController::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit changed();
}

QString HtmlToPdfController::addressError() const
{
    // An empty field counts as no error; any other text that uri rejects gets the localized
    // message naming the example domain.
    if (m_address.isEmpty() || uri(m_address))
        return {};
    return L10n::instance().current().htmlInvalidAddress(QString::fromLatin1(exampleDomain));
}

void HtmlToPdfController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

std::optional<QUrl> HtmlToPdfController::uri(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!trimmed.contains(QLatin1String("://")))
        trimmed.prepend(QLatin1String("https://"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return std::nullopt;
    if (!url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    return url;
}

QString HtmlToPdfController::outputName(const QUrl &address)
{
    QString host = address.host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host + QStringLiteral(".pdf");
}

// Does nothing while busy or when the address is not accepted; the continuation captures only the
// Run, never this.
void HtmlToPdfController::run()
{
    const std::optional<QUrl> address = uri(m_address);
    if (m_busy || !address)
        return;
    m_busy = true;
    emit changed();

    auto run = std::make_shared<Run>(Run{this, m_services, m_converter, outputName(*address)});
    const PageDownloadLimits limits = m_limits;
    // Capturing by reference is fine here because started calls the lambda at once.
    whenFinished(QCoreApplication::instance(), started([&] { return downloadPage(*address, limits); }),
             [run](QFuture<DownloadedPage> done) {
                 try {
                     convert(run, valueOf(done));
                 } catch (...) {
                     fail(run, std::current_exception());
                 }
             });
}

// Converts with the default page format; whatever the conversion throws ends in fail.
void HtmlToPdfController::convert(const std::shared_ptr<Run> &run, const DownloadedPage &page)
{
    // Relative references resolve against the address that answered.
    whenFinished(QCoreApplication::instance(), started([&] { return run->converter->convert(page.html, page.url, PdfPageFormat{}); }),
             [run](QFuture<QByteArray> done) {
                 try {
                     save(run, valueOf(done));
                 } catch (...) {
                     fail(run, std::current_exception());
                 }
             });
}

// If resultOf yields nothing the default outcome is kept; a saved message appears only for a
// positive count and only while the controller exists, since the view comes from it.
void HtmlToPdfController::save(const std::shared_ptr<Run> &run, const QByteArray &pdf)
{
    whenFinished(QCoreApplication::instance(), started([&] { return run->services->saveFiles({NamedBytes{run->name, pdf}}); }),
             [run](QFuture<SaveOutcome> done) {
                 SaveOutcome outcome;
                 try {
                     if (auto got = resultOf(done))
                         outcome = *std::move(got);
                 } catch (...) {
                     fail(run, std::current_exception());
                     // fail has already called finish, so the success path is skipped.
                     return;
                 }
                 if (run->controller && outcome.count > 0) {
                     const AppLocalizations &t = L10n::instance().current();
                     run->services->showSaved(run->controller->m_view, describeSave(t, outcome, t.toolFileSaved()));
                 }
                 finish(run);
             });
}

// Rethrows to dispatch on the exception type. Save errors are always shown; download and
// conversion failures only while the controller exists. finish runs in every case.
void HtmlToPdfController::fail(const std::shared_ptr<Run> &run, std::exception_ptr error)
{
    const AppLocalizations &t = L10n::instance().current();
    try {
        std::rethrow_exception(error);
    } catch (const FileSaveError &e) {
        // The user chose where to write: say it failed even when the screen
        // is gone, or the file would seem saved.
        run->services->showNotice(saveFailureMessage(t, e));
    } catch (const HtmlToPdfException &e) {
        if (run->controller) {
            switch (e.failure()) {
            case HtmlToPdfFailure::notImplemented: run->services->showNotice(t.featureNotAvailable()); break;
            case HtmlToPdfFailure::browserDidNotStart: run->services->showNotice(t.htmlBrowserDidNotStart()); break;
            case HtmlToPdfFailure::failed: run->services->showNotice(t.htmlDownloadFailed()); break;
            }
        }
    } catch (...) { // the network, the text, the conversion
        if (run->controller)
            run->services->showNotice(t.htmlDownloadFailed());
    }
    finish(run);
}

// When the controller is gone there is nothing left to reset.
void HtmlToPdfController::finish(const std::shared_ptr<Run> &run)
{
    if (!run->controller)
        return;
    run->controller->m_busy = false;
    emit run->controller->changed();
}

} // namespace zuvo
