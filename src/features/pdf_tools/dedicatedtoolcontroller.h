#pragma once

#include "files/filesaving.h"
#include "pdfloader.h"
#include "features/pdf_tools/domain/pdfsource.h"
#include "toolservices.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zuvo {

class AppLocalizations;
class PdfToolException;
class ProgressRelay;

// A run's snapshot, taken when it starts: the operation and the outputs'
// names work on it even when the user loads another file meanwhile.
struct RunInput {
    int loadNumber = 0; // of the file it was taken from; see loadedNumber()
    PdfSource source;
    int pageCount = 0;
};


// The cycle shared by the dedicated tool screens (compress, protect,
// unlock, ...): take the handed-over document after the first frame, pick or
// drop a PDF, load it (PdfLoader: read on a worker, probe, take), run the
// screen's one operation on a snapshot with progress, save its outputs and
// say so. A screen that keeps a list (merge) appends what it loads instead.
//
// A screen subclasses it, adds its options as properties (emit changed()),
// and fills the hooks below; its QML view binds to the properties and calls
// start(), pick(), dragEntered()/dragLeft()/drop() and run().
//
// Lifetime: the object lives in the screen's root, so "still shown" means it
// still exists. Loads and the operation's own continuations stop when it is
// gone. The run's tail (save dialog, then Done dialog) runs on an app-lived
// context: the save dialog still opens after the user has left (unless the
// screen's operation returns no outputs), while state, notices and the Done
// dialog are applied only while the controller lives. Hence the services are
// shared with that tail.
//
// Replacing loads are numbered: only the latest-started one is applied, an
// older result and its notice are dropped. Interface thread, except the callables
// handed to workers (progressCallback()).
class DedicatedToolController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each screen extends it")
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    // The file card's detail: "12 pages · 1.5 MB" by default.
    Q_PROPERTY(QString fileDetail READ fileDetail NOTIFY changed)
    // The action panel's status line: the no-file line, else the screen's.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    // "Processing 3 of 12…" while busy, of the run's own file, for screens
    // that show progress; else empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    // The last run ended by the user's stop, having saved nothing.
    Q_PROPERTY(bool stopped READ stopped NOTIFY changed)
    // Loaded and the screen's readiness test passes: the action has an action.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // The screen: the Done dialog shows over it, the hand-off waits for its first frame.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    // Whether a load replaces the shown file or appends to the screen's list.
    enum class Loads { replace, append };

    ~DedicatedToolController() override;

    QString fileName() const { return m_fileName; }
    bool loaded() const { return m_loaded; }
    int pageCount() const { return m_pageCount; }
    QByteArray bytes() const { return m_bytes; }
    virtual QString fileDetail() const;
    QString status() const;
    bool busy() const { return m_busy; }
    bool stopped() const { return m_stopped; }
    bool dragging() const { return m_loader.dragging(); }
    int progress() const { return m_progress; }
    QString progressText() const;
    bool ready() const { return hasInput() && isReady(); }

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Takes the hand-off once the view has drawn its first frame (the slot,
    // else the first seed; appending: the slot, then every seed); later calls
    // do nothing.
    Q_INVOKABLE void start();
    // The open dialog for one PDF (appending: several), then a load; nothing
    // while busy.
    Q_INVOKABLE void pick();
    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragLeft();
    // Loads the first PDF (by its last extension, any case) among the
    // dropped files (appending: every PDF); also while busy.
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    // The screen's action: nothing unless it has input, is ready and not busy.
    Q_INVOKABLE void run();

    // Loads a document whose bytes are at hand.
    void load(const QString &name, const QByteArray &bytes);
    // Reads a picked or dropped file on a worker, then loads it (screens
    // with their own pick and drop: OCR takes pictures too).
    void loadFile(const PickedFile &file) { m_loader.loadFiles({file}); }
    // Shows a notice, replacing the one shown.
    void snack(const QString &message);
    // The user's stop ended the run and nothing was saved: shows `notice`
    // and marks the run stopped.
    void reportStopped(const QString &notice);

    // The progress of a run: keeps `done` while busy.
    void reportProgress(int done, int total);
    // The same as a callable for the operation's thread, which may keep it
    // past this object's life.
    std::function<void(int, int)> progressCallback() const;

    // The number of the load whose file is shown (0: none). A result taken
    // from RunInput::loadNumber belongs to the shown file only when equal.
    int loadedNumber() const { return m_loadedNumber; }

signals:
    void changed();
    void viewChanged();

protected:
    explicit DedicatedToolController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr,
                                     Loads loads = Loads::replace);

    // --- Hooks ---
    // What a load learns besides the bytes; by default the page count. Fails
    // with PdfToolException for a document the screen cannot take.
    virtual QFuture<LoadProbe> probe(const PdfSource &source);
    // The screen's own resets, made in the load's state update (changed()
    // follows), after name, bytes and page count are taken.
    virtual void onLoaded(const LoadProbe &) {}
    // Appending screens: the documents one load took, in order (changed()
    // follows).
    virtual void onAppended(const QList<LoadedPdf> &) {}
    // Whether the status line and the action are the screen's own: by
    // default once a file is loaded; a list screen has them always.
    virtual bool hasInput() const { return m_loaded; }
    // The panel's status line while loaded; the detail line by default.
    virtual QString loadedStatus() const { return fileDetail(); }
    // The screen's readiness test beyond a loaded file.
    virtual bool isReady() const { return true; }
    // Whether progressText shows the count while busy.
    virtual bool showsProgress() const { return false; }
    // The screen's resets when a run starts (changed() follows).
    virtual void onRunStarted() {}
    // The screen's one operation on the snapshot, with the options as they
    // are now (called at run start, on the interface thread). Its outputs go
    // to the save dialog; none: nothing to save (a screen that keeps its
    // result, as compress does, stores it in its own continuation on this
    // object and returns none). Errors come through the future.
    virtual QFuture<QList<NamedBytes>> operate(const RunInput &input);
    // The same for a screen whose outputs should not all be held at once: it
    // overrides this instead and writes them into a private folder. By
    // default the outputs of operate().
    virtual QFuture<RunOutputs> produce(const RunInput &input);
    // The Done dialog's message for the saved outputs (the documents; none
    // when they were files); "Saved to …" is added.
    virtual QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const = 0;
    // A PdfToolException of the run, while the screen is shown: true when
    // the screen showed it its own way, else the notice of
    // pdfToolErrorMessage follows.
    virtual bool handleRunFailure(const RunInput &, const PdfToolException &) { return false; }

    // saveAndTell for this screen: over its view, while it lives.
    void saveOutputs(const RunOutputs &outputs, SavedText message, std::function<void()> ended);

    ToolServices &services() const { return *m_services; }
    // The run's output name: the input's name without its last extension,
    // then `suffix` and ".pdf".
    static QString outputName(const RunInput &input, const QString &suffix);

private:
    void take(int number, const LoadedPdf &loaded);
    void finishRun();
    static void endRun(QPointer<DedicatedToolController> controller, const std::shared_ptr<ToolServices> &services,
                       const RunInput &input, QFuture<RunOutputs> done);
    static void failRun(QPointer<DedicatedToolController> controller, const RunInput &input, std::exception_ptr error);

    std::shared_ptr<ToolServices> m_services;
    std::shared_ptr<ProgressRelay> m_relay;
    QPointer<QQuickItem> m_view;
    QString m_fileName;
    QByteArray m_bytes;
    int m_pageCount = 0;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_stopped = false;
    int m_progress = 0;
    int m_runPageCount = 0;
    int m_loadedNumber = 0; // the load whose file is shown
    PdfLoader m_loader;
};

} // namespace zuvo
