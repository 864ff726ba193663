#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace zuvo {

// What an overlay is; the kind decides which fields its geometry uses.
enum class OverlayKind {
    text, highlight, rect, ellipse, ink, image, redact, line, arrow, underline, strikeout, note, stamp,
};

// The next value of the process-wide overlay counter (then counts on).
// Any thread.
int takeOverlayId();

// One mark on a page. Positions are page fractions from the top-left corner,
// `fontSize` is a fraction of the page height and `strokeWidth` and `boxWidth`
// fractions of the page width, so one painting serves every pixel size.
//
// A value: copying shares the rectangle, picture and encoded bytes and gives
// the copy a points list of its own at its first change (Qt's implicit
// sharing), so drawing into one never reaches its copies. The editor refers
// to overlays by `id` only, never by pointer or index.
struct PageOverlay {
    // Takes the next id of the counter.
    explicit PageOverlay(OverlayKind kind) : id(takeOverlayId()), kind(kind) {}
    PageOverlay(OverlayKind kind, int id) : id(id), kind(kind) {}

    int id;
    OverlayKind kind;
    QRectF rect;              // box kinds: the box; text, note, stamp: anchor at left/top
    QList<QPointF> points;    // ink: the stroke; line, arrow: start, end
    QString text;
    double fontSize = 0.026;  // of the page height
    QRgb color = 0xFF171719;
    double strokeWidth = 0.004; // of the page width
    bool filled = false;
    QImage image;             // the picture of an image overlay; null when absent
    QByteArray imageBytes;    // the encoded file it was decoded from; empty when absent
    bool bold = false;
    std::optional<QString> fontFamily; // none = the bundled interface font
    double boxWidth = 0;      // wrap width (of the page width); 0 = the right page margin
    double lineHeight = 1.15; // times the font size
    std::optional<int> groupId; // a replacement text and its covers share one
    // text: quarter turns clockwise its lines run in, as the printed text it
    // replaces; `rect` left/top is then the corner where its first line
    // starts, and fontSize and boxWidth keep their page-height and
    // page-width units.
    int turn = 0;

    // The same overlay, same id.
    PageOverlay copy() const { return *this; }

    // Shifted by `delta` (fractions): the box, and the points when there are any.
    void translate(QPointF delta)
    {
        rect.translate(delta);
        for (QPointF &p : points)
            p += delta;
    }

    bool isTextKind() const { return kind == OverlayKind::text || kind == OverlayKind::note || kind == OverlayKind::stamp; }
    bool isPointKind() const { return kind == OverlayKind::ink || kind == OverlayKind::line || kind == OverlayKind::arrow; }
};

using OverlayList = QList<PageOverlay>;

} // namespace zuvo
