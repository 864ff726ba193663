/*
 * Drives the REST account backend against the loopback fakes of AccountTestBase and checks both
 * the requests it sends and what it keeps. The tests cover password sign-in and sign-up, the
 * mapping of service error messages to failure codes, token refresh before document calls, contact
 * reads and writes, account deletion, and restoring a saved sign-in in a new instance. A recurring
 * check is that the refresh token goes to the secret store under one key while the preference file
 * keeps only the user. Each test builds its own account with makeAccount and moves the fixed clock
 * by hand to cross token expiry.
 */
#include "accounttestbase.h"
#include "support/testing.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace zuvo::test {
namespace {

using AccountBackendTest = AccountTestBase;
using User = std::optional<AccountUser>;

TEST_F(AccountBackendTest, PasswordSignInAdoptsTheUserAndKeepsTheRefreshTokenOutOfThePreferenceFile)
{
    auto account = makeAccount();
    // The spy is attached before the sign-in so the changed emission it causes is counted; the
    // test waits for it, so it may arrive after the future finishes.
    QSignalSpy changes(account.get(), &AccountBackend::changed);
    answerSignIn();
    // Replaces the lookup answer set by answerSignIn, so the name and photo from the lookup must
    // win over those in the sign-in reply.
    server.answer("/v1/accounts:lookup",
                  {.body = R"({"users":[{"localId":"u1","displayName":"Ana Lookup","photoUrl":"https://p/2"}]})"});

    const AccountUser user = valueOf(account->signIn("ana@example.com", "secret-pw"));

    EXPECT_EQ(user, (AccountUser{"u1", "ana@example.com", "Ana Lookup", "https://p/2"}));
    EXPECT_EQ(account->currentUser(), user);
    ASSERT_TRUE(waitFor([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes[0][0].value<User>(), user);
    // The reply's expiresIn of 3600 seconds gives an expiry 3540 seconds past the clock, sixty
    // seconds early.
    EXPECT_EQ(account->tokenExpiry(), clock.at.addSecs(3540));

    const RecordedRequest signIn = requestsTo("/v1/accounts:signInWithPassword").value(0);
    EXPECT_EQ(signIn.method, "POST");
    // The service key from the loopback settings travels as the key query parameter, not as a
    // header.
    EXPECT_EQ(signIn.target, "/v1/accounts:signInWithPassword?key=test-key");
    EXPECT_EQ(signIn.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(jsonOf(signIn.body), (QJsonObject{{"email", "ana@example.com"},
                                                 {"password", "secret-pw"},
                                                 {"returnSecureToken", true}}));
    // The lookup carries the new id token in its body.
    EXPECT_EQ(jsonOf(requestsTo("/v1/accounts:lookup").value(0).body), (QJsonObject{{"idToken", "id-1"}}));

    // The refresh token lives in the keyring; the file keeps the user only.
    EXPECT_EQ(secrets->secret("account_refresh_v1"), "refresh-1");
    const QByteArray file = prefsFileBytes();
    EXPECT_TRUE(file.contains("u1"));
    EXPECT_FALSE(file.contains("refresh-1"));
    EXPECT_FALSE(file.contains("id-1"));
    EXPECT_FALSE(file.contains("secret-pw"));
    // The saved session holds refresh as null, so the refresh token never lands in the preference
    // value, not even as a field.
    const QJsonObject session = jsonOf(store->getString("account_session_v1").toUtf8());
    EXPECT_EQ(session, (QJsonObject{{"refresh", QJsonValue::Null}, {"uid", "u1"}, {"email", "ana@example.com"},
                                    {"name", "Ana Lookup"}, {"photo", "https://p/2"}}));
}

TEST_F(AccountBackendTest, AFailingLookupStillSignsInWithTheReplysNameAndPhoto)
{
    auto account = makeAccount();
    answerSignIn({{"expiresIn", "soon"}});
    // A 500 from the lookup does not fail the sign-in; the user keeps the sign-in reply's name and
    // photo.
    server.answer("/v1/accounts:lookup", {.status = 500, .body = R"({"error":{"message":"INTERNAL"}})"});

    const AccountUser user = valueOf(account->signIn("ana@example.com", "secret-pw"));

    EXPECT_EQ(user, (AccountUser{"u1", "ana@example.com", "Ana", "https://p/1"}));
    EXPECT_EQ(account->tokenExpiry(), clock.at.addSecs(3540)); // not an integer: 3600
}

TEST_F(AccountBackendTest, SignUpSetsTheNameOnlyWhenOneIsGivenAndIgnoresItsFailure)
{
    struct Case {
        QString name;
        int updateStatus;
        int updateCalls;
        std::optional<QString> displayName;
    };
    // Three cases: a name with a succeeding update, a name with a failing update that must not
    // fail the sign-up, and an empty name that must send no update and leave displayName empty.
    for (const Case &c : {Case{"Bea", 200, 1, "Bea"}, Case{"Bea", 500, 1, "Bea"}, Case{"", 200, 0, std::nullopt}}) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.updateStatus));
        // Each case gets its own server and scoped settings so its request list starts empty and
        // the account points at this server only for the case.
        FakeHttpServer fake;
        ScopedServiceSettings scoped(fakeServices(fake.baseUrl()));
        fake.answer("/v1/accounts:signUp",
                    {.body = R"({"idToken":"id-9","refreshToken":"r-9","localId":"u9","email":"bea@example.com"})"});
        fake.answer("/v1/accounts:update", {.status = c.updateStatus, .body = "{}"});
        fake.answer("/v1/accounts:lookup", {.body = R"({"users":[{"localId":"u9"}]})"});
        auto account = makeAccount();

        const AccountUser user = valueOf(account->signUp("bea@example.com", "pw-pw-pw", c.name));

        // Even when the update returns 500 the given name is reported, so the user's name does not
        // depend on the update's answer.
        EXPECT_EQ(user.displayName, c.displayName);
        QList<RecordedRequest> updates;
        for (const RecordedRequest &request : fake.requests())
            if (request.path() == "/v1/accounts:update")
                updates.append(request);
        ASSERT_EQ(updates.size(), c.updateCalls);
        if (c.updateCalls) {
            EXPECT_EQ(jsonOf(updates[0].body),
                      (QJsonObject{{"idToken", "id-9"}, {"displayName", "Bea"}, {"returnSecureToken", false}}));
        }
        // The first request, the sign-up itself, asks for a secure token, while the update sends
        // false.
        EXPECT_EQ(jsonOf(fake.requests().value(0).body).value("returnSecureToken"), true);
    }
}

TEST_F(AccountBackendTest, FailuresMapToCodesInTheTestsOrder)
{
    struct Case {
        int status;
        QByteArray body;
        QString failure;
        const char *why;
    };
    // Builds the service's error shape, an object with code and message, so each case gives only
    // the message text.
    const auto message = [](const char *text) {
        return jsonBytes({{"error", QJsonObject{{"code", 400}, {"message", text}}}});
    };
    // Read together, the cases show markers matched as substrings, so trailing text or a longer
    // word around a marker still matches, and when two markers appear the check made first
    // decides: the exists check before the weak one, the email check before the wrong-credentials
    // one. A reply that is not JSON, not an object, not UTF-8, or lacks a text localId fails with
    // something other than an AccountException.
    const QList<Case> cases{
        {400, message("EMAIL_EXISTS"), "exists", "marker"},
        {400, message("WEAK_PASSWORD : Password should be at least 6 characters"), "weak", "marker with text"},
        {400, message("INVALID_EMAIL"), "email", "marker"},
        {400, message("INVALID_LOGIN_CREDENTIALS"), "wrong", "marker"},
        {400, message("INVALID_PASSWORD"), "wrong", "marker"},
        {400, message("EMAIL_NOT_FOUND"), "wrong", "marker"},
        {400, message("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"), "recent", "marker inside a longer word"},
        {400, message("TOKEN_EXPIRED"), "recent", "marker"},
        {400, message("WEAK_PASSWORD EMAIL_EXISTS"), "exists", "two markers: the first test wins"},
        {400, message("INVALID_PASSWORD INVALID_EMAIL"), "email", "two markers: the first test wins"},
        {400, message("QUOTA_EXCEEDED"), "generic", "unknown message"},
        {400, R"({"error":"EMAIL_EXISTS"})", "generic", "error is a text"},
        {400, "", "generic", "empty error reply"},
        {503, R"({"error":{}})", "generic", "error without message"},
        {502, "<html>bad gateway</html>", "<other>", "not JSON"},
        {200, "[1,2]", "<other>", "not an object"},
        {200, "{\"localId\":\"\xff\"}", "<other>", "not UTF-8"},
        {200, R"({"idToken":"x"})", "<other>", "no localId"},
        {200, R"({"localId":7})", "<other>", "localId not text"},
    };
    // One account serves every case, and each failure must leave it signed out.
    auto account = makeAccount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why + std::string(" ") + c.body.toStdString());
        // Answering the same path again replaces the previous case's reply.
        server.answer("/v1/accounts:signInWithPassword", {.status = c.status, .body = c.body});
        EXPECT_EQ(failureOf(account->signIn("a@b.c", "pw")), c.failure);
        EXPECT_FALSE(account->currentUser());
    }

    // Transport failures: refused, TLS not trusted, past the whole-call limit.
    FakeHttpServer plain(FakeHttpServer::Http);
    // The delay is for the third base, this server, whose reply must come later than the
    // whole-call limit the test expects to hit.
    server.answer("/v1/accounts:signInWithPassword", {.body = "{}", .delayMs = 4000});
    // A closed port refuses the connection and the plain HTTP server addressed as https fails the
    // TLS handshake; every one of the three must surface as "network".
    for (const QUrl &base : {closedLoopbackUrl(), QUrl("https://127.0.0.1:" + QString::number(plain.port())),
                             server.baseUrl()}) {
        SCOPED_TRACE(base.toString().toStdString());
        ScopedServiceSettings scoped(fakeServices(base));
        EXPECT_EQ(failureOf(account->signIn("a@b.c", "pw")), "network");
    }
}

TEST_F(AccountBackendTest, ResetPasswordAsksForTheEmail)
{
    auto account = makeAccount();
    server.answer("/v1/accounts:sendOobCode", {.body = R"({"email":"a@b.c"})"});
    // An empty failure means the future finished without an exception and without being cancelled.
    EXPECT_EQ(failureOf(account->resetPassword("a@b.c")), "");
    EXPECT_EQ(server.requests().value(0).target, "/v1/accounts:sendOobCode?key=test-key");
    EXPECT_EQ(jsonOf(server.requests().value(0).body),
              (QJsonObject{{"requestType", "PASSWORD_RESET"}, {"email", "a@b.c"}}));
}

TEST_F(AccountBackendTest, AnExpiredIdTokenIsRefreshedBeforeADocumentCall)
{
    auto account = makeAccount();
    const AccountUser user = signedIn(*account);
    // Fields arrive typed; integerValue is a string in the reply and stays the string "42" in the
    // map.
    server.answer(kContactPath, {.body = R"({"fields":{"marketingOptIn":{"booleanValue":true},
        "name":{"stringValue":"Ana"},"visits":{"integerValue":"42"}}})"});

    // Still fresh: the token from the sign-in.
    EXPECT_EQ(valueOf(account->loadContact(user)),
              (QVariantMap{{"marketingOptIn", true}, {"name", "Ana"}, {"visits", "42"}}));
    EXPECT_EQ(requestsTo(kContactPath).value(0).header("authorization"), "Bearer id-1");
    // Within the expiry no refresh request is sent.
    EXPECT_TRUE(requestsTo("/v1/token").isEmpty());

    // Past the expiry: refreshed; no refresh_token in the reply keeps the old one.
    clock.at = clock.at.addSecs(3541);
    server.answer("/v1/token", {.body = R"({"id_token":"id-2","expires_in":"600"})"});
    EXPECT_TRUE(valueOf(account->loadContact(user)).has_value());
    const RecordedRequest refresh = requestsTo("/v1/token").value(0);
    EXPECT_EQ(refresh.target, "/v1/token?key=test-key");
    EXPECT_EQ(refresh.header("content-type"), "application/x-www-form-urlencoded");
    // The refresh sends the stored refresh-1 as a form body.
    EXPECT_EQ(refresh.body, "grant_type=refresh_token&refresh_token=refresh-1");
    EXPECT_EQ(requestsTo(kContactPath).value(1).header("authorization"), "Bearer id-2");
    // An expires_in of "600" gives 540 seconds, again sixty short.
    EXPECT_EQ(account->tokenExpiry(), clock.at.addSecs(540));

    // A new refresh token is used in memory, never stored.
    clock.at = clock.at.addSecs(600);
    server.answer("/v1/token", {.body = R"({"id_token":"id-3","refresh_token":"refresh-2","expires_in":3600})"});
    EXPECT_TRUE(valueOf(account->loadContact(user)).has_value());
    // The numeric 3600 gave 3540 seconds; moving 3600 forces a third refresh, which must send
    // refresh-2 kept in memory.
    clock.at = clock.at.addSecs(3600);
    EXPECT_TRUE(valueOf(account->loadContact(user)).has_value());
    EXPECT_EQ(requestsTo("/v1/token").value(2).body, "grant_type=refresh_token&refresh_token=refresh-2");
    // The secret store still holds the first refresh token.
    EXPECT_EQ(secrets->secret("account_refresh_v1"), "refresh-1");
    EXPECT_FALSE(prefsFileBytes().contains("refresh-2"));

    // A missing document reads as none.
    server.answer(kContactPath, {.status = 404, .body = R"({"error":{"code":404,"message":"NOT_FOUND"}})"});
    EXPECT_EQ(valueOf(account->loadContact(user)), std::nullopt);
}

TEST_F(AccountBackendTest, SaveContactWritesOnlyGivenValuesInOrderWithAnEncodedUid)
{
    auto account = makeAccount();
    signedIn(*account);
    // The uid a/b?c has its slash and question mark percent-encoded so it stays one path segment.
    const QByteArray oddPath = "/v1/projects/zuvo-test/databases/(default)/documents/contacts/a%2Fb%3Fc";
    server.answer(oddPath, {.body = "{}"});

    const AccountUser odd{"a/b?c", std::nullopt, std::nullopt, std::nullopt};
    // The null name is left out of both the mask and the fields; the other three values keep their
    // given order.
    EXPECT_EQ(failureOf(account->saveContact(odd, {{"name", QVariant()},
                                                   {"email", "ana@example.com"},
                                                   {"marketingOptIn", false},
                                                   {"visits", qint64(3)}})),
              "");

    const RecordedRequest write = server.requests().last();
    EXPECT_EQ(write.method, "PATCH");
    // Each written field appears once in the update mask, in the same order as the values.
    EXPECT_EQ(write.target, oddPath + "?updateMask.fieldPaths=email&updateMask.fieldPaths=marketingOptIn"
                                      "&updateMask.fieldPaths=visits");
    EXPECT_EQ(write.header("authorization"), "Bearer id-1");
    // The 64-bit integer goes out as an integerValue string, the boolean as booleanValue.
    EXPECT_EQ(jsonOf(write.body), (QJsonObject{{"fields", QJsonObject{
                                                    {"email", QJsonObject{{"stringValue", "ana@example.com"}}},
                                                    {"marketingOptIn", QJsonObject{{"booleanValue", false}}},
                                                    {"visits", QJsonObject{{"integerValue", "3"}}}}}}));

    // Failures are swallowed.
    server.answer(oddPath, {.status = 500, .body = "not json"});
    // A 500 with a non-JSON body still finishes without failure.
    EXPECT_EQ(failureOf(account->saveContact(odd, {{"email", "x"}})), "");
}

TEST_F(AccountBackendTest, StoreContactWritesTheSignInRecord)
{
    auto account = makeAccount();
    const AccountUser user = signedIn(*account);
    server.answer(kContactPath, {.body = "{}"});
    // The clock gets milliseconds so the timestamp check covers their formatting.
    clock.at = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5, 250), Qt::UTC);

    struct Case {
        bool isNew, marketing;
        QByteArray mask;
    };
    // The mask is read from the query by stripping each updateMask.fieldPaths= and turning & into
    // commas; the new account with marketing consent adds createdAt, marketingOptIn and
    // marketingOptInAt to the five fields both records carry.
    for (const Case &c : {Case{false, false, "email,name,lang,source,lastLoginAt"},
                          Case{true, true, "email,name,lang,source,lastLoginAt,createdAt,marketingOptIn,marketingOptInAt"}}) {
        // The Spanish locale passed here, not the account's English one, decides the lang field.
        EXPECT_EQ(failureOf(storeContact(*account, user, c.isNew, c.marketing, clock,
                                         QLocale(QLocale::Spanish, QLocale::Spain))),
                  "");
        const RecordedRequest write = server.requests().last();
        QByteArray query = write.target.mid(write.target.indexOf('?') + 1);
        EXPECT_EQ(query.replace("updateMask.fieldPaths=", "").replace('&', ','), c.mask);
        const QJsonObject fields = jsonOf(write.body).value("fields").toObject();
        EXPECT_EQ(fields.value("lang").toObject().value("stringValue"), "es");
        EXPECT_EQ(fields.value("source").toObject().value("stringValue"), "web");
        // The timestamp is written in UTC with milliseconds and a trailing Z.
        EXPECT_EQ(fields.value("lastLoginAt").toObject().value("stringValue"), "2026-03-01T12:00:05.250Z");
        if (c.marketing) {
            EXPECT_EQ(fields.value("marketingOptIn").toObject().value("booleanValue"), true);
        }
    }
}

TEST_F(AccountBackendTest, DeletionNeedsAFreshTokenAndOutlivesAFailingContactDelete)
{
    auto account = makeAccount();
    const AccountUser user = signedIn(*account);

    // The token cannot be refreshed: "recent", nothing deleted, still signed in.
    clock.at = clock.at.addSecs(4000);
    server.answer("/v1/token", {.status = 400, .body = R"({"error":{"message":"TOKEN_EXPIRED"}})"});
    // The TOKEN_EXPIRED refusal maps to "recent", and neither the document nor the account delete
    // is sent.
    EXPECT_EQ(failureOf(account->deleteAccount(user)), "recent");
    EXPECT_TRUE(requestsTo(kContactPath).isEmpty());
    EXPECT_TRUE(requestsTo("/v1/accounts:delete").isEmpty());
    EXPECT_EQ(account->currentUser(), user);
    // With the refresh failing, a contact read returns no document instead of failing.
    EXPECT_EQ(valueOf(account->loadContact(user)), std::nullopt);

    // The document cannot be deleted; the account still is.
    server.answer("/v1/token", {.body = R"({"id_token":"id-5"})"});
    server.answer(kContactPath, {.status = 500, .body = "{}"});
    server.answer("/v1/accounts:delete", {.body = "{}"});
    // The document delete fails with 500, yet the account delete is still sent and the whole call
    // succeeds.
    EXPECT_EQ(failureOf(account->deleteAccount(user)), "");
    EXPECT_EQ(requestsTo(kContactPath).last().method, "DELETE");
    EXPECT_EQ(requestsTo(kContactPath).last().header("authorization"), "Bearer id-5");
    EXPECT_EQ(jsonOf(requestsTo("/v1/accounts:delete").value(0).body), (QJsonObject{{"idToken", "id-5"}}));
    // A successful deletion clears the user, the saved session and the stored refresh token.
    EXPECT_FALSE(account->currentUser());
    EXPECT_FALSE(store->contains("account_session_v1"));
    EXPECT_FALSE(secrets->secret("account_refresh_v1"));

    // A refused account deletion reaches the caller, still signed in.
    const AccountUser again = signedIn(*account);
    // Here the token from the new sign-in is still fresh; CREDENTIAL_TOO_OLD is matched as a
    // marker and gives "recent", leaving the user signed in.
    server.answer("/v1/accounts:delete", {.status = 400, .body = R"({"error":{"message":"CREDENTIAL_TOO_OLD"}})"});
    EXPECT_EQ(failureOf(account->deleteAccount(again)), "recent");
    EXPECT_EQ(account->currentUser(), again);
}

TEST_F(AccountBackendTest, ARestartShowsTheUserAtOnceAndRefreshesFromTheKeyringOnFirstUse)
{
    AccountUser user;
    {
        auto first = makeAccount();
        user = signedIn(*first);
    }
    const qsizetype before = server.requests().size();
    // Counting secret reads from zero shows when the restored account first touches the secret
    // store.
    secrets->reads = 0;

    auto account = makeAccount();
    QSignalSpy changes(account.get(), &AccountBackend::changed);
    // The user comes from the preference store before any request or secret read.
    EXPECT_EQ(account->currentUser(), user); // before any request
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(secrets->reads, 0); // a locked keyring asks only when needed
    // The restored user is announced once through changed after construction, since the spy is
    // attached only after makeAccount returns.
    ASSERT_TRUE(waitFor([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes[0][0].value<User>(), user);

    // The restored account has no id token, so its first document call refreshes with the refresh
    // token read from the secret store.
    server.answer("/v1/token", {.body = R"({"id_token":"id-7","expires_in":"3600"})"});
    server.answer(kContactPath, {.body = R"({"fields":{}})"});
    EXPECT_EQ(valueOf(account->loadContact(user)), QVariantMap());
    EXPECT_EQ(requestsTo("/v1/token").value(0).body, "grant_type=refresh_token&refresh_token=refresh-1");
    EXPECT_EQ(requestsTo(kContactPath).last().header("authorization"), "Bearer id-7");
    valueOf(account->loadContact(user));
    // The second call does not read the secret store again.
    EXPECT_EQ(secrets->reads, 1);

    // Signed out: gone from both places; the next start is signed out.
    EXPECT_EQ(failureOf(account->signOut()), "");
    EXPECT_FALSE(account->currentUser());
    ASSERT_TRUE(waitFor([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes[1][0].value<User>(), std::nullopt);
    // A fresh account after sign-out finds no saved session.
    EXPECT_FALSE(makeAccount()->currentUser());
    EXPECT_FALSE(secrets->secret("account_refresh_v1"));
}

TEST_F(AccountBackendTest, WithoutAKeyringTheSignInLastsThisRunOnly)
{
    // With the secret store unavailable the session is not saved at all, rather than saved without
    // its token.
    secrets->setAvailable(false);
    auto account = makeAccount();
    const AccountUser user = signedIn(*account);
    EXPECT_EQ(account->currentUser(), user);
    EXPECT_FALSE(store->contains("account_session_v1"));
    EXPECT_FALSE(prefsFileBytes().contains("refresh-1"));
    EXPECT_FALSE(makeAccount()->currentUser());

    // A restored user whose keyring is gone has no token: the no-token paths.
    secrets->setAvailable(true);
    // Writes a session by hand while the secret store is available but holds no refresh token.
    store->setString("account_session_v1", R"({"refresh":null,"uid":"u1","email":null,"name":null,"photo":null})");
    auto restored = makeAccount();
    ASSERT_TRUE(restored->currentUser());
    // Without a token no refresh is tried: the read returns no document and deletion fails with
    // "recent".
    EXPECT_EQ(valueOf(restored->loadContact(user)), std::nullopt);
    EXPECT_EQ(failureOf(restored->deleteAccount(user)), "recent");
    EXPECT_TRUE(requestsTo("/v1/token").isEmpty());
}

TEST_F(AccountBackendTest, ABadStoredSignInStaysSignedOut)
{
    // Not JSON, not an object, no uid, a numeric uid and a null uid are each rejected, and no
    // changed is emitted even after queued work runs.
    for (const char *stored : {"not json", "[1]", R"({"email":"a@b.c"})", R"({"uid":5})", R"({"uid":null})"}) {
        SCOPED_TRACE(stored);
        store->setString("account_session_v1", stored);
        auto account = makeAccount();
        QSignalSpy changes(account.get(), &AccountBackend::changed);
        EXPECT_FALSE(account->currentUser());
        runQueuedWork();
        EXPECT_EQ(changes.size(), 0);
    }
    // A text uid is enough; a field of the wrong type, like the numeric email, reads as absent
    // while the other fields are kept.
    store->setString("account_session_v1", R"({"uid":"u2","email":3,"name":"Zoe"})");
    EXPECT_EQ(makeAccount()->currentUser(), (AccountUser{"u2", std::nullopt, "Zoe", std::nullopt}));
}

TEST_F(AccountBackendTest, ABuildWithoutAccountSettingsSendsNothing)
{
    // A user signed in with a configured build, and its refresh token.
    AccountUser user;
    {
        auto first = makeAccount();
        user = signedIn(*first);
    }
    // Requests are counted after the sign-in so the loop can show that nothing more is sent.
    const qsizetype before = server.requests().size();

    // Without the key or without the project, as a build given no sign-in settings.
    for (const char *missing : {"key", "project"}) {
        SCOPED_TRACE(missing);
        // Clears either the service key or the project id in a copy of the loopback settings.
        ServiceSettings settings = fakeServices(server.baseUrl());
        (QLatin1String(missing) == "key" ? settings.signIn.apiKey : settings.signIn.projectId).clear();
        ScopedServiceSettings scoped(settings);
        bool browserOpened = false;
        // The opener records whether a browser was asked for.
        auto account = makeAccount([&](const QUrl &) { return browserOpened = true; });

        // Each network operation fails with "generic" or reads as empty without a single request;
        // saving still reports success, and deletion fails with some code.
        EXPECT_EQ(failureOf(account->signIn("ana@example.com", "secret-pw")), "generic");
        EXPECT_EQ(failureOf(account->signUp("ana@example.com", "secret-pw", "Ana")), "generic");
        EXPECT_EQ(failureOf(account->resetPassword("ana@example.com")), "generic");
        EXPECT_EQ(failureOf(account->signInWithGoogle()), "generic");
        EXPECT_EQ(valueOf(account->loadContact(user)), std::nullopt);
        EXPECT_EQ(failureOf(account->saveContact(user, {{"marketingOptIn", true}})), "");
        EXPECT_NE(failureOf(account->deleteAccount(user)), "");
        EXPECT_FALSE(browserOpened);
        EXPECT_EQ(server.requests().size(), before);
    }
}

} // namespace
} // namespace zuvo::test
