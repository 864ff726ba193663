#include "pageinspection.h"

#include "detail/fz.h"

#include <memory>

namespace zuvo::pdf {

namespace {

// Reads what pageAnnotations reports of one annotation; the texts point into
// the document.
void readAnnotation(fz_context *ctx, pdf_document *doc, pdf_obj *annot, const char **subtype,
                    const char **uri, int *target, detail::Caught *caught)
{
    fz_try(ctx)
    {
        *subtype = pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
        pdf_obj *action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        pdf_obj *dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
        if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, doc, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        pdf_obj *page = pdf_array_get(ctx, dest, 0);
        if (pdf_is_indirect(ctx, page))
            *target = pdf_lookup_page_number(ctx, doc, page);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(URI)))
            *uri = pdf_to_str_buf(ctx, pdf_dict_get(ctx, action, PDF_NAME(URI)));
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
        pdf_obj *page = pdf_lookup_page_obj(ctx, detail::docOf(document), index);
        rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "page rotation");
    // The same normalisation the engine applies when it lays out a page.
    rotate %= 360;
    if (rotate < 0)
        rotate += 360;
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
    fz_var(annots);
    fz_try(ctx)
    {
        annots = pdf_keep_obj(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index),
                                                PDF_NAME(Annots)));
        count = pdf_array_len(ctx, annots);
    }
    fz_catch(ctx) { caught.record(ctx); }
    auto drop = [ctx](pdf_obj *obj) { pdf_drop_obj(ctx, obj); };
    const std::unique_ptr<pdf_obj, decltype(drop)> holder(annots, drop);
    if (caught)
        detail::throwCaught(caught, "page annotations");

    std::vector<PageAnnotation> result;
    for (int i = 0; i < count && !caught; ++i) {
        const char *subtype = "";
        const char *uri = "";
        int target = -1;
        readAnnotation(ctx, doc, pdf_array_get(ctx, annots, i), &subtype, &uri, &target, &caught);
        if (!caught)
            result.push_back({QString::fromLatin1(subtype), target, QString::fromLatin1(uri)});
    }
    if (caught)
        detail::throwCaught(caught, "page annotations");
    return result;
}

} // namespace zuvo::pdf
