#pragma once

#include <QByteArray>
#include <QFuture>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace zuvo {

// A printed page: size and margins in points.
struct PdfPageFormat {
    QSizeF size{595.28, 841.89};               // A4 portrait
    QMarginsF margins{56.69, 56.69, 56.69, 56.69}; // 2 cm
};

enum class HtmlToPdfFailure {
    notImplemented,     // no converter on this machine
    browserDidNotStart, // installed, but it ended at its start (the reason is in the log)
    failed,         // it ran and gave no PDF (time-out, crash, bad answer)
};

class HtmlToPdfException : public std::runtime_error {
public:
    HtmlToPdfException(HtmlToPdfFailure failure, const std::string &detail)
        : std::runtime_error(detail), m_failure(failure)
    {
    }
    HtmlToPdfFailure failure() const { return m_failure; }

private:
    HtmlToPdfFailure m_failure;
};

// The printing component's HTML-to-PDF conversion: HTML text laid out as if
// it had been loaded from `baseUrl` (relative references resolve there),
// printed on `format`. The future gives the PDF bytes or fails with
// HtmlToPdfException; it finishes on the interface thread. Interface thread.
class HtmlToPdfConverter {
public:
    virtual ~HtmlToPdfConverter() = default;
    virtual QFuture<QByteArray> convert(const QString &html, const QUrl &baseUrl, const PdfPageFormat &format) = 0;
};

// The app's own: the installed one, else headless Chromium.
std::shared_ptr<HtmlToPdfConverter> makeAppHtmlToPdfConverter();
// Puts `converter` in place of the app's own (null: Chromium again), for
// tests and tools that drive whole screens; returns the previous one.
std::shared_ptr<HtmlToPdfConverter> installAppHtmlToPdfConverter(std::shared_ptr<HtmlToPdfConverter> converter);

} // namespace zuvo
