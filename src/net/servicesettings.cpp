/*
 * Holds the process-wide service settings, which start as build-time defaults from macros and can
 * be replaced at run time by install(). The stored value sits in a function-local optional guarded
 * by one mutex. current() and install() both take the lock and hand out copies, so a caller's
 * settings do not change under it when another thread installs new ones. Until something is
 * installed, each read builds defaults() afresh.
 */
#include "servicesettings.h"

#include <mutex>
#include <optional>
#include <utility>

// Fallbacks for builds that do not go through the CMake cache.
#ifndef ZUVO_WEB_BASE
#define ZUVO_WEB_BASE "https://zuvopdf.app"
#endif
#ifndef ZUVO_DOWNLOAD_HOST
#define ZUVO_DOWNLOAD_HOST "zuvopdf.app"
#endif
#ifndef ZUVO_IDENTITY_BASE
#define ZUVO_IDENTITY_BASE "https://identitytoolkit.googleapis.com"
#endif
#ifndef ZUVO_TOKEN_BASE
#define ZUVO_TOKEN_BASE "https://securetoken.googleapis.com"
#endif
#ifndef ZUVO_DOCUMENT_BASE
#define ZUVO_DOCUMENT_BASE "https://firestore.googleapis.com"
#endif
#ifndef ZUVO_SIGNIN_SDK_BASE
#define ZUVO_SIGNIN_SDK_BASE "https://www.gstatic.com/firebasejs/10.12.2"
#endif
#ifndef ZUVO_SIGNIN_SDK_APP_INTEGRITY
#define ZUVO_SIGNIN_SDK_APP_INTEGRITY ""
#endif
#ifndef ZUVO_SIGNIN_SDK_AUTH_INTEGRITY
#define ZUVO_SIGNIN_SDK_AUTH_INTEGRITY ""
#endif
#ifndef ZUVO_SIGNIN_API_KEY
#define ZUVO_SIGNIN_API_KEY ""
#endif
#ifndef ZUVO_SIGNIN_AUTH_DOMAIN
#define ZUVO_SIGNIN_AUTH_DOMAIN ""
#endif
#ifndef ZUVO_SIGNIN_PROJECT_ID
#define ZUVO_SIGNIN_PROJECT_ID ""
#endif
#ifndef ZUVO_SIGNIN_STORAGE_BUCKET
#define ZUVO_SIGNIN_STORAGE_BUCKET ""
#endif
#ifndef ZUVO_SIGNIN_SENDER_ID
#define ZUVO_SIGNIN_SENDER_ID ""
#endif
#ifndef ZUVO_SIGNIN_APP_ID
#define ZUVO_SIGNIN_APP_ID ""
#endif

namespace zuvo {
namespace {

// Guards every read and write of installed().
std::mutex settingsLock;
std::optional<ServiceSettings> &installed()
{
    // Empty until the first install(); as a function-local static it is created on first use,
    // whatever order other files' statics are set up in.
    static std::optional<ServiceSettings> settings;
    return settings;
}

} // namespace

QUrl ServiceSettings::webAddress(const QString &path) const
{
    QUrl address = webBase;
    QString basePath = address.path();
    // Trailing slashes are stripped so that joining does not double them: a base path "/app/" with
    // "/api/report" gives "/app/api/report", and an empty base path gives "/api/report".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    address.setPath(basePath + path);
    return address;
}

ServiceSettings ServiceSettings::defaults()
{
    ServiceSettings settings;
    settings.webBase = QUrl(QStringLiteral(ZUVO_WEB_BASE));
    settings.downloadHost = QStringLiteral(ZUVO_DOWNLOAD_HOST);
    settings.identityBase = QUrl(QStringLiteral(ZUVO_IDENTITY_BASE));
    settings.tokenBase = QUrl(QStringLiteral(ZUVO_TOKEN_BASE));
    settings.documentBase = QUrl(QStringLiteral(ZUVO_DOCUMENT_BASE));
    settings.signInSdkBase = QUrl(QStringLiteral(ZUVO_SIGNIN_SDK_BASE));
    settings.signInSdkAppIntegrity = QStringLiteral(ZUVO_SIGNIN_SDK_APP_INTEGRITY);
    settings.signInSdkAuthIntegrity = QStringLiteral(ZUVO_SIGNIN_SDK_AUTH_INTEGRITY);
    // Designated initialisers must follow the order of SignInConfig's members, or the build fails.
    settings.signIn = {
        .apiKey = QStringLiteral(ZUVO_SIGNIN_API_KEY),
        .authDomain = QStringLiteral(ZUVO_SIGNIN_AUTH_DOMAIN),
        .projectId = QStringLiteral(ZUVO_SIGNIN_PROJECT_ID),
        .storageBucket = QStringLiteral(ZUVO_SIGNIN_STORAGE_BUCKET),
        .messagingSenderId = QStringLiteral(ZUVO_SIGNIN_SENDER_ID),
        .appId = QStringLiteral(ZUVO_SIGNIN_APP_ID),
    };
    return settings;
}

ServiceSettings ServiceSettings::current()
{
    std::lock_guard lock(settingsLock);
    return installed() ? *installed() : defaults();
}

ServiceSettings ServiceSettings::install(ServiceSettings settings)
{
    std::lock_guard lock(settingsLock);
    // Returning defaults() when nothing was installed lets a caller restore the earlier state by
    // installing what it got back.
    ServiceSettings previous = installed() ? *installed() : defaults();
    installed() = std::move(settings);
    return previous;
}

} // namespace zuvo
