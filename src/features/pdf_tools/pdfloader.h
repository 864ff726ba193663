#pragma once

#include "files/filesaving.h"
#include "features/pdf_tools/domain/pdfsource.h"
#include "toolservices.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QQuickItem>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace zuvo {

// What a load found out about a document, on top of its bytes. A screen
// that needs more from its load probe adds a field here.
struct LoadProbe {
    int pageCount = 0;
    bool passwordProtected = false;
};

// A document a load took.
struct LoadedPdf {
    QString name;
    QByteArray bytes;
    LoadProbe probe;
};

// The load cycle of the tool screens: the hand-off after the first frame,
// the open dialog, drops, reading picked and dropped files on a worker,
// probing each document, and the notices for what cannot be taken. The
// screen owns it and gets what it took through a callback.
//
// Two ways to load, chosen by the screen:
// - replacing (one-file screens): one document at a time; loads are numbered
//   and only the latest-started is handed over, an older one's result and
//   notice are dropped. The hand-off is the slot, else the first seed; pick
//   asks for one file; a drop takes its first PDF.
// - appending (merge): every call hands over its good documents in one batch,
//   in the order given; a bad one gets its notice and is skipped; a file that
//   cannot be read gets the unreadable notice and none of that call's files
//   is handed over. The hand-off is the slot and then every seed; pick asks
//   for several files; a drop takes every PDF.
//
// The screen object is the continuations' context: nothing is handed over or
// said once it is gone. Interface thread.
class PdfLoader {
public:
    using Probe = std::function<QFuture<LoadProbe>(const PdfSource &)>;
    using Replace = std::function<void(int number, const LoadedPdf &)>;
    using Append = std::function<void(const QList<LoadedPdf> &)>;

    // `probe`: what a load learns besides the bytes (by default the page
    // count); fails with PdfToolException for a document the screen cannot take.
    PdfLoader(QObject *screen, ToolServices &services, Replace replace, Probe probe = {});
    PdfLoader(QObject *screen, ToolServices &services, Append append, Probe probe = {});

    // The hand-off, once `view` has drawn its first frame; later calls do nothing.
    void start(QQuickItem *view);
    // The open dialog (one file or several), then a load of the chosen.
    void pick();
    // The dropped PDFs (by their last extension, any case): the first, or all.
    void drop(const QList<QUrl> &urls);
    // Documents whose bytes are at hand, and files to read first.
    void load(const QList<NamedBytes> &documents);
    void loadFiles(const QList<PickedFile> &files);

    bool dragging() const { return m_dragging; }
    // False when it already was.
    bool setDragging(bool dragging);

    // The default probe: the page count.
    static QFuture<LoadProbe> countPages(const PdfSource &source);

private:
    struct Pending;
    struct Batch;
    void loadPending(QList<Pending> files);
    void next(std::shared_ptr<Batch> batch);
    bool current(const Batch &batch) const;

    QObject *m_screen; // the owner, which outlives it
    ToolServices &m_services;
    Replace m_replace;
    Append m_append;
    Probe m_probe;
    int m_loadNumber = 0; // the latest replacing load started
    bool m_dragging = false;
    bool m_started = false;
};

} // namespace zuvo
