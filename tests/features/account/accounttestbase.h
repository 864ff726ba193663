#pragma once

#include "core/preferencestore.h"
#include "features/account/restaccount.h"
#include "support/fakehttpserver.h"
#include "support/loopbackservices.h"
#include "support/memorysecretstore.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zuvo::test {

// A clock that stands still until a test moves it.
struct FixedClock final : Clock {
    QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QDateTime now() const override { return at; }
};

inline QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonObject jsonOf(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// An account backend against HTTPS fakes of the identity, token and document
// services (all on one loopback server), a keyring double and a fixed clock.
class AccountTestBase : public ::testing::Test {
protected:
    void SetUp() override { trustTestAuthority(); }

    // The loopback settings carry the key "test-key" and the project "zuvo-test".
    static ServiceSettings fakeServices(const QUrl &base) { return loopbackServices(base); }

    std::unique_ptr<RestAccount> makeAccount(std::function<bool(const QUrl &)> opener = {})
    {
        RestAccount::Options options;
        options.clock = &clock;
        options.openBrowser = opener ? std::move(opener) : [](const QUrl &) { return false; };
        options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return std::make_unique<RestAccount>(*store, secrets, options);
    }

    // The outcome of a future: its value, or the code of its failure
    // ("<other>" for a failure that is not an AccountException).
    template <typename T> static bool finish(const QFuture<T> &future)
    {
        return waitFor([&] { return future.isFinished(); });
    }
    template <typename T> static QString failureOf(QFuture<T> future)
    {
        if (!finish(future))
            return QStringLiteral("<running>");
        try {
            future.waitForFinished();
            if constexpr (!std::is_void_v<T>)
                (void)future.result();
        } catch (const AccountException &error) {
            return error.code();
        } catch (...) {
            return QStringLiteral("<other>");
        }
        return future.isCanceled() ? QStringLiteral("<cancelled>") : QString();
    }
    template <typename T> static T valueOf(QFuture<T> future)
    {
        EXPECT_TRUE(finish(future));
        return future.result(); // rethrows a failure: the test fails with it
    }

    // The fakes answer a password sign-in for "u1" with tokens "id-1" and
    // "refresh-1", and an empty lookup.
    void answerSignIn(const QJsonObject &extra = {})
    {
        QJsonObject reply{{"idToken", "id-1"},          {"refreshToken", "refresh-1"}, {"expiresIn", "3600"},
                          {"localId", "u1"},            {"email", "ana@example.com"},  {"displayName", "Ana"},
                          {"photoUrl", "https://p/1"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            reply.insert(it.key(), it.value());
        server.answer("/v1/accounts:signInWithPassword", {.body = jsonBytes(reply)});
        server.answer("/v1/accounts:lookup", {.body = R"({"users":[{"localId":"u1"}]})"});
    }
    AccountUser signedIn(RestAccount &account)
    {
        answerSignIn();
        return valueOf(account.signIn("ana@example.com", "secret-pw"));
    }

    QList<RecordedRequest> requestsTo(const QByteArray &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests())
            if (request.path() == path)
                found.append(request);
        return found;
    }
    QByteArray prefsFileBytes() const
    {
        PreferenceStore::waitForWrites(); // the store writes on its background writer
        QFile file(store->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static inline const QByteArray kContactPath = "/v1/projects/zuvo-test/databases/(default)/documents/contacts/u1";

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath("prefs.json"));
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    FixedClock clock;
    FakeHttpServer server;
    ScopedServiceSettings services{fakeServices(server.baseUrl())};
};

} // namespace zuvo::test
