#include "enginenavigation.h"

#include "detail/fz.h"
#include "enginethreadguard.h"

#include <algorithm>
#include <vector>

namespace zuvo::pdf {
namespace {

// Reads the engine's outline into ours. Plain field reads only: safe outside
// an fz block. A PDF has one chapter, so the location's page is the index.
QList<OutlineNode> convert(fz_context *ctx, const fz_outline *item)
{
    QList<OutlineNode> nodes;
    for (; item; item = item->next) {
        OutlineNode node;
        node.title = QString::fromUtf8(item->title ? item->title : "").trimmed();
        // Without a target the engine still reports page 0: only a uri makes it real.
        const bool internal = item->uri && !fz_is_external_link(ctx, item->uri);
        node.page = internal && item->page.chapter == 0 && item->page.page >= 0 ? item->page.page + 1 : 0;
        node.children = convert(ctx, item->down);
        nodes.append(std::move(node));
    }
    return nodes;
}

} // namespace

bool operator==(const OutlineNode &a, const OutlineNode &b)
{
    if (a.title != b.title || a.page != b.page || a.children.size() != b.children.size())
        return false;
    return std::equal(a.children.begin(), a.children.end(), b.children.begin());
}

QList<OutlineNode> loadOutline(const EngineDocument &doc)
{
    requireEngineThread("outline");
    auto &impl = doc.impl();
    impl.requireUnlocked();
    fz_context *ctx = impl.ctx();
    detail::Caught caught;
    fz_outline *outline = nullptr;
    fz_var(outline);
    fz_try(ctx) { outline = fz_load_outline(ctx, &impl.doc->super); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "outline");
    QList<OutlineNode> nodes;
    try {
        nodes = convert(ctx, outline);
    } catch (...) {
        fz_drop_outline(ctx, outline);
        throw;
    }
    fz_drop_outline(ctx, outline);
    return nodes;
}

QList<QSizeF> loadPageSizes(const EngineDocument &doc)
{
    requireEngineThread("page sizes");
    const int count = doc.pageCount();
    auto &impl = doc.impl();
    fz_context *ctx = impl.ctx();
    std::vector<fz_rect> boxes(size_t(std::max(count, 0)), fz_empty_rect); // made outside the fz block
    fz_rect *out = boxes.data();
    detail::Caught caught;
    fz_try(ctx)
    {
        for (int i = 0; i < count; ++i) {
            pdf_obj *page = pdf_lookup_page_obj(ctx, impl.doc, i);
            fz_rect box = fz_empty_rect;
            fz_matrix ctm = fz_identity;
            pdf_page_obj_transform(ctx, page, &box, &ctm);
            out[i] = fz_transform_rect(box, ctm);
        }
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "page sizes");
    QList<QSizeF> sizes;
    sizes.reserve(count);
    for (const fz_rect &b : boxes)
        sizes.append(QSizeF(b.x1 - b.x0, b.y1 - b.y0));
    return sizes;
}

} // namespace zuvo::pdf
