#include "pagedownloader.h"

#include "concurrency/futurecontext.h"
#include "net/httprequest.h"

#include <QCoreApplication>
#include <QPromise>

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace zuvo {
namespace {

// The charset parameter of a Content-Type value, quotes removed.
QByteArray charsetOf(const QByteArray &contentType)
{
    static const QRegularExpression parameter(QStringLiteral(R"(;\s*charset\s*=\s*"?([^";\s]+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = parameter.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

bool isUtf8(const QStringDecoder &decoder)
{
    return QByteArrayView(decoder.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> decodePage(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray declared = charsetOf(contentType);
    QStringDecoder decoder = declared.isEmpty() ? QStringDecoder::decoderForHtml(body)
                                                : QStringDecoder(declared.constData());
    if (!decoder.isValid())
        return std::nullopt;
    if (!isUtf8(decoder))
        return decoder.decode(body);
    // Broken UTF-8 means the page is not what it claims, or claims nothing
    // and is not UTF-8. Stateless: a sequence cut off at the end is an error
    // too, not a wait for more bytes.
    QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = strict.decode(body);
    if (strict.hasError())
        return std::nullopt;
    return text;
}

namespace {

struct PageFetch {
    QPromise<DownloadedPage> promise;
    PageDownloadLimits limits;
    bool checkHosts = true; // false when the page itself is local
    int redirects = 0;
};

void failFetch(const std::shared_ptr<PageFetch> &fetch, const std::string &why)
{
    fetch->promise.setException(std::make_exception_ptr(PageDownloadError(why)));
    fetch->promise.finish();
}

void take(const std::shared_ptr<PageFetch> &fetch, const QUrl &url);

void get(const std::shared_ptr<PageFetch> &fetch, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("user-agent", "Mozilla/5.0 ZuvoPDFDESK");
    HttpOptions options;
    options.timeouts = {.connect = fetch->limits.connect, .head = fetch->limits.head, .body = fetch->limits.body};
    options.maxBodyBytes = fetch->limits.maxBytes;
    // Redirects come back to us: each target is checked before it is asked.
    whenFinished(QCoreApplication::instance(), HttpRequest::send("GET", request, {}, std::move(options)),
                 [fetch, url](const QFuture<HttpResponse> &done) {
                     const HttpResponse response = done.result();
                     if (response.failure != HttpFailure::none)
                         return failFetch(fetch, toString(response.failure).toStdString() + ": " +
                                                     response.errorText.toStdString());
                     static const QList<int> redirects{301, 302, 303, 307, 308};
                     if (redirects.contains(response.status) && response.location.isValid()) {
                         if (++fetch->redirects > fetch->limits.maxRedirects)
                             return failFetch(fetch, "too many redirects");
                         if (url.scheme() == QLatin1String("https") && response.location.scheme() != QLatin1String("https"))
                             return failFetch(fetch, "a redirect from HTTPS to another scheme");
                         return take(fetch, response.location);
                     }
                     if (response.status > 399)
                         return failFetch(fetch, "status " + std::to_string(response.status));
                     std::optional<QString> html = decodePage(response.body, response.header("content-type"));
                     if (!html)
                         return failFetch(fetch, "the page's text cannot be decoded");
                     fetch->promise.addResult(DownloadedPage{*html, response.url});
                     fetch->promise.finish();
                 });
}

// A redirect's target: http(s) only, and no local host for a page from the internet.
void take(const std::shared_ptr<PageFetch> &fetch, const QUrl &url)
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return failFetch(fetch, "a redirect to another scheme");
    if (!fetch->checkHosts)
        return get(fetch, url);
    lookUpHost(url.host(), QCoreApplication::instance(), [fetch, url](const QList<QHostAddress> &addresses) {
        if (addresses.isEmpty())
            return failFetch(fetch, "unknown host");
        if (std::any_of(addresses.begin(), addresses.end(), fetch->limits.isLocal))
            return failFetch(fetch, "refused: a redirect to a local address");
        get(fetch, url);
    });
}

} // namespace

QFuture<DownloadedPage> downloadPage(const QUrl &address, const PageDownloadLimits &limits)
{
    auto fetch = std::make_shared<PageFetch>();
    fetch->limits = limits;
    fetch->promise.start();
    QFuture<DownloadedPage> page = fetch->promise.future();
    // The page the user named may be local (a printer's page, a test
    // server); then so may whatever it leads to.
    lookUpHost(address.host(), QCoreApplication::instance(), [fetch, address](const QList<QHostAddress> &addresses) {
        fetch->checkHosts = addresses.isEmpty() ||
                            !std::all_of(addresses.begin(), addresses.end(), fetch->limits.isLocal);
        get(fetch, address);
    });
    return page;
}

} // namespace zuvo
