#include "engineforms.h"

#include "pdf/detail/fz.h"
#include "pdf/detail/write.h"
#include "enginethreadguard.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zuvo::pdf {
namespace {

// A widget as read inside an engine block: plain values and borrowed
// pointers only. `name`, `labels` and `exports` are the engine's
// allocations, freed by release() after the block.
struct RawWidget {
    bool present = false;
    int type = PDF_WIDGET_TYPE_UNKNOWN;
    fz_rect rect = fz_empty_rect;
    int flags = 0;
    int fieldNumber = 0;
    int on = 0;
    char *name = nullptr;
    const char *value = nullptr; // borrowed from the document
    int optionCount = 0;
    const char **labels = nullptr;
    const char **exports = nullptr;
};

void release(fz_context *ctx, std::vector<RawWidget> &raws)
{
    for (RawWidget &r : raws) {
        fz_free(ctx, r.name);
        fz_free(ctx, r.labels);
        fz_free(ctx, r.exports);
        r.name = nullptr;
        r.labels = r.exports = nullptr;
    }
}

FormWidgetKind kindOf(int type)
{
    switch (type) {
    case PDF_WIDGET_TYPE_TEXT: return FormWidgetKind::text;
    case PDF_WIDGET_TYPE_CHECKBOX: return FormWidgetKind::checkbox;
    case PDF_WIDGET_TYPE_RADIOBUTTON: return FormWidgetKind::radio;
    case PDF_WIDGET_TYPE_COMBOBOX: return FormWidgetKind::combo;
    case PDF_WIDGET_TYPE_LISTBOX: return FormWidgetKind::list;
    default: return FormWidgetKind::other; // push buttons, signatures, unknown
    }
}

bool isChoice(int type) { return type == PDF_WIDGET_TYPE_COMBOBOX || type == PDF_WIDGET_TYPE_LISTBOX; }

// --- inside engine blocks only: these may throw the engine's way ----------

// The node of the field hierarchy that holds the widget's value: the first
// one up from the widget that has a name, else the widget's parent (an
// unnamed field with kids), else the widget itself.
pdf_obj *fieldNodeOf(fz_context *ctx, pdf_obj *widget)
{
    pdf_obj *node = widget;
    for (int depth = 0; node && depth < 32; ++depth) { // bounded: parent loops exist
        if (pdf_dict_get(ctx, node, PDF_NAME(T)))
            return node;
        node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    }
    pdf_obj *parent = pdf_dict_get(ctx, widget, PDF_NAME(Parent));
    return parent ? parent : widget;
}

// The loaded widgets of one page by object, so that each /Annots entry is
// found in log time: a page may hold tens of thousands. `entries` is the
// engine's allocation, freed by dropIndex.
struct WidgetIndex {
    struct Entry {
        pdf_obj *object;
        int order; // position among the page's widgets: the first one wins
        pdf_annot *widget;
    };
    Entry *entries = nullptr;
    int count = 0;
    bool built = false;
};

bool entryLess(const WidgetIndex::Entry &a, const WidgetIndex::Entry &b)
{
    return a.object != b.object ? std::less<pdf_obj *>()(a.object, b.object) : a.order < b.order;
}

void buildIndex(fz_context *ctx, pdf_page *page, WidgetIndex &index)
{
    int n = 0;
    for (pdf_annot *w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
        ++n;
    index.entries = static_cast<WidgetIndex::Entry *>(fz_calloc(ctx, size_t(n) + 1, sizeof(WidgetIndex::Entry)));
    index.built = true;
    for (pdf_annot *w = pdf_first_widget(ctx, page); w && index.count < n; w = pdf_next_widget(ctx, w)) {
        index.entries[index.count] = {pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, w)), index.count, w};
        ++index.count;
    }
    std::sort(index.entries, index.entries + index.count, entryLess);
}

void dropIndex(fz_context *ctx, WidgetIndex &index)
{
    fz_free(ctx, index.entries);
    index = WidgetIndex();
}

// The loaded widget whose object is the /Annots entry, or null.
pdf_annot *widgetFor(fz_context *ctx, const WidgetIndex &index, pdf_obj *entry)
{
    pdf_obj *target = pdf_resolve_indirect(ctx, entry);
    if (!pdf_is_dict(ctx, target))
        return nullptr;
    const WidgetIndex::Entry key{target, -1, nullptr};
    const WidgetIndex::Entry *end = index.entries + index.count;
    const WidgetIndex::Entry *found =
        std::lower_bound(static_cast<const WidgetIndex::Entry *>(index.entries), end, key, entryLess);
    return found != end && found->object == target ? found->widget : nullptr;
}

int isOn(fz_context *ctx, pdf_obj *widget)
{
    pdf_obj *as = pdf_dict_get(ctx, widget, PDF_NAME(AS));
    return pdf_is_name(ctx, as) && !pdf_name_eq(ctx, as, PDF_NAME(Off));
}

// Sets a check box or radio group through its field: the value, and the
// appearance state of every widget of the field, whichever pages hold them.
// The engine's own toggle finds a radio group by its name, so the buttons of
// an unnamed group would stay on together.
void setButtonLeaves(fz_context *ctx, pdf_obj *node, pdf_obj *state, int depth)
{
    pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!kids) {
        pdf_obj *appearances = pdf_dict_getp(ctx, node, "AP/N");
        const bool has = state && pdf_dict_get(ctx, appearances, state);
        pdf_dict_put(ctx, node, PDF_NAME(AS), has ? state : PDF_NAME(Off));
        return;
    }
    if (depth > 32)
        return; // a loop in the hierarchy
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
        setButtonLeaves(ctx, pdf_array_get(ctx, kids, i), state, depth + 1);
}

void setButton(fz_context *ctx, pdf_obj *widget, bool on)
{
    pdf_obj *field = fieldNodeOf(ctx, widget);
    pdf_obj *state = on ? pdf_button_field_on_state(ctx, widget) : PDF_NAME(Off);
    if (!state || pdf_name_eq(ctx, state, PDF_NAME(Off)))
        state = PDF_NAME(Off); // a button without an on appearance can only be off
    pdf_dict_put(ctx, field, PDF_NAME(V), state);
    setButtonLeaves(ctx, field, state, 0);
}

pdf_obj *annotsOf(fz_context *ctx, pdf_page *page) { return pdf_dict_get(ctx, page->obj, PDF_NAME(Annots)); }

// ---------------------------------------------------------------------------

double hundredths(double v) { return std::round(v * 100) / 100; }

QString text(const char *utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

// A field the document holds directly (no object number) is its widget's own.
qint64 fieldKey(int number, int page, int index)
{
    return number > 0 ? qint64(number) : -(qint64(page) * 1000000 + index + 1);
}

struct PageDrop {
    fz_context *ctx;
    void operator()(pdf_page *page) const { fz_drop_page(ctx, &page->super); }
};
using PageHolder = std::unique_ptr<pdf_page, PageDrop>;

// Loads a page, or none when it cannot be loaded (a broken page is skipped).
PageHolder loadPage(fz_context *ctx, pdf_document *doc, int index, fz_rect *bounds, int *annotCount)
{
    pdf_page *page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, doc, index);
        *bounds = fz_bound_page(ctx, &page->super);
        *annotCount = pdf_array_len(ctx, annotsOf(ctx, page));
    }
    fz_catch(ctx)
    {
        fz_drop_page(ctx, page ? &page->super : nullptr);
        page = nullptr;
    }
    return PageHolder(page, PageDrop{ctx});
}

void readPage(fz_context *ctx, pdf_page *page, std::vector<RawWidget> &raws)
{
    detail::Caught caught;
    RawWidget *out = raws.data();
    const int count = int(raws.size());
    WidgetIndex index;
    fz_var(index);
    fz_try(ctx)
    {
        pdf_obj *annots = annotsOf(ctx, page);
        buildIndex(ctx, page, index);
        for (int j = 0; j < count; ++j) {
            pdf_obj *entry = pdf_array_get(ctx, annots, j);
            pdf_annot *w = widgetFor(ctx, index, entry);
            if (!w)
                continue;
            RawWidget &r = out[j];
            r.present = true;
            r.type = pdf_widget_type(ctx, w);
            r.rect = pdf_bound_widget(ctx, w);
            r.flags = pdf_field_flags(ctx, entry);
            r.fieldNumber = pdf_to_num(ctx, fieldNodeOf(ctx, entry));
            r.on = isOn(ctx, entry);
            r.name = pdf_field_name(ctx, entry);
            r.value = pdf_field_value(ctx, entry);
            if (isChoice(r.type)) {
                const int n = std::max(0, pdf_choice_widget_options(ctx, w, 0, nullptr));
                r.labels = static_cast<const char **>(fz_calloc(ctx, size_t(n) + 1, sizeof(char *)));
                r.exports = static_cast<const char **>(fz_calloc(ctx, size_t(n) + 1, sizeof(char *)));
                pdf_choice_widget_options(ctx, w, 0, r.labels);
                pdf_choice_widget_options(ctx, w, 1, r.exports);
                r.optionCount = n;
            }
        }
    }
    fz_always(ctx) { dropIndex(ctx, index); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught) {
        release(ctx, raws);
        detail::throwCaught(caught, "read form widgets");
    }
}

FormWidget convert(const RawWidget &r, int page, int index, const fz_rect &bounds)
{
    FormWidget w;
    w.page = page;
    w.index = index;
    w.kind = kindOf(r.type);
    w.field = fieldKey(r.fieldNumber, page, index);
    w.name = text(r.name);
    w.value = text(r.value);
    w.flags = r.flags;
    // Radio buttons report their group's state; a button is on by its own appearance state.
    w.checked = (w.kind == FormWidgetKind::checkbox || w.kind == FormWidgetKind::radio) && r.on;
    for (int k = 0; k < r.optionCount; ++k) {
        const QString label = text(r.labels[k]);
        w.options.append(label);
        // The value is stored as the option's export value; the user sees labels.
        if (r.value && r.exports[k] && std::strcmp(r.value, r.exports[k]) == 0)
            w.value = label;
    }
    // The engine's widget box is already on the displayed page.
    const double x0 = hundredths(std::min(r.rect.x0, r.rect.x1));
    const double x1 = hundredths(std::max(r.rect.x0, r.rect.x1));
    const double y0 = hundredths(std::min(r.rect.y0, r.rect.y1));
    const double y1 = hundredths(std::max(r.rect.y0, r.rect.y1));
    w.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    w.pageSize = QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
    return w;
}

} // namespace

QList<FormWidget> readFormWidgets(const EngineDocument &doc)
{
    requireEngineThread("read form");
    const int pageCount = doc.pageCount(); // throws for a locked document
    fz_context *ctx = doc.impl().ctx();
    pdf_document *pdf = detail::docOf(doc);
    QList<FormWidget> widgets;
    for (int i = 0; i < pageCount; ++i) {
        fz_rect bounds = fz_empty_rect;
        int annotCount = 0;
        PageHolder page = loadPage(ctx, pdf, i, &bounds, &annotCount);
        if (!page || annotCount <= 0)
            continue;
        std::vector<RawWidget> raws(static_cast<size_t>(annotCount));
        // Frees the engine's strings on every path, a failed conversion too.
        const auto freeRaws = [ctx, &raws](void *) { release(ctx, raws); };
        const std::unique_ptr<void, decltype(freeRaws)> releaser(&raws, freeRaws);
        readPage(ctx, page.get(), raws);
        for (int j = 0; j < annotCount; ++j)
            if (raws[size_t(j)].present)
                widgets.append(convert(raws[size_t(j)], i, j, bounds));
    }
    return widgets;
}

namespace {

// A fill located in the document.
struct Target {
    pdf_annot *widget = nullptr; // borrowed from its page
    int fieldNumber = 0;
    int on = 0;
};

void locate(fz_context *ctx, const std::vector<pdf_page *> &pages, const std::vector<int> &pageOf,
            const QList<FormFill> &fills, std::vector<Target> &targets)
{
    detail::Caught caught;
    Target *out = targets.data();
    const FormFill *in = fills.constData();
    const int count = int(fills.size());
    pdf_page *const *loaded = pages.data();
    const int *slot = pageOf.data();
    const int pageCount = int(pages.size());
    WidgetIndex *indexes = nullptr; // one per page, built when a fill first names it
    fz_var(indexes);
    fz_try(ctx)
    {
        indexes = static_cast<WidgetIndex *>(fz_calloc(ctx, size_t(pageCount) + 1, sizeof(WidgetIndex)));
        for (int i = 0; i < count; ++i) {
            pdf_page *page = loaded[slot[i]];
            if (!page)
                continue;
            pdf_obj *annots = annotsOf(ctx, page);
            if (in[i].index < 0 || in[i].index >= pdf_array_len(ctx, annots))
                continue;
            WidgetIndex &index = indexes[slot[i]];
            if (!index.built)
                buildIndex(ctx, page, index);
            pdf_obj *entry = pdf_array_get(ctx, annots, in[i].index);
            pdf_annot *w = widgetFor(ctx, index, entry);
            if (!w || kindOf(pdf_widget_type(ctx, w)) != in[i].kind)
                continue; // the fill was made for another document
            out[i].widget = w;
            out[i].fieldNumber = pdf_to_num(ctx, fieldNodeOf(ctx, entry));
            out[i].on = isOn(ctx, entry);
        }
    }
    fz_always(ctx)
    {
        for (int p = 0; indexes && p < pageCount; ++p)
            dropIndex(ctx, indexes[p]);
        fz_free(ctx, indexes);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "find form widgets");
}

// Which fills set their field: one per field, so that a twin widget holding
// an older value never overwrites the one the user changed.
std::vector<char> chooseOnePerField(const QList<FormFill> &fills, const std::vector<Target> &targets)
{
    std::vector<char> chosen(targets.size(), 0);
    QHash<qint64, int> firstOfField;
    for (int i = 0; i < int(targets.size()); ++i) {
        const Target &t = targets[size_t(i)];
        if (!t.widget)
            continue;
        const qint64 key = fieldKey(t.fieldNumber, fills[i].page, fills[i].index);
        const auto found = firstOfField.constFind(key);
        if (found == firstOfField.cend()) {
            firstOfField.insert(key, i);
            chosen[size_t(i)] = 1;
        } else if (fills[i].kind == FormWidgetKind::radio && fills[i].checked && !fills[*found].checked) {
            // A radio group is set by the button that is to be on.
            chosen[size_t(*found)] = 0;
            chosen[size_t(i)] = 1;
            firstOfField.insert(key, i);
        }
    }
    return chosen;
}

void apply(fz_context *ctx, const std::vector<pdf_page *> &pages, const QList<FormFill> &fills,
           const std::vector<QByteArray> &values, const std::vector<Target> &targets,
           const std::vector<char> &chosen)
{
    detail::Caught caught;
    const int count = int(fills.size());
    const FormFill *in = fills.constData();
    const Target *at = targets.data();
    const char *chosenFlags = chosen.data();
    const QByteArray *utf8 = values.data();
    pdf_page *const *loaded = pages.data();
    const int pageCount = int(pages.size());
    const char **labels = nullptr;
    const char **exports = nullptr;
    struct Relabel {
        pdf_annot *widget;
        QByteArray exportValue;
    };
    std::vector<Relabel> relabel;
    fz_var(relabel);
    fz_var(labels);
    fz_var(exports);
    fz_try(ctx)
    {
        for (int i = 0; i < count; ++i) {
            if (!chosenFlags[i])
                continue;
            pdf_annot *w = at[i].widget;
            const char *value = utf8[i].constData();
            const char *current = pdf_field_value(ctx, pdf_annot_obj(ctx, w));
            switch (in[i].kind) {
            case FormWidgetKind::text:
                if (std::strcmp(current ? current : "", value) != 0)
                    pdf_set_text_field_value(ctx, w, value);
                break;
            case FormWidgetKind::checkbox:
            case FormWidgetKind::radio:
                if (bool(at[i].on) != in[i].checked)
                    setButton(ctx, pdf_annot_obj(ctx, w), in[i].checked);
                break;
            case FormWidgetKind::combo:
            case FormWidgetKind::list: {
                const int n = std::max(0, pdf_choice_widget_options(ctx, w, 0, nullptr));
                labels = static_cast<const char **>(fz_calloc(ctx, size_t(n) + 1, sizeof(char *)));
                exports = static_cast<const char **>(fz_calloc(ctx, size_t(n) + 1, sizeof(char *)));
                pdf_choice_widget_options(ctx, w, 0, labels);
                pdf_choice_widget_options(ctx, w, 1, exports);
                for (int k = 0; k < n; ++k) {
                    if (labels[k] && std::strcmp(labels[k], value) == 0) {
                        const char *stored = exports[k] ? exports[k] : labels[k];
                        if (std::strcmp(current ? current : "", stored) == 0)
                            break;
                        // The engine draws a drop-down's value as it is stored, so the
                        // page would show "b" for Blue: it is drawn with the label and
                        // gets its export value back once drawn.
                        const bool drawLabel = in[i].kind == FormWidgetKind::combo && std::strcmp(stored, labels[k]) != 0;
                        pdf_set_choice_field_value(ctx, w, drawLabel ? labels[k] : stored);
                        if (drawLabel)
                            relabel.push_back({w, stored});
                        break;
                    }
                }
                fz_free(ctx, labels);
                fz_free(ctx, exports);
                labels = exports = nullptr;
                break;
            }
            case FormWidgetKind::other: break;
            }
        }
        // New appearances for every widget changed, twins on the pages named included.
        for (int p = 0; p < pageCount; ++p)
            if (loaded[p])
                pdf_update_page(ctx, loaded[p]);
        for (const Relabel &r : relabel) {
            // Back on the object that took the label (the field, or a parent holding /V).
            pdf_obj *field = pdf_annot_obj(ctx, r.widget);
            while (field && !pdf_dict_get(ctx, field, PDF_NAME(V)) && pdf_dict_get(ctx, field, PDF_NAME(Parent)))
                field = pdf_dict_get(ctx, field, PDF_NAME(Parent));
            pdf_dict_put_text_string(ctx, field, PDF_NAME(V), r.exportValue.constData());
        }
    }
    fz_always(ctx)
    {
        fz_free(ctx, labels);
        fz_free(ctx, exports);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "fill form");
}

} // namespace

QByteArray fillForm(const EngineDocument &doc, const QList<FormFill> &fills)
{
    requireEngineThread("fill form");
    const int pageCount = doc.pageCount();
    fz_context *ctx = doc.impl().ctx();
    pdf_document *pdf = detail::docOf(doc);

    // Each page once, in the order the fills first name it.
    std::vector<int> pageNumbers;
    std::vector<int> pageOf;
    pageOf.reserve(size_t(fills.size()));
    for (const FormFill &f : fills) {
        auto found = std::find(pageNumbers.begin(), pageNumbers.end(), f.page);
        if (found == pageNumbers.end()) {
            pageNumbers.push_back(f.page);
            found = pageNumbers.end() - 1;
        }
        pageOf.push_back(int(found - pageNumbers.begin()));
    }
    std::vector<PageHolder> holders;
    std::vector<pdf_page *> pages;
    for (int number : pageNumbers) {
        fz_rect bounds = fz_empty_rect;
        int annotCount = 0;
        holders.push_back(number >= 0 && number < pageCount ? loadPage(ctx, pdf, number, &bounds, &annotCount)
                                                            : PageHolder(nullptr, PageDrop{ctx}));
        pages.push_back(holders.back().get());
    }

    std::vector<Target> targets(static_cast<size_t>(fills.size()));
    locate(ctx, pages, pageOf, fills, targets);
    const std::vector<char> chosen = chooseOnePerField(fills, targets);
    std::vector<QByteArray> values;
    values.reserve(size_t(fills.size()));
    for (const FormFill &f : fills)
        values.push_back(f.value.toUtf8());
    apply(ctx, pages, fills, values, targets, chosen);
    return detail::writeDocument(ctx, pdf);
}

} // namespace zuvo::pdf
