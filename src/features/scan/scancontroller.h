#pragma once

#include "core/clock.h"
#include "features/pdf_tools/toolservices.h"
#include "features/scan/domain/scanpage.h"
#include "scanpagemodel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zuvo {

// "/scan": photos of a paper document, one per page, into one PDF. The
// pages come from the open dialog; each can be turned or removed; one look
// (colour, grey, black and white) applies to all when the PDF is made.
//
// A run takes a snapshot of the pages and the look, prepares the pages one
// after another on the codec pool, builds the PDF on the job pool and
// opens the Save-as dialog. It goes on once the screen is left (the user
// asked for the file); its notices, the Done dialog and the state apply only
// while the controller lives, except a failed write, which always says so.
// The object lives in the screen's root. Interface thread.
class ScanController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ScanPageModel *pages READ pages CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    // ScanFilter: 0 colour, 1 grey, 2 black and white.
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "Create 3-page PDF", or "Create PDF" with no pages.
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    // The screen: the Done dialog shows over it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
public:
    explicit ScanController(QObject *parent = nullptr);
    // `clock` names the PDF; it must outlive the runs (they may outlive this).
    ScanController(std::shared_ptr<ToolServices> services, const Clock &clock, QObject *parent = nullptr);
    ~ScanController() override;

    // "Escaneo_20250303_0905.pdf": the local date and time, in every language.
    static QString outputName(const QDateTime &at);

    ScanPageModel *pages() { return &m_pages; }
    int pageCount() const { return m_pages.rowCount(); }
    int filter() const { return int(m_filter); }
    void setFilter(int filter);
    ScanFilter scanFilter() const { return m_filter; }
    bool busy() const { return m_busy; }
    QString createLabel() const;
    bool canCreate() const { return pageCount() > 0 && !m_busy; }
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // The seed list of tools/screenshot becomes pages after the first frame
    // (empty in the app: the screen takes no hand-off); later calls do nothing.
    Q_INVOKABLE void start();
    // The open dialog for images; the chosen files' bytes become pages in the
    // dialog's order. Nothing while busy or when cancelled.
    Q_INVOKABLE void pickImages();
    // One unturned page per photo, at the end, in one change.
    void add(const QList<QByteArray> &photos, const QStringList &names = {});
    // A quarter turn clockwise, and removal; nothing while busy.
    Q_INVOKABLE void turnPage(int index);
    Q_INVOKABLE void removePage(int index);
    // Makes the PDF and opens the Save-as dialog; only with pages, not busy.
    Q_INVOKABLE void create();

signals:
    void changed();

private:
    struct Run;
    static void prepareNext(const std::shared_ptr<Run> &run);
    static void buildPdf(const std::shared_ptr<Run> &run);
    static void save(const std::shared_ptr<Run> &run, const QByteArray &pdf);
    static void fail(const std::shared_ptr<Run> &run, const QString &notice);
    static void failUnexpected(const std::shared_ptr<Run> &run, std::exception_ptr error);
    void finishRun();

    std::shared_ptr<ToolServices> m_services;
    const Clock &m_clock;
    ScanPageModel m_pages;
    ScanFilter m_filter = ScanFilter::grayscale;
    bool m_busy = false;
    bool m_started = false;
    QPointer<QQuickItem> m_view;
};

} // namespace zuvo
