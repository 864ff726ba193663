#include "pagedownloader.h"

#include "core/httprequest.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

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

QFuture<DownloadedPage> downloadPage(const QUrl &address, const PageDownloadLimits &limits)
{
    QNetworkRequest request(address);
    request.setRawHeader("user-agent", "Mozilla/5.0 ZuvoPDFDESK");
    HttpOptions options;
    options.timeouts = {.connect = limits.connect, .head = limits.head, .body = limits.body};
    options.followRedirects = true;
    options.maxRedirects = 50; // Qt's own default
    options.maxBodyBytes = limits.maxBytes;
    return HttpRequest::send("GET", request, {}, std::move(options)).then([](const HttpResponse &response) {
        if (response.failure != HttpFailure::none)
            throw PageDownloadError(toString(response.failure).toStdString() + ": " + response.errorText.toStdString());
        if (response.status > 399)
            throw PageDownloadError("status " + std::to_string(response.status));
        std::optional<QString> html = decodePage(response.body, response.header("content-type"));
        if (!html)
            throw PageDownloadError("the page's text cannot be decoded");
        return DownloadedPage{*html, response.url};
    });
}

} // namespace zuvo
