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

// A page's box as displayed: its crop box within its media box (both
// inherited), turned by its /Rotate; what the engine's page bounds give.
fz_rect displayedBox(fz_context *ctx, pdf_obj *page)
{
    fz_rect box = fz_empty_rect;
    fz_matrix ctm = fz_identity;
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    return fz_transform_rect(box, ctm);
}

// One walk of the page tree, in page order, reading each page's displayed
// box from its dictionary without loading the page.
struct PageWalk {
    fz_rect *boxes;
    int count;      // pages the document says it has
    int found;
    int nodes;      // inner nodes seen, bounded against cycles
    int nodeLimit;
    int consistent; // 0 once the tree disagrees with its own counts
};

// Returns the pages found below `node`. An inner node is told from a page as
// the engine's own page lookup tells them, and its /Count must equal the
// pages below it: then page i of this walk is the engine's page i. Engine
// calls only; throws through the engine.
int walkPageTree(fz_context *ctx, pdf_obj *node, PageWalk *walk, int depth)
{
    pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int n = pdf_array_len(ctx, kids);
    int pages = 0;
    for (int i = 0; i < n && walk->consistent; ++i) {
        pdf_obj *kid = pdf_array_get(ctx, kids, i);
        pdf_obj *type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        const bool inner = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
        if (inner) {
            if (depth >= kMaxTreeDepth || ++walk->nodes > walk->nodeLimit) {
                walk->consistent = 0;
                break;
            }
            const int below = walkPageTree(ctx, kid, walk, depth + 1);
            if (pdf_dict_get_int(ctx, kid, PDF_NAME(Count)) != below)
                walk->consistent = 0;
            pages += below;
        } else {
            if (walk->found >= walk->count) {
                walk->consistent = 0;
                break;
            }
            walk->boxes[walk->found++] = displayedBox(ctx, kid);
            ++pages;
        }
    }
    return pages;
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
    PageWalk walk{boxes.data(), count, 0, 0, 4 * count + 1024, 1};
    detail::Caught caught;
    fz_try(ctx)
    {
        pdf_obj *root = pdf_dict_getp(ctx, pdf_trailer(ctx, impl.doc), "Root/Pages");
        if (count > 0 && walkPageTree(ctx, root, &walk, 0) != count)
            walk.consistent = 0;
        // A tree whose counts do not add up is read the engine's way, page
        // by page, so that every page keeps the size loading it would give.
        if (!walk.consistent) {
            for (int i = 0; i < count; ++i)
                boxes[size_t(i)] = displayedBox(ctx, pdf_lookup_page_obj(ctx, impl.doc, i));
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

QList<QSizeF> loadFirstPageSizes(const EngineDocument &doc, int count)
{
    requireEngineThread("page sizes");
    const int n = std::clamp(count, 0, doc.pageCount());
    auto &impl = doc.impl();
    fz_context *ctx = impl.ctx();
    std::vector<fz_rect> boxes(size_t(n), fz_empty_rect); // made outside the fz block
    fz_rect *out = boxes.data();
    detail::Caught caught;
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i)
            out[i] = displayedBox(ctx, pdf_lookup_page_obj(ctx, impl.doc, i));
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "page sizes");
    QList<QSizeF> sizes;
    sizes.reserve(n);
    for (const fz_rect &b : boxes)
        sizes.append(QSizeF(b.x1 - b.x0, b.y1 - b.y0));
    return sizes;
}

} // namespace zuvo::pdf
