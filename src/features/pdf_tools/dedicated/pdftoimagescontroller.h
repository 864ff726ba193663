#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"
#include "features/pdf_tools/domain/pagerendering.h"

#include <atomic>
#include <optional>

namespace zuvo {

// "/pdf-to-images": chosen pages of one PDF as PNG or JPEG files, one a
// page, at 72, 144 or 216 dpi; a page too large for that is held at
// kMaxPageImageSide pixels a side, and the saved line says how many were.
// The images are written one by one into a private temporary folder that
// belongs to the run (not to the screen: the save dialog still opens after
// the user left) and is removed when the save ends or the run is
// cancelled; so a long export never holds every image in memory.
class PdfToImagesController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Format format READ format WRITE setFormat NOTIFY changed)
    Q_PROPERTY(Resolution resolution READ resolution WRITE setResolution NOTIFY changed)
    Q_PROPERTY(bool allPages READ allPages WRITE setAllPages NOTIFY changed)
    Q_PROPERTY(QString pagesText READ pagesText WRITE setPagesText NOTIFY changed)
    // The field's error: only for non-empty text that selects nothing.
    Q_PROPERTY(QString pagesError READ pagesError NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    // "Export 3 images" ("Export 0 images" when nothing is selected).
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // "Processing 2 of 5…" while busy: pages rendered of the pages selected.
    Q_PROPERTY(QString exportProgress READ exportProgress NOTIFY changed)
    // The route's "to" query ("jpg", "png"), taken after the first frame,
    // before the hand-off.
    Q_PROPERTY(QString requestedFormat READ requestedFormat WRITE setRequestedFormat NOTIFY changed)
public:
    enum class Format { Png, Jpg };
    Q_ENUM(Format)
    enum class Resolution { Low, Medium, High };
    Q_ENUM(Resolution)

    explicit PdfToImagesController(QObject *parent = nullptr);
    explicit PdfToImagesController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    // Pixels per point: 1, 2, 3.
    static double renderScale(Resolution resolution);
    // The pages in export order: ranges expanded in typed order, a page
    // already taken skipped; none for text parsePageRanges refuses.
    static QList<int> selectedPages(const QString &text, int pageCount);
    // base + "_p" + the page padded with zeros to the digits of the last
    // page in `pages` + "." + the format's extension, one per page.
    static QStringList imageNames(const QString &fileName, const QList<int> &pages, PageImageFormat format);

    Format format() const { return m_format; }
    void setFormat(Format format);
    Resolution resolution() const { return m_resolution; }
    void setResolution(Resolution resolution);
    bool allPages() const { return m_allPages; }
    void setAllPages(bool all);
    QString pagesText() const { return m_pagesText; }
    void setPagesText(const QString &text);
    QString pagesError() const;
    // The pages to export now, in order; empty when none.
    QList<int> selection() const;
    int selectedCount() const { return int(selection().size()); }
    QString actionLabel() const;
    QString exportProgress() const;
    QString requestedFormat() const { return m_requestedFormat; }
    void setRequestedFormat(const QString &to);

    // Sets the cancelled flag of the running export: it saves nothing.
    Q_INVOKABLE void cancel();

protected:
    void onLoaded(const LoadProbe &) override;
    bool isReady() const override { return selectedCount() > 0; }
    void onRunStarted() override;
    QFuture<RunOutputs> produce(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;
    // renderPdfPages on its own thread; tests hold its end.
    virtual WorkerFuture<QList<QByteArray>> render(const PdfSource &source, const QList<int> &pages,
                                              PageImageFormat format, double scale,
                                              const RenderPagesOptions &options);

private:
    static PageImageFormat imageFormat(Format format);
    void applyRequestedFormat();

    Format m_format = Format::Png;
    Resolution m_resolution = Resolution::Medium;
    bool m_allPages = true;
    QString m_pagesText;
    QString m_requestedFormat;
    bool m_requestWaiting = false;
    int m_runPages = 0; // pages selected for the running export
    int m_runCapped = 0; // of those, pages held at kMaxPageImageSide
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ToolServices> m_services; // the save outlives the screen
};

} // namespace zuvo
