/*
 * Answers every SecretStore call from an in-memory hash with a future that is already finished.
 * Secrets stay in the hash while the store is unavailable, so making it available again shows them
 * once more.
 */
#pragma once

#include "features/account/secretstore.h"

#include <QHash>
#include <QFuture>

namespace zuvo::test {

// The keyring double: secrets in a hash; setAvailable(false) acts like a
// machine without a keyring (reads none, writes refused).
class MemorySecretStore final : public SecretStore {
public:
    QFuture<std::optional<QString>> read(const QString &key) override
    {
        // Counted before the availability check, so reads made while unavailable still count.
        ++reads;
        if (!m_available || !m_secrets.contains(key))
            return QtFuture::makeReadyFuture(std::optional<QString>());
        return QtFuture::makeReadyFuture(std::optional<QString>(m_secrets.value(key)));
    }
    QFuture<bool> write(const QString &key, const QString &secret) override
    {
        if (m_available)
            m_secrets.insert(key, secret);
        return QtFuture::makeReadyFuture(m_available);
    }
    QFuture<bool> remove(const QString &key) override
    {
        if (m_available)
            m_secrets.remove(key);
        return QtFuture::makeReadyFuture(m_available);
    }

    void setAvailable(bool available) { m_available = available; }
    // Reads the hash directly: it is not counted in reads and not hidden by setAvailable(false),
    // so a test can see what a write left behind.
    std::optional<QString> secret(const QString &key) const
    {
        return m_secrets.contains(key) ? std::optional<QString>(m_secrets.value(key)) : std::nullopt;
    }

    int reads = 0;

private:
    QHash<QString, QString> m_secrets;
    bool m_available = true;
};

} // namespace zuvo::test
