/*
 * Assembles new PDFs from the pages of engine documents without rendering them. Each operation
 * opens its source through _open, checks its page numbers before creating any output, and creates
 * an OutputDocument named from the shared source-number counter. It then copies or builds pages
 * into that document in output order and saves it. Every engine call goes through blaming, so a
 * failure is charged to the source involved. The overloads at the end copy their arguments into a
 * job for the PDF worker, which runs the context-taking version.
 */
#include "pageassembly.h"

#include "documentaccess.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/outputdocument.h"
#include "pdf/pageinspection.h"
#include "pdf/pdfworker.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zuvo {

using pdf::EngineContext;
using pdf::EngineDocument;
using pdf::EngineError;
using pdf::OutputDocument;

namespace {

// Each call consumes one number from takeSourceNumber, so adding or removing a call shifts the
// names of all later documents.
QString createdName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(takeSourceNumber());
}

// Hands the step to _blaming with the source its failure is charged to; the result type is the
// step's own.
template <class Step>
auto blaming(const PdfSource &source, Step step) -> decltype(step())
{
    return _blaming(source, std::move(step));
}

// Example: page 7 of a five-page document gives "Page 7 outside 1..5"; `low` is 0 where position 0
// is valid.
[[noreturn]] void pageOutside(int page, int low, int count)
{
    throw std::out_of_range("Page " + std::to_string(page) + " outside " + std::to_string(low)
                            + ".." + std::to_string(count));
}

int pageCountOf(const EngineDocument &doc, const PdfSource &source)
{
    return blaming(source, [&] { return doc.pageCount(); });
}

OutputDocument createOutput(EngineContext &context, const PdfSource &source, const char *prefix)
{
    const QString name = createdName(prefix);
    return blaming(source, [&] { return OutputDocument::create(context, name); });
}

void copyPage(OutputDocument &out, const EngineDocument &doc, const PdfSource &source, int index,
              std::optional<int> rotation = std::nullopt)
{
    blaming(source, [&] { out.appendCopiedPage(doc, index, rotation); });
}

QByteArray saveOutput(OutputDocument &out, const PdfSource &source)
{
    return blaming(source, [&] { return out.save(); });
}

// Each mapped page becomes a JPEG page of `sizeOf(page, image)` points; the
// caller has checked the keys.
template <class Image, class SizeOf, class JpegOf>
QByteArray replacePages(EngineContext &context, const PdfSource &source,
                        const std::map<int, Image> &images, const char *imagePrefix,
                        const char *outputPrefix, SizeOf sizeOf, JpegOf jpegOf)
{
    const EngineDocument doc = _open(context, source);
    const int count = pageCountOf(doc, source);
    // Every key is checked before any number is consumed or output created, so a bad key throws
    // before the output exists.
    for (const auto &[page, image] : images) {
        if (page < 1 || page > count)
            pageOutside(page, 1, count);
    }
    // The picture pages are made in the output itself; each still takes the
    // number of the one-page document it stands for.
    for (size_t i = 0; i < images.size(); ++i)
        createdName(imagePrefix);
    OutputDocument out = createOutput(context, source, outputPrefix);
    for (int index = 0; index < count; ++index) {
        // Keys are 1-based pages and `index` is 0-based, so index 0 looks up key 1.
        const auto found = images.find(index + 1);
        if (found == images.end()) {
            copyPage(out, doc, source, index);
            continue;
        }
        const QSizeF size = sizeOf(doc, index, found->second);
        blaming(source, [&] { out.appendJpegPage(jpegOf(found->second), size, &doc, index); });
    }
    return saveOutput(out, source);
}

} // namespace

// Both inputs are reduced to 0..3 quarter turns, so negative values work. Example: degrees -90
// gives ((-90 % 360) + 360) % 360 = 270, that is 3; quarterTurns 5 gives 1; (3 + 1) % 4 * 90 = 0.
// Degrees between quarter turns are truncated, so 100 counts as 90.
int _turnedRotation(int degrees, int quarterTurns)
{
    const int current = ((degrees % 360) + 360) % 360 / 90;
    const int added = ((quarterTurns % 4) + 4) % 4;
    return (current + added) % 4 * 90;
}

MergeOutput mergePdfs(EngineContext &context, const QList<PdfSource> &sources)
{
    // A file given twice is opened once, so that its pages share their
    // resources in the output.
    std::vector<EngineDocument> docs;
    std::vector<size_t> docOf; // per source
    docs.reserve(size_t(sources.size()));
    // Sources are matched by their bytes, not their names, each against all earlier ones, and a
    // match reuses the first copy's document. Example: sources A, B, A open two documents and
    // docOf becomes {0, 1, 0}.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const auto same = std::find_if(sources.begin(), sources.begin() + i,
                                       [&](const PdfSource &earlier) { return earlier.bytes == sources[i].bytes; });
        if (same != sources.begin() + i) {
            docOf.push_back(docOf[size_t(same - sources.begin())]);
            continue;
        }
        docs.push_back(_open(context, sources[i])); // a failure releases the ones already open
        docOf.push_back(docs.size() - 1);
    }

    // Creating and saving the output are charged to a source with the first source's name and no
    // bytes; with an empty list that name is empty.
    const PdfSource blameless{sources.isEmpty() ? QString() : sources.first().name, {}};
    OutputDocument out = createOutput(context, blameless, "merged-");
    MergeOutput result;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const EngineDocument &doc = docs[docOf[size_t(i)]];
        // Called once per source, also for a repeated file, before that source's pages are copied.
        out.startPart();
        // Read per source, so a file listed twice adds its pages twice to both the output and
        // pageCount.
        const int count = pageCountOf(doc, sources[i]);
        for (int index = 0; index < count; ++index)
            copyPage(out, doc, sources[i], index);
        result.pageCount += count;
    }
    result.bytes = saveOutput(out, blameless);
    return result;
}

void extractPageGroups(EngineContext &context, const PdfSource &source, const QList<QList<int>> &groups,
                       const std::function<void(qsizetype, QByteArray)> &sink)
{
    // The source is opened once for all groups. Each group's document reaches the sink before the
    // next one is made, and a throw from a group or from the sink leaves the later groups unmade.
    const EngineDocument doc = _open(context, source);
    for (qsizetype i = 0; i < groups.size(); ++i)
        sink(i, _extractPageGroup(context, doc, source, groups.at(i)));
}

QByteArray _extractPageGroup(EngineContext &context, const EngineDocument &doc, const PdfSource &source,
                             const QList<int> &group)
{
    // Checked per group, so a bad group throws only after the earlier groups were made and handed
    // on. Example: group {3, 1, 3} of a five-page document gives a three-page output of pages 3,
    // 1, 3.
    const int count = pageCountOf(doc, source);
    const bool valid = !group.isEmpty()
                       && std::all_of(group.begin(), group.end(), [&](int p) { return p >= 1 && p <= count; });
    if (!valid)
        throw std::out_of_range("Page outside 1.." + std::to_string(count));
    OutputDocument out = createOutput(context, source, "split-");
    for (const int page : group)
        copyPage(out, doc, source, page - 1);
    return saveOutput(out, source);
}

QList<QByteArray> extractPageGroups(EngineContext &context, const PdfSource &source,
                                    const QList<QList<int>> &groups)
{
    QList<QByteArray> outputs;
    outputs.reserve(groups.size());
    // Groups arrive in order, so appending keeps each document at its group's index.
    extractPageGroups(context, source, groups, [&](qsizetype, QByteArray document) {
        outputs.append(std::move(document));
    });
    return outputs;
}

QByteArray rearrangePdf(EngineContext &context, const PdfSource &source,
                        const QList<PageEdit> &edits)
{
    // Checked before the source is opened, so an empty edit list costs no engine work.
    if (edits.isEmpty())
        throw std::out_of_range("No pages left");
    const EngineDocument doc = _open(context, source);
    const int count = pageCountOf(doc, source);
    // All pages are checked first; the first bad page throws before the output is named.
    for (const PageEdit &edit : edits) {
        if (edit.page < 1 || edit.page > count)
            pageOutside(edit.page, 1, count);
    }
    OutputDocument out = createOutput(context, source, "organize-");
    for (const PageEdit &edit : edits) {
        const int index = edit.page - 1;
        // Multiples of four, negatives such as -4 included, leave the page as it is and skip
        // reading its rotation.
        if (edit.quarterTurns % 4 == 0) {
            copyPage(out, doc, source, index); // its rotation does not change: copied unchanged
            continue;
        }
        const int current = blaming(source, [&] { return pdf::pageRotation(doc, index); });
        // Example: a page shown at 90 with quarterTurns -1 is copied with rotation 0.
        copyPage(out, doc, source, index, _turnedRotation(current, edit.quarterTurns));
    }
    return saveOutput(out, source);
}

QByteArray insertBlankPages(EngineContext &context, const PdfSource &source, int after, int count)
{
    if (count < 1)
        throw std::out_of_range("No pages to add");
    const EngineDocument doc = _open(context, source);
    const int pages = pageCountOf(doc, source);
    // Positions 0..pages are valid: 0 puts the blanks first and `pages` puts them last.
    if (after < 0 || after > pages)
        pageOutside(after, 0, pages);
    // The blanks take the size of the page they follow, or page 1's size when they come first.
    const QSizeF size = blaming(source, [&] { return doc.pageSize(after == 0 ? 0 : after - 1); });

    // The blank pages are made in the output itself; they still take the
    // number of the one-page document they stand for.
    createdName("blank-");
    OutputDocument out = createOutput(context, source, "blanks-");
    // Example: after = 2 of 5 pages and count = 3 gives pages 1-2, three blanks, then pages 3-5,
    // eight pages in all.
    for (int index = 0; index < after; ++index)
        copyPage(out, doc, source, index);
    for (int i = 0; i < count; ++i)
        blaming(source, [&] { out.appendBlankPage(size); });
    for (int index = after; index < pages; ++index)
        copyPage(out, doc, source, index);
    return saveOutput(out, source);
}

QByteArray replacePagesWithImages(EngineContext &context, const PdfSource &source,
                                  const std::map<int, QByteArray> &images)
{
    // No source is opened and no number is consumed; the input bytes come back as they are.
    if (images.empty())
        return source.bytes;
    return replacePages(
        context, source, images, "page-image-", "edited-",
        [&](const EngineDocument &doc, int index, const QByteArray &) {
            return blaming(source, [&] { return doc.pageSize(index); });
        },
        [](const QByteArray &jpeg) { return jpeg; });
}

QByteArray replacePagesWithSizedImages(EngineContext &context, const PdfSource &source,
                                       const std::map<int, SizedPageImage> &images)
{
    if (images.empty())
        return source.bytes;
    return replacePages(
        context, source, images, "page-sized-", "sized-",
        [](const EngineDocument &, int, const SizedPageImage &image) {
            return QSizeF(image.width, image.height);
        },
        [](const SizedPageImage &image) { return image.jpeg; });
}

WorkerFuture<MergeOutput> mergePdfs(const QList<PdfSource> &sources)
{
    // The lambda holds its own copy of `sources`, so the job keeps its input while it waits for
    // the worker and runs.
    return pdf::PdfWorker::instance().submit(
        [sources](EngineContext &context) { return mergePdfs(context, sources); });
}

WorkerFuture<QList<QByteArray>> extractPageGroups(const PdfSource &source,
                                             const QList<QList<int>> &groups)
{
    return pdf::PdfWorker::instance().submit([source, groups](EngineContext &context) {
        return extractPageGroups(context, source, groups);
    });
}

WorkerFuture<void> extractPageGroups(const PdfSource &source, const QList<QList<int>> &groups,
                                std::function<void(qsizetype, QByteArray)> sink)
{
    // The sink is moved into the job and called on the worker thread once per group.
    return pdf::PdfWorker::instance().submit([source, groups, sink = std::move(sink)](EngineContext &context) {
        extractPageGroups(context, source, groups, sink);
    });
}

WorkerFuture<QByteArray> rearrangePdf(const PdfSource &source, const QList<PageEdit> &edits)
{
    return pdf::PdfWorker::instance().submit(
        [source, edits](EngineContext &context) { return rearrangePdf(context, source, edits); });
}

WorkerFuture<QByteArray> insertBlankPages(const PdfSource &source, int after, int count)
{
    return pdf::PdfWorker::instance().submit([source, after, count](EngineContext &context) {
        return insertBlankPages(context, source, after, count);
    });
}

WorkerFuture<QByteArray> replacePagesWithImages(const PdfSource &source,
                                           const std::map<int, QByteArray> &images)
{
    return pdf::PdfWorker::instance().submit([source, images](EngineContext &context) {
        return replacePagesWithImages(context, source, images);
    });
}

WorkerFuture<QByteArray> replacePagesWithSizedImages(const PdfSource &source,
                                                const std::map<int, SizedPageImage> &images)
{
    return pdf::PdfWorker::instance().submit([source, images](EngineContext &context) {
        return replacePagesWithSizedImages(context, source, images);
    });
}

} // namespace zuvo
