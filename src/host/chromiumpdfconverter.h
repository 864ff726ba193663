#pragma once

#include "host/htmltopdfconverter.h"
#include "net/localaddress.h"

#include <QDateTime>
#include <QString>

#include <chrono>

namespace zuvo {

// The HTML-to-PDF conversion on Debian's headless Chromium
// (chromium-headless-shell, else a `chromium` on PATH), one browser per
// conversion, driven over its DevTools pipe.
//
// The page is exactly the HTML given: the main document request is answered
// with it, so Chromium never fetches the page itself. Scripts are off; of the
// page's own requests only style sheets, images, fonts and media over
// http(s) go out, everything else (frames, scripts, XHR, sockets, other
// schemes) is failed, and so is any to a host with a local address
// (Options::isLocal) unless the page's own host is local. No file: access, no
// TCP debugging port, a fresh profile folder ("zuvo-chromium-XXXXXX" in the
// temporary folder) removed once the browser's processes are gone.
// Chromium's own sandbox stays on.
//
// No Chromium fails as notImplemented; one that ends before it answers
// (as root its sandbox cannot start) as browserDidNotStart, with its stderr
// line in the message and the log; a time-out or a broken pipe kills the
// browser and fails as failed. Interface thread.
class ChromiumPdfConverter final : public HtmlToPdfConverter {
public:
    struct Options {
        // Empty: findProgram().
        QString program;
        // Page load, then whatever has loaded is printed.
        std::chrono::milliseconds loadTimeout{30'000};
        // The whole conversion.
        std::chrono::milliseconds wholeTimeout{90'000};
        // Browser.close, then the browser is killed.
        std::chrono::milliseconds closeTimeout{5'000};
        qint64 maxPdfBytes = qint64(256) * 1024 * 1024;
        // Tests only, for pages they serve on 127.0.0.1 themselves: Chromium
        // refuses to start as root with its sandbox on.
        bool noSandboxForTests = false;
        // Addresses a page from the internet may not fetch from.
        LocalAddressRule isLocal = isLocalAddress;
    };

    ChromiumPdfConverter();
    explicit ChromiumPdfConverter(Options options);

    QFuture<QByteArray> convert(const QString &html, const QUrl &baseUrl, const PdfPageFormat &format) override;

    // The headless browser to run: Debian's chromium-headless-shell binary
    // (not its wrapper script, so that a kill reaches the browser itself), the
    // chromium-headless-shell or chromium on PATH; empty when none.
    static QString findProgram();

    // Removes profile folders that runs which were killed left behind, last
    // changed before `before`. Never throws; any thread.
    static void removeStaleProfiles(const QString &tempFolder, const QDateTime &before);

private:
    Options m_options;
};

} // namespace zuvo
