#include "enginetext.h"

#include "pdf/detail/fz.h"
#include "enginethreadguard.h"

#include <QChar>

#include <cmath>
#include <memory>
#include <numbers>

namespace zuvo::pdf {
namespace {

struct StextDrop {
    fz_context *ctx;
    void operator()(fz_stext_page *page) const { fz_drop_stext_page(ctx, page); }
};
using StextHolder = std::unique_ptr<fz_stext_page, StextDrop>;

float dot(fz_point a, fz_point b) { return a.x * b.x + a.y * b.y; }
fz_point minus(fz_point a, fz_point b) { return {a.x - b.x, a.y - b.y}; }
fz_point shifted(fz_point p, fz_point unit, float by) { return {p.x + unit.x * by, p.y + unit.y * by}; }

// The engine's quad spans the font's ascender to descender, well above the
// glyphs. Scale it across the baseline to the font size, keeping the
// font's split between ascent and descent; along the baseline it stays as
// it is. Works for any text direction, so rotated pages and turned text
// keep their boxes on the displayed page.
fz_rect glyphBox(const fz_stext_char &ch)
{
    const fz_quad &q = ch.quad;
    const fz_point up = minus(q.ul, q.ll);
    const float height = std::hypot(up.x, up.y);
    if (!(height > 0) || !(ch.size > 0))
        return fz_rect_from_quad(q);
    const fz_point unit{up.x / height, up.y / height};
    const float below = dot(minus(q.ll, ch.origin), unit); // usually negative
    const float above = dot(minus(q.ul, ch.origin), unit);
    const float k = ch.size / height;
    const float lowShift = below * k - below;
    const float highShift = above * k - above;
    const fz_quad adapted{shifted(q.ul, unit, highShift), shifted(q.ur, unit, highShift),
                          shifted(q.ll, unit, lowShift), shifted(q.lr, unit, lowShift)};
    return fz_rect_from_quad(adapted);
}

// Wholly outside the page's visible box (a box touching its edge shows
// nothing either). Producers park text far off the page; the reader never
// sees it, so no text, hit or count may include it.
bool outsidePage(const fz_rect &r, const fz_rect &page)
{
    return r.x1 <= page.x0 || r.x0 >= page.x1 || r.y1 <= page.y0 || r.y0 >= page.y1;
}

// The line's direction on the displayed page (y grows downwards) as
// quarter turns clockwise from left to right, to the nearest one.
quint8 quarterTurns(fz_point dir)
{
    if (!(std::abs(dir.x) + std::abs(dir.y) > 0))
        return 0;
    const double turns = std::round(std::atan2(double(dir.y), double(dir.x)) / (std::numbers::pi / 2));
    return quint8((int(turns) % 4 + 4) % 4);
}

void append(PageChars &out, char32_t c, const QRectF &box, quint8 turn, bool withBoxes)
{
    const int units = QChar::requiresSurrogates(c) ? 2 : 1;
    if (units == 2) {
        out.text.append(QChar(QChar::highSurrogate(c)));
        out.text.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.text.append(QChar(char16_t(c)));
    }
    if (withBoxes)
        for (int k = 0; k < units; ++k) {
            out.boxes.append(box);
            out.turns.append(turn);
        }
}

// Drops whitespace at both ends of a line.
void trimSpaces(PageChars &line, bool withBoxes)
{
    qsizetype start = 0;
    qsizetype end = line.text.size();
    while (start < end && line.text.at(start).isSpace())
        ++start;
    while (end > start && line.text.at(end - 1).isSpace())
        --end;
    line.text = line.text.mid(start, end - start);
    if (withBoxes) {
        line.boxes = line.boxes.mid(start, end - start);
        line.turns = line.turns.mid(start, end - start);
    }
}

} // namespace

PageChars loadPageText(const EngineDocument &doc, int index, bool withBoxes, PageTextLayer layer)
{
    requireEngineThread("page text");
    auto &impl = doc.impl();
    impl.requireUnlocked();
    fz_context *ctx = impl.ctx();
    detail::Caught caught;
    fz_page *page = nullptr;
    fz_stext_page *stext = nullptr;
    fz_device *device = nullptr;
    fz_rect bounds = fz_empty_rect;
    // Inferred spaces are kept (the text reads as words) but get no box
    // below, like written ones.
    const fz_stext_options options{0, 1.0f};
    fz_var(page);
    fz_var(stext);
    fz_var(device);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &impl.doc->super, index);
        bounds = fz_bound_page(ctx, page);
        if (layer == PageTextLayer::drawn) {
            // As the renderer runs it, so annotations and fields come too.
            stext = fz_new_stext_page(ctx, bounds);
            device = fz_new_stext_device(ctx, stext, &options);
            fz_run_page(ctx, page, device, fz_identity, nullptr);
            fz_close_device(ctx, device);
        } else {
            stext = fz_new_stext_page_from_page(ctx, page, &options);
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        caught.record(ctx);
        fz_drop_stext_page(ctx, stext);
        stext = nullptr;
    }
    if (caught)
        detail::throwCaught(caught, "load page text");
    const StextHolder holder(stext, StextDrop{ctx});

    PageChars out;
    out.pageSize = QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
    for (const fz_stext_block *block = stext->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *line = block->u.t.first_line; line; line = line->next) {
            const quint8 turn = quarterTurns(line->dir);
            PageChars kept;
            bool dropped = false;
            for (const fz_stext_char *ch = line->first_char; ch; ch = ch->next) {
                const fz_rect r = glyphBox(*ch);
                if (outsidePage(r, bounds)) {
                    dropped = true;
                    continue;
                }
                const bool valid = ch->c > 0 && ch->c <= 0x10FFFF && !(ch->c >= 0xD800 && ch->c <= 0xDFFF);
                const char32_t c = valid ? char32_t(ch->c) : U'\uFFFD';
                QRectF box;
                if (withBoxes && !QChar::isSpace(c))
                    box = QRectF(QPointF(r.x0 - bounds.x0, r.y0 - bounds.y0),
                                 QPointF(r.x1 - bounds.x0, r.y1 - bounds.y0));
                append(kept, c, box, turn, withBoxes);
            }
            if (dropped)
                trimSpaces(kept, withBoxes); // the gap towards what was dropped
            if (kept.text.isEmpty())
                continue;
            if (!out.text.isEmpty())
                append(out, U'\n', QRectF(), turn, withBoxes);
            out.text += kept.text;
            out.boxes += kept.boxes;
            out.turns += kept.turns;
        }
    }
    return out;
}

} // namespace zuvo::pdf
