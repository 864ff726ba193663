#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zuvo::pdf {

class EngineDocument;

// The page's rotation as the engine shows it: its (inherited) /Rotate taken
// modulo 360 and rounded to a quarter turn, so 0, 90, 180 or 270. index is
// 0-based. Throws EngineError.
int pageRotation(const EngineDocument &document, int index);

// One annotation of a page, as far as the operations that move pages care.
struct PageAnnotation {
    QString subtype;     // "Link", "Widget", "Square"...
    int targetPage = -1; // a link or button into this document: its 0-based page, else -1
    QString uri;         // a web link's address, else empty
    // What it says without being drawn: its contents and rich contents, a
    // form field's value (its choices, for a list), or the author of any
    // other annotation. Empty ones are left out.
    QStringList texts;
};

// The annotations listed on page `index` (0-based), in their order. Throws
// EngineError.
std::vector<PageAnnotation> pageAnnotations(const EngineDocument &document, int index);

} // namespace zuvo::pdf
