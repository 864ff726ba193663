#pragma once

#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace zuvo {

class AppState;
class PreferenceStore;

// The user's stored signature, a PNG with a transparent background, for the
// whole run; across runs it is the preference "signature_png_v1" (Base64,
// standard alphabet). A picture, not a credential, so a preference is enough.
// Only this class reads or writes that key. Interface thread.
class SignatureNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "signature_png_v1";

    // Reads the preference once: missing, empty or not strict Base64 is no
    // signature, and the stored text is left as it is.
    explicit SignatureNotifier(PreferenceStore &store, QObject *parent = nullptr);

    // The holder of the running state container, made on first use.
    static SignatureNotifier &of(AppState &state);

    // The PNG bytes a stored value stands for, or none.
    static std::optional<QByteArray> decodeStored(const QString &value);

    const std::optional<QByteArray> &png() const { return m_png; }

    // Takes `png` at once (every reader sees it), then writes the preference;
    // the answer is whether the write succeeded. After a failed write the
    // signature is still kept for this run.
    WorkerFuture<bool> save(const QByteArray &png);

signals:
    void changed();

private:
    PreferenceStore &m_store;
    std::optional<QByteArray> m_png;
};

} // namespace zuvo
