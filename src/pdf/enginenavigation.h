#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

namespace zuvo::pdf {

class EngineDocument;

// One entry of a document's outline (its bookmarks), with its children.
struct OutlineNode {
    QString title;
    int page = 0; // 1-based target page; 0 when it points nowhere in the document
    QList<OutlineNode> children;
};
bool operator==(const OutlineNode &a, const OutlineNode &b);

// The outline tree in document order; empty when the document has none.
// Calling thread must own the document's context. Throws EngineError.
QList<OutlineNode> loadOutline(const EngineDocument &doc);

// Every page's displayed size (after /Rotate) in points, read from the page
// dictionaries (inherited boxes and rotation included) in one walk of the
// page tree, without loading the pages: the sizes loading each page gives.
// Throws EngineError.
QList<QSizeF> loadPageSizes(const EngineDocument &doc);

// The displayed sizes of the first `count` pages (fewer when the document has
// fewer), each looked up as page loading does. Throws EngineError.
QList<QSizeF> loadFirstPageSizes(const EngineDocument &doc, int count);

// Every page's pictures in pixels: the sum of width x height of the image
// objects its resources name, and those of the forms it names (a few levels
// down), each counted once per page; read from the dictionaries without
// decoding. What drawing the page may decode. Throws EngineError.
QList<qint64> loadPagePicturePixels(const EngineDocument &doc);

} // namespace zuvo::pdf
