/*
 * Wraps QtKeychain's asynchronous jobs in QFutures. Each method builds a job for one key under the
 * store's service name and hands it to run, which starts the job and resolves a promise when its
 * finished signal comes. Failures other than a missing entry are logged with the library's
 * message.
 */
#include "keychainsecretstore.h"

#include <QDebug>
#include <QPromise>

#include <qt6keychain/keychain.h>

#include <memory>

namespace zuvo {
namespace {

// Starts `job` (which deletes itself when done) and answers through `take`.
template <typename T, typename Job, typename Take> QFuture<T> run(Job *job, Take take)
{
    // The promise is shared because the lambda that resolves it is copied into the connection and
    // outlives this call.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    job->setAutoDelete(true);
    // Without this the library may store the secret in a plain file where no keyring exists.
    job->setInsecureFallback(false);
    // With the job as context, the connection goes away with the job when it deletes itself after
    // finishing.
    QObject::connect(job, &QKeychain::Job::finished, job, [promise, take](QKeychain::Job *done) {
        // A missing entry is an ordinary answer, not worth a warning.
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            qWarning().noquote() << "Keyring:" << done->errorString(); // never the secret
        promise->addResult(take(static_cast<Job *>(done)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QFuture<std::optional<QString>> KeychainSecretStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    return run<std::optional<QString>>(job, [](QKeychain::ReadPasswordJob *done) -> std::optional<QString> {
        // An empty stored text reads the same as no entry.
        if (done->error() != QKeychain::NoError || done->textData().isEmpty())
            return std::nullopt;
        return done->textData();
    });
}

QFuture<bool> KeychainSecretStore::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    return run<bool>(job, [](QKeychain::WritePasswordJob *done) { return done->error() == QKeychain::NoError; });
}

QFuture<bool> KeychainSecretStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    // Removing a key that is not there counts as done.
    return run<bool>(job, [](QKeychain::DeletePasswordJob *done) {
        return done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
    });
}

} // namespace zuvo
