#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace zuvo::pdf {

class EngineContext;
class EngineDocument;

// A new engine document being assembled from pages of open documents, blank
// pages and JPEG pages, then written out in full. Move-only; released by the
// destructor on every path. Same thread rule as EngineDocument.
//
// A copied page keeps its annotations, links and form widgets. They are
// copied by us when the document is saved, because the engine's page graft
// leaves them out, and they are rewritten so that nothing on them still
// points into the source's page tree (which would drag every source page
// into the output): /P names the new page, links into the source land on the
// first output page made from their target or are dropped when the target
// did not come along, named destinations become explicit ones, and a form
// widget takes its field's inherited values and full name instead of its
// /Parent. No document-level data (outline, information, form dictionary)
// is copied.
class OutputDocument {
public:
    // Creates an empty document. Throws EngineError.
    static OutputDocument create(EngineContext &context, const QString &sourceName);

    OutputDocument(OutputDocument &&other) noexcept;
    OutputDocument &operator=(OutputDocument &&other) noexcept;
    ~OutputDocument();

    // Appends page `index` (0-based) of `source` with its contents, resources,
    // boxes and rotation; `rotation`, when given, replaces the page's /Rotate
    // (degrees). `source` is borrowed and must stay open until save() has
    // returned. The same page may be appended more than once. Throws
    // EngineError.
    void appendCopiedPage(const EngineDocument &source, int index,
                          std::optional<int> rotation = std::nullopt);

    // Appends an empty, unrotated page of `size` points. Throws EngineError.
    void appendBlankPage(QSizeF size);

    // Appends an unrotated page of `size` points that shows `jpeg` stretched
    // over it, and nothing else. When `standsFor` is given, links from copied
    // pages to page `index` of that document land on this page. Throws
    // std::invalid_argument when `jpeg` is not a JPEG file, EngineError.
    void appendJpegPage(const QByteArray &jpeg, QSizeF size,
                        const EngineDocument *standsFor = nullptr, int index = -1);

    int pageCount() const;

    // Pages copied after this call form a new part: links on them land only
    // on pages of the same part, so a source copied twice keeps its links
    // inside each copy. Resources of a source stay shared across parts.
    void startPart();

    // Copies the annotations of the copied pages and writes the whole
    // document: not incremental, not encrypted, unused objects dropped.
    // Call once, as the last step. Throws EngineError.
    QByteArray save();

    struct Impl;

private:
    explicit OutputDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace zuvo::pdf
