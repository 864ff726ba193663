#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace zuvo::test {

// A throwaway certificate authority and a server certificate it signed for
// "localhost" and 127.0.0.1, made once per test process (EC P-256, valid from
// an hour ago for a day). Nothing is written to disk.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
};
const TestCertificates &testCertificates();

// Adds the test authority to the process's default TLS configuration, so
// requests made after this trust the loopback fakes (and nothing else
// changes). Idempotent.
void trustTestAuthority();

} // namespace zuvo::test
