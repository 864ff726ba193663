#include "features/viewer/domain/pdfformengine.h"

#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"

#include "support/fixtures.h"
#include "support/formfixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zuvo;
using T = PdfFormFieldType;

namespace {

QList<PdfFormField> readFields(const QByteArray &bytes) { return PdfFormEngine::read(ctx(), bytes); }

const PdfFormField &at(const QList<PdfFormField> &fields, int page, int index)
{
    for (const PdfFormField &f : fields)
        if (f.page == page && f.index == index)
            return f;
    throw std::out_of_range("no widget at " + std::to_string(page) + ":" + std::to_string(index));
}

PdfFormField &at(QList<PdfFormField> &fields, int page, int index)
{
    return const_cast<PdfFormField &>(at(std::as_const(fields), page, index));
}

} // namespace

TEST(PdfFormEngineRead, ReportsEachWidgetOnTheDisplayedPage)
{
    const QList<PdfFormField> fields = readFields(fixtures::form());
    // Page 1 is A4 upright (y flips at 841.89); page 2 is turned a quarter, so
    // user (x, y) shows at (y, x).
    struct Case {
        int page, index;
        T type;
        QString name, value;
        bool checked;
        double l, t, r, b;
        bool fillable;
    };
    const QList<Case> cases{
        {0, 1, T::text, "name", "Ada", false, 50, 61.89, 250, 81.89, true},
        {0, 2, T::text, "notes", "", false, 50, 141.89, 250, 201.89, true},
        {0, 3, T::checkbox, "agree", "Off", false, 50, 227.89, 64, 241.89, true},
        {0, 4, T::radio, "size", "M", false, 50, 267.89, 64, 281.89, true},
        {0, 5, T::radio, "size", "M", true, 80, 267.89, 94, 281.89, true},
        {0, 6, T::combo, "color", "Green", false, 50, 301.89, 200, 321.89, true}, // export "g" shows its label
        {0, 7, T::list, "fruit", "", false, 50, 341.89, 200, 401.89, true},
        {0, 8, T::text, "id", "X-1", false, 300, 61.89, 450, 81.89, false},   // read-only
        {0, 9, T::text, "tiny", "", false, 300, 139.89, 450, 141.89, false},  // exactly 2 pt high
        {0, 10, T::other, "go", "", false, 300, 181.89, 360, 201.89, false},  // push button
        {0, 11, T::text, "shared", "old", false, 300, 221.89, 500, 241.89, true},
        {0, 12, T::text, "", "u1", false, 300, 261.89, 500, 281.89, true},
        {0, 13, T::text, "", "u2", false, 300, 301.89, 500, 321.89, true},
        {1, 0, T::text, "shared", "old", false, 100, 100, 120, 300, true},
        {1, 1, T::checkbox, "agree", "Off", false, 200, 100, 214, 114, true},
        {1, 2, T::radio, "size", "M", false, 300, 100, 314, 114, true},
        {1, 3, T::text, "rotated", "", false, 50, 400, 80, 500, true},
    };
    ASSERT_EQ(fields.size(), 17 + 4); // the link is no field; four unnamed radio buttons
    for (const Case &c : cases) {
        const PdfFormField &f = at(fields, c.page, c.index);
        SCOPED_TRACE(f.key().toStdString());
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.checked, c.checked);
        EXPECT_DOUBLE_EQ(f.l, c.l);
        EXPECT_DOUBLE_EQ(f.t, c.t);
        EXPECT_DOUBLE_EQ(f.r, c.r);
        EXPECT_DOUBLE_EQ(f.b, c.b);
        EXPECT_EQ(f.fillable(), c.fillable);
    }
    EXPECT_NEAR(at(fields, 0, 1).pw, 595.28, 1e-3);
    EXPECT_NEAR(at(fields, 1, 0).pw, 792, 1e-3);
    EXPECT_NEAR(at(fields, 1, 0).ph, 612, 1e-3);
    EXPECT_TRUE(at(fields, 0, 2).ml);
    EXPECT_TRUE(at(fields, 0, 8).ro);
    EXPECT_EQ(at(fields, 0, 6).opts, QStringList({"Red", "Green", "Blue"}));
    EXPECT_EQ(at(fields, 0, 7).opts, QStringList({"Apple", "Pear", "Plum"}));
    EXPECT_TRUE(at(fields, 0, 1).opts.isEmpty());

    // Twins share their field; unnamed fields and groups are told apart.
    EXPECT_EQ(at(fields, 0, 11).fieldId, at(fields, 1, 0).fieldId);
    EXPECT_EQ(at(fields, 0, 3).fieldId, at(fields, 1, 1).fieldId);
    EXPECT_EQ(at(fields, 0, 4).fieldId, at(fields, 1, 2).fieldId);
    EXPECT_NE(at(fields, 0, 12).fieldId, at(fields, 0, 13).fieldId);
    EXPECT_EQ(at(fields, 0, 14).fieldId, at(fields, 0, 15).fieldId);
    EXPECT_NE(at(fields, 0, 14).fieldId, at(fields, 0, 16).fieldId);
    EXPECT_TRUE(at(fields, 0, 14).checked);
    EXPECT_TRUE(at(fields, 0, 16).checked);
}

TEST(PdfFormEngineRead, FillableNeedsMoreThanTwoPointsEachWay)
{
    PdfFormField f;
    f.type = T::text;
    f.l = 10, f.t = 10;
    struct Case {
        const char *why;
        double w, h;
        bool ro;
        T type;
        bool fillable;
    };
    const QList<Case> cases{
        {"an ordinary box", 20, 10, false, T::text, true},
        {"exactly 2 pt wide", 2, 10, false, T::text, false},
        {"exactly 2 pt high", 20, 2, false, T::checkbox, false},
        {"just over 2 pt", 2.01, 2.01, false, T::radio, true},
        {"read-only", 20, 10, true, T::combo, false},
        {"a kind we do not edit", 20, 10, false, T::other, false},
    };
    for (const Case &c : cases) {
        f.r = f.l + c.w;
        f.b = f.t + c.h;
        f.ro = c.ro;
        f.type = c.type;
        EXPECT_EQ(f.fillable(), c.fillable) << c.why;
    }
    EXPECT_EQ(toString(T::combo), "PdfFormFieldType.combo");
}

TEST(PdfFormEngineRead, FailsOnDocumentsItCannotOpen)
{
    const QByteArray locked = fixtures::encrypted(fixtures::form(), "secret", "owner");
    for (const QByteArray &bytes : {QByteArray("not a pdf"), locked}) {
        try {
            readFields(bytes);
            ADD_FAILURE() << "read succeeded";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Could not open the PDF");
        }
    }
    EXPECT_TRUE(readFields(fixtures::simple(2)).isEmpty());
}

TEST(PdfFormEngineSave, WritesACompleteCopyThatReadsBack)
{
    const QByteArray original = fixtures::form();
    QList<PdfFormField> fields = readFields(original);
    at(fields, 0, 1).value = "Zoë Quinn";
    at(fields, 0, 2).value = "line one\nline two";
    at(fields, 0, 3).checked = true; // "agree", page 1 widget
    at(fields, 1, 1).checked = true; // its twin, as the session keeps it
    at(fields, 0, 5).checked = false;
    at(fields, 1, 2).checked = true; // "size" L on the turned page
    at(fields, 0, 6).value = "Blue";
    at(fields, 0, 7).value = "Pear";
    at(fields, 0, 8).value = "hacked";  // read-only: never written
    at(fields, 0, 9).value = "hidden";  // too small: never written
    at(fields, 0, 12).value = "first unnamed";
    at(fields, 1, 3).value = "Sideways";
    at(fields, 0, 14).checked = false;  // first unnamed group: B
    at(fields, 0, 15).checked = true;

    const QByteArray filled = PdfFormEngine::save(ctx(), original, fields);
    ASSERT_TRUE(filled.startsWith("%PDF-"));
    EXPECT_FALSE(filled.startsWith(original)); // rewritten, not appended to
    EXPECT_EQ(pdftools::qpdfProblems(filled), QString());

    const QList<PdfFormField> back = readFields(filled);
    ASSERT_EQ(back.size(), fields.size());
    EXPECT_EQ(at(back, 0, 1).value, "Zoë Quinn");
    EXPECT_EQ(at(back, 0, 2).value, "line one\nline two");
    EXPECT_TRUE(at(back, 0, 3).checked);
    EXPECT_TRUE(at(back, 1, 1).checked);
    EXPECT_FALSE(at(back, 0, 4).checked);
    EXPECT_FALSE(at(back, 0, 5).checked);
    EXPECT_TRUE(at(back, 1, 2).checked);
    EXPECT_EQ(at(back, 1, 2).value, "L");
    EXPECT_EQ(at(back, 0, 6).value, "Blue");
    EXPECT_EQ(at(back, 0, 7).value, "Pear");
    EXPECT_EQ(at(back, 0, 8).value, "X-1");
    EXPECT_EQ(at(back, 0, 9).value, "");
    EXPECT_EQ(at(back, 0, 12).value, "first unnamed");
    EXPECT_EQ(at(back, 0, 13).value, "u2");
    EXPECT_EQ(at(back, 1, 3).value, "Sideways");
    EXPECT_FALSE(at(back, 0, 14).checked);
    EXPECT_TRUE(at(back, 0, 15).checked);
    EXPECT_TRUE(at(back, 0, 16).checked) << "the other unnamed group keeps its button";
    EXPECT_FALSE(at(back, 0, 17).checked);

    // The values are drawn: other readers see them in the page text.
    const QString text = pdftools::textOf(filled);
    for (const char *shown : {"Zoë Quinn", "line two", "Sideways", "first unnamed"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
}

// A drop-down whose options have export values keeps the export value in
// the file, but the page shows the chosen label, as the viewer does.
TEST(PdfFormEngineSave, AChosenDropDownOptionIsDrawnByItsLabel)
{
    const QByteArray original = fixtures::form();
    QList<PdfFormField> fields = readFields(original);
    at(fields, 0, 6).value = "Blue";
    const QByteArray filled = PdfFormEngine::save(ctx(), original, fields);
    EXPECT_EQ(pdftools::qpdfProblems(filled), QString());
    EXPECT_EQ(at(readFields(filled), 0, 6).value, "Blue");

    const QStringList lines = pdftools::textOf(filled).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("Blue")) << lines.join(" | ").toStdString();
    EXPECT_FALSE(lines.contains("b")) << "the export value is not what the page shows";
    const QByteArray plain = pdftools::qpdfOutput(filled, {"--qdf", "--object-streams=disable"});
    const qsizetype name = plain.indexOf("/T (color)");
    ASSERT_GE(name, 0);
    const qsizetype start = plain.lastIndexOf(" obj", name);
    const QByteArray field = plain.mid(start, plain.indexOf("endobj", name) - start);
    EXPECT_TRUE(field.contains("/V (b)")) << "the file keeps the export value\n" << field.toStdString();
}

TEST(PdfFormEngineSave, SetsEachFieldOnceWhicheverTwinWasEdited)
{
    const QByteArray original = fixtures::form();
    QList<PdfFormField> fields = readFields(original);
    // The first widget of "shared" carries the edit, its twin the old value:
    // the field is set once, and the stale twin does not undo the edit.
    at(fields, 0, 11).value = "new";
    ASSERT_EQ(at(fields, 1, 0).value, "old");
    const QByteArray filled = PdfFormEngine::save(ctx(), original, fields);
    const QList<PdfFormField> back = readFields(filled);
    EXPECT_EQ(at(back, 0, 11).value, "new");
    EXPECT_EQ(at(back, 1, 0).value, "new");
    EXPECT_EQ(pdftools::textOf(filled).count("new"), 2) << "both widgets are drawn with it";

    // A radio group is set by its button that is on, wherever it comes.
    fields = readFields(original);
    at(fields, 0, 5).checked = false;
    at(fields, 1, 2).checked = true;
    fields.prepend(fields.takeAt(int(&at(fields, 1, 2) - fields.data())));
    const QList<PdfFormField> radios = readFields(PdfFormEngine::save(ctx(), original, fields));
    EXPECT_TRUE(at(radios, 1, 2).checked);
    EXPECT_FALSE(at(radios, 0, 5).checked);
}

TEST(PdfFormEngineSave, LeavesUnknownOptionsAndUnchangedFieldsAlone)
{
    const QByteArray original = fixtures::form();
    QList<PdfFormField> fields = readFields(original);
    at(fields, 0, 6).value = "Purple";
    const QList<PdfFormField> back = readFields(PdfFormEngine::save(ctx(), original, fields));
    ASSERT_EQ(back.size(), fields.size());
    for (int i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].value, readFields(original)[i].value) << back[i].key().toStdString();
        EXPECT_EQ(back[i].checked, readFields(original)[i].checked) << back[i].key().toStdString();
    }

    // Without any field the document is still written out whole.
    const QByteArray plain = fixtures::simple(2);
    const QByteArray copy = PdfFormEngine::save(ctx(), plain, {});
    EXPECT_TRUE(copy.startsWith("%PDF-"));
    EXPECT_NE(copy, plain);
    EXPECT_EQ(pdf::EngineDocument::openBytes(ctx(), copy, "copy").pageCount(), 2);
}
