/*
 * Holds a written PDF's objects in one list that the document and its pages add to, each object
 * numbered by its place in that list. Fonts are created on first use and shared by every page.
 * pageDict builds a page's dictionary from the fonts and images that page recorded, so fontObject
 * must run for each of its fonts first.
 */
#pragma once

// Internal to the writer: the document's state, shared by its page class.

#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace zuvo::pdf {

struct PdfWriterDocument::Impl {
    enum class Kind { catalog, pageTree, encryption, plain, page, contents };
    struct Object {
        Kind kind = Kind::plain;
        PdfDict dict;
        QByteArray stream; // already filtered
        bool hasStream = false;
        int pageIndex = -1;
    };

    QByteArray id;
    std::unique_ptr<PdfEncryption> encryption;
    int encryptionObject = 0;
    // References handed out stay valid only while entries are appended, never removed or
    // reordered.
    std::vector<Object> objects; // object number = index + 1
    std::vector<std::unique_ptr<PdfWriterPage>> pages;
    std::array<int, 4> fontObjects{}; // 0 until the font is first used
    std::set<int> images;             // object numbers of addJpeg()
    bool saved = false;               // its streams went into the file

    int add(Object object)
    {
        objects.push_back(std::move(object));
        // The size after the push is the new object's number, so the first object gets 1.
        return int(objects.size());
    }

    int fontObject(PdfFont font)
    {
        // Bound by reference, so a number chosen below is reused by every later page using this
        // font.
        int &number = fontObjects[size_t(font)];
        if (!number) {
            PdfDict dict;
            dict.set("Type", name("Font"))
                .set("Subtype", name("Type1"))
                .set("BaseFont", PdfName{baseFontName(font)})
                .set("Encoding", name("WinAnsiEncoding"));
            number = add({Kind::plain, std::move(dict), {}, false, -1});
        }
        return number;
    }

    PdfDict pageDict(const PdfWriterPage &page) const
    {
        PdfDict fonts;
        for (const PdfFont font : page.m_fonts)
            fonts.set(fontResourceName(font), PdfRef{fontObjects[size_t(font)]});
        PdfDict images;
        for (const int image : page.m_images)
            images.set(imageResourceName(image), PdfRef{image});
        PdfDict resources;
        if (!fonts.isEmpty())
            resources.set("Font", fonts);
        if (!images.isEmpty())
            resources.set("XObject", images);
        PdfDict dict;
        dict.set("Type", name("Page"))
            .set("Parent", PdfRef{2})
            .set("MediaBox", PdfArray{0, 0, page.width(), page.height()})
            .set("Resources", resources)
            .set("Contents", PdfRef{page.m_contentsObject});
        return dict;
    }

    // Font index 0 gives F1; image object 7 gives Im7, so each image's resource name is unique.
    static QByteArray fontResourceName(PdfFont font) { return "F" + QByteArray::number(int(font) + 1); }
    static QByteArray imageResourceName(int object) { return "Im" + QByteArray::number(object); }
};

} // namespace zuvo::pdf
