#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "ocrrun.h"
#include "ocrservice.h"

#include <QPointer>

#include <optional>

namespace zuvo {

// "/ocr": recognises the text of one PDF or one picture, page by page, and
// keeps it on the screen to copy, save as .txt or save as a searchable PDF.
//
// On the dedicated screens' cycle (hand-off, numbered loads, run snapshot),
// with its own pick and drop for PDFs and pictures. A picture is decoded,
// turned upright and encoded once, on a worker, when it loads. A run keeps
// its pages to itself until it ends: cancelled or failed runs show none, and
// the pages of a run whose file was replaced meanwhile are dropped.
// Interface thread.
class OcrController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Language language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(bool isPdf READ isPdf NOTIFY changed)
    // The chosen file is a picture (its card shows no PDF mark).
    Q_PROPERTY(bool pictureLoaded READ pictureLoaded NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    // At least one page has text that is not blank: the three outputs show.
    Q_PROPERTY(bool hasText READ hasText NOTIFY changed)
    Q_PROPERTY(QString fullText READ fullText NOTIFY changed)
    // The picture of the PDF page being recognised (JPEG), while busy. Read
    // in C++ by the view's thumbnail (FollowedBytes), never by a script.
    Q_PROPERTY(QByteArray preview READ preview SCRIPTABLE false NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    // "Page {progress + 1}" and the bar's fill, for the progress card.
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    // "Recognizing {progress} of {page count}…" while busy, else empty.
    Q_PROPERTY(QString busyDetail READ busyDetail NOTIFY changed)
    // An output is being built or written.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    enum class Language { Auto, Es, En };
    Q_ENUM(Language)

    explicit OcrController(QObject *parent = nullptr);
    // `workers`: pages in flight at once (the backend's W).
    OcrController(std::shared_ptr<ToolServices> services, OcrService service, int workers,
                  QObject *parent = nullptr);
    ~OcrController() override;

    // The tags sent for a language, preferred first; none for Auto.
    static std::optional<QStringList> languageTags(Language language);
    // The pages' texts, trimmed, blank ones left out, joined by a blank line.
    static QString fullText(const QList<OcrPageResult> &results);

    Language language() const { return m_language; }
    void setLanguage(Language language);
    bool isPdf() const { return m_isPdf; }
    bool pictureLoaded() const;
    bool hasResults() const { return !m_results.isEmpty(); }
    bool hasText() const;
    QString fullText() const { return fullText(m_results); }
    const QList<OcrPageResult> &results() const { return m_results; }
    QByteArray preview() const { return m_preview; }
    bool hasPreview() const { return !m_preview.isEmpty(); }
    QString previewTitle() const;
    double progressFraction() const;
    QString busyDetail() const;
    bool saving() const { return m_saving; }

    // The open dialog for a PDF or a picture, then a load; nothing while busy.
    Q_INVOKABLE void choose();
    // Loads the first dropped PDF or picture; also while busy.
    Q_INVOKABLE void dropFiles(const QList<QUrl> &urls);
    // Stops the run: no page starts after this, and its pages are dropped.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void copyText();
    Q_INVOKABLE void saveText();
    Q_INVOKABLE void saveSearchable();

    QString fileDetail() const override; // "Picture · size" for a picture

protected:
    QFuture<LoadProbe> probe(const PdfSource &source) override;
    void onLoaded(const LoadProbe &) override;
    QString loadedStatus() const override { return fileName(); }
    bool isReady() const override { return !m_saving; }
    void onRunStarted() override;
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;

private:
    void endRun(const RunInput &input, QFuture<QList<OcrPageResult>> done);
    void save(WorkerFuture<QByteArray> building, const QString &name);
    void endSaving();

    std::shared_ptr<ToolServices> m_services;
    OcrService m_service;
    int m_workers;
    Language m_language = Language::Auto;
    bool m_isPdf = true;
    std::optional<OcrPicture> m_picture;        // the loaded picture, ready to send
    std::optional<OcrPicture> m_pendingPicture; // the latest probe's
    int m_loadStarts = 0;                       // pick, drop and probe starts: the latest one speaks
    QList<OcrPageResult> m_results;
    QPointer<OcrRun> m_run;
    int m_runPages = 0;
    QByteArray m_preview;
    bool m_saving = false;
};

} // namespace zuvo
