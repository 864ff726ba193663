/*
 * Checks that pictureRefusalNotice gives one English and one Spanish sentence per refusal kind,
 * naming the file and, for a picture too large, its pixel size. The test switches the shared L10n
 * language between the two calls for each case and puts English back when it ends.
 */
#include "pictures/picturenotice.h"

#include "l10n/applocalizations.h"
#include "support/imagefixtures.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace zuvo;
using namespace zuvo::test;

// One text per reason, in both languages; the size comes from the refusal,
// else from the header.
TEST(PictureNotice, EachReasonHasItsOwnTextInEnglishAndSpanish)
{
    using Kind = ImageRefusal::Kind;
    // Header bytes claiming 12000 × 9000. They are only handed over for the too-large cases, so
    // the case with a size in its refusal shows that size winning over the header's.
    const QByteArray wide = pngHeaderClaiming(12000, 9000);
    // A kind of none reads as damage, the same as damaged.
    const struct {
        ImageRefusal why;
        QByteArray bytes;
        QString en;
        QString es;
    } cases[] = {
        {{Kind::notAPicture, {}}, {},
         "\"a.png\" is not a picture this app can open. Use a JPEG, PNG, GIF, BMP, WebP or TIFF picture.",
         "\"a.png\" no es una imagen que esta aplicación pueda abrir. Usa una imagen JPEG, PNG, GIF, BMP, WebP o TIFF."},
        {{Kind::damaged, {}}, {}, "\"a.png\" is damaged: its picture could not be read.",
         "\"a.png\" está dañado: no se pudo leer su imagen."},
        {{Kind::none, {}}, {}, "\"a.png\" is damaged: its picture could not be read.",
         "\"a.png\" está dañado: no se pudo leer su imagen."},
        {{Kind::tooLarge, QSize(7000, 5000)}, wide,
         "\"a.png\" is too large to open on this computer (7000 × 5000 pixels).",
         "\"a.png\" es demasiado grande para abrirse en este equipo (7000 × 5000 píxeles)."},
        {{Kind::tooLarge, {}}, wide, "\"a.png\" is too large to open on this computer (12000 × 9000 pixels).",
         "\"a.png\" es demasiado grande para abrirse en este equipo (12000 × 9000 píxeles)."},
        {{Kind::busy, {}}, {},
         "\"a.png\" could not be opened now: other pictures are using the memory for pictures. Try again in a moment.",
         "\"a.png\" no se pudo abrir ahora: otras imágenes están usando la memoria para imágenes. Inténtalo de nuevo "
         "en un momento."},
    };
    // L10n::instance() is shared by the whole process, so English is restored on leaving the test,
    // whatever the last case set, and later tests see English again.
    const auto english = qScopeGuard([] { L10n::instance().setLanguage("en"); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.en.toStdString());
        L10n::instance().setLanguage("en");
        // The refusal and the bytes are the same for both languages; only the language set just
        // before each call differs.
        EXPECT_EQ(pictureRefusalNotice(c.why, "a.png", c.bytes), c.en);
        L10n::instance().setLanguage("es");
        EXPECT_EQ(pictureRefusalNotice(c.why, "a.png", c.bytes), c.es);
    }
}
