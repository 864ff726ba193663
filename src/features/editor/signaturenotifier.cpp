/*
 * Keeps the user's signature PNG in memory for the run and mirrors it to a preference as Base64.
 * The constructor decodes the preference once, of() hands out the one notifier owned by the
 * AppState, and save() updates memory and emits changed() before the store write begins.
 */
#include "signaturenotifier.h"

#include "core/appstate.h"
#include "core/preferencestore.h"

namespace zuvo {

SignatureNotifier::SignatureNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_png(decodeStored(store.getString(QString::fromLatin1(kKey))))
{
}

SignatureNotifier &SignatureNotifier::of(AppState &state)
{
    // An empty name matches any SignatureNotifier, and only direct children count. The one made
    // below is parented to the state, so every later call finds and reuses it.
    if (auto *existing = state.findChild<SignatureNotifier *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new SignatureNotifier(state.sharedPrefs(), &state);
}

std::optional<QByteArray> SignatureNotifier::decodeStored(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters beyond Latin-1 into '?', which the strict
    // decoder refuses as well.
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return std::move(decoded.decoded);
}

WorkerFuture<bool> SignatureNotifier::save(const QByteArray &png)
{
    m_png = png;
    // Listeners hear of the new picture before the write starts, so they never wait on the store.
    emit changed();
    return m_store.setString(QString::fromLatin1(kKey), QString::fromLatin1(png.toBase64()));
}

} // namespace zuvo
