/*
 * Describes every tool of the catalog as one constexpr row: how it looks (icon, colour, picture),
 * where it opens (a route or an editor tool, never both), its category and whether it is marked
 * new. All forty rows are spelled out, so the array ends in no value-initialized row. Rows keep
 * the order written in kToolRows; nothing here sorts or groups them by category.
 */
#pragma once

#include <array>
#include <cstdint>

namespace zuvo {

// The forty tools as plain data, shared by the catalog and by the program
// that draws their pictures. `art` is null for the entries whose picture
// comes from their icon; `picture` is always the picture drawn for the row.
struct ToolRow {
    // The style after the colon is either rounded or outlined in every row.
    const char *icon;       // "glyph:style"
    // A colour packed as 0xRRGGBB with no alpha byte; several tools share one.
    std::uint32_t rgb;
    // Exactly one of route and editorTool is set in each row; only three rows (editText,
    // signature, redact) go to the editor.
    const char *route;      // null for editor entries
    const char *editorTool; // null for route entries
    // Holds one of the four constants below; rows of one category are not adjacent.
    int category;           // ToolCategory value
    // True in three rows only: flatten, blank-pages and extract-text.
    bool isNew;
    // Null in nine rows; in every other row it equals picture.
    const char *art;
    // A key of its own, not derived from route or editorTool: "/image-compress" draws
    // "img-compress", editor tool "editText" draws "edit".
    const char *picture;
};

// The values this table stores in category, 0 to 3.
inline constexpr int kOrganize = 0, kConvert = 1, kEdit = 2, kProtect = 3;

// The size is fixed at 40, so adding a row means raising the count; a shorter list would still
// compile, with the missing rows value-initialized to null strings.
inline constexpr std::array<ToolRow, 40> kToolRows{{
    {"camera_alt:rounded", 0x7A55E0, "/scan", nullptr, kConvert, false, "scan", "scan"},
    {"call_merge:rounded", 0x7A55E0, "/merge", nullptr, kOrganize, false, "merge", "merge"},
    {"call_split:rounded", 0xE0603F, "/split", nullptr, kOrganize, false, "split", "split"},
    {"view_module:rounded", 0x2F6FEB, "/organize", nullptr, kOrganize, false, "organize", "organize"},
    {"image:rounded", 0x0F8E86, "/convert", nullptr, kConvert, false, "convert", "convert"},
    {"photo_library:rounded", 0x16845B, "/pdf-to-images", nullptr, kConvert, false, "pdf-to-images", "pdf-to-images"},
    {"lock_open:rounded", 0xC77A0B, "/unlock", nullptr, kProtect, false, nullptr, "unlock"},
    {"edit:rounded", 0xD93A42, nullptr, "editText", kEdit, false, "edit", "edit"},
    {"draw:rounded", 0x2F6FEB, nullptr, "signature", kEdit, false, "sign", "sign"},
    {"hide_source:rounded", 0xE0603F, nullptr, "redact", kEdit, false, nullptr, "redact"},
    {"swap_horiz:rounded", 0x2F6FEB, "/convert-pdf", nullptr, kConvert, false, "convert-pdf", "convert-pdf"},
    {"compress:rounded", 0x16845B, "/compress", nullptr, kEdit, false, "compress", "compress"},
    {"lock:rounded", 0xC77A0B, "/protect", nullptr, kProtect, false, nullptr, "protect"},
    {"delete_sweep:outlined", 0xE0603F, "/delete-pages", nullptr, kOrganize, false, "delete-pages", "delete-pages"},
    {"rotate_right:rounded", 0xC77A0B, "/rotate", nullptr, kOrganize, false, "rotate", "rotate"},
    {"build_circle:outlined", 0x0F8E86, "/repair", nullptr, kOrganize, false, "repair", "repair"},
    {"pin:outlined", 0x2F6FEB, "/page-numbers", nullptr, kEdit, false, "page-numbers", "page-numbers"},
    {"branding_watermark:outlined", 0x7A55E0, "/watermark", nullptr, kEdit, false, "watermark", "watermark"},
    {"crop:rounded", 0x16845B, "/crop", nullptr, kEdit, false, "crop", "crop"},
    {"compare:rounded", 0xC93F85, "/compare", nullptr, kEdit, false, "compare", "compare"},
    {"upload_file:rounded", 0x2F6FEB, "/office-to-pdf", nullptr, kConvert, false, "office-to-pdf", "office-to-pdf"},
    {"public:rounded", 0x2F6FEB, "/html-to-pdf", nullptr, kConvert, false, "html-to-pdf", "html-to-pdf"},
    {"swap_vert:rounded", 0x2F6FEB, "/reverse", nullptr, kOrganize, false, nullptr, "reverse"},
    {"copy_all:rounded", 0x7A55E0, "/duplicate-pages", nullptr, kOrganize, false, nullptr, "duplicate-pages"},
    {"cleaning_services:outlined", 0xC77A0B, "/clean-metadata", nullptr, kOrganize, false, nullptr, "clean-metadata"},
    {"vertical_split:outlined", 0x0F8E86, "/header-footer", nullptr, kEdit, false, nullptr, "header-footer"},
    {"invert_colors:rounded", 0x16845B, "/grayscale", nullptr, kConvert, false, nullptr, "grayscale"},
    {"layers_clear:rounded", 0x0F8E86, "/flatten", nullptr, kProtect, true, "flatten", "flatten"},
    {"note_add:outlined", 0x2F6FEB, "/blank-pages", nullptr, kOrganize, true, "blank-pages", "blank-pages"},
    {"text_snippet:outlined", 0x16845B, "/extract-text", nullptr, kConvert, true, "extract-text", "extract-text"},
    {"manage_search:rounded", 0xE0603F, "/find-redact", nullptr, kProtect, false, nullptr, "find-redact"},
    {"document_scanner:rounded", 0xC93F85, "/ocr", nullptr, kEdit, false, "ocr", "ocr"},
    {"photo_size_select_small:rounded", 0x16845B, "/image-compress", nullptr, kConvert, false, "img-compress", "img-compress"},
    {"aspect_ratio:rounded", 0x2F6FEB, "/image-resize", nullptr, kConvert, false, "img-resize", "img-resize"},
    {"crop_free:rounded", 0x0F8E86, "/image-crop", nullptr, kEdit, false, "img-crop", "img-crop"},
    {"screen_rotation_alt:rounded", 0xC77A0B, "/image-rotate", nullptr, kEdit, false, "img-rotate", "img-rotate"},
    {"water_drop:outlined", 0x7A55E0, "/image-watermark", nullptr, kEdit, false, "img-watermark", "img-watermark"},
    {"emoji_emotions:rounded", 0xC77A0B, "/image-meme", nullptr, kEdit, false, "img-meme", "img-meme"},
    {"grid_on:rounded", 0xC93F85, "/image-pixelate", nullptr, kProtect, false, "img-pixelate", "img-pixelate"},
    {"auto_fix_high:rounded", 0x7A55E0, "/photo-editor", nullptr, kEdit, false, "photo-editor", "photo-editor"},
}};

} // namespace zuvo
