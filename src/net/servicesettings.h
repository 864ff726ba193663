#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

namespace zuvo {

// The keys of the account service's web configuration, as the sign-in page
// hands them to the web SDK.
struct SignInConfig {
    QString apiKey;
    QString authDomain;
    QString projectId;
    QString storageBucket;
    QString messagingSenderId;
    QString appId;
};

// Every host and limit of the online services, in one place. The defaults are
// build settings (CMake cache: ZUVO_WEB_BASE, ZUVO_DOWNLOAD_HOST, ...); tests
// and tools install their own, pointing at loopback fakes, so nothing they
// run reaches a real host. Product code reads current() at the moment it
// starts a request, never caches it. Any thread.
struct ServiceSettings {
    // The product's web site and web API: error reports ("/api/report"),
    // the update manifest ("/api/update"), "/terms.html" and "/privacy.html".
    QUrl webBase;
    // Installers download only from this domain or its subdomains.
    QString downloadHost;
    // Account services: identity calls, the secure-token endpoint, the
    // document store.
    QUrl identityBase;
    QUrl tokenBase;
    QUrl documentBase;
    SignInConfig signIn;
    // Where the browser sign-in page loads the web SDK's scripts from (the
    // folder holding firebase-app-compat.js and firebase-auth-compat.js).
    QUrl signInSdkBase;
    // Optional subresource-integrity values ("sha384-...") for those two
    // scripts; empty: none written into the page.
    QString signInSdkAppIntegrity;
    QString signInSdkAuthIntegrity;

    // Limits of each service's calls.
    std::chrono::milliseconds reportTimeout{10'000};       // whole report POST
    std::chrono::milliseconds manifestTimeout{10'000};     // whole manifest GET
    std::chrono::milliseconds downloadHeadTimeout{20'000}; // each installer response head
    std::chrono::milliseconds downloadStallTimeout{30'000}; // no installer byte for this long
    std::chrono::milliseconds updateLaunchDelay{4'000};     // start to the silent update check
    std::chrono::milliseconds installerHandOverDelay{2'000}; // "Opening the installer" before the window steps aside
    std::chrono::milliseconds accountConnectTimeout{15'000};
    std::chrono::milliseconds accountCallTimeout{30'000};  // one whole account call
    std::chrono::milliseconds signInWait{180'000};         // the browser's answer

    // `path` (starting with "/") on the web base, keeping any path the base has.
    QUrl webAddress(const QString &path) const;
    // Whether accounts can be used: the account web configuration has its API
    // key and project. Without them (a build given no sign-in settings) the
    // app shows no account control and sends no account request.
    bool accountConfigured() const { return !signIn.apiKey.isEmpty() && !signIn.projectId.isEmpty(); }

    // The build's settings.
    static ServiceSettings defaults();
    // The settings in force: defaults() until install() is called.
    static ServiceSettings current();
    // Replaces the settings in force; returns the previous ones.
    static ServiceSettings install(ServiceSettings settings);
};

} // namespace zuvo
