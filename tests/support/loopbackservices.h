#pragma once

#include "net/servicesettings.h"

#include <QTcpServer>
#include <QUrl>

#include <chrono>

namespace zuvo::test {

// An address on 127.0.0.1 where nothing listens (a port the system handed
// out and took back): requests there fail at once with "connection refused".
inline QUrl closedLoopbackUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Settings with every service at `base` (a loopback fake), the account
// configured, and short limits, so no test reaches a real host or waits long.
inline ServiceSettings loopbackServices(const QUrl &base)
{
    using namespace std::chrono_literals;
    ServiceSettings settings = ServiceSettings::defaults();
    settings.webBase = base;
    settings.downloadHost = base.host();
    settings.identityBase = base;
    settings.tokenBase = base;
    settings.documentBase = base;
    settings.signInSdkBase = base;
    // A build with the account settings; tests of a build without them clear these.
    settings.signIn.apiKey = QStringLiteral("test-key");
    settings.signIn.projectId = QStringLiteral("zuvo-test");
    settings.reportTimeout = 1000ms;
    settings.manifestTimeout = 1500ms;
    settings.downloadHeadTimeout = 1500ms;
    settings.downloadStallTimeout = 1000ms;
    // The launch's update check stays out of the way of other tests' fakes;
    // update tests set their own delay.
    settings.updateLaunchDelay = std::chrono::minutes(10);
    settings.installerHandOverDelay = 100ms;
    settings.accountConnectTimeout = 1500ms;
    settings.accountCallTimeout = 2000ms;
    settings.signInWait = 1500ms;
    return settings;
}

// Installs settings for a scope and puts the earlier ones back after it.
class ScopedServiceSettings {
public:
    explicit ScopedServiceSettings(ServiceSettings settings) : m_previous(ServiceSettings::install(std::move(settings)))
    {
    }
    ~ScopedServiceSettings() { ServiceSettings::install(m_previous); }
    ScopedServiceSettings(const ScopedServiceSettings &) = delete;
    ScopedServiceSettings &operator=(const ScopedServiceSettings &) = delete;

private:
    ServiceSettings m_previous;
};

} // namespace zuvo::test
