/*
 * Converts an HTML string to PDF bytes by running a headless Chromium over a DevTools pipe.
 * convert() creates a PrintJob that owns itself. The job starts the browser with a temporary
 * profile, opens a blank target and attaches a session. It then turns scripts off, holds every
 * request, serves the main document from the given HTML, navigates to the base URL and prints to a
 * PDF stream that it reads in 1 MiB chunks. Its promise is settled once, guarded by m_done, and
 * three timers bound the whole job, the load and the browser's close. A converter installed
 * through installAppHtmlToPdfConverter replaces the Chromium one that makeAppHtmlToPdfConverter
 * otherwise creates.
 */
#include "chromiumpdfconverter.h"

#include "devtoolspipe.h"

#include "net/localaddress.h"
#include "files/tempfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPromise>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace zuvo {
namespace {

using Options = ChromiumPdfConverter::Options;

// Makes a QString from an ASCII literal.
QString text(const char *latin1) { return QString::fromLatin1(latin1); }

// This prefix is shared by the profile template and removeStaleProfiles, so leftover profiles
// match the cleanup pattern.
const QString kProfilePrefix = QStringLiteral("zuvo-chromium-");

Q_LOGGING_CATEGORY(lcChromium, "zuvo.html.chromium", QtWarningMsg)

// One browser for one page. Owns itself: it goes once its browser and the
// browser's helpers are gone and their profile is removed, or with the
// application (a profile left then goes at a later start).
class PrintJob final : public QObject {
public:
    // The job's parent is the application, so if the application ends first the job is deleted
    // with it and the destructor runs. The pipe and the timers are children of the job.
    PrintJob(Options options, const QString &html, const QUrl &baseUrl, const PdfPageFormat &format)
        : QObject(QCoreApplication::instance()), m_options(std::move(options)), m_html(html.toUtf8()), m_baseUrl(baseUrl), m_format(format),
          m_pipe(new DevToolsPipe(this)), m_wholeTimer(new QTimer(this)), m_loadTimer(new QTimer(this)),
          m_closeTimer(new QTimer(this))
    {
        m_promise.start();
        for (QTimer *timer : {m_wholeTimer, m_loadTimer, m_closeTimer})
            timer->setSingleShot(true);
        // A whole-job time-out fails the job, and fail() kills the browser, whose closed signal
        // then leads to the profile's removal.
        connect(m_wholeTimer, &QTimer::timeout, this, [this] { fail(HtmlToPdfFailure::failed, "time-out"); });
        // If no load event has come by loadTimeout, loading is stopped and print() runs whatever
        // the stop answer was.
        connect(m_loadTimer, &QTimer::timeout, this, [this] {
            // Print what has arrived rather than nothing, once loading stopped.
            m_pipe->send(text("Page.stopLoading"), {}, m_session, [this](const QJsonObject &, const QString &) {
                print();
            });
        });
        // Started by succeed() after Browser.close: a browser still running when it fires is
        // killed.
        connect(m_closeTimer, &QTimer::timeout, m_pipe, &DevToolsPipe::kill);
        connect(m_pipe, &DevToolsPipe::event, this, &PrintJob::onEvent);
        // Every end of the browser leads to removeProfileAndGo(); the fail() calls here have no
        // effect once the job has already settled.
        connect(m_pipe, &DevToolsPipe::closed, this, [this] {
            // m_answered is set by the first answer to Target.createTarget, so it tells an early
            // death apart from one in mid-job.
            if (m_answered) {
                fail(HtmlToPdfFailure::failed, "the browser ended before the PDF was ready");
            } else {
                // Installed, but it ended before its first answer: as root
                // its sandbox cannot start, and it says so on stderr.
                const QString said = m_pipe->errorLine();
                fail(HtmlToPdfFailure::browserDidNotStart,
                     "the browser ended at its start" + (said.isEmpty() ? std::string() : ": " + said.toStdString()));
            }
            removeProfileAndGo();
        });
    }

    ~PrintJob() override
    {
        // Disconnecting first keeps the closed handler, which would start the retry timer, from
        // running during destruction. fail() then settles a promise that is still open with
        // "stopped".
        m_pipe->disconnect(this);
        fail(HtmlToPdfFailure::failed, "stopped");
        // Gone with the application: no loop runs for the retries, so wait
        // here (briefly) for the helpers before the profile goes.
        if (m_profile && QFileInfo::exists(m_profile->path())) {
            m_pipe->killAndWait(2000);
            removeProfile();
        }
    }

    QFuture<QByteArray> future() { return m_promise.future(); }

    void start()
    {
        // An empty program option falls back to findProgram().
        const QString program = m_options.program.isEmpty() ? ChromiumPdfConverter::findProgram() : m_options.program;
        if (program.isEmpty()) {
            // finishEarly() is used where no browser runs, so no closed signal will come to delete
            // the job.
            finishEarly(HtmlToPdfFailure::notImplemented, "no headless Chromium is installed");
            return;
        }
        // A browser named but not there is none; one there that ends at
        // once did not start.
        if (const QFileInfo file(program); !file.isFile() || !file.isExecutable()) {
            finishEarly(HtmlToPdfFailure::notImplemented, "no browser program at " + program.toStdString());
            return;
        }
        // The profile is a fresh folder in the system temp path named from kProfilePrefix and the
        // XXXXXX template, passed to the browser as --user-data-dir.
        m_profile = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(kProfilePrefix + text("XXXXXX")));
        if (!m_profile->isValid()) {
            finishEarly(HtmlToPdfFailure::failed, "no profile folder");
            return;
        }
        // --remote-debugging-pipe carries DevTools over the pipe, --user-data-dir keeps the run in
        // the temporary profile, and scriptEnabled=false turns scripts off at the Blink level.
        QStringList arguments{
            text("--headless"),
            text("--remote-debugging-pipe"),
            text("--user-data-dir=") + m_profile->path(),
            text("--no-first-run"),
            text("--disable-extensions"),
            text("--disable-sync"),
            text("--disable-background-networking"),
            text("--disable-component-update"),
            text("--mute-audio"),
            text("--blink-settings=scriptEnabled=false"),
        };
        // The sandbox is dropped only when the option asks for it.
        if (m_options.noSandboxForTests)
            arguments << text("--no-sandbox");
        if (!m_pipe->start(program, arguments)) {
            finishEarly(HtmlToPdfFailure::browserDidNotStart, "the browser could not be run: " + program.toStdString());
            return;
        }
        // The whole-job timer starts only once the browser is running.
        m_wholeTimer->start(m_options.wholeTimeout);
        m_pipe->send(text("Target.createTarget"), {{text("url"), text("about:blank")}}, {},
                     [this](const QJsonObject &result, const QString &error) {
                         // Any answer, even an error, shows that the browser started.
                         m_answered = true;
                         m_targetId = result.value(text("targetId")).toString();
                         if (!error.isEmpty() || m_targetId.isEmpty())
                             return fail(HtmlToPdfFailure::failed, "no page: " + error.toStdString());
                         attach();
                     });
    }

private:
    // Sends a command of the page's session; an error answer fails the job.
    void call(const char *method, const QJsonObject &params, std::function<void(const QJsonObject &)> next = {})
    {
        // `method` is kept by pointer inside the callback; every caller passes a string literal.
        m_pipe->send(text(method), params, m_session,
                     [this, method, next = std::move(next)](const QJsonObject &result, const QString &error) {
                         // Answers that arrive after the job settled are dropped.
                         if (m_done)
                             return;
                         if (!error.isEmpty())
                             return fail(HtmlToPdfFailure::failed, std::string(method) + ": " + error.toStdString());
                         if (next)
                             next(result);
                     });
    }

    void attach()
    {
        // flatten: true lets the session's commands and events share the pipe, tagged with the
        // sessionId that call() sends and onEvent() filters on.
        m_pipe->send(text("Target.attachToTarget"), {{text("targetId"), m_targetId}, {text("flatten"), true}}, {},
                     [this](const QJsonObject &result, const QString &error) {
                         m_session = result.value(text("sessionId")).toString();
                         if (!error.isEmpty() || m_session.isEmpty())
                             return fail(HtmlToPdfFailure::failed, "no session: " + error.toStdString());
                         prepare();
                     });
    }

    // Scripts off and every request held for us, all before the navigation.
    // First: whether the page's own host is local (then so may be its looks).
    void prepare()
    {
        lookUpHost(m_baseUrl.host(), this, [this](const QList<QHostAddress> &addresses) {
            // The page counts as local only when its host resolves to at least one address and
            // every address passes m_options.isLocal; a host with no addresses is not local.
            m_pageIsLocal = !addresses.isEmpty() && std::all_of(addresses.begin(), addresses.end(), m_options.isLocal);
            // The lookup may finish after the job has already failed, so navigation starts only if
            // it is still open.
            if (!m_done)
                navigate();
        });
    }

    void navigate()
    {
        // These three setup commands go out ahead of Page.navigate without waiting for their
        // answers; an error answer to any of them fails the job through call().
        call("Emulation.setScriptExecutionDisabled", {{text("value"), true}});
        const QJsonObject everything{{text("urlPattern"), text("*")}, {text("requestStage"), text("Request")}};
        // The single pattern "*" at the Request stage pauses every request of the page for
        // route().
        call("Fetch.enable", {{text("patterns"), QJsonArray{everything}}});
        call("Page.enable", {});
        call("Page.navigate", {{text("url"), QString::fromUtf8(m_baseUrl.toEncoded())}},
             [this](const QJsonObject &result) {
                 // A navigation that fails arrives as errorText in a normal answer, not as a
                 // command error.
                 const QString error = result.value(text("errorText")).toString();
                 if (!error.isEmpty())
                     return fail(HtmlToPdfFailure::failed, "navigation: " + error.toStdString());
                 // The load timer starts only after the navigation was accepted.
                 m_loadTimer->start(m_options.loadTimeout);
             });
    }

    void onEvent(const QString &method, const QJsonObject &params, const QString &sessionId)
    {
        // Events of other sessions, or any event after the job settled, are ignored.
        if (m_done || sessionId != m_session)
            return;
        if (method == QLatin1String("Fetch.requestPaused"))
            route(params);
        else if (method == QLatin1String("Page.loadEventFired"))
            print();
    }

    // The main document is ours; the page may only add looks to it.
    void route(const QJsonObject &params)
    {
        const QString requestId = params.value(text("requestId")).toString();
        const QString type = params.value(text("resourceType")).toString();
        const QUrl url(params.value(text("request")).toObject().value(text("url")).toString());
        // Only the first Document request gets the stored HTML. Later documents, such as frames,
        // are not in `looks`, so they are blocked below.
        if (type == QLatin1String("Document") && !m_documentServed) {
            m_documentServed = true;
            const QJsonObject contentType{{text("name"), text("Content-Type")},
                                          {text("value"), text("text/html; charset=utf-8")}};
            // Fetch.fulfillRequest takes the body in base64, sent with a UTF-8 HTML content type.
            call("Fetch.fulfillRequest", {{text("requestId"), requestId},
                                          {text("responseCode"), 200},
                                          {text("responseHeaders"), QJsonArray{contentType}},
                                          {text("body"), QString::fromLatin1(m_html.toBase64())}});
            // The HTML is served only once, so its bytes are freed.
            m_html.clear();
            return;
        }
        static const QStringList looks{text("Stylesheet"), text("Image"), text("Font"), text("Media")};
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        // Any other scheme, and any kind outside `looks` (scripts, XHR, documents), is failed.
        if (!web || !looks.contains(type))
            return block(requestId);
        // A local page may load looks from anywhere, with no lookup.
        if (m_pageIsLocal)
            return allow(requestId);
        // A page from the internet may not reach this machine or its
        // networks through us; the browser's own checks are a second line.
        lookUpHost(url.host(), this, [this, requestId](const QList<QHostAddress> &addresses) {
            if (m_done)
                return;
            // A host that does not resolve is blocked, as is one with even a single local address.
            if (addresses.isEmpty() || std::any_of(addresses.begin(), addresses.end(), m_options.isLocal))
                block(requestId);
            else
                allow(requestId);
        });
    }

    void allow(const QString &requestId)
    {
        m_pipe->send(text("Fetch.continueRequest"), {{text("requestId"), requestId}}, m_session);
    }

    void block(const QString &requestId)
    {
        // BlockedByClient fails the held request.
        m_pipe->send(text("Fetch.failRequest"),
                     {{text("requestId"), requestId}, {text("errorReason"), text("BlockedByClient")}}, m_session);
    }

    // The browser's helpers got SIGKILL with it, but may still write into
    // the profile (its cache) for a moment: the folder goes once none is
    // left, tried for a few seconds.
    void removeProfileAndGo()
    {
        // The timer ticks every 50 and gives up after 100 ticks, and it is a child of the job, so
        // it goes with it.
        auto *retry = new QTimer(this);
        retry->setInterval(50);
        connect(retry, &QTimer::timeout, this, [this, retry, tries = 0]() mutable {
            // Removal is tried only once the browser's process group has ended; the && skips it
            // before then.
            const bool gone = m_pipe->groupEnded() && removeProfile();
            if (gone || ++tries >= 100) {
                retry->stop();
                // One last attempt is made even after giving up; a folder still left goes at a
                // later start through removeStaleProfiles.
                removeProfile();
                deleteLater();
            }
        });
        retry->start();
    }

    bool removeProfile()
    {
        if (!m_profile)
            return true;
        // Returns true when there is no profile or its folder is gone. A partial removal is caught
        // by the exists() check.
        QDir folder(m_profile->path());
        folder.removeRecursively();
        return !folder.exists();
    }

    void print()
    {
        // Both the load event and the load timer lead here; m_printing lets only the first one
        // print.
        if (m_printing || m_done)
            return;
        m_printing = true;
        m_loadTimer->stop();
        // DevTools takes paper sizes in inches: an A4 width of 595 points becomes 595 / 72 ≈ 8.26.
        const auto inches = [](qreal points) { return points / 72.0; };
        call("Page.printToPDF",
             {{text("paperWidth"), inches(m_format.size.width())},
              {text("paperHeight"), inches(m_format.size.height())},
              {text("marginTop"), inches(m_format.margins.top())},
              {text("marginBottom"), inches(m_format.margins.bottom())},
              {text("marginLeft"), inches(m_format.margins.left())},
              {text("marginRight"), inches(m_format.margins.right())},
              {text("printBackground"), true},
              {text("transferMode"), text("ReturnAsStream")}},
             [this](const QJsonObject &result) {
                 const QString stream = result.value(text("stream")).toString();
                 if (stream.isEmpty())
                     return fail(HtmlToPdfFailure::failed, "no PDF stream");
                 readStream(stream);
             });
    }

    void readStream(const QString &stream)
    {
        // Each read asks for up to 1 MiB and then calls itself until eof, so chunks are read one
        // after another.
        call("IO.read", {{text("handle"), stream}, {text("size"), 1 << 20}}, [this, stream](const QJsonObject &result) {
            const QString data = result.value(text("data")).toString();
            m_pdf += result.value(text("base64Encoded")).toBool() ? QByteArray::fromBase64(data.toLatin1())
                                                                  : data.toLatin1();
            // The limit is checked after each chunk, so at most one chunk past maxPdfBytes is held
            // before the job fails.
            if (m_pdf.size() > m_options.maxPdfBytes)
                return fail(HtmlToPdfFailure::failed, "the PDF is too large");
            if (!result.value(text("eof")).toBool())
                return readStream(stream);
            m_pipe->send(text("IO.close"), {{text("handle"), stream}}, m_session);
            // Checks the data's header before it counts as a PDF.
            if (!m_pdf.startsWith("%PDF-"))
                return fail(HtmlToPdfFailure::failed, "the browser's answer is not a PDF");
            succeed();
        });
    }

    void succeed()
    {
        m_done = true;
        m_wholeTimer->stop();
        // std::exchange hands over the bytes and leaves m_pdf empty.
        m_promise.addResult(std::exchange(m_pdf, {}));
        m_promise.finish();
        // The job deletes itself only after the browser ends: the closed signal then runs
        // removeProfileAndGo().
        m_pipe->send(text("Browser.close"));
        m_closeTimer->start(m_options.closeTimeout);
    }

    void fail(HtmlToPdfFailure failure, const std::string &why)
    {
        // Only the first settlement counts; later calls, including the one in the destructor, do
        // nothing.
        if (m_done)
            return;
        m_done = true;
        qCWarning(lcChromium, "Web page to PDF: %s", why.c_str());
        // The close timer is left alone, because kill() below ends the browser anyway.
        for (QTimer *timer : {m_wholeTimer, m_loadTimer})
            timer->stop();
        m_promise.setException(std::make_exception_ptr(HtmlToPdfException(failure, why)));
        m_promise.finish();
        m_pipe->kill();
    }

    void finishEarly(HtmlToPdfFailure failure, const std::string &why)
    {
        fail(failure, why);
        deleteLater();
    }

    Options m_options;
    QByteArray m_html;
    QUrl m_baseUrl;
    PdfPageFormat m_format;
    DevToolsPipe *m_pipe;
    QTimer *m_wholeTimer;
    QTimer *m_loadTimer;
    QTimer *m_closeTimer;
    std::unique_ptr<QTemporaryDir> m_profile;
    QPromise<QByteArray> m_promise;
    QString m_targetId;
    QString m_session;
    QByteArray m_pdf;
    bool m_answered = false;
    bool m_pageIsLocal = false;
    bool m_documentServed = false;
    bool m_printing = false;
    bool m_done = false;
};

} // namespace

ChromiumPdfConverter::ChromiumPdfConverter() : ChromiumPdfConverter(Options{}) {}

void ChromiumPdfConverter::removeStaleProfiles(const QString &tempFolder, const QDateTime &before)
{
    removeStaleTempFolders(tempFolder, kProfilePrefix, before);
}

ChromiumPdfConverter::ChromiumPdfConverter(Options options) : m_options(std::move(options)) {}

QString ChromiumPdfConverter::findProgram()
{
    // A headless-shell program at this fixed path is tried first, then "chromium-headless-shell"
    // and then "chromium" on the search path; if none is found the result is empty, and the job
    // then fails with notImplemented.
    const QFileInfo shell(QStringLiteral("/usr/lib/chromium/chromium-headless-shell"));
    if (shell.isFile() && shell.isExecutable())
        return shell.filePath();
    for (const char *name : {"chromium-headless-shell", "chromium"})
        if (const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name)); !found.isEmpty())
            return found;
    return {};
}

QFuture<QByteArray> ChromiumPdfConverter::convert(const QString &html, const QUrl &baseUrl, const PdfPageFormat &format)
{
    auto *job = new PrintJob(m_options, html, baseUrl, format);
    // The future is taken before start(), which can settle the job right away, for example when no
    // browser is installed.
    QFuture<QByteArray> result = job->future();
    job->start();
    return result;
}

namespace {
std::shared_ptr<HtmlToPdfConverter> &installedConverter()
{
    // The installed converter lives in a function-local static, empty until something is
    // installed.
    static std::shared_ptr<HtmlToPdfConverter> converter;
    return converter;
}
} // namespace

std::shared_ptr<HtmlToPdfConverter> makeAppHtmlToPdfConverter()
{
    // The installed converter wins; otherwise each call creates a new ChromiumPdfConverter with
    // default Options.
    if (std::shared_ptr<HtmlToPdfConverter> installed = installedConverter())
        return installed;
    return std::make_shared<ChromiumPdfConverter>();
}

std::shared_ptr<HtmlToPdfConverter> installAppHtmlToPdfConverter(std::shared_ptr<HtmlToPdfConverter> converter)
{
    // Returns the converter it replaces, so a caller can put it back; installing nullptr brings
    // back the Chromium default.
    return std::exchange(installedConverter(), std::move(converter));
}

} // namespace zuvo
