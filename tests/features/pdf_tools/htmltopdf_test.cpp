/*
 * Tests HtmlToPdfController, which takes a typed address, downloads the page, passes the decoded
 * HTML to a converter, and saves the PDF the converter returns. It also tests downloadPage and
 * decodePage, the free functions the controller relies on. A local FakeHttpServer plays the web,
 * FakeConverter holds each conversion until the test finishes or fails it, and FakeToolServices
 * answers the Save-as dialog and records notices and saved messages. SetUp builds the controller,
 * and makeController rebuilds it when a test needs tight download limits. The services and the
 * converter are shared pointers, so they can outlive the controller, as the last test requires.
 */
#include "l10n/applocalizations.h"
#include "concurrency/futurecontext.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/htmltopdfcontroller.h"
#include "features/pdf_tools/pagedownloader.h"
#include "support/fakehttpserver.h"
#include "support/loopbackservices.h"
#include "support/testing.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using namespace std::chrono_literals;
using zuvo::test::FakeAnswer;
using zuvo::test::FakeHttpServer;
using zuvo::test::FakeToolServices;

namespace {

// Records each conversion; the test ends it by hand.
class FakeConverter : public HtmlToPdfConverter {
public:
    // One convert() call as the controller made it, together with the promise that the test later
    // settles through finish() or fail().
    struct Call {
        QString html;
        QUrl baseUrl;
        PdfPageFormat format;
        std::shared_ptr<QPromise<QByteArray>> promise;
    };
    QList<Call> calls;

    // Starts a promise and returns its unfinished future, so the controller stays busy until the
    // test acts. No real conversion happens.
    QFuture<QByteArray> convert(const QString &html, const QUrl &baseUrl, const PdfPageFormat &format) override
    {
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        calls << Call{html, baseUrl, format, promise};
        return promise->future();
    }
    // Settles only the newest call, so a test first waits for `calls` to grow and then calls this.
    void finish(const QByteArray &pdf)
    {
        calls.last().promise->addResult(pdf);
        calls.last().promise->finish();
    }
    // Makes the future throw HtmlToPdfException carrying `failure`. The failure kind decides which
    // notice the controller shows.
    void fail(HtmlToPdfFailure failure)
    {
        calls.last().promise->setException(std::make_exception_ptr(HtmlToPdfException(failure, "fake")));
        calls.last().promise->finish();
    }
};

// The notice expected for every download failure, and also for the generic conversion failure case
// below.
const QString downloadNotice = "The page could not be downloaded. Check the address and your connection.";

class HtmlToPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        converter = std::make_shared<FakeConverter>();
        makeController({});
    }
    // Replaces the controller and destroys the previous one. SetUp passes default-constructed
    // limits.
    void makeController(PageDownloadLimits limits)
    {
        html = std::make_unique<HtmlToPdfController>(services, converter, limits);
    }
    // Types the address of `path` on the fake and runs.
    void runOn(const QByteArray &path)
    {
        html->setAddress(server.url(path).toString());
        html->run();
    }

    FakeHttpServer server{FakeHttpServer::Http};
    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::shared_ptr<FakeConverter> converter;
    std::unique_ptr<HtmlToPdfController> html;
};

TEST_F(HtmlToPdfTest, TheFieldNamesAnAddressOrShowsWhyNot)
{
    const struct {
        const char *text;
        const char *address; // nullptr: none
        const char *error;
    } cases[] = {
        {"example.com", "https://example.com", ""},
        {"  http://news.example.org/a?b=1  ", "http://news.example.org/a?b=1", ""},
        {"localhost", nullptr, "Type a valid address, like example.com"},
        {"ftp://x.org", nullptr, "Type a valid address, like example.com"},
        {"https://exa mple.com", nullptr, "Type a valid address, like example.com"},
        {"   ", nullptr, "Type a valid address, like example.com"}, // white space counts as text
        {"", nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> uri = HtmlToPdfController::uri(c.text);
        EXPECT_EQ(uri ? uri->toString() : QString(), QString(c.address ? c.address : ""));
        html->setAddress(c.text);
        EXPECT_EQ(html->addressError(), c.error);
        EXPECT_EQ(html->canRun(), c.address != nullptr);
    }
    // The error text follows the language in effect at the moment it is read.
    L10n::instance().setLanguage("es");
    html->setAddress("   ");
    EXPECT_EQ(html->addressError(), "Escribe una dirección válida, como example.com");
    L10n::instance().setLanguage("en");

    const struct {
        const char *address;
        const char *name;
    } names[] = {
        {"https://www.example.com/page", "example.com.pdf"},
        {"https://a.www.b.org", "a.www.b.org.pdf"}, // only at the very start
        {"http://WWW.Shop.example:8080/x", "shop.example.pdf"},
    };
    for (const auto &n : names)
        EXPECT_EQ(HtmlToPdfController::outputName(QUrl(n.address)), n.name) << n.address;
}

TEST_F(HtmlToPdfTest, DownloadsConvertsAndSavesThePage)
{
    server.answer("/page.html", {.body = "<p>Caf\xc3\xa9 du monde</p>",
                                 .headers = {{"Content-Type", "text/html; charset=utf-8"}}});
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    runOn("/page.html");
    // busy() is already true right after run(), before the server has answered.
    EXPECT_TRUE(html->busy());
    EXPECT_FALSE(html->canRun());
    html->run(); // Enter while busy does nothing
    html->setAddress("typed meanwhile"); // the field stays editable
    // Conversion starts only once the download completes. The call carries the decoded text and,
    // as its base, the page's address so that relative links resolve.
    ASSERT_TRUE(waitFor([&] { return converter->calls.size() == 1; }));
    const FakeConverter::Call call = converter->calls.first();
    EXPECT_EQ(call.html, "<p>Café du monde</p>");
    EXPECT_EQ(call.baseUrl, server.url("/page.html"));
    // A4 in points (595.28 x 841.89) with 56.69-pt margins on every side, which is 20 mm each.
    EXPECT_NEAR(call.format.size.width(), 595.28, 0.01);
    EXPECT_NEAR(call.format.size.height(), 841.89, 0.01);
    EXPECT_EQ(call.format.margins, QMarginsF(56.69, 56.69, 56.69, 56.69));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().header("user-agent"), "Mozilla/5.0 ZuvoPDFDESK");

    // Saving begins only now. The Save-as dialog proposes a name built from the host.
    converter->finish("%PDF-1.7 page");
    ASSERT_TRUE(waitFor([&] { return !html->busy(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "127.0.0.1.pdf");
    QFile saved(dir.filePath("out.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "%PDF-1.7 page");
    // The saved message names only the folder, not the full path.
    EXPECT_EQ(services->savedMessages,
              QStringList{"Done. File saved.\nSaved to " + QFileInfo(dir.path()).fileName()});
    EXPECT_TRUE(services->notices.isEmpty());
    // The finished run does not overwrite what was typed while it ran.
    EXPECT_EQ(html->address(), "typed meanwhile");
    // Still one request: the second run() made while busy started nothing.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HtmlToPdfTest, APageThatCannotBeHadGivesTheDownloadNoticeAndNoFile)
{
    QTcpServer silent; // accepts and never speaks: a TLS handshake never ends
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Each answer sets up one failure: a 404, a head that never arrives, a body that stalls, 5000
    // bytes against the 1000-byte cap below, and two bodies whose text cannot be decoded.
    server.answer("/missing", {.status = 404, .body = "<p>gone</p>"});
    server.answer("/held", {.hold = true});
    server.answer("/stalled", {.body = QByteArray(4000, 'x'), .stallBody = true});
    server.answer("/huge", {.body = QByteArray(5000, 'x')});
    server.answer("/latin", {.body = "caf\xe9"}); // undeclared, not UTF-8
    server.answer("/unknown", {.body = "x", .headers = {{"Content-Type", "text/html; charset=x-no-such-set"}}});
    const struct {
        const char *why;
        QUrl address;
    } cases[] = {
        {"status 404", server.url("/missing")},
        {"no connection within the connect limit", QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()))},
        {"no response head in time", server.url("/held")},
        {"the body takes too long", server.url("/stalled")},
        {"a body past the cap", server.url("/huge")},
        {"undeclared text that is not UTF-8", server.url("/latin")},
        {"an unknown charset", server.url("/unknown")},
        {"nothing listens", test::closedLoopbackUrl().resolved(QUrl("/page"))},
    };
    // Each phase gets 300 ms so the timeout cases end quickly. maxBytes of 1000 makes /huge's 5000
    // bytes fail.
    makeController({.connect = 300ms, .head = 300ms, .body = 300ms, .maxBytes = 1000});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        services->notices.clear();
        html->setAddress(c.address.toString());
        html->run();
        // busy must be set immediately in every case, including those that fail fast, such as
        // nothing listening.
        ASSERT_TRUE(html->busy());
        ASSERT_TRUE(waitFor([&] { return !html->busy(); }));
        // Every cause ends in the same download notice. None of them reaches the converter or the
        // Save-as dialog.
        EXPECT_EQ(services->notices, QStringList{downloadNotice});
    }
    EXPECT_TRUE(converter->calls.isEmpty());
    EXPECT_TRUE(services->dialogs.saveRequests.isEmpty());
}

TEST_F(HtmlToPdfTest, TextIsDecodedByItsDeclaredCharsetAndResolvedAgainstTheFinalAddress)
{
    // The redirect's Location is relative and resolves on the same server. The converter's base
    // must be the final address, so that "a.png" resolves under /new/.
    server.answer("/old", {.status = 301, .location = "/new/page.html"});
    server.answer("/new/page.html", {.body = "<img src=\"a.png\">caf\xe9",
                                     .headers = {{"Content-Type", "text/html; charset=ISO-8859-1"}}});
    runOn("/old");
    ASSERT_TRUE(waitFor([&] { return converter->calls.size() == 1; }));
    EXPECT_EQ(converter->calls.first().html, "<img src=\"a.png\">café");
    EXPECT_EQ(converter->calls.first().baseUrl, server.url("/new/page.html"));

    // A charset named in the header is used, even when quoted or written as "Charset". A <meta>
    // charset applies when the header names none. Without any declaration, the body must be valid
    // UTF-8. A declared UTF-8 body that fails to decode gives nullopt.
    const struct {
        const char *why;
        QByteArray body;
        QByteArray contentType;
        std::optional<QString> text;
    } pages[] = {
        {"undeclared UTF-8", "caf\xc3\xa9", "text/html", "café"},
        {"quoted header charset", "caf\xe9", "text/html; Charset=\"windows-1252\"", "café"},
        {"a <meta> charset", "<meta charset=\"windows-1252\"><p>\x93hi\x94", "text/html", "<meta charset=\"windows-1252\"><p>“hi”"},
        {"Shift_JIS by name", "\x93\xfa\x96\x7b", "text/html; charset=Shift_JIS", "日本"},
        {"declared UTF-8 that is not", "caf\xe9", "text/html; charset=utf-8", std::nullopt},
        {"undeclared and not UTF-8", "caf\xe9", "", std::nullopt},
    };
    for (const auto &p : pages)
        EXPECT_EQ(decodePage(p.body, p.contentType), p.text) << p.why;
}

// A page from the internet must not lead the app to fetch and print what
// only this machine can reach: a redirect to a local address is refused
// before it is asked. 127.0.0.2 stands for the internet here.
TEST_F(HtmlToPdfTest, ARedirectToALocalAddressOrPastFiveHopsIsRefused)
{
    FakeHttpServer internet(FakeHttpServer::Http, QHostAddress("127.0.0.2"));
    PageDownloadLimits limits;
    limits.isLocal = [](const QHostAddress &address) { return address != QHostAddress("127.0.0.2"); };
    server.answer("/admin", {.body = "<p>the router's page</p>"});
    internet.answer("/to-address", {.status = 302, .location = server.url("/admin").toEncoded()});
    internet.answer("/to-name", {.status = 307, .location = "http://localhost:" + QByteArray::number(server.port()) + "/admin"});
    internet.answer("/to-file", {.status = 302, .location = "file:///etc/passwd"});
    for (int hop = 0; hop < 6; ++hop)
        internet.answer("/hop/" + QByteArray::number(hop), {.status = 301, .location = "/hop/" + QByteArray::number(hop + 1)});
    internet.answer("/hop/6", {.body = "<p>arrived</p>"});

    // Runs downloadPage directly with this test's limits. A PageDownloadError becomes nullopt; any
    // other exception escapes and fails the test.
    const auto download = [&](const QByteArray &path) -> std::optional<DownloadedPage> {
        QFuture<DownloadedPage> page = downloadPage(internet.url(path), limits);
        EXPECT_TRUE(waitFor([&] { return page.isFinished(); }));
        try {
            return resultOf(page);
        } catch (const PageDownloadError &) {
            return std::nullopt;
        }
    };
    for (const char *path : {"/to-address", "/to-name", "/to-file", "/hop/0"})
        EXPECT_FALSE(download(path)) << path;
    // The local server received nothing, so each local target was refused before any request
    // reached it.
    EXPECT_TRUE(server.requests().isEmpty()); // never asked
    // /hop/1 to /hop/6 takes five redirects, the most that is still allowed.
    const std::optional<DownloadedPage> fifth = download("/hop/1"); // five redirects
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->html, "<p>arrived</p>");
    EXPECT_EQ(fifth->url, internet.url("/hop/6"));
}

TEST_F(HtmlToPdfTest, ConversionAndSaveFailuresSayWhatHappened)
{
    server.answer("/p", {.body = "<p>x</p>"});
    const QString folderNotice = "The folder \"" + dir.filePath("no/such/folder") + "\" does not exist. Choose another folder.";
    // `saves` is the number of Save-as requests expected: 0 when the conversion fails, 1 once a
    // PDF exists, even if the dialog is then cancelled or the write fails.
    const struct {
        const char *why;
        std::function<void()> end; // ends the conversion
        std::optional<QUrl> saveTo;
        QStringList notices;
        int saves;
    } cases[] = {
        {"no converter here", [&] { converter->fail(HtmlToPdfFailure::notImplemented); }, std::nullopt,
         {"This feature is not available on this platform yet."}, 0},
        {"the browser is there but could not start", [&] { converter->fail(HtmlToPdfFailure::browserDidNotStart); },
         std::nullopt,
         {"Chromium, the browser that turns web pages into PDF, could not start. The reason is in the app's log."}, 0},
        {"the converter failed", [&] { converter->fail(HtmlToPdfFailure::failed); }, std::nullopt, {downloadNotice}, 0},
        {"Save-as cancelled", [&] { converter->finish("%PDF-x"); }, std::nullopt, {}, 1},
        {"the write fails", [&] { converter->finish("%PDF-x"); },
         QUrl::fromLocalFile(dir.filePath("no/such/folder/out.pdf")), {folderNotice}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        services->notices.clear();
        services->dialogs.saveRequests.clear();
        services->dialogs.saveAnswer = c.saveTo;
        runOn("/p");
        // `n` is captured when the lambda is made, so the wait is for this run's own call. Calls
        // pile up across the cases.
        ASSERT_TRUE(waitFor([&, n = converter->calls.size() + 1] { return converter->calls.size() == n; }));
        c.end();
        ASSERT_TRUE(waitFor([&] { return !html->busy(); }));
        EXPECT_EQ(services->notices, c.notices);
        EXPECT_EQ(services->dialogs.saveRequests.size(), c.saves);
        // No case here produces a saved message, not even a cancelled save or a failed write.
        EXPECT_TRUE(services->savedMessages.isEmpty());
    }

    // Leaving mid-run: the Save-as dialog still opens, nothing else is shown.
    services->notices.clear();
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("late.pdf"));
    runOn("/p");
    // The five cases plus this run make six calls in total.
    ASSERT_TRUE(waitFor([&, n = std::size(cases) + 1] { return converter->calls.size() == qsizetype(n); }));
    // Destroys the controller mid-run. The services and the converter live on through their shared
    // pointers, and the save still writes late.pdf.
    html.reset();
    converter->finish("%PDF-late");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("late.pdf")); }));
    // Lets queued work run, so the checks below see anything it would show.
    runQueuedWork();
    EXPECT_TRUE(services->savedMessages.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
}

} // namespace
