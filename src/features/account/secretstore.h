#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace zuvo {

// Where the account keeps its secrets: the desktop keyring in the app, an
// in-memory double in tests. Every operation completes later on the
// interface thread and never fails: a locked, refused or missing keyring
// reads as none and writes as false. Interface thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret under `key`, none when absent or unreadable.
    virtual QFuture<std::optional<QString>> read(const QString &key) = 0;
    // Whether the secret was stored.
    virtual QFuture<bool> write(const QString &key, const QString &secret) = 0;
    // Whether the key is gone afterwards (absent counts as gone).
    virtual QFuture<bool> remove(const QString &key) = 0;
};

} // namespace zuvo
