/*
 * Tests ChromiumPdfConverter, which prints an HTML string as a PDF through a headless Chromium,
 * against a FakeHttpServer that serves the page's style sheet, image, script and frame and records
 * each path it is asked for. convert() takes the HTML, a base URL and a PdfPageFormat and returns
 * a QFuture<QByteArray>. wait() turns that future into an Outcome holding either the PDF or the
 * HtmlToPdfFailure and its message. The PDFs are inspected with pdftotext, pdfinfo, pdfimages and
 * qpdf run through tools::run. The cases cover what a page may fetch, refusal of local addresses,
 * removal of the browser profile, load and whole timeouts, and how start failures are classified
 * and logged.
 */
#include "host/chromiumpdfconverter.h"
#include "support/fakehttpserver.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zuvo;
using namespace std::chrono_literals;
using zuvo::test::FakeHttpServer;

namespace {

// A solid-colour image encoded as PNG in memory. Each use gets its own size, so pdfimages listings
// show which image was drawn.
QByteArray png(int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Exactly one side is filled: pdf on success, or failure with why holding the exception's what().
struct Outcome {
    QByteArray pdf;
    std::optional<HtmlToPdfFailure> failure;
    std::string why;
};

// waitFor bounds the polling and records a test failure if it gives up; waitForFinished then
// blocks until the future ends. Only HtmlToPdfException is turned into an Outcome; any other
// exception propagates to the test.
Outcome wait(QFuture<QByteArray> future)
{
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    try {
        future.waitForFinished();
        return {future.result(), std::nullopt};
    } catch (const HtmlToPdfException &e) {
        return {{}, e.failure(), e.what()};
    }
}

class ChromiumPdfConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test needs a real browser, so the whole suite is skipped when none is found.
        if (ChromiumPdfConverter::findProgram().isEmpty())
            GTEST_SKIP() << "no headless Chromium installed (scripts/packages.txt: chromium-headless-shell)";
        // Only these paths have answers. The page itself is passed to convert() as a string with a
        // base URL, so page.html is never registered and must never be asked for.
        server.answer("/site/style.css", {.body = "h1 { color: #1a5; }", .headers = {{"Content-Type", "text/css"}}});
        server.answer("/site/pic.png", {.body = png(), .headers = {{"Content-Type", "image/png"}}});
        server.answer("/site/script.js", {.body = "document.write('SCRIPTMARKER')",
                                          .headers = {{"Content-Type", "text/javascript"}}});
        server.answer("/frame.html", {.body = "<p>FRAMEMARKER</p>", .headers = {{"Content-Type", "text/html"}}});
        ASSERT_TRUE(dir.isValid());
        // A 50 x 20 PNG on local disk, referred to by a file: URL to show that local files are not
        // drawn.
        localImage = tools::writeFile(dir, "local.png", png(50, 20));
    }

    // Pages this test serves itself on 127.0.0.1; as root Chromium starts
    // only without its sandbox.
    ChromiumPdfConverter::Options options()
    {
        ChromiumPdfConverter::Options o;
        // The sandbox is turned off only when running as root.
        o.noSandboxForTests = ::geteuid() == 0;
        return o;
    }
    QString page(const QString &body)
    {
        // style.css and script.js are relative, so they resolve against the base URL given to
        // convert(), as /site/style.css and /site/script.js.
        return "<html><head><link rel=\"stylesheet\" href=\"style.css\"><script src=\"script.js\"></script></head>"
               "<body>" + body + "</body></html>";
    }
    // The request paths in the order the server received them, duplicates included.
    QStringList paths() const
    {
        QStringList seen;
        for (const auto &r : server.requests())
            seen << QString::fromLatin1(r.path());
        return seen;
    }

    FakeHttpServer server{FakeHttpServer::Http};
    QTemporaryDir dir;
    QString localImage;
};

TEST_F(ChromiumPdfConverterTest, PrintsTheGivenPageWithItsLooksButNothingElse)
{
    ChromiumPdfConverter converter(options());
    const QString html = page("<h1>Zuvo café page</h1><img src=\"pic.png\">"
                              "<img src=\"file://" + localImage + "\"><iframe src=\"/frame.html\"></iframe>"
                              "<script>document.write('SCRIPTMARKER')</script>");
    // The default PdfPageFormat is expected to give A4: 210 x 297 mm at 72 points per inch is 210
    // / 25.4 × 72 ≈ 595.28 by 297 / 25.4 × 72 ≈ 841.89 points, checked to within 1 point.
    const Outcome out = wait(converter.convert(html, server.url("/site/page.html"), PdfPageFormat{}));
    ASSERT_FALSE(out.failure) << out.why;
    const QString file = tools::writeFile(dir, "out.pdf", out.pdf);

    const tools::Run text = tools::run("pdftotext", {file, "-"});
    EXPECT_TRUE(QString::fromUtf8(text.out).contains("Zuvo café page")) << text.out.toStdString();
    // The inline script and the external one both write SCRIPTMARKER; its absence shows that
    // neither ran.
    EXPECT_FALSE(text.out.contains("SCRIPTMARKER")) << "scripts never run";
    EXPECT_FALSE(text.out.contains("FRAMEMARKER")) << "frames are not loaded";

    const tools::Run info = tools::run("pdfinfo", {file});
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(QString::fromLatin1(info.out));
    ASSERT_TRUE(size.hasMatch()) << info.out.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 595.28, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 841.89, 1.0);

    // The style sheet and the web image were fetched; the script, the frame
    // and the page itself (ours) were not; the file: image never appears.
    EXPECT_TRUE(paths().contains("/site/style.css"));
    EXPECT_TRUE(paths().contains("/site/pic.png"));
    EXPECT_FALSE(paths().contains("/site/script.js"));
    EXPECT_FALSE(paths().contains("/frame.html"));
    // The page's own URL only serves as the base; fetching it would mean the browser reloaded the
    // page instead of printing the given HTML.
    EXPECT_FALSE(paths().contains("/site/page.html"));
    // pdfimages -list: "page num type width height ...". The web image is
    // 40 x 30; the 50 x 20 file: image is never drawn (at most Chromium's
    // broken-image sign is).
    const QString images = QString::fromLatin1(tools::run("pdfimages", {"-list", file}).out);
    // Matches pdfimages rows by their width and height columns: the 40 x 30 web image must appear
    // and the 50 x 20 local one must not.
    EXPECT_TRUE(images.contains(QRegularExpression(R"(image\s+40\s+30\s)"))) << images.toStdString();
    EXPECT_FALSE(images.contains(QRegularExpression(R"(image\s+50\s+20\s)"))) << images.toStdString();
    // qpdf --check exits with 0 only when the PDF's structure is sound.
    EXPECT_EQ(tools::run("qpdf", {"--check", file}).exitCode, 0);
}

// A page from the internet cannot make the browser fetch from this machine,
// by address or by name, while the internet stays open to it. 127.0.0.2
// stands for the internet here: the browser's own checks see only loopback
// addresses, so what is refused is refused by the converter.
TEST_F(ChromiumPdfConverterTest, APageFromTheInternetGetsNothingFromLocalAddresses)
{
    FakeHttpServer internet(FakeHttpServer::Http, QHostAddress("127.0.0.2"));
    internet.answer("/public.png", {.body = png(60, 10), .headers = {{"Content-Type", "image/png"}}});
    ChromiumPdfConverter::Options o = options();
    o.isLocal = [](const QHostAddress &address) { return address != QHostAddress("127.0.0.2"); };
    ChromiumPdfConverter converter(o);
    const QByteArray port = QByteArray::number(server.port());
    const QString html = "<html><head><link rel=\"stylesheet\" href=\"http://localhost:" + port + "/site/style.css\">"
                         "</head><body><p>Public page</p><img src=\"http://127.0.0.1:" + port + "/site/pic.png\">"
                         "<img src=\"/public.png\"></body></html>";
    const Outcome out = wait(converter.convert(html, internet.url("/site/page.html"), PdfPageFormat{}));
    ASSERT_FALSE(out.failure) << out.why;
    EXPECT_TRUE(tools::run("pdftotext", {tools::writeFile(dir, "public.pdf", out.pdf), "-"}).out.contains("Public page"));
    // The local server saw nothing, and the internet server saw only the image, not the page.
    EXPECT_TRUE(server.requests().isEmpty()) << paths().join(' ').toStdString();
    ASSERT_EQ(internet.requests().size(), 1);
    EXPECT_EQ(internet.requests().first().path(), "/public.png");
}

// Each conversion's profile (the browser's cache of the page's images
// included) goes once the browser's processes are gone; those of runs that
// were killed go at a later start.
TEST_F(ChromiumPdfConverterTest, TheBrowserProfileDoesNotOutliveTheConversion)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Profiles are created under TMPDIR, so pointing it at a private temporary directory makes
    // them countable. The scope guard restores or unsets it even when an ASSERT ends the test
    // early.
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restore = qScopeGuard([&oldTemp] { oldTemp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemp); });
    // Hidden is included so that profile directories are listed whatever their attributes.
    const auto profiles = [&temp] { return QDir(temp.path()).entryList({"zuvo-chromium-*"}, QDir::Dirs | QDir::Hidden); };

    ChromiumPdfConverter converter(options());
    for (int run = 0; run < 2; ++run) {
        const Outcome out = wait(converter.convert(page("<p>Cached</p><img src=\"pic.png\">"),
                                                   server.url("/site/page.html"), PdfPageFormat{}));
        ASSERT_FALSE(out.failure) << out.why;
        // Profile removal follows the browser's exit, which may come after the future finishes, so
        // this polls. The second run shows that a profile from an earlier run is not left behind
        // either.
        EXPECT_TRUE(waitFor([&] { return profiles().isEmpty(); })) << profiles().join(' ').toStdString();
    }

    const QDateTime now = QDateTime::currentDateTime();
    for (const char *name : {"zuvo-chromium-old111", "zuvo-chromium-new222"})
        ASSERT_TRUE(QDir(temp.path()).mkpath(QString(name) + "/Default/Cache"));
    // Sets both access and modification time of old111 to one hour ago; new222 keeps the current
    // time.
    const timespec old[2]{{now.addSecs(-3600).toSecsSinceEpoch(), 0}, {now.addSecs(-3600).toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(temp.filePath("zuvo-chromium-old111")).constData(), old, 0), 0);
    // The cutoff is 15 minutes ago: old111, at one hour old, is older and is removed, while
    // new222, just made, is kept.
    ChromiumPdfConverter::removeStaleProfiles(temp.path(), now.addSecs(-15 * 60));
    EXPECT_EQ(profiles(), QStringList{"zuvo-chromium-new222"});
}

TEST_F(ChromiumPdfConverterTest, ASlowPageIsPrintedAsFarAsItLoaded)
{
    // With hold set, the server never answers slow.png. After loadTimeout the converter prints
    // whatever has loaded instead of failing. release() answers the held request at the end.
    server.answer("/site/slow.png", {.hold = true});
    ChromiumPdfConverter::Options o = options();
    o.loadTimeout = 4000ms; // time for a loaded machine to lay out the text before the image
    ChromiumPdfConverter converter(o);
    const Outcome out =
        wait(converter.convert(page("<p>Text before the slow image</p><img src=\"slow.png\">"),
                               server.url("/site/page.html"), PdfPageFormat{}));
    ASSERT_FALSE(out.failure) << out.why;
    EXPECT_TRUE(tools::run("pdftotext", {tools::writeFile(dir, "slow.pdf", out.pdf), "-"})
                    .out.contains("Text before the slow image"));
    server.release();
}

TEST_F(ChromiumPdfConverterTest, NoBrowserABrowserThatCannotStartAndALimitAreToldApart)
{
    // Says what Chromium says as root, after some noise, and ends.
    const QString rootLine = "[1215/102614.776583:ERROR:content/browser/zygote_host/zygote_host_impl_linux.cc:103] "
                             "Running as root without --no-sandbox is not supported. See https://crbug.com/638180.";
    // The script writes noise, then the root line, then more words to stderr, and exits with 1.
    // The logged line must be the root line, picked out from among the others.
    const QString fakeBrowser = tools::writeFile(
        dir, "chromium", "#!/bin/sh\necho 'Fontconfig warning: noise' >&2\necho '" + rootLine.toUtf8() + "' >&2\n"
                         "echo 'trailing words' >&2\nexit 1\n");
    ASSERT_TRUE(QFile::setPermissions(fakeBrowser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Without execute permission this file fails the same way as a missing program:
    // notImplemented.
    const QString notExecutable = tools::writeFile(dir, "not-a-browser", "text");
    const struct {
        const char *why;
        QString program;
        std::chrono::milliseconds whole;
        HtmlToPdfFailure failure;
        QString logged; // a part of the log line
    } cases[] = {
        {"no such program", "/nonexistent/chromium-headless-shell", 90s, HtmlToPdfFailure::notImplemented,
         "/nonexistent/chromium-headless-shell"},
        {"a file that is no program", notExecutable, 90s, HtmlToPdfFailure::notImplemented, "not-a-browser"},
        {"a program that ends before it answers", "/bin/true", 90s, HtmlToPdfFailure::browserDidNotStart,
         "the browser ended at its start"},
        {"a browser that says why it ends", fakeBrowser, 90s, HtmlToPdfFailure::browserDidNotStart, rootLine},
        {"the whole conversion takes too long", {}, 50ms, HtmlToPdfFailure::failed, "time-out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ChromiumPdfConverter::Options o = options();
        o.program = c.program;
        o.wholeTimeout = c.whole;
        ChromiumPdfConverter converter(o);
        Outcome out;
        // Every failure must log exactly one warning, and it must contain the expected text.
        // /bin/true exits at once without output and is logged as ending at its start. A 50 ms
        // whole limit with no program set ends as a plain failure with a time-out.
        const QStringList log = loggedWarnings([&] {
            out = wait(converter.convert(page("<p>x</p>"), server.url("/site/page.html"), PdfPageFormat{}));
        });
        EXPECT_EQ(out.failure, c.failure);
        ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
        EXPECT_TRUE(log.first().contains(c.logged)) << log.first().toStdString();
    }
}

// Root is where the sandbox cannot start: the real browser is told apart
// from a missing one, and the log says what it said.
TEST_F(ChromiumPdfConverterTest, AsRootTheSandboxedBrowserSaysWhyItCannotStart)
{
    // As a normal user the sandbox starts and the browser prints normally, so this test only means
    // something as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "as a normal user the sandboxed browser starts (the other tests print with it)";
    // The default options keep the sandbox on, so as root the browser refuses to start.
    ChromiumPdfConverter converter; // sandbox on, as the app runs it
    Outcome out;
    const QStringList log = loggedWarnings([&] {
        out = wait(converter.convert(page("<p>x</p>"), server.url("/site/page.html"), PdfPageFormat{}));
    });
    EXPECT_EQ(out.failure, HtmlToPdfFailure::browserDidNotStart) << out.why;
    // The browser's own complaint names --no-sandbox, so that text in the log shows its reason was
    // passed through.
    EXPECT_TRUE(log.join('\n').contains("--no-sandbox")) << log.join('\n').toStdString();
}

} // namespace
