#pragma once

#include "files/filesaving.h"
#include "pdfloader.h"
#include "features/pdf_tools/domain/pdfsource.h"
#include "toolservices.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zuvo {

class ProgressRelay;

// The cycle shared by the one-file PDF tools: take a handed-over document,
// pick or drop one, load it, run the tool's step, save the result and report.
// A tool extends it with its texts, its options and `process`; its view hands
// its option cards to SinglePdfToolFrame.qml. The object lives in the
// screen's root, so it is as long-lived as the page: "still shown" means it
// still exists. Interface thread, except reportProgress.
class SinglePdfToolState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each tool extends it")
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    // "12 pages · 1.5 MB" while loaded, else empty.
    Q_PROPERTY(QString fileDetail READ fileDetail NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(int progressDone READ progressDone NOTIFY changed)
    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
    // The action panel's lines: the file name or the no-file line, and the
    // progress line once a run has reported a total (else empty).
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool canRun READ canRun NOTIFY changed)
    // Loaded and canRun: the action button has an action.
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)
    Q_PROPERTY(QString titleA READ titleA NOTIFY changed)
    Q_PROPERTY(QString titleB READ titleB NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(QString actionIcon READ actionIcon CONSTANT)
    Q_PROPERTY(QColor toolColor READ toolColor CONSTANT)
    // The screen: the Done dialog shows over it, the hand-off waits for its first frame.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    ~SinglePdfToolState() override;

    // The output's name: `fileName` without its last extension, then
    // `suffix` and ".pdf" ("Report.final.pdf" -> "Report.final_x.pdf").
    static QString outputName(const QString &fileName, const QString &suffix);

    QString fileName() const { return m_fileName; }
    bool loaded() const { return m_loaded; }
    int pageCount() const { return m_pageCount; }
    QByteArray bytes() const { return m_bytes; }
    QString fileDetail() const;
    bool busy() const { return m_busy; }
    bool dragging() const { return m_loader.dragging(); }
    int progressDone() const { return m_progressDone; }
    int progressTotal() const { return m_progressTotal; }
    QString status() const;
    QString progressText() const;
    bool actionEnabled() const { return m_loaded && canRun(); }

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // The tool's hooks.
    virtual QString titleA() const = 0;
    virtual QString titleB() const = 0;
    virtual QString subtitle() const = 0;
    virtual QColor toolColor() const = 0;
    virtual QString actionLabel() const = 0;
    virtual QString actionIcon() const { return QStringLiteral("check"); }
    virtual bool canRun() const { return true; }
    virtual QString outputSuffix() const = 0;
    // The saved file's name for an input named `fileName`: outputName with
    // outputSuffix, unless the tool writes another kind of file.
    virtual QString outputFileName(const QString &fileName) const
    {
        return outputName(fileName, outputSuffix());
    }
    // Whether a range or index error of the run is the "nothing to apply"
    // notice; when false it is an error nobody handles.
    virtual bool rangeErrorIsNotice() const { return true; }

    // Takes the handed-over document (or the first seed) once the view has
    // drawn its first frame; later calls do nothing. Called by the frame's view.
    Q_INVOKABLE void start();
    // Loads a document; a later load started after it wins.
    void load(const QString &name, const QByteArray &bytes);
    Q_INVOKABLE void pick();
    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragLeft();
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    Q_INVOKABLE void run();

    // The progress of a run, from any thread; shown while the run lasts.
    void reportProgress(int done, int total);
    // The same as a callable a worker may keep past this object's life.
    std::function<void(int, int)> progressCallback();

signals:
    void changed();
    void viewChanged();

protected:
    explicit SinglePdfToolState(std::unique_ptr<ToolServices> services, QObject *parent = nullptr);

    // The tool's step on a snapshot of the loaded document, taken when the
    // run starts, with the options as they are now: new bytes, or none when
    // there is nothing to save (the tool has said why). Errors come through
    // the future.
    virtual QFuture<std::optional<QByteArray>> process(const PdfSource &source) = 0;
    // A worker's new bytes as process() hands them over, on this thread.
    QFuture<std::optional<QByteArray>> output(const WorkerFuture<QByteArray> &work);
    // After every successful load.
    virtual void onLoaded() {}

    ToolServices &services() { return *m_services; }

private:
    void take(const LoadedPdf &loaded);
    void save(const QString &name, const QByteArray &output);
    void failRun(std::exception_ptr error);
    void finishRun();
    void setProgress(int done, int total);

    std::unique_ptr<ToolServices> m_services;
    std::shared_ptr<ProgressRelay> m_relay;
    QPointer<QQuickItem> m_view;
    QString m_fileName;
    QByteArray m_bytes;
    int m_pageCount = 0;
    bool m_loaded = false;
    bool m_busy = false;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    PdfLoader m_loader; // a later load started after another wins
};

} // namespace zuvo
