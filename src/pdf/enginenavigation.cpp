#include "enginenavigation.h"

#include "pdf/detail/fz.h"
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

// Bounds on what one page's pictures are read through.
constexpr int kPictureFormDepth = 4;
constexpr size_t kMaxPageXObjects = 512;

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

// Adds the pixels of the images in `resources`' XObjects to the walk's,
// entering forms down to `depth` levels; the walk holds the objects counted
// on this page, so a form or image named twice counts once.
// Engine calls only; throws through the engine.
struct PictureWalk {
    pdf_obj **seen; // kMaxPageXObjects slots, made outside the fz block
    size_t seenCount;
    qint64 pixels;
};

void addPicturePixels(fz_context *ctx, pdf_obj *resources, int depth, PictureWalk &walk)
{
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n && walk.seenCount < kMaxPageXObjects; ++i) {
        pdf_obj *x = pdf_resolve_indirect(ctx, pdf_dict_get_val(ctx, xobjects, i)); // one pointer per object
        if (!pdf_is_dict(ctx, x) || std::find(walk.seen, walk.seen + walk.seenCount, x) != walk.seen + walk.seenCount)
            continue;
        walk.seen[walk.seenCount++] = x;
        pdf_obj *subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            const qint64 w = std::clamp(pdf_dict_get_int(ctx, x, PDF_NAME(Width)), 0, 1 << 20);
            const qint64 h = std::clamp(pdf_dict_get_int(ctx, x, PDF_NAME(Height)), 0, 1 << 20);
            walk.pixels += w * h;
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth > 0) {
            addPicturePixels(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), depth - 1, walk);
        }
    }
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
                boxes[size_t(i)] = displayedBox(ctx, detail::lookupPage(ctx, impl.doc, i));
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
            out[i] = displayedBox(ctx, detail::lookupPage(ctx, impl.doc, i));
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

QList<qint64> loadPagePicturePixels(const EngineDocument &doc)
{
    requireEngineThread("page pictures");
    const int count = doc.pageCount();
    auto &impl = doc.impl();
    fz_context *ctx = impl.ctx();
    std::vector<qint64> pixels(size_t(std::max(count, 0)), 0); // made outside the fz block
    std::vector<pdf_obj *> seen(kMaxPageXObjects);
    detail::Caught caught;
    int treeLoaded = 0;
    fz_var(treeLoaded);
    fz_try(ctx)
    {
        pdf_load_page_tree(ctx, impl.doc); // each lookup below at once, not a walk
        treeLoaded = 1;
        for (int i = 0; i < count; ++i) {
            PictureWalk walk{seen.data(), 0, 0};
            pdf_obj *page = detail::lookupPage(ctx, impl.doc, i);
            addPicturePixels(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), kPictureFormDepth, walk);
            pixels[size_t(i)] = walk.pixels;
        }
    }
    fz_always(ctx)
    {
        if (treeLoaded)
            pdf_drop_page_tree(ctx, impl.doc);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "page pictures");
    return QList<qint64>(pixels.begin(), pixels.end());
}

} // namespace zuvo::pdf
