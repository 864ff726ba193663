/*
 * Carries one update through its phases on the interface thread. checkOnLaunch decides whether a
 * silent check is due, using stored timestamps and a kept mandatory offer. check asks
 * UpdateService for the manifest, install downloads the package, and handOver passes it to the
 * desktop installer. Every step replaces the single UpdateState through setState, which emits
 * changed so that each QML property rereads it. Three preference keys carry state between runs:
 * the last successful check time, the snooze entry and a serialized mandatory offer. Each
 * asynchronous continuation runs in this object's context.
 */
#include "updatenotifier.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "ui/framecallback.h"
#include "core/language.h"
#include "core/notices.h"
#include "core/preferencestore.h"
#include "net/servicesettings.h"
#include "ui/uikit.h"
#include "core/uncaughterror.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>

namespace zuvo {
namespace {

// Read at each call, so after a language switch (which re-emits changed) every text property
// returns the new language.
const AppLocalizations &texts() { return L10n::instance().current(); }

// What a failed step left: its kind, or network for anything that is not an
// UpdateException (that one is reported too: nobody expects it).
UpdateFailure failureOf(const std::exception_ptr &error)
{
    // Rethrowing is how the exception's type is inspected; the catch clauses below classify it.
    try {
        std::rethrow_exception(error);
    } catch (const UpdateException &e) {
        return e.failure();
    } catch (...) {
        // Any other exception type is reported and then treated as a network failure.
        reportUncaughtError(std::current_exception());
    }
    return UpdateFailure::network;
}

} // namespace

UpdateNotifier::UpdateNotifier(PreferenceStore &store, Options options, QObject *parent)
    : QObject(parent), m_store(store), m_options(std::move(options))
{
    // A null clock falls back to the system clock, so nowMs can always dereference it.
    if (!m_options.clock)
        m_options.clock = &Clock::system();
    // Forwarding the language signal makes QML reread every text property.
    connect(&L10n::instance(), &L10n::changed, this, &UpdateNotifier::changed);
}

UpdateNotifier::~UpdateNotifier() = default;

UpdateNotifier &UpdateNotifier::of(AppState &state)
{
    // The notifier is a direct child of the state, so later calls find and return it instead of
    // building a second one.
    if (auto *existing = state.findChild<UpdateNotifier *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    Options options;
    LocaleNotifier *locale = state.localeOverride();
    // The override is read at each call, so a later change of language reaches the next request.
    options.language = [locale] { return resolveLanguage(locale->languageOverride(), QLocale::system().uiLanguages()); };
    // Parented to state, which owns and deletes it.
    return *new UpdateNotifier(state.sharedPrefs(), std::move(options), &state);
}

UpdateNotifier *UpdateNotifier::create(QQmlEngine *, QJSEngine *)
{
    UpdateNotifier *notifier = &of(AppState::instance());
    // QML must not delete the shared instance it receives; ownership stays with the C++ parent.
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

UpdateService &UpdateNotifier::service()
{
    // Built lazily from Options.service on the first fetch, download or hand-over.
    if (!m_service)
        m_service = std::make_unique<UpdateService>(m_options.service);
    return *m_service;
}

qint64 UpdateNotifier::nowMs() const { return m_options.clock->now().toMSecsSinceEpoch(); }

QString UpdateNotifier::lang() const
{
    // Any answer other than "en" becomes "es", so only these two values reach the service.
    if (m_options.language)
        return m_options.language() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("es");
    return resolveLanguage(std::nullopt, QLocale::system().uiLanguages());
}

void UpdateNotifier::setState(UpdateState state)
{
    // Every change of state goes through here, so QML always hears it via changed.
    m_state = std::move(state);
    emit changed();
}

void UpdateNotifier::checkOnLaunchAfterFirstFrame(QQuickItem *host)
{
    afterFirstFrame(host, this, [this] { checkOnLaunch(); });
}

void UpdateNotifier::checkOnLaunch()
{
    // Only the first call in a run does anything.
    if (m_launchCheckDone)
        return;
    m_launchCheckDone = true;

    bool due = false;
    const QByteArray kept = m_store.getString(QString::fromLatin1(kMandatoryKey)).toUtf8();
    if (!kept.isEmpty()) {
        const QJsonDocument stored = QJsonDocument::fromJson(kept);
        // The stored object is placed under "latest" before parsing, the shape this parser is
        // given here.
        std::optional<UpdateInfo> info = parseUpdate(QJsonObject{{QStringLiteral("latest"), stored.object()}}, lang());
        // A kept offer shows at once only while it is still mandatory and newer than the running
        // build; the due flag also forces a fresh check. Otherwise the entry is dropped.
        if (info && info->mandatory && isNewerThanInstalled(*info)) {
            m_kept = info;
            setState(UpdateState{.phase = UpdatePhase::available, .info = info});
            due = true;
        } else {
            m_store.remove(QString::fromLatin1(kMandatoryKey)); // the new version runs
        }
    }
    // A missing timestamp reads as 0, so a check is due. A negative gap means the stored time lies
    // in the future, which also makes a check due. Example: last check 2 hours ago gives 7,200,000
    // < 21,600,000, so no check unless a mandatory offer was kept.
    const qint64 elapsed = nowMs() - m_store.getInt(QString::fromLatin1(kLastCheckKey), 0);
    if (elapsed < 0 || elapsed >= kLaunchCheckAgeMs)
        due = true;
    if (!due)
        return;
    // Parented to this, so it dies with the notifier; the delay is read from the current settings.
    m_launchTimer = new QTimer(this);
    m_launchTimer->setSingleShot(true);
    connect(m_launchTimer, &QTimer::timeout, this, [this] { check(true); });
    m_launchTimer->start(ServiceSettings::current().updateLaunchDelay);
}

void UpdateNotifier::check(bool silent)
{
    // At most one check runs at a time, and none starts during a download or hand-over.
    if (m_state.phase == UpdatePhase::checking || busy())
        return;
    setState(m_state.copyWith({.phase = UpdatePhase::checking, .clearFailure = true}));
    service().fetchLatest(lang()).then(this, [this, silent](QFuture<std::optional<UpdateInfo>> done) {
        try {
            done.waitForFinished(); // rethrows the failure (a failed future also counts as cancelled)
            if (done.isCanceled())
                throw UpdateException(UpdateFailure::network, QStringLiteral("cancelled"));
            const std::optional<UpdateInfo> info = done.result();
            // Written only after a fetch without error, so a failed check leaves the next launch
            // free to try again.
            m_store.setInt(QString::fromLatin1(kLastCheckKey), nowMs());
            keepMandatory(info);
            if (!info) {
                // No newer version: a silent check returns quietly to idle, while a manual one
                // reports up to date.
                setState(UpdateState{.phase = silent ? UpdatePhase::idle : UpdatePhase::upToDate});
                return;
            }
            // Only a silent check hides an offer snoozed for this same version; mandatory offers
            // always show.
            const bool hidden = silent && !info->mandatory && isSnoozed(info->version);
            setState(UpdateState{.phase = UpdatePhase::available, .info = info, .hidden = hidden});
        } catch (...) {
            const UpdateFailure failure = failureOf(std::current_exception());
            // A silent failure shows nothing unless a mandatory offer is kept, and that offer
            // stays available; only manual checks show the failure.
            if (silent)
                setState(m_kept ? UpdateState{.phase = UpdatePhase::available, .info = m_kept} : UpdateState{});
            else
                setState(UpdateState{.phase = UpdatePhase::failed, .failure = failure});
        }
    });
}

void UpdateNotifier::keepMandatory(const std::optional<UpdateInfo> &info)
{
    // The stored offer follows each successful fetch: it is saved as compact JSON when mandatory
    // and removed otherwise.
    m_kept.reset();
    if (info && info->mandatory) {
        m_store.setString(QString::fromLatin1(kMandatoryKey),
                          QString::fromUtf8(QJsonDocument(toJson(*info).toObject()).toJson(QJsonDocument::Compact)));
        m_kept = info;
    } else {
        m_store.remove(QString::fromLatin1(kMandatoryKey));
    }
}

bool UpdateNotifier::isSnoozed(const QString &version) const
{
    const QString stored = m_store.getString(QString::fromLatin1(kSnoozeKey));
    if (stored.isEmpty())
        return false;
    // The entry has the form "<version>@<ms>"; a different version or a malformed entry means not
    // snoozed.
    const QStringList parts = stored.split(QLatin1Char('@'));
    if (parts.size() != 2 || parts[0] != version)
        return false;
    bool ok = false;
    qint64 at = parts[1].toLongLong(&ok);
    // An unreadable time counts as 0, so the snooze has expired.
    if (!ok)
        at = 0;
    // Example: snoozed at time T and checked at T+3,600,000: 3,600,000 < 86,400,000, so still
    // hidden.
    return nowMs() - at < kSnoozeMs;
}

void UpdateNotifier::reopen() { setState(m_state.copyWith({.hidden = false})); }

void UpdateNotifier::later()
{
    // Mandatory offers cannot be put off, and nothing changes during a download or hand-over.
    if (!m_state.info || m_state.info->mandatory || busy())
        return;
    setState(m_state.copyWith({.hidden = true}));
    m_store.setString(QString::fromLatin1(kSnoozeKey), m_state.info->version + QLatin1Char('@') + QString::number(nowMs()));
}

void UpdateNotifier::install()
{
    // Needs an offer; busy blocks a second download or an install during a hand-over.
    if (!m_state.info || busy())
        return;
    setState(m_state.copyWith({.phase = UpdatePhase::downloading, .progress = 0.0, .hidden = false, .clearFailure = true}));
    const auto onProgress = [this](double fraction) {
        // Progress arriving after the phase has moved on is ignored, so it cannot overwrite a
        // failure or the installing phase.
        if (m_state.phase == UpdatePhase::downloading)
            setState(m_state.copyWith({.progress = fraction}));
    };
    service().download(*m_state.info, onProgress).then(this, [this](QFuture<QString> done) {
        try {
            done.waitForFinished();
            // A cancelled future without an exception counts as a network failure.
            if (done.isCanceled())
                throw UpdateException(UpdateFailure::network, QStringLiteral("cancelled"));
            handOver(done.result());
        } catch (...) {
            // The offer stays in the state, so install can be called again from the failed phase.
            setState(m_state.copyWith({.phase = UpdatePhase::failed, .failure = failureOf(std::current_exception())}));
        }
    });
}

void UpdateNotifier::handOver(const QString &file)
{
    setState(m_state.copyWith({.phase = UpdatePhase::installing}));
    // The package is hashed again against the offer's digest before the desktop gets it.
    service().launchInstaller(file, m_state.info->sha256).then(this, [this](QFuture<void> done) {
        try {
            done.waitForFinished();
            if (done.isCanceled())
                throw UpdateException(UpdateFailure::install, QStringLiteral("cancelled"));
        } catch (...) {
            setState(m_state.copyWith({.phase = UpdatePhase::failed, .failure = failureOf(std::current_exception())}));
            return;
        }
        // The desktop's installer now asks for authorisation and installs;
        // this program goes on. The window steps aside, the row still offers
        // the update, and the line stays as a notice.
        QTimer::singleShot(ServiceSettings::current().installerHandOverDelay, this, [this] {
            // If the phase changed during the delay, the window does not step aside.
            if (m_state.phase != UpdatePhase::installing)
                return;
            // The phase returns to available with the window hidden, so the settings row still
            // offers the update.
            setState(m_state.copyWith({.phase = UpdatePhase::available, .hidden = true}));
            // The notice's action does nothing beyond closing it.
            Notices::instance().show(texts().updateInstalling(), texts().dialogClose(), [] {});
        });
    });
}

bool UpdateNotifier::busy() const
{
    return m_state.phase == UpdatePhase::downloading || m_state.phase == UpdatePhase::installing;
}

QString UpdateNotifier::phaseName() const
{
    switch (m_state.phase) {
    case UpdatePhase::idle: return QStringLiteral("idle");
    case UpdatePhase::checking: return QStringLiteral("checking");
    case UpdatePhase::upToDate: return QStringLiteral("upToDate");
    case UpdatePhase::available: return QStringLiteral("available");
    case UpdatePhase::downloading: return QStringLiteral("downloading");
    case UpdatePhase::installing: return QStringLiteral("installing");
    case UpdatePhase::failed: return QStringLiteral("failed");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString UpdateNotifier::readyText() const
{
    return m_state.info ? texts().updateReady(m_state.info->version, UiKit::version()) : QString();
}

QString UpdateNotifier::statusText() const
{
    switch (m_state.phase) {
    case UpdatePhase::downloading:
        // Example: progress 0.374 becomes qRound(37.4) = 37.
        return texts().updateDownloading(QString::number(qRound(m_state.progress * 100)));
    case UpdatePhase::installing: return texts().updateInstalling();
    case UpdatePhase::failed:
        // A bad file gets the security text; every other failure gets the generic one.
        return m_state.failure == UpdateFailure::badFile ? texts().updateSecurityFailed() : texts().updateFailed();
    default: return {};
    }
}

QString UpdateNotifier::rowStatus() const
{
    switch (m_state.phase) {
    case UpdatePhase::upToDate: return texts().updateUpToDate();
    case UpdatePhase::available: return readyText();
    // A failure while an offer exists (download or install) leaves the row text empty; a failed
    // check without an offer shows the failure.
    case UpdatePhase::failed: return m_state.info ? QString() : texts().updateFailed();
    default: return {};
    }
}

QString UpdateNotifier::rowButton() const
{
    if (m_state.phase == UpdatePhase::checking)
        return texts().updateChecking();
    // An available offer turns the button into install-now; otherwise it starts a check.
    if (rowOffersUpdate())
        return texts().updateNow();
    return texts().updateCheck();
}

} // namespace zuvo
