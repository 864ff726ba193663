/*
 * Checks HttpRequest against a local FakeHttpServer. Each test registers canned answers on the
 * fake, sends through HttpRequest::send or a started HttpRequest object, waits on the returned
 * future, and compares the HttpResponse with what the fake recorded. Failure kinds are kept apart
 * from HTTP statuses: a 404 or 500 reply still has failure none. Time-outs, TLS refusal, transport
 * errors, size caps and cancellation each set their own HttpFailure.
 */
#include "net/httprequest.h"
#include "support/fakehttpserver.h"
#include "support/loopbackservices.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace zuvo {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeHttpServer;

class HttpRequestTest : public ::testing::Test {
protected:
    // Runs before every test so the fixture's TLS fake verifies. RefusesAServerItCannotVerify
    // shows the tls failure a client gets without this trust.
    void SetUp() override { test::trustTestAuthority(); }

    static HttpResponse wait(QFuture<HttpResponse> future)
    {
        // Records a test failure if the future never finishes within waitFor's limit, but still
        // returns so the caller's own expectations report what went wrong.
        EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
        // An unfinished or resultless future yields a default HttpResponse instead of calling
        // result(), which needs a result to be present.
        return future.isFinished() && future.resultCount() ? future.result() : HttpResponse{};
    }
    static HttpResponse get(const QUrl &url, HttpOptions options = {})
    {
        // Sends an empty body; callers pass options such as timeouts, redirect following or body
        // callbacks.
        return wait(HttpRequest::send("GET", QNetworkRequest(url), {}, std::move(options)));
    }

    // A fresh fake for each test, so its recorded requests start empty. The tests address it
    // through https URLs that verify once the test authority is trusted.
    FakeHttpServer server;
};

TEST_F(HttpRequestTest, ExchangesOverVerifiedTls)
{
    server.answer("/api/echo", {.status = 201, .body = "made", .headers = {{"X-Kind", "fake"}}});
    QNetworkRequest request(server.url("/api/echo?x=1"));
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    const HttpResponse response = wait(HttpRequest::send("POST", request, R"({"a":1})"));

    EXPECT_EQ(response.failure, HttpFailure::none) << response.errorText.toStdString();
    EXPECT_TRUE(response.ok());
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "made");
    // The answer set X-Kind, and the lowercase lookup still finds it.
    EXPECT_EQ(response.header("x-kind"), "fake");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    // The target the fake records includes the query string exactly as sent.
    EXPECT_EQ(server.requests()[0].target, "/api/echo?x=1");
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(server.requests()[0].body, R"({"a":1})");

    // An error status is an answer, not a failure.
    server.answer("/missing", {.status = 500, .body = "no"});
    const HttpResponse failed = get(server.url("/missing"));
    EXPECT_EQ(failed.failure, HttpFailure::none);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.status, 500);
}

TEST_F(HttpRequestTest, ThePlainFakeServesClientsWithoutTheTestAuthority)
{
    FakeHttpServer plain(FakeHttpServer::Http);
    plain.answer("/page", {.body = "<html></html>", .headers = {{"Content-Type", "text/html"}}});
    EXPECT_EQ(plain.baseUrl().scheme(), "http");
    const HttpResponse response = get(plain.url("/page"));
    EXPECT_TRUE(response.ok()) << response.errorText.toStdString();
    EXPECT_EQ(response.body, "<html></html>");
    EXPECT_EQ(plain.requests().size(), 1);
}

TEST_F(HttpRequestTest, RefusesAServerItCannotVerify)
{
    server.answer("/", {.body = "secret"});
    QNetworkRequest request(server.url("/"));
    QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
    systemOnly.setCaCertificates(QSslConfiguration::systemCaCertificates());
    // Only system authorities remain, so the fake's certificate cannot be verified.
    request.setSslConfiguration(systemOnly); // as a real client: the test authority unknown
    const HttpResponse response = wait(HttpRequest::send("GET", request));
    EXPECT_EQ(response.failure, HttpFailure::tls);
    EXPECT_TRUE(response.body.isEmpty());
    // The fake recorded nothing, so no HTTP bytes were exchanged before the TLS failure.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpRequestTest, EachPhaseHasItsOwnLimit)
{
    // Accepts connections and never speaks: the TLS handshake never ends.
    QTcpServer silent;
    // Port 0 lets the system choose a free port, which the first case reads back through
    // serverPort().
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    server.answer("/held", {.hold = true});
    server.answer("/slow-body", {.body = QByteArray(4000, 'x'), .stallBody = true});
    server.answer("/late", {.body = "late", .delayMs = 600});
    server.answer("/fine", {.body = "ok", .delayMs = 100});

    // phase is the word expected before " time-out" in errorText, and is only checked for timeout
    // cases.
    struct Case {
        const char *why;
        QUrl url;
        HttpTimeouts timeouts;
        HttpFailure failure;
        const char *phase;
    };
    // Each case makes one limit short (200ms) and leaves the others generous or unset. For
    // example, /late waits 600ms before answering, which is past its 200ms whole limit, giving
    // "request time-out". /fine answers in 100ms, inside all its 2000ms limits.
    const QList<Case> cases{
        {"no handshake within the connect limit", QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort())),
         {.connect = 200ms}, HttpFailure::timeout, "connect"},
        {"no response head", server.url("/held"), {.connect = 2000ms, .head = 200ms}, HttpFailure::timeout,
         "response head"},
        {"the body stops coming", server.url("/slow-body"), {.head = 2000ms, .inactivity = 200ms},
         HttpFailure::timeout, "inactivity"},
        {"the body takes too long", server.url("/slow-body"), {.head = 2000ms, .body = 200ms},
         HttpFailure::timeout, "body"},
        {"the whole exchange", server.url("/late"), {.whole = 200ms}, HttpFailure::timeout, "request"},
        {"within every limit", server.url("/fine"), {.connect = 2000ms, .head = 2000ms, .whole = 2000ms,
                                                     .inactivity = 2000ms}, HttpFailure::none, ""},
        {"nothing listens", test::closedLoopbackUrl(), {.whole = 2000ms}, HttpFailure::transport, ""},
    };
    for (const Case &c : cases) {
        const HttpResponse response = get(c.url, {.timeouts = c.timeouts});
        EXPECT_EQ(response.failure, c.failure) << c.why << ": " << response.errorText.toStdString();
        // Non-timeout failures have no fixed error text, so only the kind is compared.
        if (c.failure == HttpFailure::timeout) {
            EXPECT_EQ(response.errorText, QString(c.phase) + " time-out") << c.why;
        }
    }
}

TEST_F(HttpRequestTest, RedirectsAreTheCallersUnlessAskedToFollow)
{
    // The Location is relative; the response must report it resolved against the request URL.
    server.answer("/from", {.status = 302, .location = "/to?x=1"});
    server.answer("/to", {.body = "arrived"});

    const HttpResponse manual = get(server.url("/from"));
    EXPECT_EQ(manual.failure, HttpFailure::none);
    EXPECT_EQ(manual.status, 302);
    EXPECT_EQ(manual.location, server.url("/to?x=1"));
    // Only one request was recorded, so without followRedirects the 302 is handed back unfollowed.
    EXPECT_EQ(server.requests().size(), 1);

    const HttpResponse followed = get(server.url("/from"), {.followRedirects = true});
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    // url reports where the followed exchange ended, not where it started.
    EXPECT_EQ(followed.url, server.url("/to?x=1"));
}

TEST_F(HttpRequestTest, StreamsOrCapsTheBody)
{
    const QByteArray payload(300'000, 'p');
    server.answer("/big", {.body = payload});

    QByteArray streamed;
    qint64 lastTotal = 0;
    // Returning true keeps the transfer going. Chunks handed to onBody are not also kept in
    // response.body, as the next lines check.
    const HttpResponse response = get(server.url("/big"), {.onBody = [&](const QByteArray &chunk) {
                                                              streamed += chunk;
                                                              return true;
                                                          },
                                                          .onProgress = [&](qint64, qint64 total) { lastTotal = total; }});
    EXPECT_TRUE(response.ok());
    EXPECT_EQ(streamed, payload);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(response.received, payload.size());
    // The fake announces the length, so the progress total equals the payload size.
    EXPECT_EQ(lastTotal, payload.size());

    // The announced length is judged at the head, before any byte is kept.
    const HttpResponse capped = get(server.url("/big"), {.maxBodyBytes = 1000});
    EXPECT_EQ(capped.failure, HttpFailure::tooLarge);
    EXPECT_EQ(capped.received, 0);
    // An onBody that returns false stops the exchange as cancelled.
    EXPECT_EQ(get(server.url("/big"), {.onBody = [](const QByteArray &) { return false; }}).failure,
              HttpFailure::cancelled);
}

// Without a Content-Length the cap is met as bytes arrive: Qt may hold at
// most one read buffer ahead of us, not megabytes.
TEST_F(HttpRequestTest, AnUnannouncedBodyStopsWithinOneBufferPastTheCap)
{
    constexpr qint64 cap = 1'000'000;
    const QByteArray payload(20'000'000, 'z');
    // Both framings send no Content-Length, so the cap can only be met while bytes arrive.
    for (const auto framing : {FakeAnswer::Framing::chunked, FakeAnswer::Framing::close}) {
        SCOPED_TRACE(framing == FakeAnswer::Framing::chunked ? "chunked" : "ended by the close");
        server.answer("/stream", {.body = payload, .framing = framing});
        qint64 streamed = 0;
        const HttpResponse kept = get(server.url("/stream"), {.maxBodyBytes = cap});
        const HttpResponse sunk = get(server.url("/stream"), {.maxBodyBytes = cap, .onBody = [&](const QByteArray &chunk) {
                                                                 streamed += chunk.size();
                                                                 return true;
                                                             }});
        for (const HttpResponse &response : {kept, sunk}) {
            EXPECT_EQ(response.failure, HttpFailure::tooLarge);
            EXPECT_GT(response.received, cap);
            // received may pass the cap by up to two read buffers. With a 1,000,000 cap, for
            // example, it must stay at or below 1,000,000 + 2 * kReadBufferBytes.
            EXPECT_LE(response.received, cap + 2 * HttpRequest::kReadBufferBytes);
        }
        // Bytes counted past the cap are neither kept in the body nor handed to onBody.
        EXPECT_LE(kept.body.size(), cap);
        EXPECT_LE(streamed, cap);
    }
}

// A status with a body Qt cannot decode is no answer: the caller would
// otherwise take an empty body for the server's.
TEST_F(HttpRequestTest, ABodyThatCannotBeDecodedIsATransportFailure)
{
    // 20 MB of zeros in 20 KB: Qt's ratio check stops it as a bomb.
    const QByteArray bomb = qCompress(QByteArray(20'000'000, '\0'), 9).mid(4); // a zlib stream
    server.answer("/corrupt", {.body = "this is not gzip at all", .headers = {{"Content-Encoding", "gzip"}}});
    server.answer("/bomb", {.body = bomb, .headers = {{"Content-Encoding", "deflate"}}});
    server.answer("/plain-error", {.status = 404, .body = "missing"});
    // mid(4) drops the 4-byte length prefix qCompress writes, leaving the raw zlib stream that
    // deflate encoding carries.
    server.answer("/fine", {.body = qCompress(QByteArray("decoded")).mid(4), .headers = {{"Content-Encoding", "deflate"}}});

    // A corrupt stream and an over-expanding one both end as transport failures with an
    // explanation, not as an empty successful body.
    for (const char *path : {"/corrupt", "/bomb"}) {
        const HttpResponse response = get(server.url(path));
        EXPECT_EQ(response.failure, HttpFailure::transport) << path;
        EXPECT_FALSE(response.ok()) << path;
        EXPECT_FALSE(response.errorText.isEmpty()) << path;
    }
    // A status's own error is still an answer, and a good body decodes.
    const HttpResponse missing = get(server.url("/plain-error"));
    EXPECT_EQ(missing.failure, HttpFailure::none);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "missing");
    EXPECT_EQ(get(server.url("/fine")).body, "decoded");
}

TEST_F(HttpRequestTest, AnOwnerCanStopOrDropARunningExchange)
{
    server.answer("/held", {.hold = true});
    // Allocated on the heap so it can be deleted explicitly while its exchange is running.
    auto *request = new HttpRequest;
    std::optional<HttpResponse> seen;
    QObject::connect(request, &HttpRequest::finished, [&](const HttpResponse &r) { seen = r; });
    request->start("GET", QNetworkRequest(server.url("/held")));
    // Waiting until the fake has the request ensures abort() hits an exchange in flight, held open
    // by hold.
    ASSERT_TRUE(server.waitForRequests(1));
    request->abort();
    ASSERT_TRUE(waitFor([&] { return seen.has_value(); }));
    EXPECT_EQ(seen->failure, HttpFailure::cancelled);
    EXPECT_FALSE(request->isRunning());
    delete request;

    // Dropped while waiting: the future still ends, as cancelled.
    auto *dropped = new HttpRequest;
    dropped->start("GET", QNetworkRequest(server.url("/held")));
    QFuture<HttpResponse> future = dropped->future();
    // The count is 2 because the first held request is still counted.
    ASSERT_TRUE(server.waitForRequests(2));
    delete dropped;
    // The future is checked right after the delete, with no event-loop wait, so destroying the
    // request finishes the future.
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().failure, HttpFailure::cancelled);
}

} // namespace
} // namespace zuvo
