/*
 * Reads two things about a page of an open engine document: its rotation, rounded to a quarter
 * turn, and a summary of each entry in its /Annots array. Every engine call runs inside fz_try.
 * Errors are recorded in a detail::Caught and are thrown only after the engine's try block has
 * closed and any kept object or buffer has been released. For each annotation, readAnnotation
 * fills raw pointers and an optional rich-contents buffer, and pageAnnotations copies them into Qt
 * strings before it moves on to the next entry.
 */
#include "pageinspection.h"

#include "pdf/detail/fz.h"

#include <memory>

namespace zuvo::pdf {

namespace {

// The texts of one annotation: pointers into the document, or the one
// rich-contents stream as a new buffer the caller drops.
struct AnnotationTexts {
    // At most 16 texts are kept per annotation. addText quietly ignores any beyond that, including
    // the rest of a long choice list.
    static constexpr int kMax = 16;
    const char *strings[kMax] = {};
    int count = 0;
    // Owned by whoever reads the struct. pageAnnotations drops it after copying, even when reading
    // failed after it was loaded.
    fz_buffer *richStream = nullptr;
};

void addText(fz_context *ctx, AnnotationTexts *texts, pdf_obj *obj)
{
    // Arrays are flattened recursively, so the limit is checked for each element rather than once
    // for the whole array.
    if (pdf_is_array(ctx, obj)) { // a list's chosen entries
        for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i)
            addText(ctx, texts, pdf_array_get(ctx, obj, i));
        return;
    }
    if (texts->count >= AnnotationTexts::kMax)
        return;
    // Values that are neither strings nor names, such as numbers or null, add nothing.
    if (pdf_is_string(ctx, obj))
        texts->strings[texts->count++] = pdf_to_text_string(ctx, obj);
    else if (pdf_is_name(ctx, obj))
        texts->strings[texts->count++] = pdf_to_name(ctx, obj);
}

// Reads what pageAnnotations reports of one annotation; the texts point into
// the document.
void readAnnotation(fz_context *ctx, pdf_document *doc, pdf_obj *annot, const char **subtype,
                    const char **uri, int *target, AnnotationTexts *texts, detail::Caught *caught)
{
    // An engine error is stored in `caught` instead of leaving this function, so the caller can
    // still release whatever was filled in before the failure.
    fz_try(ctx)
    {
        *subtype = pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
        pdf_obj *action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        pdf_obj *dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
        // A direct /Dest wins; a GoTo action's /D counts only when there is no /Dest.
        if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        // Named destinations are resolved through the document. The result may be an array, or a
        // dictionary whose /D holds the array.
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, doc, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        // The first element of an explicit destination is the page. Only an indirect reference is
        // looked up, so a page given as a plain number leaves target at -1.
        pdf_obj *page = pdf_array_get(ctx, dest, 0);
        if (pdf_is_indirect(ctx, page))
            *target = pdf_lookup_page_number(ctx, doc, page);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(URI)))
            *uri = pdf_to_str_buf(ctx, pdf_dict_get(ctx, action, PDF_NAME(URI)));

        addText(ctx, texts, pdf_dict_get(ctx, annot, PDF_NAME(Contents)));
        pdf_obj *rich = pdf_dict_get(ctx, annot, PDF_NAME(RC));
        if (pdf_is_stream(ctx, rich))
            texts->richStream = pdf_load_stream(ctx, rich);
        else
            addText(ctx, texts, rich);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
            // A field's value may sit on its parent; its /T is a name, not an author.
            addText(ctx, texts, pdf_dict_get_inheritable(ctx, annot, PDF_NAME(V)));
        } else {
            addText(ctx, texts, pdf_dict_get(ctx, annot, PDF_NAME(T)));
        }
    }
    fz_catch(ctx) { caught->record(ctx); }
}

} // namespace

int pageRotation(const EngineDocument &document, int index)
{
    document.impl().requireUnlocked();
    fz_context *ctx = document.impl().ctx();
    detail::Caught caught;
    int rotate = 0;
    fz_try(ctx)
    {
        pdf_obj *page = detail::lookupPage(ctx, detail::docOf(document), index);
        rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    }
    fz_catch(ctx) { caught.record(ctx); }
    // This is checked only after fz_catch has closed, so the throw never happens inside the
    // engine's try block.
    if (caught)
        detail::throwCaught(caught, "page rotation");
    // The same normalisation the engine applies when it lays out a page.
    rotate %= 360;
    if (rotate < 0)
        rotate += 360;
    // For example, -90 becomes 270 after the sign fix and stays 270. A value of 350 rounds to 360,
    // which the return wraps to 0. A value of 44 rounds down to 0, and 46 rounds up to 90.
    rotate = 90 * ((rotate + 45) / 90);
    return rotate >= 360 ? 0 : rotate;
}

std::vector<PageAnnotation> pageAnnotations(const EngineDocument &document, int index)
{
    document.impl().requireUnlocked();
    fz_context *ctx = document.impl().ctx();
    pdf_document *doc = detail::docOf(document);
    detail::Caught caught;
    pdf_obj *annots = nullptr;
    int count = 0;
    // Marks annots for the engine's setjmp-based try, so its value survives a jump into fz_catch.
    fz_var(annots);
    fz_try(ctx)
    {
        // The array is kept so it outlives this try block. A page without /Annots gives a null
        // object here.
        annots = pdf_keep_obj(ctx, pdf_dict_get(ctx, detail::lookupPage(ctx, doc, index),
                                                PDF_NAME(Annots)));
        count = pdf_array_len(ctx, annots);
    }
    fz_catch(ctx) { caught.record(ctx); }
    auto drop = [ctx](pdf_obj *obj) { pdf_drop_obj(ctx, obj); };
    // The holder is created before the first throw, so the kept array is dropped on every exit.
    const std::unique_ptr<pdf_obj, decltype(drop)> holder(annots, drop);
    if (caught)
        detail::throwCaught(caught, "page annotations");

    std::vector<PageAnnotation> result;
    // The loop stops at the first annotation that fails, and the throw below discards the entries
    // read before it.
    for (int i = 0; i < count && !caught; ++i) {
        const char *subtype = "";
        const char *uri = "";
        int target = -1;
        AnnotationTexts texts;
        readAnnotation(ctx, doc, pdf_array_get(ctx, annots, i), &subtype, &uri, &target, &texts,
                       &caught);
        // The rich buffer is copied and dropped before caught is checked, so a failure after
        // pdf_load_stream does not leak it.
        QByteArray rich;
        if (texts.richStream) {
            unsigned char *data = nullptr;
            const size_t length = fz_buffer_storage(ctx, texts.richStream, &data);
            rich = QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
            fz_drop_buffer(ctx, texts.richStream);
        }
        if (caught)
            break;
        // Subtype and URI are read as Latin-1 bytes, while the texts are decoded as UTF-8.
        PageAnnotation annotation{QString::fromLatin1(subtype), target, QString::fromLatin1(uri), {}};
        for (int k = 0; k < texts.count; ++k) {
            const QString text = QString::fromUtf8(texts.strings[k]);
            // Empty texts are skipped, so an annotation whose only text is an empty /Contents
            // reports no texts.
            if (!text.isEmpty())
                annotation.texts << text;
        }
        // The rich contents always come last, after up to 16 plain texts.
        if (!rich.isEmpty())
            annotation.texts << QString::fromUtf8(rich);
        result.push_back(std::move(annotation));
    }
    if (caught)
        detail::throwCaught(caught, "page annotations");
    return result;
}

} // namespace zuvo::pdf
