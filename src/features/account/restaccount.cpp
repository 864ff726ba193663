/*
 * Account backend that talks to the identity, token and document REST services. It supports
 * password sign-in, sign-up and a browser sign-in, and reads and writes the user's contact
 * document. Every request goes through call(), which reads the current settings, sets timeouts and
 * a body cap, and hands the reply to readReply(). readReply() returns a JSON object or throws.
 * Each sign-in path ends in adopt(), which bumps m_session, replaces the in-memory user and
 * tokens, announces the change, then calls persist() to save the refresh token and the user.
 * Continuations capture m_session so that an answer arriving after a later sign-in or sign-out is
 * dropped, and the browser sign-in runs as at most one Attempt at a time.
 */
#include "restaccount.h"
#include "concurrency/futurecontext.h"

#include "signinbridge.h"

#include "net/httprequest.h"
#include "core/preferencestore.h"

#include <QDebug>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPromise>
#include <QStringDecoder>

#include <stdexcept>

namespace zuvo {

// One browser sign-in: ends once, by its result, a failure or a cancel.
struct RestAccount::Attempt {
    // The future handed out by signInWithGoogle(). It is started before any check, so
    // finishAttempt() can always set an exception or a result and then finish it.
    QPromise<AccountUser> promise;
    // Guarded pointer: it reads null once the bridge object is gone, so finishAttempt() only
    // closes a bridge that still exists.
    QPointer<SignInBridge> bridge;
    // Set only by finishAttempt(). The result continuations and adopt() check it, so a cancelled
    // or replaced attempt never becomes the signed-in user.
    bool done = false;
};

namespace {

// Used as the response body cap. A bigger reply arrives as HttpFailure::tooLarge, and readReply()
// turns that into a std::runtime_error rather than an AccountException.
constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

template <typename T> QFuture<T> ready(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// Only a JSON string counts. A number, null or missing value gives nullopt, so a numeric "localId"
// makes adopt() throw.
std::optional<QString> text(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Writes JSON null for nullopt, so the stored session keeps every key even when the value is
// absent.
QJsonValue json(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A path on a base address, keeping any path the base has. `path` is
// already percent-encoded.
QUrl onBase(const QUrl &base, const QByteArray &path, const QByteArray &query = {})
{
    QByteArray address = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (address.endsWith('/'))
        address.chop(1);
    address += path;
    if (!query.isEmpty())
        address += '?' + query;
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

// The reply of one account call as a JSON object, or the failure it stands for.
QJsonObject readReply(const HttpResponse &response)
{
    // Only tooLarge and the transport failures are told apart here. Transport failures become the
    // "network" code; tooLarge is a plain runtime_error.
    switch (response.failure) {
    case HttpFailure::none:
        break;
    case HttpFailure::tooLarge:
        throw std::runtime_error("account reply too large");
    default: // time-out, TLS, refused, reset
        throw AccountException(QStringLiteral("network"));
    }
    // Decodes the whole body in one pass. Any invalid UTF-8 sequence sets hasError().
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString body = decoder(response.body);
    if (decoder.hasError())
        throw std::runtime_error("account reply is not UTF-8");
    QJsonObject reply;
    // An empty body stays an empty object, so a 2xx reply with no content still succeeds. The body
    // is parsed before the status is looked at, so an error status with a non-JSON body throws
    // runtime_error, not AccountException.
    if (!body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw std::runtime_error("account reply is not a JSON object");
        reply = document.object();
    }
    // Any status below 400, including 3xx, counts as success.
    if (response.status < 400)
        return reply;
    // Example: {"error":{"message":"WEAK_PASSWORD : ..."}} maps to "weak". A missing or non-object
    // "error" gives an empty message, which maps to "generic".
    const QJsonValue error = reply.value(QStringLiteral("error"));
    const QString message = error.isObject() ? error.toObject().value(QStringLiteral("message")).toString() : QString();
    throw AccountException(RestAccount::errorCode(message));
}

} // namespace

// m_expiry starts at the epoch, so no ID token counts as fresh until a sign-in or refresh sets a
// real time.
RestAccount::RestAccount(PreferenceStore &store, std::shared_ptr<SecretStore> secrets, Options options,
                         QObject *parent)
    : AccountBackend(parent), m_store(store), m_secrets(std::move(secrets)), m_options(std::move(options)),
      m_expiry(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
{
    // An empty openBrowser falls back to the desktop URL handler, so tests can inject their own
    // opener.
    if (!m_options.openBrowser)
        m_options.openBrowser = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    // Runs before the constructor returns, so currentUser() already shows a stored user. Its
    // changed() signal is queued.
    restore();
}

RestAccount::~RestAccount()
{
    // A browser sign-in still running when the backend goes away is failed with "cancelled", so
    // its future finishes instead of staying open.
    if (m_attempt)
        finishAttempt(m_attempt, std::make_exception_ptr(AccountException(QStringLiteral("cancelled"))), {});
}

QString RestAccount::errorCode(const QString &message)
{
    // Markers are matched as substrings, group by group in list order, and the first match wins.
    // Example: a message containing "TOKEN_EXPIRED" gives "recent"; a message matching nothing
    // gives "generic".
    static const QList<QPair<QStringList, QString>> markers{
        {{QStringLiteral("EMAIL_EXISTS")}, QStringLiteral("exists")},
        {{QStringLiteral("WEAK_PASSWORD")}, QStringLiteral("weak")},
        {{QStringLiteral("INVALID_EMAIL")}, QStringLiteral("email")},
        {{QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("INVALID_PASSWORD"),
          QStringLiteral("EMAIL_NOT_FOUND")},
         QStringLiteral("wrong")},
        {{QStringLiteral("CREDENTIAL_TOO_OLD"), QStringLiteral("TOKEN_EXPIRED")}, QStringLiteral("recent")},
    };
    for (const auto &[texts, code] : markers)
        for (const QString &marker : texts)
            if (message.contains(marker))
                return code;
    return QStringLiteral("generic");
}

QJsonObject RestAccount::field(const QVariant &value)
{
    // Every integer type goes out as decimal text under integerValue, e.g. 3 becomes
    // {"integerValue":"3"}. Doubles and all other types fall to stringValue, so 1.5 becomes
    // {"stringValue":"1.5"}.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {{QStringLiteral("booleanValue"), value.toBool()}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return {{QStringLiteral("integerValue"), value.toString()}};
    default:
        return {{QStringLiteral("stringValue"), value.toString()}};
    }
}

QUrl RestAccount::contactAddress(const QString &uid, const QStringList &mask) const
{
    const ServiceSettings settings = m_options.settings();
    // Single segments: an id holding "/" or "?" must not move the address.
    const QByteArray path = "/v1/projects/" + QUrl::toPercentEncoding(settings.signIn.projectId) +
                            "/databases/(default)/documents/contacts/" + QUrl::toPercentEncoding(uid);
    // One pair per name. Example: {"promo","name"} gives
    // "updateMask.fieldPaths=promo&updateMask.fieldPaths=name". With an empty mask the address has
    // no query at all.
    QByteArrayList pairs;
    for (const QString &name : mask)
        pairs.append("updateMask.fieldPaths=" + QUrl::toPercentEncoding(name));
    return onBase(settings.documentBase, path, pairs.join('&'));
}

QUrl RestAccount::identityAddress(const QString &operation) const
{
    const ServiceSettings settings = m_options.settings();
    // The operation is appended unencoded after "accounts:", e.g. "lookup" gives
    // "/v1/accounts:lookup?key=…". Only fixed operation names are passed here.
    return onBase(settings.identityBase, "/v1/accounts:" + operation.toLatin1(),
                  "key=" + QUrl::toPercentEncoding(settings.signIn.apiKey));
}

QFuture<QJsonObject> RestAccount::call(const QByteArray &method, const QUrl &address, const QByteArray &body,
                                       const QByteArray &contentType, const Headers &headers)
{
    const ServiceSettings settings = m_options.settings();
    // A build without the account settings would send keyless requests the
    // service can only refuse.
    if (!settings.accountConfigured())
        return failedFuture(
            std::make_exception_ptr(AccountException(QStringLiteral("generic"))));
    // Extra headers are set raw, e.g. the Authorization bearer used by the contact calls.
    QNetworkRequest request(address);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Both timeouts come from the settings read for this call, so a settings change applies to the
    // next request.
    HttpOptions options;
    options.timeouts.connect = settings.accountConnectTimeout;
    options.timeouts.whole = settings.accountCallTimeout;
    options.maxBodyBytes = kMaxReplyBytes;
    // The continuation runs with this backend as its context. readReply() throwing fails the
    // returned future.
    return HttpRequest::send(method, request, body, options)
        .then(this, [](const HttpResponse &response) { return readReply(response); });
}

QFuture<QJsonObject> RestAccount::callJson(const QUrl &address, const QJsonObject &body)
{
    return call("POST", address, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

// Falls back to 3600 s when the value is missing, fractional or not numeric text. It accepts a
// whole JSON number or decimal text, and ends the token 60 s early. Example: "3600" gives now +
// 3540 s; the browser path's "3000" gives now + 2940 s.
QDateTime RestAccount::expiryIn(const QJsonValue &value) const
{
    qint64 seconds = 3600;
    if (value.isDouble() && value.toDouble() == double(value.toInteger())) {
        seconds = value.toInteger();
    } else if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        if (ok)
            seconds = parsed;
    }
    return m_options.clock->now().addSecs(seconds - 60);
}

QFuture<std::optional<QString>> RestAccount::token()
{
    if (m_refresh.isEmpty()) {
        // A restored sign-in: the refresh token waits in the keyring, asked
        // for once, when first needed (a locked keyring prompts then).
        if (!m_user || m_keyringRead)
            return ready(std::optional<QString>());
        // Set before the read starts, so the keyring is asked at most once per run.
        m_keyringRead = true;
        const quint64 session = m_session;
        return m_secrets->read(QString::fromLatin1(kRefreshKey))
            .then(this,
                  [this, session](const std::optional<QString> &secret) {
                      // A sign-out or a new sign-in happened during the read, so this secret
                      // belongs to a stale session.
                      if (session != m_session || !m_user)
                          return ready(std::optional<QString>());
                      // Kept only if memory is still empty. Memory may have been filled meanwhile,
                      // e.g. by adopt() in the same session.
                      if (m_refresh.isEmpty() && secret)
                          m_refresh = *secret;
                      if (m_refresh.isEmpty())
                          return ready(std::optional<QString>());
                      // A refresh token from the keyring comes with no ID token, so it is always
                      // exchanged first.
                      return refresh();
                  })
            .unwrap();
    }
    // Reuses the ID token until its shortened expiry has passed.
    if (m_idToken && m_options.clock->now() < m_expiry)
        return ready(m_idToken);
    return refresh();
}

QFuture<std::optional<QString>> RestAccount::refresh()
{
    const ServiceSettings settings = m_options.settings();
    // The token endpoint takes a form body, not JSON, hence call() with the form content type
    // instead of callJson().
    const QUrl address = onBase(settings.tokenBase, "/v1/token", "key=" + QUrl::toPercentEncoding(settings.signIn.apiKey));
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(m_refresh);
    const quint64 session = m_session;
    return call("POST", address, form, "application/x-www-form-urlencoded")
        .then(this,
              [this, session](const QJsonObject &reply) -> std::optional<QString> {
                  const std::optional<QString> idToken = text(reply.value(QStringLiteral("id_token")));
                  if (session != m_session) // signed out or in again meanwhile
                      return std::nullopt;
                  // A reply without "id_token" clears the in-memory ID token, and the caller gets
                  // nullopt.
                  m_idToken = idToken;
                  // Used from now on, but not stored: the stored one still works.
                  if (const auto renewed = text(reply.value(QStringLiteral("refresh_token"))))
                      m_refresh = *renewed;
                  m_expiry = expiryIn(reply.value(QStringLiteral("expires_in")));
                  return m_idToken;
              })
        .onFailed(this, [](const AccountException &) { return std::optional<QString>(); });
}

QFuture<AccountUser> RestAccount::adopt(const QJsonObject &reply, const std::optional<QString> &name,
                                        std::shared_ptr<Attempt> attempt)
{
    // Checked first, so a bad reply changes nothing.
    const std::optional<QString> uid = text(reply.value(QStringLiteral("localId")));
    // The throw fails the returned future, and no state has been touched yet.
    if (!uid)
        throw std::runtime_error("sign-in reply without a user id");
    const std::optional<QString> idToken = text(reply.value(QStringLiteral("idToken")));
    const std::optional<QString> refreshToken = text(reply.value(QStringLiteral("refreshToken")));
    // Taken from this reply now, before the lookup round trip.
    const QDateTime expiry = expiryIn(reply.value(QStringLiteral("expiresIn")));
    AccountUser user{*uid, text(reply.value(QStringLiteral("email"))),
                     text(reply.value(QStringLiteral("displayName"))), text(reply.value(QStringLiteral("photoUrl")))};
    // The service's own name wins; `name` only fills a gap.
    if (!user.displayName)
        user.displayName = name;

    // A failed lookup becomes an empty object. Its "users" array is then missing, at(0) reads as
    // an empty object, and the user built from the reply stands.
    QFuture<QJsonObject> lookup =
        callJson(identityAddress(QStringLiteral("lookup")), {{QStringLiteral("idToken"), json(idToken)}})
            .onFailed([] { return QJsonObject(); });
    return lookup
        .then(this,
              [this, user, idToken, refreshToken, expiry, attempt](const QJsonObject &found) mutable {
                  // A browser attempt that finished while the lookup ran must not replace the
                  // signed-in user.
                  if (attempt && attempt->done)
                      throw AccountException(QStringLiteral("cancelled"));
                  const QJsonObject first = found.value(QStringLiteral("users")).toArray().at(0).toObject();
                  if (const auto name = text(first.value(QStringLiteral("displayName"))))
                      user.displayName = name;
                  if (const auto photo = text(first.value(QStringLiteral("photoUrl"))))
                      user.photoUrl = photo;
                  // Bumped before the state changes, so pending token reads and refreshes from the
                  // previous session discard their answers.
                  ++m_session;
                  m_user = user;
                  m_idToken = idToken;
                  m_refresh = refreshToken.value_or(QString());
                  m_expiry = expiry;
                  m_keyringRead = true; // what is in memory now is the newest
                  // Listeners hear of the new user before storage is written. The returned future
                  // resolves only after persist() is done.
                  announce();
                  return persist(user).then([user] { return user; });
              })
        .unwrap();
}

QFuture<void> RestAccount::persist(const AccountUser &user)
{
    const QString key = QString::fromLatin1(kRefreshKey);
    // With no refresh token, any older stored one is removed instead of being left behind.
    QFuture<bool> secret = m_refresh.isEmpty() ? m_secrets->remove(key) : m_secrets->write(key, m_refresh);
    const quint64 session = m_session;
    return secret
        .then(this,
              [this, user, session](bool kept) {
                  // Signed out or in again while the keyring call ran, so this session writes
                  // nothing more.
                  if (session != m_session)
                      return QtFuture::makeReadyFuture();
                  if (!kept) {
                      // Without the keyring the user would come back without a
                      // token: this sign-in lasts this run.
                      qWarning("Account: the keyring is not available; the sign-in lasts until the app closes");
                      return onContext(this, m_store.remove(QString::fromLatin1(kSessionKey))).then([](bool) {});
                  }
                  // Only the user's identity is stored. "refresh" is written as null, so the token
                  // never reaches the preference store.
                  const QJsonObject session{
                      {QStringLiteral("refresh"), QJsonValue(QJsonValue::Null)}, // in the keyring only
                      {QStringLiteral("uid"), user.uid},
                      {QStringLiteral("email"), json(user.email)},
                      {QStringLiteral("name"), json(user.displayName)},
                      {QStringLiteral("photo"), json(user.photoUrl)},
                  };
                  return onContext(this, m_store.setString(QString::fromLatin1(kSessionKey),
                                                           QString::fromUtf8(QJsonDocument(session).toJson(
                                                               QJsonDocument::Compact))))
                      .then([](bool) {});
              })
        .unwrap();
}

// Restores only the user, never tokens. token() reads the keyring later. A missing key, bad JSON
// or missing uid leaves the backend signed out.
void RestAccount::restore()
{
    const QString key = QString::fromLatin1(kSessionKey);
    if (!m_store.contains(key))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(m_store.getString(key).toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject session = document.object();
    const std::optional<QString> uid = text(session.value(QStringLiteral("uid")));
    if (!uid)
        return;
    m_user = AccountUser{*uid, text(session.value(QStringLiteral("email"))), text(session.value(QStringLiteral("name"))),
                         text(session.value(QStringLiteral("photo")))};
    announce();
}

void RestAccount::announce()
{
    // Queued: listeners hear it after the operation that caused it went on.
    QMetaObject::invokeMethod(this, [this, user = m_user] { emit changed(user); }, Qt::QueuedConnection);
}

QFuture<AccountUser> RestAccount::signIn(const QString &email, const QString &password)
{
    // returnSecureToken asks the service to include the tokens that adopt() reads. A service error
    // arrives as an AccountException coded by errorCode().
    return callJson(identityAddress(QStringLiteral("signInWithPassword")),
                    {{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}})
        .then(this, [this](const QJsonObject &reply) { return adopt(reply, std::nullopt); })
        .unwrap();
}

QFuture<AccountUser> RestAccount::signUp(const QString &email, const QString &password, const QString &name)
{
    return callJson(identityAddress(QStringLiteral("signUp")),
                    {{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}})
        .then(this,
              [this, name](const QJsonObject &reply) {
                  // With no name given, adopt() runs at once.
                  QFuture<void> named = QtFuture::makeReadyFuture();
                  if (!name.isEmpty())
                      named = callJson(identityAddress(QStringLiteral("update")),
                                       {{QStringLiteral("idToken"), reply.value(QStringLiteral("idToken"))},
                                        {QStringLiteral("displayName"), name},
                                        {QStringLiteral("returnSecureToken"), false}})
                                  .then([](const QJsonObject &) {})
                                  .onFailed([] {});
                  // An empty name becomes nullopt, so adopt() never sets an empty display name.
                  const std::optional<QString> given = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
                  return named.then(this, [this, reply, given] { return adopt(reply, given); }).unwrap();
              })
        .unwrap();
}

QFuture<void> RestAccount::resetPassword(const QString &email)
{
    // Succeeds whenever the service accepts the request. The reply body is discarded.
    return callJson(identityAddress(QStringLiteral("sendOobCode")),
                    {{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")}, {QStringLiteral("email"), email}})
        .then([](const QJsonObject &) {});
}

QFuture<void> RestAccount::signOut()
{
    // Memory is cleared and the session is bumped right away, before any storage call, so every
    // pending continuation drops its answer.
    ++m_session;
    m_user.reset();
    m_idToken.reset();
    m_refresh.clear();
    m_expiry = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    announce();
    // The preference removal starts now. Its result is only waited for after the secret removal,
    // and both bool results are discarded.
    WorkerFuture<bool> stored = m_store.remove(QString::fromLatin1(kSessionKey));
    return m_secrets->remove(QString::fromLatin1(kRefreshKey))
        .then(this, [this, stored](bool) { return onContext(this, stored); })
        .unwrap()
        .then([](bool) {});
}

QFuture<void> RestAccount::deleteAccount(const AccountUser &user)
{
    return token()
        .then(this,
              [this, uid = user.uid](const std::optional<QString> &idToken) {
                  // No usable token means the user must sign in again, reported as "recent".
                  if (!idToken)
                      throw AccountException(QStringLiteral("recent"));
                  const QByteArray bearer = "Bearer " + idToken->toUtf8();
                  // Deletes the contact document first, then the identity account. A failed
                  // account deletion fails the future and leaves the user signed in; success
                  // continues into signOut().
                  return call("DELETE", contactAddress(uid), {}, {}, {{"Authorization", bearer}})
                      .then([](const QJsonObject &) {})
                      .onFailed([] {}) // the account goes even when its document cannot
                      .then(this,
                            [this, idToken] {
                                return callJson(identityAddress(QStringLiteral("delete")),
                                                {{QStringLiteral("idToken"), *idToken}});
                            })
                      .unwrap()
                      .then(this, [this](const QJsonObject &) { return signOut(); })
                      .unwrap();
              })
        .unwrap();
}

QFuture<std::optional<QVariantMap>> RestAccount::loadContact(const AccountUser &user)
{
    using Contact = std::optional<QVariantMap>;
    return token()
        .then(this,
              [this, uid = user.uid](const std::optional<QString> &idToken) {
                  if (!idToken)
                      return ready(Contact());
                  // The current session's token is used with the uid that was passed in.
                  return call("GET", contactAddress(uid), {}, {}, {{"Authorization", "Bearer " + idToken->toUtf8()}})
                      .then([](const QJsonObject &reply) {
                          QVariantMap values;
                          const QJsonObject fields = reply.value(QStringLiteral("fields")).toObject();
                          for (auto it = fields.begin(); it != fields.end(); ++it) {
                              // Each field is a one-key object such as {"stringValue":"x"} or
                              // {"booleanValue":true}. Booleans stay bool and everything else
                              // becomes text, so {"integerValue":"3"} gives "3".
                              const QJsonObject typed = it.value().toObject();
                              if (typed.isEmpty())
                                  continue;
                              const QJsonValue first = typed.begin().value();
                              values.insert(it.key(), first.isBool() ? QVariant(first.toBool())
                                                                     : QVariant(first.toVariant().toString()));
                          }
                          return Contact(values);
                      });
              })
        .unwrap()
        .onFailed([] { return Contact(); });
}

QFuture<void> RestAccount::saveContact(const AccountUser &user, const ContactValues &values)
{
    return token()
        .then(this,
              [this, uid = user.uid, values](const std::optional<QString> &idToken) {
                  if (!idToken)
                      return QtFuture::makeReadyFuture();
                  QStringList mask;
                  QJsonObject fields;
                  for (const auto &[name, value] : values) {
                      // Invalid or null values stay out of both the mask and the body, so those
                      // fields keep their stored values.
                      if (!value.isValid() || value.isNull())
                          continue;
                      mask.append(name);
                      fields.insert(name, field(value));
                  }
                  return call("PATCH", contactAddress(uid, mask),
                              QJsonDocument(QJsonObject{{QStringLiteral("fields"), fields}}).toJson(QJsonDocument::Compact),
                              "application/json; charset=utf-8", {{"Authorization", "Bearer " + idToken->toUtf8()}})
                      .then([](const QJsonObject &) {});
              })
        .unwrap()
        .onFailed([] {});
}

QFuture<AccountUser> RestAccount::signInWithGoogle()
{
    // A running attempt is failed with "cancelled" before this one starts.
    cancelBrowserSignIn(); // one attempt at a time
    auto attempt = std::make_shared<Attempt>();
    // Started before any check, so every early return below can finish the promise through
    // finishAttempt().
    attempt->promise.start();
    QFuture<AccountUser> future = attempt->promise.future();
    const ServiceSettings settings = m_options.settings();
    if (!settings.accountConfigured()) {
        finishAttempt(attempt, std::make_exception_ptr(AccountException(QStringLiteral("generic"))), {});
        return future;
    }
    // A child of this backend. finishAttempt() closes it and deletes it later.
    auto *bridge = new SignInBridge(this);
    attempt->bridge = bridge;
    // Stored before start(), so cancelBrowserSignIn() can reach the attempt while the page is
    // open.
    m_attempt = attempt;
    try {
        // Every language except English gets "es".
        const QString language = QLocale::languageToCode(m_options.locale.language());
        bridge->start({.provider = QStringLiteral("google"),
                       .lang = language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("es"),
                       .config = settings.signIn,
                       .sdkBase = settings.signInSdkBase,
                       .appIntegrity = settings.signInSdkAppIntegrity,
                       .authIntegrity = settings.signInSdkAuthIntegrity},
                      settings.signInWait);
    } catch (...) {
        // start() threw: the attempt fails with that same exception, and the bridge is closed.
        finishAttempt(attempt, std::current_exception(), {});
        return future;
    }
    // The opener reported failure, so no one can finish the page; the attempt fails as "generic".
    if (!m_options.openBrowser(bridge->pageAddress())) {
        finishAttempt(attempt, std::make_exception_ptr(AccountException(QStringLiteral("generic"))), {});
        return future;
    }
    bridge->result()
        .then(this,
              [this, attempt](const QJsonObject &result) {
                  // Already cancelled or replaced: the page result is ignored.
                  if (attempt->done)
                      return QtFuture::makeReadyFuture();
                  const std::optional<QString> idToken = text(result.value(QStringLiteral("idToken")));
                  const std::optional<QString> refreshToken = text(result.value(QStringLiteral("refreshToken")));
                  if (!idToken || !refreshToken) {
                      // A missing token whose error text mentions "closed" means the user closed
                      // the page, reported as "cancelled". Anything else is "generic".
                      const bool closed = result.value(QStringLiteral("error")).toString().contains(QLatin1String("closed"));
                      throw AccountException(closed ? QStringLiteral("cancelled") : QStringLiteral("generic"));
                  }
                  return callJson(identityAddress(QStringLiteral("lookup")), {{QStringLiteral("idToken"), *idToken}})
                      .then(this,
                            [this, attempt, idToken, refreshToken](const QJsonObject &found) {
                                if (attempt->done)
                                    throw AccountException(QStringLiteral("cancelled"));
                                // Unlike in adopt(), a failure of this lookup fails the whole
                                // attempt through onFailed below.
                                const QJsonObject first = found.value(QStringLiteral("users")).toArray().at(0).toObject();
                                QJsonObject reply{{QStringLiteral("idToken"), *idToken},
                                                  {QStringLiteral("refreshToken"), *refreshToken},
                                                  {QStringLiteral("expiresIn"), QStringLiteral("3000")}};
                                // Copies only the fields the lookup returned. Without "localId",
                                // adopt() throws and the attempt fails.
                                for (const char *name : {"localId", "email", "displayName", "photoUrl"})
                                    if (first.contains(QLatin1String(name)))
                                        reply.insert(QLatin1String(name), first.value(QLatin1String(name)));
                                // adopt() then looks the user up once more and checks `attempt`
                                // again after that second round trip.
                                return adopt(reply, std::nullopt, attempt);
                            })
                      .unwrap()
                      .then(this, [this, attempt](const AccountUser &user) { finishAttempt(attempt, {}, user); });
              })
        .unwrap()
        .onFailed(this, [this, attempt] { finishAttempt(attempt, std::current_exception(), {}); });
    return future;
}

void RestAccount::cancelBrowserSignIn()
{
    if (m_attempt)
        finishAttempt(m_attempt, std::make_exception_ptr(AccountException(QStringLiteral("cancelled"))), {});
}

// Each attempt finishes exactly once. `done` is set first, so continuations still in flight see
// it.
void RestAccount::finishAttempt(std::shared_ptr<Attempt> attempt, std::exception_ptr error,
                                const std::optional<AccountUser> &user)
{
    if (attempt->done)
        return;
    attempt->done = true;
    if (attempt->bridge) {
        attempt->bridge->close(); // the port refuses from now on
        // Deleted later, not at once, because this can run inside the bridge's own result chain.
        attempt->bridge->deleteLater();
    }
    // Cleared only if it is still the current attempt, so an older attempt finishing late does not
    // drop a newer one.
    if (m_attempt == attempt)
        m_attempt.reset();
    // An exception takes precedence over a user. With neither, the future finishes with no result.
    if (error)
        attempt->promise.setException(error);
    else if (user)
        attempt->promise.addResult(*user);
    attempt->promise.finish();
}

} // namespace zuvo
