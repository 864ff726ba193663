#pragma once

#include "features/pdf_tools/domain/pagecompositor.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/pdfsource.h"

#include <QByteArray>
#include "concurrency/workerfuture.h"

#include <QFuture>
#include <QObject>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QPainter;

namespace zuvo {

// What a tool draws over page 1: the compositor's CanvasPainter.
using PreviewPainter = CanvasPainter;

// Page 1 of the loaded document with a tool's drawing over it, as a JPEG
// for the view's ImageThumbnail. The page is rendered once per load; an
// option change only paints and encodes again. Interface thread.
class StampPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its tool")
    // The latest composite (JPEG), empty until the first one arrives. Read
    // in C++ by the view's thumbnail (FollowedBytes), never by a script.
    Q_PROPERTY(QByteArray image READ image SCRIPTABLE false NOTIFY changed)
    // Page width over height; 0.707 until page 1 is rendered.
    Q_PROPERTY(double aspect READ aspect NOTIFY changed)
public:
    using Render = std::function<WorkerFuture<RenderedPage>(const PdfSource &)>;
    using Composite = std::function<WorkerFuture<QByteArray>(const RenderedPage &, const PreviewPainter &)>;

    explicit StampPreview(QObject *parent = nullptr);
    StampPreview(Render render, Composite composite, QObject *parent = nullptr);

    // Pixels per point for the preview: 1.1, lowered so that the longer
    // side stays within 2000 pixels (the sheet never shows more).
    static double previewScale(QSizeF pagePoints);

    QByteArray image() const { return m_image; }
    double aspect() const;

    // The tool's current state. A new `loadNumber` renders page 1 of
    // `source` again; with the same one, a `key` unequal to the last one
    // paints again. Render and composite errors are not handled here: the
    // picture stays as it was and the error goes to reportUncaughtError.
    void update(const PdfSource &source, int loadNumber, PreviewPainter painter, const QVariant &key);

signals:
    void changed();

private:
    void recomposite();

    Render m_render;
    Composite m_composite;
    int m_loadNumber = 0;
    PreviewPainter m_painter;
    QVariant m_key;
    std::optional<RenderedPage> m_page;
    QByteArray m_image;
    int m_generation = 0; // the latest composite started; older ones are dropped
};

} // namespace zuvo
