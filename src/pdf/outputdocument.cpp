#include "outputdocument.h"

#include "pdf/detail/fz.h"
#include "pdf/detail/write.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace zuvo::pdf {
namespace {

// What we know of one source document while pages of it are copied. Plain C
// memory, so that engine code may fill it inside fz blocks.
struct SourceTables {
    pdf_document *source = nullptr; // borrowed
    int part = 0;                   // see OutputDocument::startPart
    pdf_graft_map *graft = nullptr; // shared resources are copied once per output, shared by parts
    int length = 0;                 // object numbers below this are tracked
    const int *pageObjects = nullptr; // borrowed from the source's EngineDocument
    int pageCount = 0;
    int *landing = nullptr;    // per source page object: the first output page made from it, 0 = none
    int *copyStamp = nullptr;  // per source object: the output page that last copied it
    int *copyNumber = nullptr; // ... and the number of that copy in the output
};

struct CopiedPage {
    size_t tables;
    int sourcePage; // object numbers
    int outputPage;
};

// Field entries a widget inherits from its /Parent chain.
pdf_obj *const kInheritedFieldKeys[] = {PDF_NAME(FT), PDF_NAME(Ff), PDF_NAME(V),  PDF_NAME(DV),
                                        PDF_NAME(DA), PDF_NAME(Q),  PDF_NAME(Opt), PDF_NAME(MaxLen)};

// Annotations nest a few levels (actions, appearance dictionaries); anything
// deeper than this is not worth following.
constexpr int kMaxDepth = 32;

// --- Engine code below runs inside the caller's fz block: no C++ objects. ---

struct AnnotCopy {
    fz_context *ctx;
    pdf_document *output;
    SourceTables *tables;
    int stamp;        // unique per output page
    pdf_obj *page;    // the output page (indirect)
};

bool tracked(const AnnotCopy *c, int num) { return num > 0 && num < c->tables->length; }

// The object number of page `index` of the source, 0 when there is none.
int sourcePageNumber(fz_context *ctx, const SourceTables *t, int index)
{
    if (index < 0)
        return 0;
    if (index < t->pageCount && t->pageObjects[index] > 0)
        return t->pageObjects[index];
    return pdf_to_num(ctx, detail::lookupPage(ctx, t->source, index));
}

// Appends page object `ref` to the document's one flat page list, in
// constant time: the engine's insert walks the page tree for every page,
// which makes a long output quadratic.
void appendToPageList(fz_context *ctx, pdf_document *doc, pdf_obj *ref)
{
    pdf_obj *pages = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages));
    pdf_obj *kids = pdf_dict_get(ctx, pages, PDF_NAME(Kids));
    if (!pdf_is_indirect(ctx, pages) || !pdf_is_array(ctx, kids))
        fz_throw(ctx, FZ_ERROR_GENERIC, "new document without a page list");
    pdf_dict_put(ctx, ref, PDF_NAME(Parent), pages);
    pdf_array_push(ctx, kids, ref);
    pdf_dict_put_int(ctx, pages, PDF_NAME(Count), pdf_array_len(ctx, kids));
}

// Fills `nums` with the object number of each of the `count` pages, through
// one walk of the tree; what cannot be read stays 0.
void readPageObjects(fz_context *ctx, pdf_document *doc, int *nums, int count)
{
    int loaded = 0;
    fz_var(loaded);
    fz_try(ctx)
    {
        pdf_load_page_tree(ctx, doc);
        loaded = 1;
        for (int i = 0; i < count; ++i)
            nums[i] = pdf_to_num(ctx, detail::lookupPage(ctx, doc, i));
    }
    fz_always(ctx)
    {
        if (loaded)
            pdf_drop_page_tree(ctx, doc);
    }
    fz_catch(ctx) {} // a broken tree is read page by page later, failing there as before
}

bool copiedHere(const AnnotCopy *c, int num)
{
    return tracked(c, num) && c->tables->copyStamp[num] == c->stamp;
}

void remember(AnnotCopy *c, int num, int copy)
{
    if (tracked(c, num)) {
        c->tables->copyStamp[num] = c->stamp;
        c->tables->copyNumber[num] = copy;
    }
}

// A new reference to what source object `num` already became in the output:
// a page that came along, or an object copied for this page. NULL when none.
pdf_obj *knownCopy(AnnotCopy *c, int num)
{
    if (!tracked(c, num))
        return nullptr;
    if (c->tables->landing[num])
        return pdf_new_indirect(c->ctx, c->output, c->tables->landing[num], 0);
    if (copiedHere(c, num))
        return pdf_new_indirect(c->ctx, c->output, c->tables->copyNumber[num], 0);
    return nullptr;
}

bool isPageNode(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *type = pdf_dict_get(ctx, dict, PDF_NAME(Type));
    return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages));
}

bool isAnnotation(fz_context *ctx, pdf_obj *dict)
{
    return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), PDF_NAME(Annot))
           || (pdf_dict_get(ctx, dict, PDF_NAME(Subtype)) && pdf_dict_get(ctx, dict, PDF_NAME(Rect)));
}

pdf_obj *copyValue(AnnotCopy *c, pdf_obj *value, int depth);

// Copies a dictionary or array. With `sourceNum` the copy becomes an
// indirect object of the output, remembered before its contents are copied
// so that cycles end.
pdf_obj *copyContainer(AnnotCopy *c, pdf_obj *container, int sourceNum, int depth)
{
    fz_context *ctx = c->ctx;
    const bool dict = pdf_is_dict(ctx, container);
    const int n = dict ? pdf_dict_len(ctx, container) : pdf_array_len(ctx, container);
    pdf_obj *fresh = dict ? pdf_new_dict(ctx, c->output, n) : pdf_new_array(ctx, c->output, n);
    pdf_obj *result = nullptr;
    fz_var(result);
    fz_try(ctx)
    {
        if (sourceNum > 0) {
            result = pdf_add_object(ctx, c->output, fresh);
            remember(c, sourceNum, pdf_to_num(ctx, result));
        } else {
            result = pdf_keep_obj(ctx, fresh);
        }
        for (int i = 0; i < n; ++i) {
            if (dict) {
                pdf_obj *v = copyValue(c, pdf_dict_get_val(ctx, container, i), depth + 1);
                if (v)
                    pdf_dict_put_drop(ctx, fresh, pdf_dict_get_key(ctx, container, i), v);
            } else {
                // An array keeps its positions: what cannot come along becomes null.
                pdf_obj *v = copyValue(c, pdf_array_get(ctx, container, i), depth + 1);
                pdf_array_push_drop(ctx, fresh, v ? v : PDF_NULL);
            }
        }
    }
    fz_always(ctx) { pdf_drop_obj(ctx, fresh); }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, result);
        fz_rethrow(ctx);
    }
    return result;
}

// A new reference to the output's form of `value`, or NULL when it must be
// left out: a page that did not come along, or an annotation of another page.
// Streams (appearances, icons) go through the graft map and are shared.
pdf_obj *copyValue(AnnotCopy *c, pdf_obj *value, int depth)
{
    fz_context *ctx = c->ctx;
    if (!value || depth > kMaxDepth)
        return nullptr;
    if (pdf_is_indirect(ctx, value)) {
        const int num = pdf_to_num(ctx, value);
        if (pdf_obj *known = knownCopy(c, num))
            return known;
        if (pdf_is_stream(ctx, value))
            return pdf_graft_mapped_object(ctx, c->tables->graft, value);
        pdf_obj *target = pdf_resolve_indirect_chain(ctx, value);
        if (pdf_is_dict(ctx, target)) {
            if (isPageNode(ctx, target) || isAnnotation(ctx, target))
                return nullptr;
            return copyContainer(c, target, num, depth);
        }
        if (pdf_is_array(ctx, target))
            return copyContainer(c, target, num, depth);
        return pdf_is_null(ctx, target) ? nullptr : pdf_keep_obj(ctx, target);
    }
    if (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value))
        return copyContainer(c, value, 0, depth);
    return pdf_keep_obj(ctx, value); // numbers, names, strings belong to no document
}

// The explicit destination array behind a destination (named ones looked up).
pdf_obj *explicitDest(fz_context *ctx, pdf_document *source, pdf_obj *dest)
{
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        dest = pdf_lookup_dest(ctx, source, dest);
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// The output page object a destination lands on, 0 when it did not come along.
int destLanding(AnnotCopy *c, pdf_obj *dest)
{
    fz_context *ctx = c->ctx;
    pdf_obj *array = explicitDest(ctx, c->tables->source, dest);
    if (!array)
        return 0;
    pdf_obj *page = pdf_array_get(ctx, array, 0);
    int num = 0;
    if (pdf_is_indirect(ctx, page)) {
        num = pdf_to_num(ctx, page);
    } else if (pdf_is_int(ctx, page)) { // a page index, as some writers put it
        const int index = pdf_to_int(ctx, page);
        if (index >= 0 && index < pdf_count_pages(ctx, c->tables->source))
            num = sourcePageNumber(ctx, c->tables, index);
    }
    return tracked(c, num) ? c->tables->landing[num] : 0;
}

// The destination as an explicit array on output page `landing`.
pdf_obj *remapDest(AnnotCopy *c, pdf_obj *dest, int landing)
{
    fz_context *ctx = c->ctx;
    pdf_obj *array = explicitDest(ctx, c->tables->source, dest);
    fz_var(array); // read in the block: in memory, or the jump may clobber it
    const int n = pdf_array_len(ctx, array);
    pdf_obj *fresh = pdf_new_array(ctx, c->output, n);
    fz_try(ctx)
    {
        pdf_array_push_drop(ctx, fresh, pdf_new_indirect(ctx, c->output, landing, 0));
        for (int i = 1; i < n; ++i) {
            pdf_obj *v = copyValue(c, pdf_array_get(ctx, array, i), 1);
            pdf_array_push_drop(ctx, fresh, v ? v : PDF_NULL);
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, fresh);
        fz_rethrow(ctx);
    }
    return fresh;
}

// Where a link or button goes inside the document: its /Dest, or the /D of a
// GoTo action. NULL for anything else (web links, named actions...).
pdf_obj *goToDest(fz_context *ctx, pdf_obj *annot)
{
    if (pdf_obj *dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest)))
        return dest;
    pdf_obj *action = pdf_dict_get(ctx, annot, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
        return pdf_dict_get(ctx, action, PDF_NAME(D));
    return nullptr;
}

// A link into the document whose target did not come along is left out.
bool keepsAnnotation(AnnotCopy *c, pdf_obj *annot)
{
    fz_context *ctx = c->ctx;
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
        return true;
    pdf_obj *dest = goToDest(ctx, annot);
    return !dest || destLanding(c, dest) != 0;
}

void fillAnnotation(AnnotCopy *c, pdf_obj *annot, pdf_obj *fresh)
{
    fz_context *ctx = c->ctx;
    const bool widget =
        pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget));
    pdf_obj *dest = goToDest(ctx, annot);
    const bool destIsKey = dest && pdf_dict_get(ctx, annot, PDF_NAME(Dest));
    const int landing = dest ? destLanding(c, dest) : 0;

    const int n = pdf_dict_len(ctx, annot);
    for (int i = 0; i < n; ++i) {
        pdf_obj *key = pdf_dict_get_key(ctx, annot, i);
        if (pdf_name_eq(ctx, key, PDF_NAME(P)) || (widget && pdf_name_eq(ctx, key, PDF_NAME(Parent))))
            continue;
        const bool isDestKey = destIsKey ? pdf_name_eq(ctx, key, PDF_NAME(Dest))
                                         : dest && pdf_name_eq(ctx, key, PDF_NAME(A));
        if (isDestKey) {
            if (!landing)
                continue;
            pdf_obj *remapped = remapDest(c, dest, landing);
            if (destIsKey) {
                pdf_dict_put_drop(ctx, fresh, key, remapped);
            } else {
                pdf_obj *action = pdf_dict_put_dict(ctx, fresh, PDF_NAME(A), 2);
                pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(GoTo));
                pdf_dict_put_drop(ctx, action, PDF_NAME(D), remapped);
            }
            continue;
        }
        if (pdf_obj *v = copyValue(c, pdf_dict_get_val(ctx, annot, i), 1))
            pdf_dict_put_drop(ctx, fresh, key, v);
    }
    pdf_dict_put(ctx, fresh, PDF_NAME(P), c->page);

    if (widget && pdf_dict_get(ctx, annot, PDF_NAME(Parent))) {
        for (pdf_obj *key : kInheritedFieldKeys) {
            if (pdf_dict_get(ctx, fresh, key))
                continue;
            if (pdf_obj *v = copyValue(c, pdf_dict_get_inheritable(ctx, annot, key), 1))
                pdf_dict_put_drop(ctx, fresh, key, v);
        }
        char *name = pdf_field_name(ctx, annot);
        fz_try(ctx) { pdf_dict_put_text_string(ctx, fresh, PDF_NAME(T), name); }
        fz_always(ctx) { fz_free(ctx, name); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }
}

// Fills output object `num`, made for `annot` by copyAnnotations.
void fillKept(AnnotCopy *c, pdf_obj *annot, int num)
{
    fz_context *ctx = c->ctx;
    pdf_obj *fresh = pdf_load_object(ctx, c->output, num);
    fz_try(ctx) { fillAnnotation(c, annot, fresh); }
    fz_always(ctx) { pdf_drop_obj(ctx, fresh); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

void copyAnnotations(AnnotCopy *c, pdf_obj *sourcePage)
{
    fz_context *ctx = c->ctx;
    pdf_obj *annots = pdf_dict_get(ctx, sourcePage, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    if (n == 0)
        return;
    int *kept = static_cast<int *>(fz_calloc(ctx, size_t(n), sizeof(int)));
    pdf_obj *list = nullptr;
    fz_var(list);
    fz_try(ctx)
    {
        // Number every kept annotation first, so that popups, their parents
        // and replies find each other's copies.
        list = pdf_new_array(ctx, c->output, n);
        for (int i = 0; i < n; ++i) {
            pdf_obj *entry = pdf_array_get(ctx, annots, i);
            pdf_obj *annot = pdf_resolve_indirect_chain(ctx, entry);
            const int num = pdf_is_indirect(ctx, entry) ? pdf_to_num(ctx, entry) : 0;
            if (!pdf_is_dict(ctx, annot) || copiedHere(c, num) || !keepsAnnotation(c, annot))
                continue;
            pdf_obj *ref = pdf_add_object_drop(ctx, c->output, pdf_new_dict(ctx, c->output, 8));
            kept[i] = pdf_to_num(ctx, ref);
            remember(c, num, kept[i]);
            pdf_array_push_drop(ctx, list, ref);
        }
        for (int i = 0; i < n; ++i) {
            if (kept[i])
                fillKept(c, pdf_resolve_indirect_chain(ctx, pdf_array_get(ctx, annots, i)), kept[i]);
        }
        if (pdf_array_len(ctx, list) > 0)
            pdf_dict_put(ctx, c->page, PDF_NAME(Annots), list);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, list);
        fz_free(ctx, kept);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

// One picture page to add: what it shows, and the source page it stands for.
struct ImagePage {
    const unsigned char *jpeg;
    size_t length;
    fz_rect box;
    const SourceTables *source; // may be NULL
    int index;
    int sourcePage = 0; // object numbers, filled in
    int outputPage = 0;
};

void addImagePage(fz_context *ctx, pdf_document *doc, ImagePage *page, detail::Caught *caught)
{
    fz_buffer *buffer = nullptr;
    fz_image *image = nullptr;
    pdf_obj *imageRef = nullptr;
    pdf_obj *resources = nullptr;
    fz_buffer *contents = nullptr;
    pdf_obj *ref = nullptr;
    fz_var(buffer);
    fz_var(image);
    fz_var(imageRef);
    fz_var(resources);
    fz_var(contents);
    fz_var(ref);
    fz_try(ctx)
    {
        // The JPEG goes in as it is (DCTDecode), never decoded and re-encoded.
        buffer = fz_new_buffer_from_copied_data(ctx, page->jpeg, page->length);
        image = fz_new_image_from_buffer(ctx, buffer);
        imageRef = pdf_add_image(ctx, doc, image);
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj *xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Im0", imageRef);
        contents = fz_new_buffer(ctx, 64);
        fz_append_printf(ctx, contents, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", page->box.x1, page->box.y1);
        ref = pdf_add_page(ctx, doc, page->box, 0, resources, contents);
        appendToPageList(ctx, doc, ref);
        page->outputPage = pdf_to_num(ctx, ref);
        if (page->source)
            page->sourcePage = sourcePageNumber(ctx, page->source, page->index);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, imageRef);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) { caught->record(ctx); }
}

void checkSize(QSizeF size)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0
        || size.height() <= 0)
        throw std::invalid_argument("page size must be positive");
}

} // namespace

struct OutputDocument::Impl {
    ContextRef context; // first: it goes after the document
    pdf_document *doc = nullptr;
    QString sourceName;
    std::vector<SourceTables> tables;
    std::vector<CopiedPage> copied;
    int part = 0;
    int pages = 0;
    bool saved = false;

    ~Impl()
    {
        fz_context *c = ctx();
        for (SourceTables &t : tables) {
            pdf_drop_graft_map(c, t.graft);
            fz_free(c, t.landing);
            fz_free(c, t.copyStamp);
            fz_free(c, t.copyNumber);
        }
        if (doc) {
            pdf_drop_document(c, doc);
            --detail::g_liveDocuments;
        }
    }

    fz_context *ctx() const { return context->impl().ctx; }

    // The tables of `source`, made on its first use.
    size_t tablesFor(const EngineDocument &source)
    {
        source.impl().requireUnlocked();
        pdf_document *src = detail::docOf(source);
        pdf_graft_map *shared = nullptr; // an earlier part's copy of the same source
        for (size_t i = 0; i < tables.size(); ++i) {
            if (tables[i].source == src && tables[i].part == part)
                return i;
            if (tables[i].source == src)
                shared = tables[i].graft;
        }
        const std::vector<int> &pageObjects = pageObjectsOf(source.impl());
        tables.push_back({}); // owned from here on, freed by ~Impl whatever happens below
        SourceTables *t = &tables.back();
        t->source = src;
        t->part = part;
        t->pageObjects = pageObjects.data();
        t->pageCount = int(pageObjects.size());
        fz_context *c = ctx();
        detail::Caught caught;
        fz_try(c)
        {
            t->graft = shared ? pdf_keep_graft_map(c, shared) : pdf_new_graft_map(c, doc);
            t->length = pdf_xref_len(c, src);
            t->landing = static_cast<int *>(fz_calloc(c, size_t(t->length), sizeof(int)));
            t->copyStamp = static_cast<int *>(fz_calloc(c, size_t(t->length), sizeof(int)));
            t->copyNumber = static_cast<int *>(fz_calloc(c, size_t(t->length), sizeof(int)));
        }
        fz_catch(c) { caught.record(c); }
        if (caught) {
            t->length = 0; // the arrays may be partly missing
            detail::throwCaught(caught, "prepare page copy");
        }
        return tables.size() - 1;
    }

    // Every page's object number, read on the document's first copy, so that
    // finding a page costs the same on a flat tree of thousands of pages.
    const std::vector<int> &pageObjectsOf(EngineDocument::Impl &source)
    {
        if (source.pageObjectsRead)
            return source.pageObjects;
        fz_context *c = ctx();
        detail::Caught caught;
        int count = 0;
        fz_var(count);
        fz_try(c) { count = std::max(0, pdf_count_pages(c, source.doc)); }
        fz_catch(c) { caught.record(c); }
        if (caught)
            detail::throwCaught(caught, "count pages");
        source.pageObjects.assign(size_t(count), 0); // made outside the fz block
        readPageObjects(c, source.doc, source.pageObjects.data(), count);
        source.pageObjectsRead = true;
        return source.pageObjects;
    }

    void land(SourceTables &t, int sourcePage, int outputPage)
    {
        if (sourcePage > 0 && sourcePage < t.length && !t.landing[sourcePage])
            t.landing[sourcePage] = outputPage;
    }
};

OutputDocument::OutputDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
OutputDocument::OutputDocument(OutputDocument &&other) noexcept = default;
OutputDocument &OutputDocument::operator=(OutputDocument &&other) noexcept = default;
OutputDocument::~OutputDocument() = default;

OutputDocument OutputDocument::create(EngineContext &context, const QString &sourceName)
{
    auto impl = std::make_unique<Impl>();
    impl->context = &context;
    impl->sourceName = sourceName;
    fz_context *ctx = impl->ctx();
    detail::Caught caught;
    pdf_document *doc = nullptr;
    fz_var(doc);
    fz_try(ctx) { doc = pdf_create_document(ctx); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "create document");
    impl->doc = doc;
    ++detail::g_liveDocuments;
    return OutputDocument(std::move(impl));
}

int OutputDocument::pageCount() const { return m_impl->pages; }

void OutputDocument::startPart() { ++m_impl->part; }

void OutputDocument::appendCopiedPage(const EngineDocument &source, int index,
                                      std::optional<int> rotation)
{
    const size_t tablesIndex = m_impl->tablesFor(source);
    SourceTables *t = &m_impl->tables[tablesIndex];
    const bool rotate = rotation.has_value();
    const int degrees = rotation.value_or(0);
    fz_context *ctx = m_impl->ctx();
    pdf_document *doc = m_impl->doc;

    // What the engine's own page graft copies, plus the transparency group,
    // which changes how the page blends. Inheritable entries are looked up
    // through the source's page tree without changing it.
    static pdf_obj *const inherited[] = {PDF_NAME(Resources), PDF_NAME(MediaBox),
                                         PDF_NAME(CropBox), PDF_NAME(Rotate)};
    static pdf_obj *const own[] = {PDF_NAME(Contents), PDF_NAME(BleedBox), PDF_NAME(TrimBox),
                                   PDF_NAME(ArtBox),   PDF_NAME(UserUnit), PDF_NAME(Group)};

    detail::Caught caught;
    pdf_obj *srcPage = nullptr;
    pdf_obj *page = nullptr;
    pdf_obj *ref = nullptr;
    int sourcePage = 0;
    int outputPage = 0;
    fz_var(srcPage);
    fz_var(page);
    fz_var(ref);
    fz_try(ctx)
    {
        sourcePage = sourcePageNumber(ctx, t, index);
        srcPage = sourcePage > 0 ? pdf_new_indirect(ctx, t->source, sourcePage, 0)
                                 : pdf_keep_obj(ctx, detail::lookupPage(ctx, t->source, index));
        page = pdf_new_dict(ctx, doc, 12);
        pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj *key : inherited) {
            if (pdf_obj *v = pdf_dict_get_inheritable(ctx, srcPage, key))
                pdf_dict_put_drop(ctx, page, key, pdf_graft_mapped_object(ctx, t->graft, v));
        }
        for (pdf_obj *key : own) {
            if (pdf_obj *v = pdf_dict_get(ctx, srcPage, key))
                pdf_dict_put_drop(ctx, page, key, pdf_graft_mapped_object(ctx, t->graft, v));
        }
        if (rotate)
            pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), degrees);
        ref = pdf_add_object(ctx, doc, page);
        appendToPageList(ctx, doc, ref);
        outputPage = pdf_to_num(ctx, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, srcPage);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "copy page");
    ++m_impl->pages;
    m_impl->land(*t, sourcePage, outputPage);
    m_impl->copied.push_back({tablesIndex, sourcePage, outputPage});
}

void OutputDocument::appendBlankPage(QSizeF size)
{
    checkSize(size);
    fz_context *ctx = m_impl->ctx();
    pdf_document *doc = m_impl->doc;
    const fz_rect box = fz_make_rect(0, 0, float(size.width()), float(size.height()));
    detail::Caught caught;
    pdf_obj *resources = nullptr;
    fz_buffer *contents = nullptr;
    pdf_obj *ref = nullptr;
    fz_var(resources);
    fz_var(contents);
    fz_var(ref);
    fz_try(ctx)
    {
        resources = pdf_new_dict(ctx, doc, 1);
        contents = fz_new_buffer(ctx, 1);
        ref = pdf_add_page(ctx, doc, box, 0, resources, contents);
        appendToPageList(ctx, doc, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "add blank page");
    ++m_impl->pages;
}

void OutputDocument::appendJpegPage(const QByteArray &jpeg, QSizeF size,
                                    const EngineDocument *standsFor, int index)
{
    checkSize(size);
    if (!jpeg.startsWith("\xFF\xD8\xFF"))
        throw std::invalid_argument("page image is not a JPEG file");
    SourceTables *t = standsFor ? &m_impl->tables[m_impl->tablesFor(*standsFor)] : nullptr;
    const fz_rect box = fz_make_rect(0, 0, float(size.width()), float(size.height()));
    ImagePage page{reinterpret_cast<const unsigned char *>(jpeg.constData()), size_t(jpeg.size()),
                   box, t, index};
    detail::Caught caught;
    addImagePage(m_impl->ctx(), m_impl->doc, &page, &caught);
    if (caught)
        detail::throwCaught(caught, "add image page");
    ++m_impl->pages;
    if (t)
        m_impl->land(*t, page.sourcePage, page.outputPage);
}

QByteArray OutputDocument::save()
{
    if (m_impl->saved)
        throw std::logic_error("OutputDocument::save called twice");
    m_impl->saved = true;
    fz_context *ctx = m_impl->ctx();
    int stamp = 0;
    for (const CopiedPage &page : m_impl->copied) {
        AnnotCopy copy{ctx, m_impl->doc, &m_impl->tables[page.tables], ++stamp, nullptr};
        detail::Caught caught;
        pdf_obj *sourcePage = nullptr;
        fz_var(sourcePage);
        fz_try(ctx)
        {
            copy.page = pdf_new_indirect(ctx, copy.output, page.outputPage, 0);
            sourcePage = pdf_load_object(ctx, copy.tables->source, page.sourcePage);
            copyAnnotations(&copy, sourcePage);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, sourcePage);
            pdf_drop_obj(ctx, copy.page);
        }
        fz_catch(ctx) { caught.record(ctx); }
        if (caught)
            detail::throwCaught(caught, "copy annotations");
    }
    return detail::writeDocument(ctx, m_impl->doc);
}

} // namespace zuvo::pdf
