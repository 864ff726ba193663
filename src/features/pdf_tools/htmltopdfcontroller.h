#pragma once

#include "host/htmltopdfconverter.h"
#include "pagedownloader.h"
#include "toolservices.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zuvo {

// "/html-to-pdf": downloads the page the user names, has the platform's
// HTML-to-PDF conversion print it, and saves the PDF named after the host.
// No hand-off, no file input, no drop: of the dedicated tool cycle only the
// busy flag, the notices and the saving.
//
// The run goes on after the screen is left (the Save-as dialog still opens,
// a failed write is still said); its state, other notices and the Done
// dialog only while the controller lives. Interface thread.
class HtmlToPdfController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The address field's text, kept as typed (also after a run).
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    // The field's error line: set when the text is not empty (white space
    // counts) and names no address.
    Q_PROPERTY(QString addressError READ addressError NOTIFY changed)
    // An address is typed and no run is going on.
    Q_PROPERTY(bool canRun READ canRun NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The screen: the Done dialog shows over it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    explicit HtmlToPdfController(QObject *parent = nullptr);
    HtmlToPdfController(std::shared_ptr<ToolServices> services, std::shared_ptr<HtmlToPdfConverter> converter,
                        PageDownloadLimits limits = {}, QObject *parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString &address);
    QString addressError() const;
    bool canRun() const { return !m_busy && uri(m_address).has_value(); }
    bool busy() const { return m_busy; }
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // The address a field text names: trimmed, "https://" put in front
    // when it has no "://", http or https, a host with a dot; else none.
    static std::optional<QUrl> uri(const QString &text);
    // The saved file's name: the host without a leading "www.", + ".pdf".
    static QString outputName(const QUrl &address);

    // Download, conversion and save; nothing without an address or while busy.
    Q_INVOKABLE void run();

    // The example domain of the hint and the error line.
    static constexpr const char *exampleDomain = "example.com";

signals:
    void changed();
    void viewChanged();

private:
    struct Run;
    static void convert(const std::shared_ptr<Run> &run, const DownloadedPage &page);
    static void save(const std::shared_ptr<Run> &run, const QByteArray &pdf);
    static void fail(const std::shared_ptr<Run> &run, std::exception_ptr error);
    static void finish(const std::shared_ptr<Run> &run);

    std::shared_ptr<ToolServices> m_services;
    std::shared_ptr<HtmlToPdfConverter> m_converter;
    PageDownloadLimits m_limits;
    QPointer<QQuickItem> m_view;
    QString m_address;
    bool m_busy = false;
};

} // namespace zuvo
