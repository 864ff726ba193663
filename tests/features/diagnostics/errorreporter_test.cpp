#include "core/language.h"
#include "core/preferencestore.h"
#include "features/diagnostics/errorreporter.h"
#include "features/diagnostics/errorreportnotifier.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "support/fakehttpserver.h"
#include "support/loopbackservices.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zuvo {
namespace {

using test::FakeAnswer;

class ErrorReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::trustTestAuthority();
        server.answer("/api/report", {.status = 204});
        ErrorReporter::install(*store);
    }
    void TearDown() override { ErrorReporter::uninstall(); }

    // A restart: a new run on the same store.
    void restart()
    {
        ErrorReporter::uninstall();
        ErrorReporter::install(*store);
    }
    // Captures, and waits until the report is queued or dropped.
    static void capture(const QString &message, const QString &stack = {})
    {
        settle(ErrorReporter::capture("platform", message, stack));
    }
    static void settle(QFuture<void> captured)
    {
        EXPECT_TRUE(waitFor([&] { return captured.isFinished(); }));
    }
    static QStringList messages()
    {
        QStringList list;
        for (const ErrorReport &report : ErrorReporter::pending())
            list << report.message;
        return list;
    }
    static std::optional<bool> wait(QFuture<bool> future)
    {
        if (!waitFor([&] { return future.isFinished(); }) || !future.resultCount())
            return std::nullopt;
        return future.result();
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath("prefs.json"));
    test::FakeHttpServer server;
    test::ScopedServiceSettings services{test::loopbackServices(server.baseUrl())};
};

TEST_F(ErrorReporterTest, QueuesEachErrorOncePerRunAtMostFiveAndTenInAll)
{
    capture("boom", "at one\nat two");
    capture("boom", "\n  \nat one"); // same message, same first stack line
    EXPECT_EQ(messages(), QStringList{"boom"});
    for (const char *message : {"b", "c", "d", "e", "sixth"})
        capture(message);
    EXPECT_EQ(messages(), (QStringList{"boom", "b", "c", "d", "e"})) << "the sixth of a run is not queued";

    restart();
    EXPECT_EQ(ErrorReporter::pending().size(), 5) << "the queue survives a restart";
    capture("boom", "at one");
    EXPECT_EQ(ErrorReporter::pending().size(), 6) << "a new run captures it again";
    for (const char *message : {"7", "8", "9", "10"})
        capture(message);
    restart();
    capture("11");
    EXPECT_EQ(messages(), (QStringList{"b", "c", "d", "e", "boom", "7", "8", "9", "10", "11"}))
        << "an eleventh drops the oldest";
}

TEST_F(ErrorReporterTest, AReportHoldsTheScrubbedErrorAndTheApp)
{
    const QString prefix(200, 'm');
    capture(prefix + QString(1400, 'a') + "/home/ana/x.pdf", "file:///home/ana/Main.qml:4:2\nmore");
    capture(prefix + "different after 200 characters", "file:///home/ana/Main.qml:4:2\nother");
    settle(ErrorReporter::capture("qt", "TypeError: x", ""));

    const QList<ErrorReport> reports = ErrorReporter::pending();
    ASSERT_EQ(reports.size(), 2) << "the key is the first 200 characters and the first stack line";
    const ErrorReport &report = reports[0];
    EXPECT_EQ(report.message.size(), ErrorReporter::kMaxMessage);
    EXPECT_FALSE(report.message.contains("ana"));
    EXPECT_EQ(report.stack, "<path>:4:2\nmore");
    EXPECT_EQ(report.kind, "platform");
    EXPECT_EQ(reports[1].kind, "qt");
    EXPECT_EQ(report.appVersion, "1.7.0");
    EXPECT_EQ(report.build, ZUVO_EXPECTED_BUILD_NUMBER);
    EXPECT_TRUE(report.os.startsWith("linux ") || report.os == "unknown") << report.os.toStdString();
    EXPECT_EQ(report.locale, localeTag(QLocale::system()));
    EXPECT_TRUE(QRegularExpression("^[0-9a-z]+-1$").match(report.id).hasMatch()) << report.id.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$)").match(report.time).hasMatch())
        << report.time.toStdString();

    // A document's name never goes out with a PDF failure.
    const QString text = ErrorReporter::describe(
        std::make_exception_ptr(PdfToolException(PdfToolFailure::unreadable, "Salary of Ana.pdf")));
    EXPECT_EQ(text, "PdfToolException(PdfToolFailure.unreadable, <file>)");
    EXPECT_EQ(ErrorReporter::describe(std::make_exception_ptr(std::runtime_error("boom"))),
              "std::runtime_error: boom");
}

TEST_F(ErrorReporterTest, ScrubsOffTheInterfaceThreadAndQueuesInCaptureOrder)
{
    // The interface thread only hands the texts over; the scrubbed report
    // comes back to it.
    QFuture<void> first = ErrorReporter::capture("platform", "cannot open /home/ana/Taxes/x.pdf: damaged", "");
    QFuture<void> second = ErrorReporter::capture("platform", "no answer for ana@example.org", "at /home/ana/a.pdf");
    EXPECT_TRUE(ErrorReporter::pending().isEmpty()) << "nothing is queued before the scrubbing is done";
    settle(second);
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(messages(), (QStringList{"cannot open <path>: damaged", "no answer for <email>"}));
    EXPECT_EQ(ErrorReporter::pending().last().stack, "at <path>");

    // Never, chosen while a report is scrubbed, keeps it out.
    QFuture<void> declined = ErrorReporter::capture("platform", "after never", "");
    ErrorReporter::setMode(ErrorReportMode::never);
    settle(declined);
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());

    // An uninstall meanwhile drops it.
    ErrorReporter::setMode(ErrorReportMode::ask);
    QFuture<void> dropped = ErrorReporter::capture("platform", "dropped", "");
    ErrorReporter::uninstall();
    settle(dropped);
    EXPECT_TRUE(dropped.isCanceled());
    ErrorReporter::install(*store);
    runQueuedWork();
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());
}

TEST_F(ErrorReporterTest, SendsTheQueueAsOneJsonPost)
{
    capture("first \"quoted\"");
    capture("second");
    EXPECT_EQ(wait(ErrorReporter::sendPending()), true);
    EXPECT_TRUE(ErrorReporter::pending().isEmpty()) << "a 2xx removes what was sent";
    EXPECT_FALSE(store->contains(ErrorReporter::kPendingKey));

    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest &request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), "/api/report");
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("platform").toString(), "linux");
    const QJsonArray reports = body.value("reports").toArray();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].toObject().value("message").toString(), "first \"quoted\"");
    // The nine fields in their order.
    const QByteArray first = request.body.mid(request.body.indexOf("[{"));
    qsizetype at = 0;
    for (const char *key : {"id", "time", "kind", "message", "stack", "appVersion", "build", "os", "locale"}) {
        const qsizetype next = first.indexOf(QByteArray("\"") + key + "\":");
        EXPECT_GT(next, at) << key;
        at = next;
    }
    EXPECT_LT(at, first.indexOf("},{"));

    EXPECT_EQ(wait(ErrorReporter::sendPending()), true) << "nothing to send is a success";
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ErrorReporterTest, AFailedSendKeepsTheQueue)
{
    capture("kept");
    server.answer("/api/report", {.status = 500});
    EXPECT_EQ(wait(ErrorReporter::sendPending()), false) << "status 500";

    server.answer("/api/report", {.hold = true});
    EXPECT_EQ(wait(ErrorReporter::sendPending()), false) << "no answer within the limit";

    test::ScopedServiceSettings nobody(test::loopbackServices(test::closedLoopbackUrl()));
    EXPECT_EQ(wait(ErrorReporter::sendPending()), false) << "nothing listens";
    EXPECT_EQ(messages(), QStringList{"kept"});
}

TEST_F(ErrorReporterTest, OnlyTheSentReportsLeaveAndOneSendRunsAtATime)
{
    capture("before");
    server.answer("/api/report", {.status = 204, .hold = true});
    QFuture<bool> first = ErrorReporter::sendPending();
    ASSERT_TRUE(server.waitForRequests(1));
    capture("during");
    QFuture<bool> second = ErrorReporter::sendPending();
    runQueuedWork();
    EXPECT_EQ(server.requests().size(), 1) << "the second send waits for the first";

    server.release();
    EXPECT_EQ(wait(first), true);
    EXPECT_EQ(messages(), QStringList{"during"}) << "captured while the answer was held back";
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_FALSE(server.requests()[1].body.contains("before"));
    EXPECT_TRUE(server.requests()[1].body.contains("during"));
    server.release();
    EXPECT_EQ(wait(second), true);
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());
}

TEST_F(ErrorReporterTest, ModesDecideWhatIsCapturedAndSent)
{
    store->setString(ErrorReporter::kModeKey, "AUTO");
    EXPECT_EQ(ErrorReporter::mode(), ErrorReportMode::ask) << "names match exactly";

    capture("queued");
    ErrorReporter::setMode(ErrorReportMode::never);
    EXPECT_EQ(store->getString(ErrorReporter::kModeKey), "never");
    EXPECT_TRUE(ErrorReporter::pending().isEmpty()) << "never empties the queue";
    capture("ignored");
    EXPECT_TRUE(ErrorReporter::pending().isEmpty()) << "never captures nothing";

    ErrorReporter::setMode(ErrorReportMode::automatic);
    capture("sent at once");
    ASSERT_TRUE(waitFor([] { return ErrorReporter::pending().isEmpty(); }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.contains("sent at once"));
}

TEST_F(ErrorReporterTest, UndecodableEntriesAreSkippedThenDropped)
{
    store->setStringList(ErrorReporter::kPendingKey, {"not json", "[1,2]", QString::fromUtf8(ErrorReport{.id = "x-1"}.toJson())});
    ASSERT_EQ(ErrorReporter::pending().size(), 1);
    capture("new");
    EXPECT_EQ(store->getStringList(ErrorReporter::kPendingKey).size(), 2);

    const std::optional<ErrorReport> partial = ErrorReport::fromJson(R"({"message": 5, "build": 2.5, "os": "x"})");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->message, "");
    EXPECT_EQ(partial->build, 0);
    EXPECT_EQ(partial->os, "x");
}

TEST_F(ErrorReporterTest, WithoutInstallNothingIsCaptured)
{
    ErrorReporter::uninstall();
    capture("lost");
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());
    EXPECT_FALSE(store->contains(ErrorReporter::kPendingKey));
    EXPECT_EQ(ErrorReporter::mode(), ErrorReportMode::ask);
}

TEST_F(ErrorReporterTest, TheNotifierFollowsTheQueueAndTheCommands)
{
    capture("one", "s1");
    ErrorReportNotifier notifier(nullptr);
    EXPECT_TRUE(notifier.promptDue());
    EXPECT_FALSE(notifier.sentOk().isValid());
    capture("two", "s2");
    EXPECT_EQ(notifier.pending(), 2);
    EXPECT_TRUE(notifier.newest().endsWith("\ntwo")) << "the details show the newest";
    EXPECT_TRUE(notifier.newest().startsWith(QString("1.7.0 (%1) · ").arg(ZUVO_EXPECTED_BUILD_NUMBER)));

    notifier.decline();
    EXPECT_FALSE(notifier.promptDue());
    EXPECT_TRUE(ErrorReporter::pending().isEmpty());
    capture("three");
    EXPECT_TRUE(notifier.promptDue()) << "a new capture brings the prompt back";

    server.answer("/api/report", {.status = 500, .hold = true});
    notifier.send();
    EXPECT_TRUE(notifier.sending());
    ASSERT_TRUE(server.waitForRequests(1));
    server.release();
    ASSERT_TRUE(waitFor([&] { return !notifier.sending(); }));
    EXPECT_EQ(notifier.sentOk(), QVariant(false));
    EXPECT_TRUE(notifier.promptDue()) << "a failed send leaves the prompt";

    server.answer("/api/report", {.status = 204});
    notifier.setMode("auto");
    EXPECT_FALSE(notifier.promptDue());
    ASSERT_TRUE(waitFor([&] { return !notifier.sending(); }));
    EXPECT_EQ(notifier.sentOk(), QVariant(true));
    EXPECT_EQ(notifier.pending(), 0) << "choosing Automatic sends";

    notifier.setMode("ask");
    capture("four");
    notifier.neverAsk();
    EXPECT_EQ(notifier.modeName(), "never");
    EXPECT_EQ(notifier.pending(), 0);
    EXPECT_FALSE(notifier.promptDue());
}

} // namespace
} // namespace zuvo
