/*
 * Shared support for the update feature's tests: a clock pinned to one instant, a helper that
 * waits on a QFuture and records its value or its UpdateException, SHA-256 and manifest-body
 * builders, and a gtest fixture. The fixture's constructor trusts the test certificate authority.
 * Its members then start a fake HTTPS server, install service settings aimed at it for the
 * fixture's lifetime, and make a temporary directory.
 */
#pragma once

#include "core/clock.h"
#include "features/update/updateexception.h"
#include "support/fakehttpserver.h"
#include "support/loopbackservices.h"
#include "support/qtprinters.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

namespace zuvo::test {

struct FixedClock final : Clock {
    // Each now() call returns this same instant unless a test reassigns it, so time-dependent code
    // is repeatable.
    QDateTime at = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    QDateTime now() const override { return at; }
};

// What a finished future gave: its value, or the UpdateException's text.
template <typename T> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value; // true for a void future that worked
    std::optional<UpdateFailure> failure;
    QString message;
    bool finished = false;
};

template <typename T> Outcome<T> await(QFuture<T> future)
{
    Outcome<T> outcome;
    // If waitFor gives up, finished stays false and both value and failure stay empty.
    outcome.finished = waitFor([&] { return future.isFinished(); });
    if (!outcome.finished)
        return outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            // For a void future, waitForFinished rethrows a stored exception; result() does the
            // same for valued futures.
            future.waitForFinished();
            outcome.value = true;
        } else {
            outcome.value = future.result();
        }
    } catch (const UpdateException &e) {
        outcome.failure = e.failure();
        outcome.message = e.message().value_or(QString());
    }
    return outcome;
}

inline QString sha256Hex(const QByteArray &bytes)
{
    // Gives 64 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QByteArray manifestBody(const QJsonObject &latest)
{
    // Compact JSON, e.g. {"latest":{...}} with no whitespace.
    return QJsonDocument(QJsonObject{{"latest", latest}}).toJson(QJsonDocument::Compact);
}

// The HTTPS fake with "localhost" as the allowed download host, so the same
// server is also reachable as a foreign host ("127.0.0.1").
class UpdateTestBase : public ::testing::Test {
protected:
    UpdateTestBase() { trustTestAuthority(); }

    static ServiceSettings settingsFor(const FakeHttpServer &server)
    {
        ServiceSettings settings = loopbackServices(server.baseUrl());
        settings.downloadHost = "localhost";
        settings.updateLaunchDelay = std::chrono::milliseconds(300);
        return settings;
    }
    // The fake's address under the allowed name.
    QUrl allowed(const QByteArray &path) const
    {
        // Same port as the fake, reached under "localhost" rather than the server's own address.
        return QUrl(QStringLiteral("https://localhost:%1").arg(server.port()) + QString::fromLatin1(path));
    }
    QUrl foreign(const QByteArray &path) const { return server.url(path); }

    FakeHttpServer server;
    // Built from server, so server must stay declared above it.
    ScopedServiceSettings services{settingsFor(server)};
    QTemporaryDir dir;
};

} // namespace zuvo::test
