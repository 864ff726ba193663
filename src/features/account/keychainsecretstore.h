#pragma once

#include "secretstore.h"

namespace zuvo {

// The desktop keyring (Secret Service or KWallet) through QtKeychain, under
// one service name. Never falls back to a plain-text file: without a keyring
// every write answers false. Interface thread.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QFuture<std::optional<QString>> read(const QString &key) override;
    QFuture<bool> write(const QString &key, const QString &secret) override;
    QFuture<bool> remove(const QString &key) override;

private:
    QString m_service;
};

} // namespace zuvo
