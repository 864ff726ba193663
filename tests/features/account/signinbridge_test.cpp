/*
 * Checks the browser sign-in bridge: a local HTTP server the account starts for a browser attempt,
 * which serves a sign-in page once for the attempt's state and takes the result posted back to
 * /done. The tests play the browser with raw TCP exchanges built by exchange, get and post,
 * reading status lines and bodies from the answers. They check the Host, Origin, cookie and size
 * rules, that the first good result wins, how attempts end, and that the port closes afterwards.
 * Two tests cover the loopback server's connection cap, and one runs a headless Chromium against a
 * stub SDK when one is installed.
 */
#include "accounttestbase.h"

#include "net/httprequest.h"
#include "features/account/loopbackserver.h"
#include "features/account/signinbridge.h"
#include "host/chromiumpdfconverter.h"
#include "support/testing.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <unistd.h>

namespace zuvo::test {
namespace {

// One raw exchange with the bridge's server; "" when the connection is refused.
QByteArray exchange(quint16 port, const QByteArray &request, const QHostAddress &address = QHostAddress::LocalHost)
{
    // A refused or failed connection ends in a state other than ConnectedState and yields an empty
    // answer, which the tests read as the port being closed.
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!waitFor([&] { return socket.state() != QAbstractSocket::ConnectingState &&
                                      socket.state() != QAbstractSocket::HostLookupState; }) ||
        socket.state() != QAbstractSocket::ConnectedState)
        return {};
    socket.write(request);
    QByteArray answer;
    // The bridge closes each connection after its answer.
    EXPECT_TRUE(waitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    })) << "still open after " << request.left(40).toStdString();
    return answer + socket.readAll();
}

QByteArray post(quint16 port, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    // The Content-Length is taken from the body so the bridge reads exactly that many bytes; the
    // Host names localhost with the port.
    return exchange(port, "POST /done HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) +
                              "\r\nContent-Type: application/json\r\n" + extraHeaders +
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

QByteArray get(quint16 port, const QByteArray &target, const QByteArray &host = {},
               const QHostAddress &address = QHostAddress::LocalHost)
{
    // Without a given Host the request names the IPv4 loopback address with the port.
    return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " +
                              (host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host) + "\r\n\r\n", address);
}

// Loads the page as the browser does (once per attempt) and returns the
// Cookie header its answer asks for.
QByteArray cookieOf(quint16 port, const QByteArray &state)
{
    // The page request uses the localhost Host so it passes the Host check.
    const QByteArray page = get(port, "/login?state=" + state, "localhost:" + QByteArray::number(port));
    const qsizetype at = page.indexOf("Set-Cookie: ");
    if (at < 0)
        return {};
    // 12 is the length of "Set-Cookie: "; the value runs to the end of that header line.
    const QByteArray value = page.mid(at + 12, page.indexOf("\r\n", at) - at - 12);
    // Only the name=value part before the first semicolon is kept, and an unrelated cookie is
    // placed before it so the bridge must find its own among others.
    return "Cookie: theme=dark; " + value.left(value.indexOf(';')) + "\r\n";
}

// Runs the event loop until a connection made now to a listener of the
// test's own is seen. One turn of the loop handles every listener that is
// ready, so by then the server has had its turn at each connection that
// reached the system before this call.
void runPastEarlierConnections()
{
    QTcpServer later;
    ASSERT_TRUE(later.listen(QHostAddress::LocalHost, 0));
    QTcpSocket knock;
    knock.connectToHost(QHostAddress::LocalHost, later.serverPort());
    ASSERT_TRUE(waitFor([&] { return later.hasPendingConnections(); }));
}

QByteArray statusLine(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}
QByteArray bodyOf(const QByteArray &answer)
{
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

// The browser's side: the opener records the address; the test then plays
// the page with raw requests.
class BrowserSignInTest : public AccountTestBase {
protected:
    // Installs a lookup answer for user g1 before the account exists, so a posted result can
    // complete the sign-in.
    std::unique_ptr<RestAccount> makeBridgeAccount(bool opens = true)
    {
        server.answer("/v1/accounts:lookup",
                      {.body = R"({"users":[{"localId":"g1","email":"gil@example.com","displayName":"Gil",
                                  "photoUrl":"https://p/g"}]})"});
        // The opener keeps the address so port() and state() can read it, and its return value
        // tells the account whether a browser opened.
        return makeAccount([this, opens](const QUrl &address) {
            opened = address;
            return opens;
        });
    }
    // Settings whose sign-in wait outlasts the test: only what the test
    // does can end an attempt, not the time running out.
    ServiceSettings waitingLong() const
    {
        ServiceSettings settings = fakeServices(server.baseUrl());
        settings.signInWait = std::chrono::minutes(10);
        return settings;
    }
    quint16 port() const { return quint16(opened.port()); }
    // The state is read back from the opened address's query.
    QByteArray state() const { return QUrlQuery(opened).queryItemValue("state").toUtf8(); }
    QByteArray result(const QByteArray &state, const char *idToken, const char *refreshToken) const
    {
        return jsonBytes({{"state", QString::fromUtf8(state)}, {"idToken", idToken}, {"refreshToken", refreshToken}});
    }

    QUrl opened;
};

TEST_F(BrowserSignInTest, ThePageIsServedOnlyForTheAttemptsStateToLocalHosts)
{
    ScopedServiceSettings waitsLong(waitingLong());
    auto account = makeBridgeAccount();
    QFuture<AccountUser> attempt = account->signInWithGoogle();

    ASSERT_TRUE(opened.isValid());
    EXPECT_EQ(opened.scheme(), "http");
    EXPECT_EQ(opened.host(), "localhost");
    EXPECT_EQ(opened.path(), "/login");
    EXPECT_EQ(state().size(), 24);
    EXPECT_FALSE(state().contains('=')); // base64url without padding

    // A wrong state, a missing state and another path each get 404.
    EXPECT_EQ(statusLine(get(port(), "/login?state=wrong")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(statusLine(get(port(), "/login")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(statusLine(get(port(), "/other?state=" + state())), "HTTP/1.1 404 Not Found");
    // A page reached through a rebound DNS name carries its own Host.
    EXPECT_EQ(statusLine(get(port(), "/login?state=" + state(), "evil.example:" + QByteArray::number(port()))),
              "HTTP/1.1 403 Forbidden");
    // A Host naming another name and a missing Host both get 403, even with the right state and
    // path.
    EXPECT_EQ(statusLine(exchange(port(), "GET /login?state=" + state() + " HTTP/1.1\r\n\r\n")),
              "HTTP/1.1 403 Forbidden"); // no Host at all

    // With the localhost Host the page is served uncached, with a cookie limited to /done,
    // HttpOnly and SameSite=Strict.
    const QByteArray page = get(port(), "/login?state=" + state(), "localhost:" + QByteArray::number(port()));
    EXPECT_EQ(statusLine(page), "HTTP/1.1 200 OK");
    EXPECT_TRUE(page.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(page.contains("Cache-Control: no-store"));
    const QByteArray html = bodyOf(page);
    EXPECT_TRUE(html.contains("<title>Zuvo PDF Desk</title>"));
    EXPECT_TRUE(html.contains("Sign in to Zuvo PDF Desk"));
    EXPECT_TRUE(html.contains("Continue with Google"));
    // The state and the provider are written into the page's script, and the service key into its
    // config.
    EXPECT_TRUE(html.contains("const state = \"" + state() + "\";"));
    EXPECT_TRUE(html.contains("const provider = \"google\";"));
    EXPECT_TRUE(html.contains("\"apiKey\":\"test-key\""));
    EXPECT_TRUE(html.contains("firebase-app-compat.js"));
    EXPECT_TRUE(html.contains("firebase-auth-compat.js"));
    EXPECT_TRUE(html.contains("Persistence.NONE"));
    const QByteArray cookie = page.mid(page.indexOf("Set-Cookie: "));
    EXPECT_TRUE(cookie.startsWith("Set-Cookie: zuvo_signin=")) << page.constData();
    EXPECT_TRUE(cookie.left(cookie.indexOf("\r\n")).endsWith("; Path=/done; HttpOnly; SameSite=Strict"));

    // Served once: a second load means someone else has the address.
    EXPECT_EQ(statusLine(get(port(), "/login?state=" + state())), "HTTP/1.1 403 Forbidden");
    // The second load, refused above, has ended the attempt with "generic" rather than leaving it
    // waiting.
    EXPECT_EQ(failureOf(attempt), "generic");
    EXPECT_EQ(get(port(), "/login?state=" + state()), QByteArray()); // closed
}

// Browsers try [::1] first for "localhost": a squatter there would get the
// page's request and serve its own page on the origin the identity project trusts.
TEST_F(BrowserSignInTest, NobodyElseCanTakeTheIpv6LoopbackOnTheBridgesPort)
{
    // A probe listener checks that this machine has an IPv6 loopback at all, then frees it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    probe.close();

    server.answer("/v1/accounts:lookup", {.body = R"({"users":[{"localId":"g1"}]})"});
    bool squatted = true;
    QByteArray overIpv6;
    auto account = makeAccount([&](const QUrl &address) {
        opened = address;
        // The squatter's move, made just before the browser would connect.
        QTcpServer squatter;
        // Runs inside the opener, after the bridge listens and before any browser would connect;
        // false shows the bridge already holds the IPv6 loopback on the same port.
        squatted = squatter.listen(QHostAddress::LocalHostIPv6, quint16(address.port()));
        // The page fetched over IPv6 must come from the bridge, carrying this attempt's state.
        overIpv6 = get(quint16(address.port()), "/login?state=" + state(), "localhost:" + QByteArray::number(address.port()),
                       QHostAddress::LocalHostIPv6);
        return true;
    });
    QFuture<AccountUser> attempt = account->signInWithGoogle();
    EXPECT_FALSE(squatted);
    EXPECT_EQ(statusLine(overIpv6), "HTTP/1.1 200 OK");
    EXPECT_TRUE(bodyOf(overIpv6).contains("const state = \"" + state() + "\";"));
    // A bracketed IPv6 Host counts as local, so a wrong path gets 404 rather than the 403 given to
    // foreign hosts.
    EXPECT_EQ(statusLine(get(port(), "/nothing", "[::1]:" + QByteArray::number(port()), QHostAddress::LocalHostIPv6)),
              "HTTP/1.1 404 Not Found");
    // Cancelling from the app ends the attempt as "cancelled" and closes the IPv6 side too.
    account->cancelBrowserSignIn();
    EXPECT_EQ(failureOf(attempt), "cancelled");
    EXPECT_EQ(get(port(), "/login?state=" + state(), {}, QHostAddress::LocalHostIPv6), QByteArray()); // closed
}

TEST_F(BrowserSignInTest, ThePageEscapesWhatItWritesIntoItsScriptAndSpeaksSpanish)
{
    // Builds the page directly, with Spanish text and a service key holding markup and an
    // ampersand.
    SignInBridge::Page page{.provider = "google", .lang = "es"};
    page.config.apiKey = "</script><script>alert(1)</script>&";
    const QByteArray html = SignInBridge::page(page, "st");
    EXPECT_FALSE(html.contains("</script><script>alert"));
    EXPECT_TRUE(html.contains("\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\\u0026"));
    EXPECT_TRUE(html.contains("Inicia sesión en Zuvo PDF Desk"));
    EXPECT_TRUE(html.contains("Continuar con Google"));
    EXPECT_TRUE(html.contains("Listo. Ya puedes volver a la app y cerrar esta pestaña."));
    EXPECT_TRUE(html.contains("No se pudo iniciar sesión. Vuelve a la app e inténtalo de nuevo."));
    // Two calls give different states.
    EXPECT_NE(SignInBridge::makeState(), SignInBridge::makeState());
}

TEST_F(BrowserSignInTest, AGoodResultAfterBadPostsSignsInLikeAPasswordSignIn)
{
    auto account = makeBridgeAccount();
    QFuture<AccountUser> attempt = account->signInWithGoogle();
    // A matching Origin is sent only with the final, good result.
    const QByteArray origin = "Origin: http://localhost:" + QByteArray::number(port()) + "\r\n";
    // Before the page is loaded no cookie is valid; after, only its own.
    EXPECT_EQ(statusLine(post(port(), result(state(), "a", "b"), "Cookie: zuvo_signin=guess\r\n")),
              "HTTP/1.1 403 Forbidden");
    // The cookie exists only after the page is loaded; the guessed cookie sent before that was
    // refused.
    const QByteArray cookie = cookieOf(port(), state());
    ASSERT_FALSE(cookie.isEmpty());
    // No cookie, or a guessed one, gets 403 even with the right state.
    EXPECT_EQ(statusLine(post(port(), result(state(), "a", "b"))), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(statusLine(post(port(), result(state(), "a", "b"), "Cookie: zuvo_signin=guess\r\n")),
              "HTTP/1.1 403 Forbidden");

    // With the cookie and no Origin header the body is parsed, so bad JSON, a non-object and
    // invalid UTF-8 get 400: a missing Origin is not refused.
    EXPECT_EQ(statusLine(post(port(), "{not json", cookie)), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(statusLine(post(port(), "\"text\"", cookie)), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(statusLine(post(port(), "{\"state\":\"\xff\"}", cookie)), "HTTP/1.1 400 Bad Request");
    // An Origin naming another host, or localhost on another port, is refused.
    EXPECT_EQ(statusLine(post(port(), result(state(), "a", "b"), "Origin: http://evil.example\r\n" + cookie)),
              "HTTP/1.1 403 Forbidden");
    // Another local server's page is "localhost" too, on its own port.
    EXPECT_EQ(statusLine(post(port(), result(state(), "a", "b"), "Origin: http://localhost:1\r\n" + cookie)),
              "HTTP/1.1 403 Forbidden");
    // A chunked body gets 400 even without the cookie, so the transfer check comes before the
    // cookie check.
    EXPECT_EQ(statusLine(exchange(port(), "POST /done HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port()) +
                                              "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")),
              "HTTP/1.1 400 Bad Request");
    // A 70 KiB body without a cookie gets 413, so the size is checked before the cookie and its
    // limit lies below 70 KiB.
    EXPECT_EQ(statusLine(post(port(), QByteArray(70 * 1024, ' '))), "HTTP/1.1 413 Content Too Large");
    // A wrong state is answered "ok" and ignored.
    EXPECT_EQ(bodyOf(post(port(), result("not-the-state", "x", "y"), cookie)), "ok");
    // The wrong-state result left the attempt waiting.
    EXPECT_FALSE(attempt.isFinished());

    EXPECT_EQ(bodyOf(post(port(), result(state(), "g-id", "g-refresh"), origin + cookie)), "ok");
    // The id token is then handled like a password sign-in: the lookup supplies the user, the
    // refresh token goes to the secret store, the session to the preference value, and the expiry
    // lands 2940 seconds past the clock.
    const AccountUser user = valueOf(attempt);

    EXPECT_EQ(user, (AccountUser{"g1", "gil@example.com", "Gil", "https://p/g"}));
    EXPECT_EQ(account->currentUser(), user);
    EXPECT_EQ(jsonOf(requestsTo("/v1/accounts:lookup").value(0).body), (QJsonObject{{"idToken", "g-id"}}));
    EXPECT_EQ(account->tokenExpiry(), clock.at.addSecs(2940));
    EXPECT_EQ(secrets->secret("account_refresh_v1"), "g-refresh");
    EXPECT_EQ(jsonOf(store->getString("account_session_v1").toUtf8()).value("uid"), "g1");
    EXPECT_FALSE(prefsFileBytes().contains("g-refresh"));
    EXPECT_EQ(exchange(port(), "GET / HTTP/1.1\r\n\r\n"), QByteArray()); // closed
}

TEST_F(BrowserSignInTest, TheFirstOfTwoGoodResultsWins)
{
    auto account = makeBridgeAccount();
    // The held lookup stays unanswered until release, keeping the first result's sign-in in
    // progress while the second arrives.
    server.answer("/v1/accounts:lookup", {.body = R"({"users":[{"localId":"g1"}]})", .hold = true});
    QFuture<AccountUser> attempt = account->signInWithGoogle();
    const QByteArray cookie = cookieOf(port(), state());

    EXPECT_EQ(bodyOf(post(port(), result(state(), "first-id", "first-refresh"), cookie)), "ok");
    // The first result has reached the lookup before the second is posted.
    ASSERT_TRUE(server.waitForRequests(1));
    // The second good result is still answered "ok" but never used.
    EXPECT_EQ(bodyOf(post(port(), result(state(), "second-id", "second-refresh"), cookie)), "ok");
    // Answers again without hold so the released request and any later lookup complete.
    server.answer("/v1/accounts:lookup", {.body = R"({"users":[{"localId":"g1"}]})"});
    server.release();

    EXPECT_EQ(valueOf(attempt).uid, "g1");
    EXPECT_EQ(secrets->secret("account_refresh_v1"), "first-refresh");
    // Every lookup carries the first id token, so the second result never started one.
    for (const RecordedRequest &lookup : requestsTo("/v1/accounts:lookup"))
        EXPECT_EQ(jsonOf(lookup.body).value("idToken"), "first-id");
}

TEST_F(BrowserSignInTest, AttemptsEndCancelledOrGenericAndThePortIsClosedAfterwards)
{
    struct Case {
        const char *why;
        // The account, the port, the state and the page's cookie.
        std::function<void(RestAccount &, quint16, const QByteArray &, const QByteArray &)> act;
        QString failure;
    };
    const QList<Case> cases{
        {"pop-up closed", [](RestAccount &, quint16 port, const QByteArray &state, const QByteArray &cookie) {
             // The page's popup-closed error maps to "cancelled"; any other page error gives
             // "generic".
             post(port, jsonBytes({{"state", QString(state)}, {"error", "auth/popup-closed-by-user"}}), cookie);
         }, "cancelled"},
        {"other page error", [](RestAccount &, quint16 port, const QByteArray &state, const QByteArray &cookie) {
             post(port, jsonBytes({{"state", QString(state)}, {"error", "auth/internal-error"}}), cookie);
         }, "generic"},
        {"tokens missing", [](RestAccount &, quint16 port, const QByteArray &state, const QByteArray &cookie) {
             // A result with an id token but no refresh token is rejected.
             post(port, jsonBytes({{"state", QString(state)}, {"idToken", "only"}}), cookie);
         }, "generic"},
        {"no answer in time", nullptr, "generic"},
        {"cancelled by the app", [](RestAccount &account, quint16, const QByteArray &, const QByteArray &) {
             account.cancelBrowserSignIn();
         }, "cancelled"},
        {"lookup fails", [this](RestAccount &, quint16 port, const QByteArray &state, const QByteArray &cookie) {
             // The lookup refusal is set before posting, so a well-formed result still fails with
             // "generic".
             server.answer("/v1/accounts:lookup", {.status = 400, .body = R"({"error":{"message":"INVALID_ID_TOKEN"}})"});
             post(port, result(state, "a", "b"), cookie);
         }, "generic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The timeout case keeps the default loopback wait so time ends the attempt; the others
        // wait ten minutes so only their action can.
        const bool timesOut = c.act == nullptr;
        ScopedServiceSettings waits(timesOut ? fakeServices(server.baseUrl()) : waitingLong());
        auto account = makeBridgeAccount();
        QFuture<AccountUser> attempt = account->signInWithGoogle();
        // The port is read before the act, which may end the attempt.
        const quint16 attemptPort = port();
        const QByteArray cookie = cookieOf(attemptPort, state());
        if (c.act)
            c.act(*account, attemptPort, state(), cookie);
        EXPECT_EQ(failureOf(attempt), c.failure);
        EXPECT_FALSE(account->currentUser());
        // However the attempt ended, its port is closed and nobody is signed in.
        EXPECT_EQ(get(attemptPort, "/login?state=" + state()), QByteArray());
    }

    // No browser: "generic" at once, nothing listening.
    auto account = makeBridgeAccount(false);
    QFuture<AccountUser> attempt = account->signInWithGoogle();
    EXPECT_EQ(failureOf(attempt), "generic");
    EXPECT_EQ(get(port(), "/login?state=" + state()), QByteArray());
}

// Idle connections cannot pile up to the process's descriptor limit: past
// the cap a connection waits in the system's queue until one closes.
TEST(LoopbackServerTest, HoldsSixteenConnectionsAtOnce)
{
    // Every request is answered "hi", so only the connection cap is under test.
    LoopbackServer loopback([](const LoopbackRequest &) { return LoopbackAnswer{.body = "hi"}; });
    loopback.listen();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (qsizetype i = 0; i < LoopbackServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, loopback.port());
        // Each idle socket connects but sends nothing, holding one place.
        ASSERT_TRUE(idle.back()->waitForConnected(kHangGuardMs));
    }
    // All places are taken before the extra connection is made.
    ASSERT_TRUE(waitFor([&] { return loopback.openConnections() == LoopbackServer::kMaxConnections; }));
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, loopback.port());
    // The extra connection completes in the system's queue though the server has not taken it.
    ASSERT_TRUE(waiting.waitForConnected(kHangGuardMs)); // the system's queue takes it
    waiting.write("GET / HTTP/1.1\r\nHost: localhost:" + QByteArray::number(loopback.port()) + "\r\n\r\n");
    ASSERT_TRUE(waiting.waitForBytesWritten(kHangGuardMs));
    // After the server has had its turn, the count stays at the cap and the queued request gets no
    // answer.
    runPastEarlierConnections();
    EXPECT_EQ(loopback.openConnections(), LoopbackServer::kMaxConnections);
    EXPECT_EQ(waiting.bytesAvailable(), 0);

    // Freeing one place lets the server take the queued connection and answer its request.
    idle.front()->abort();
    QByteArray answer;
    EXPECT_TRUE(waitFor([&] {
        answer += waiting.readAll();
        return answer.endsWith("hi");
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK"));
}

// Connections that all reach the system's queue before the server looks
// are taken sixteen at a time too; the rest are answered as places free up.
TEST(LoopbackServerTest, ABurstOfConnectionsIsTakenSixteenAtATime)
{
    // The handler reads the count through this pointer, set once the server exists, to record the
    // most connections open at any answer.
    const LoopbackServer *server = nullptr;
    qsizetype mostOpen = 0;
    LoopbackServer loopback([&](const LoopbackRequest &) {
        mostOpen = std::max(mostOpen, server->openConnections());
        return LoopbackAnswer{.body = "hi"};
    });
    server = &loopback;
    loopback.listen();
    std::vector<std::unique_ptr<QTcpSocket>> burst;
    // One more connection than the cap, all started before the event loop runs.
    for (qsizetype i = 0; i <= LoopbackServer::kMaxConnections; ++i) {
        burst.push_back(std::make_unique<QTcpSocket>());
        burst.back()->connectToHost(QHostAddress::LocalHost, loopback.port());
    }
    for (const auto &socket : burst)
        ASSERT_TRUE(socket->waitForConnected(kHangGuardMs));
    ASSERT_TRUE(waitFor([&] { return loopback.openConnections() >= LoopbackServer::kMaxConnections; }));
    // With every connection queued and one loop turn past, the server holds exactly the cap.
    runPastEarlierConnections();
    EXPECT_EQ(loopback.openConnections(), LoopbackServer::kMaxConnections);

    // A request goes out on every socket, including the one not yet taken, which is answered once
    // a place frees.
    for (const auto &socket : burst)
        socket->write("GET / HTTP/1.1\r\nHost: localhost:" + QByteArray::number(loopback.port()) + "\r\n\r\n");
    std::vector<QByteArray> answers(burst.size());
    EXPECT_TRUE(waitFor([&] {
        bool all = true;
        for (size_t i = 0; i < burst.size(); ++i) {
            answers[i] += burst[i]->readAll();
            all = all && answers[i].endsWith("hi");
        }
        return all;
    }));
    for (const QByteArray &answer : answers)
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.constData();
    // The cap was never exceeded at any answer.
    EXPECT_EQ(mostOpen, LoopbackServer::kMaxConnections);
}

// With Chromium installed: a real browser loads the page, a stub SDK served
// by the fake "signs in" when the button is pressed, and the page posts back.
TEST_F(BrowserSignInTest, EndToEndInAHeadlessBrowser)
{
    // The headless browser the app prints web pages with (or a chromium on PATH).
    const QString chromium = ChromiumPdfConverter::findProgram();
    if (chromium.isEmpty())
        GTEST_SKIP() << "no headless Chromium is installed: the browser run is skipped";
    FakeHttpServer sdk(FakeHttpServer::Http); // the browser cannot trust the test authority
    ServiceSettings settings = waitingLong();
    // The page loads its SDK scripts from this plain server instead of the usual base.
    settings.signInSdkBase = sdk.url("/sdk");
    ScopedServiceSettings scoped(settings);
    // The stub provides just the calls the page makes and presses the page's go button on load, so
    // the sign-in runs with no input and posts e2e-id and e2e-refresh back.
    sdk.answer("/sdk/firebase-app-compat.js", {.body = R"js(
        window.firebase = {initializeApp() {}, auth: Object.assign(() => ({
          setPersistence() { return Promise.resolve(); },
          signInWithPopup() { return Promise.resolve({user: {refreshToken: "e2e-refresh",
                                                             getIdToken: () => Promise.resolve("e2e-id")}}); },
          signOut() { return Promise.resolve(); }}),
          {Auth: {Persistence: {NONE: "none"}}, GoogleAuthProvider: function () {}})};
        addEventListener("load", () => document.getElementById("go").click());)js",
        .headers = {{"Content-Type", "text/javascript"}}});
    sdk.answer("/sdk/firebase-auth-compat.js", {.body = "", .headers = {{"Content-Type", "text/javascript"}}});
    QProcess browser;
    QTemporaryDir profile;
    // makeBridgeAccount is called only for the lookup answer it installs; its account is dropped
    // before the one with the launching opener is made.
    auto account = makeBridgeAccount();
    account.reset();
    account = makeAccount([&](const QUrl &address) {
        opened = address;
        // A throwaway profile folder keeps the run apart from any user profile.
        QStringList arguments{"--headless", "--no-first-run", "--user-data-dir=" + profile.path(), "--disable-gpu"};
        if (::geteuid() == 0) // Chromium starts as root only without its sandbox; the pages are the test's own
            arguments << "--no-sandbox";
        browser.start(chromium, arguments << address.toString());
        return true;
    });
    QFuture<AccountUser> attempt = account->signInWithGoogle();
    // Waits on the attempt before the browser is stopped.
    const QString failure = failureOf(attempt);
    browser.terminate(); // lets its helper processes end before the profile folder goes
    // A browser that has not stopped within five seconds is killed.
    if (!browser.waitForFinished(5000)) {
        browser.kill();
        browser.waitForFinished();
    }
    // The uid g1 comes from the lookup answer and the refresh token from the stub's result.
    ASSERT_EQ(failure, "");
    EXPECT_EQ(attempt.result().uid, "g1");
    EXPECT_EQ(secrets->secret("account_refresh_v1"), "e2e-refresh");
}

} // namespace
} // namespace zuvo::test
