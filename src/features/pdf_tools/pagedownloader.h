#pragma once

#include "net/localaddress.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace zuvo {

// The limits of one page download.
struct PageDownloadLimits {
    std::chrono::milliseconds connect{15'000}; // until the request is on the wire
    std::chrono::milliseconds head{30'000};    // from there to the response head
    std::chrono::milliseconds body{60'000};    // from the head to the body's end
    qint64 maxBytes = qint64(32) * 1024 * 1024;
    int maxRedirects = 5;
    // Addresses a page from the internet may not lead the download to.
    LocalAddressRule isLocal = isLocalAddress;
};

// A page as the screen converts it: its text and the address that answered
// (after redirects), against which its relative references resolve.
struct DownloadedPage {
    QString html;
    QUrl url;
};

// Why there is no page: the address, the network, a status of 400 or more,
// a limit, or text that cannot be decoded.
class PageDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One GET of `address` with the app's user agent, on the network base,
// redirects followed (at most maxRedirects, never from HTTPS to HTTP). Unless
// the page's own host is local (all its addresses are), a redirect to a host
// with a local address is refused before it is asked: a page must not make
// the app fetch and print what only this machine can reach. The future
// finishes on the interface thread with the decoded page or a
// PageDownloadError. Interface thread.
QFuture<DownloadedPage> downloadPage(const QUrl &address, const PageDownloadLimits &limits = {});

// The body's text by its declared charset: the Content-Type header's, else
// a BOM or a <meta> in its first 1024 bytes. UTF-8, declared or not, must be
// valid; an unknown charset gives none.
std::optional<QString> decodePage(const QByteArray &body, const QByteArray &contentType);

} // namespace zuvo
