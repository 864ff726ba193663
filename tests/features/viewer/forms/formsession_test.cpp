/*
 * Builds FormSession objects from hand-made PdfFormField rows and checks how edits spread between
 * them. Text typed into one row shows at once on every row with the same fieldId, but reaches each
 * row's value only at commit. Taps toggle check boxes together with their twins and move the
 * checked button inside a radio group, and choose keeps only listed options. FormPageModel reads a
 * session for one page and width to give each editor its key and pixel box, and formEditorMetrics
 * sizes editors from the box and scale. The last case round-trips edits through
 * PdfFormEngine::read and save on a fixture document.
 */
#include "features/viewer/forms/formpagemodel.h"
#include "features/viewer/forms/formsession.h"
#include "features/viewer/domain/pdfformengine.h"

#include "support/formfixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zuvo;
using T = PdfFormFieldType;

namespace {

// Every field gets a 100 by 20 point box at (10,10) on a 600 by 800 point page, so the box and
// metrics cases can predict scaled rectangles; rows with equal id count as twins of one field.
PdfFormField field(int page, int index, T type, qint64 id, const QString &name = {})
{
    PdfFormField f;
    f.page = page;
    f.index = index;
    f.type = type;
    f.fieldId = id;
    f.name = name;
    f.l = 10, f.t = 10, f.r = 110, f.b = 30;
    f.pw = 600, f.ph = 800;
    return f;
}

// Two text widgets of one field on two pages, a read-only text, two radio
// groups of one name each... and two unnamed groups on one page.
QList<PdfFormField> sample()
{
    PdfFormField ro = field(0, 2, T::text, 30, "id");
    ro.ro = true;
    ro.value = "X-1";
    PdfFormField twinA = field(0, 0, T::text, 10, "shared");
    PdfFormField twinB = field(1, 0, T::text, 10, "shared");
    twinA.value = twinB.value = "old";
    PdfFormField on = field(0, 4, T::radio, 50);
    on.checked = true;
    PdfFormField otherOn = field(0, 6, T::radio, 60);
    otherOn.checked = true;
    PdfFormField combo = field(0, 8, T::combo, 70, "color");
    combo.opts = {"Red", "Green"};
    // Rows are indexed by position: 0 and 1 are the text twins (id 10), 2 the read-only text, 3
    // and 4 the check box twins (id 40), 5 and 6 group 50 with 5 on, 7 and 8 group 60 with 7 on,
    // and 9 the combo.
    return {twinA,
            twinB,
            ro,
            field(0, 3, T::checkbox, 40, "agree"),
            field(1, 3, T::checkbox, 40, "agree"),
            on,
            field(0, 5, T::radio, 50),
            otherOn,
            field(0, 7, T::radio, 60),
            combo};
}

// One entry per row, in fields() order, so each step compares the whole session against a
// ten-entry vector.
QList<bool> checkedStates(const FormSession &s)
{
    QList<bool> states;
    for (const PdfFormField &f : s.fields())
        states << f.checked;
    return states;
}

} // namespace

TEST(FormSession, TextEditsReachTwinsAtOnceAndFieldsOnlyAtCommit)
{
    // bytes() hands back the constructor's second argument unchanged.
    FormSession session(sample(), "%PDF-source");
    QSignalSpy changed(&session, &FormSession::changed);
    QSignalSpy modelChanged(&session, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(session.dirty());
    EXPECT_EQ(session.bytes(), "%PDF-source");
    EXPECT_EQ(session.text(0), "old");
    EXPECT_EQ(session.text(2), "X-1"); // read-only text still has its text
    // Row 3 is a check box, so asking it for text throws rather than returning an empty string.
    EXPECT_THROW(session.text(3), std::logic_error);

    // Row 1 is the page-two twin of row 0, so row 0 reads the new text, while its stored value
    // stays "old" until commit.
    session.setText(1, "new"); // typed on page 2
    EXPECT_EQ(session.text(0), "new");
    EXPECT_EQ(modelChanged.size(), 2) << "both twins' editors are told";
    EXPECT_EQ(session.fields()[0].value, "old");
    EXPECT_TRUE(session.dirty());
    EXPECT_EQ(changed.size(), 1);

    session.setText(2, "hacked"); // read-only: no editor, no change
    session.setText(3, "not text");
    // Still one signal: neither the read-only row 2 nor the check box row 3 accepted text.
    EXPECT_EQ(changed.size(), 1);

    // commit writes the pending text into the value of both twins; the read-only row keeps "X-1".
    session.commit();
    EXPECT_EQ(session.fields()[0].value, "new");
    EXPECT_EQ(session.fields()[1].value, "new");
    EXPECT_EQ(session.fields()[2].value, "X-1");
    // The dirty flag is cleared from outside through setDirty.
    session.setDirty(false);
    EXPECT_FALSE(session.dirty());
}

TEST(FormSession, ButtonsAndChoicesFollowTheirField)
{
    FormSession session(sample(), {});
    QSignalSpy changed(&session, &FormSession::changed);
    struct Step {
        const char *why;
        int row;
        QList<bool> after; // checked per row
        int changes;
    };
    // changes is the running total of changed signals, so a step that does nothing repeats the
    // previous count.
    const QList<bool> start = checkedStates(session);
    const QList<Step> steps{
        {"a check box turns on with its twin", 3, {0, 0, 0, 1, 1, 1, 0, 1, 0, 0}, 1},
        {"the twin turns both off", 4, {0, 0, 0, 0, 0, 1, 0, 1, 0, 0}, 2},
        {"a checked radio button: nothing", 5, {0, 0, 0, 0, 0, 1, 0, 1, 0, 0}, 2},
        {"another button of the group: only its own group changes", 6, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, 3},
        {"a text row is no button", 0, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, 3},
    };
    // Rows 5 and 7 start on, as sample() set them; a tap on 3 turns on 3 and 4, a tap on 4 turns
    // both off, a tap on the already-on 5 does nothing, and a tap on 6 moves group 50 from 5 to 6
    // while 7 in group 60 stays on.
    EXPECT_EQ(start, QList<bool>({0, 0, 0, 0, 0, 1, 0, 1, 0, 0}));
    for (const Step &s : steps) {
        session.tap(s.row);
        EXPECT_EQ(checkedStates(session), s.after) << s.why;
        EXPECT_EQ(changed.size(), s.changes) << s.why;
    }

    // "Purple" is not in opts {Red, Green}, so the value stays empty and no signal fires; "Green"
    // is accepted and brings the total from 3 to 4.
    session.choose(9, "Purple"); // not an option
    EXPECT_EQ(session.fields()[9].value, "");
    session.choose(9, "Green");
    EXPECT_EQ(session.fields()[9].value, "Green");
    EXPECT_EQ(changed.size(), 4);
}

TEST(FormSession, FillableRowsPerPageAndTheirEditorBoxes)
{
    QList<PdfFormField> fields = sample();
    PdfFormField tiny = field(0, 9, T::text, 80);
    // A box 2 points high leaves this row, index 10, out of onPage(0), as the read-only row 2 is
    // left out.
    tiny.b = tiny.t + 2;
    fields << tiny;
    FormSession session(fields, {});
    EXPECT_TRUE(session.hasFillable());
    EXPECT_EQ(session.onPage(0), QList<int>({0, 3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(session.onPage(1), QList<int>({1, 4}));
    EXPECT_TRUE(session.onPage(2).isEmpty());
    // A session holding only a read-only field and a too-small one has nothing to fill.
    EXPECT_FALSE(FormSession({fields[2], tiny}, {}).hasFillable());

    FormPageModel page;
    page.setSession(&session);
    page.setPage(1);
    // 1200 px over a 600 point page gives scale 2, so the (10,10)-(110,30) box becomes x 20, y 20,
    // width 200, height 40.
    page.setPageWidth(1200); // 2 px a point
    ASSERT_EQ(page.rowCount(), 2);
    const QHash<int, QByteArray> roles = page.roleNames();
    const QModelIndex first = page.index(0, 0);
    // The key is "page:index" of the row, here the page-two twin at widget index 0.
    EXPECT_EQ(page.data(first, roles.key("fieldKey")).toString(), "1:0");
    EXPECT_EQ(page.data(first, roles.key("box")).toRectF(), QRectF(20, 20, 200, 40));
    QSignalSpy moved(&page, &QAbstractItemModel::dataChanged);
    page.setPageWidth(600);
    EXPECT_EQ(moved.size(), 1) << "a zoom moves the editors without rebuilding them";
    // At 600 px the scale is 1, so the box is back to its point size, 100 by 20 at (10,10).
    EXPECT_EQ(page.data(first, roles.key("box")).toRectF(), QRectF(10, 10, 100, 20));
}

TEST(FormEditorMetrics, SizesFollowTheBoxWithinTheirLimits)
{
    struct Case {
        const char *why;
        T type;
        bool ml;
        double height, scale; // height in points
        double font, side, top, arrow, mark;
    };
    // Expected sizes come from the pixel height, height times scale: 20 points gives font 12.4
    // (0.62 of 20); 50 points at scale 2 is 100 px, 62 capped to 40, with side padding 2.5 times
    // the scale, 5; at scale 0.5, padding 1.25 is raised to 2. The drop-down arrows here are 0.7
    // of the pixel height, 14 for 20 and 28 for 40, with 7 for 10 raised to 10.
    const QList<Case> cases{
        {"one line: 0.62 of the height", T::text, false, 20, 1, 12.4, 2.5, 0, 0, 0},
        {"one line, tiny: at least 6", T::text, false, 5, 1, 6, 2.5, 0, 0, 0},
        {"one line, huge: at most 40", T::text, false, 50, 2, 40, 5, 0, 0, 0},
        {"padding never below 2", T::text, false, 20, 0.5, 6.2, 2, 0, 0, 0},
        {"multi-line: 12 points scaled", T::text, true, 60, 1.5, 18, 3.75, 3, 0, 0},
        {"drop-down: 0.6 of the height", T::combo, false, 20, 1, 12, 2, 0, 14, 0},
        {"drop-down: at most 20, arrow at least 10", T::list, false, 10, 4, 20, 8, 0, 28, 0},
        {"drop-down: small arrow floor", T::combo, false, 10, 1, 6, 2, 0, 10, 0},
        {"check mark: the height", T::checkbox, false, 14, 1, 0, 0, 0, 0, 14},
        {"check mark: at least 8, shrunk to the box", T::checkbox, false, 4, 1, 0, 0, 0, 0, 4},
    };
    for (const Case &c : cases) {
        PdfFormField f = field(0, 0, c.type, 1);
        f.ml = c.ml;
        // Only the bottom edge moves, so the box height in points is c.height and its pixel height
        // must be c.height times c.scale.
        f.b = f.t + c.height;
        const FormEditorMetrics m = formEditorMetrics(f, c.scale);
        EXPECT_DOUBLE_EQ(m.box.height(), c.height * c.scale) << c.why;
        EXPECT_DOUBLE_EQ(m.fontSize, c.font) << c.why;
        EXPECT_DOUBLE_EQ(m.sidePadding, c.side) << c.why;
        EXPECT_DOUBLE_EQ(m.topPadding, c.top) << c.why;
        EXPECT_DOUBLE_EQ(m.arrowSize, c.arrow) << c.why;
        EXPECT_DOUBLE_EQ(m.markSize, c.mark) << c.why;
    }
}

// The whole way: read, edit one twin, commit, fill, read back.
TEST(FormSession, EditedTwinSurvivesTheFilledCopy)
{
    const QByteArray original = fixtures::form();
    FormSession session(PdfFormEngine::read(original).result(), original);
    // Rows are found in the original session and then reused to index back, so the test also
    // requires the filled copy to read back its rows in the same order.
    auto rowOf = [&](int page, int index) {
        for (int i = 0; i < session.fields().size(); ++i)
            if (session.fields()[i].page == page && session.fields()[i].index == index)
                return i;
        return -1;
    };
    session.setText(rowOf(1, 0), "typed on page two"); // "shared", page 2 widget
    session.setText(rowOf(0, 12), "unnamed one");
    session.tap(rowOf(1, 2));  // "size" L, on the other page
    session.tap(rowOf(0, 15)); // the first unnamed group's second button
    session.commit();

    const QByteArray filled = PdfFormEngine::save(session.bytes(), session.fields()).result();
    FormSession back(PdfFormEngine::read(filled).result(), filled);
    // The page-one widget at index 11 shows the text typed into its page-two twin, so the twin
    // edit reached the saved file for both widgets.
    EXPECT_EQ(back.text(rowOf(0, 11)), "typed on page two");
    EXPECT_EQ(back.fields()[rowOf(1, 0)].value, "typed on page two");
    EXPECT_EQ(back.fields()[rowOf(0, 12)].value, "unnamed one");
    EXPECT_EQ(back.fields()[rowOf(0, 13)].value, "u2");
    EXPECT_TRUE(back.fields()[rowOf(1, 2)].checked);
    EXPECT_FALSE(back.fields()[rowOf(0, 5)].checked);
    EXPECT_TRUE(back.fields()[rowOf(0, 15)].checked);
    EXPECT_TRUE(back.fields()[rowOf(0, 16)].checked);
}
