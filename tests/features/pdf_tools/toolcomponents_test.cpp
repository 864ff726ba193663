/*
 * Checks QML tool components by building each one inside a small Window from inline QML and acting
 * on it with mouse and keys. ToolComponentTest wraps the component text, adds a `calls` array that
 * its callbacks extend, then finds visible items by object name and clicks at their centre. The
 * tests read item properties and `calls` to check labels, enabled state, truncation, clamping and
 * callbacks. One test measures the contrast of the action button's label against its fill in light
 * and dark themes.
 */
#include "l10n/applocalizations.h"
#include "ui/apptheme.h"
#include "app/startup.h"
#include "support/colorcontrast.h"
#include "support/quickfind.h"
#include "support/testing.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zuvo;

namespace {

// One component in a window of its own; `calls` counts what its callbacks got.
class ToolComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        configureEngine(engine);
    }
    // A test that deletes the window early sets the pointer to null, so this never deletes it
    // twice.
    void TearDown() override { delete window; }

    void show(const QByteArray &component)
    {
        QQmlComponent c(&engine);
        // The component sits in a 700 × 700 visible window with an empty `calls` array; the URL
        // names the source in QML error messages.
        c.setData("import QtQuick\nimport Zuvo\nWindow { width: 700; height: 700; visible: true\n"
                  "property var calls: []\n"
                  + component + " }",
                  QUrl("qrc:/test/Component.qml"));
        // create returns null when the QML fails to compile, and the assertion prints the
        // component's errors.
        window = qobject_cast<QQuickWindow *>(c.create());
        ASSERT_NE(window, nullptr) << c.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
    }
    // Only visible items are returned, so a hidden one reads as nullptr.
    QQuickItem *find(const QString &name) const { return test::findVisibleItem(window, name); }
    QList<QQuickItem *> findAll(const QString &name) const { return test::findVisibleItems(window, name); }
    void click(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        // The item's centre is mapped into scene coordinates before clicking.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QVariantList calls() const { return window->property("calls").toList(); }

    QQmlEngine engine;
    QQuickWindow *window = nullptr;
};

} // namespace

// Busy, the button keeps the keys (it stays enabled, so they do not move on
// to Cancel or Back) but neither a click nor Space nor Enter acts.
TEST_F(ToolComponentTest, ActionPanelKeepsTheKeysWhileBusyButNoPressActs)
{
    show("ToolActionPanel { width: 360; status: 'a.pdf'; actionLabel: 'Repair PDF'; busy: true\n"
         "  onAction: function() { calls = calls.concat(['run']) } }");
    QQuickItem *button = find("toolActionButton");
    ASSERT_NE(button, nullptr);
    // While busy the button shows its working label instead of the action label.
    EXPECT_EQ(button->property("label").toString(), "Converting...");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->property("acts").toBool());
    // Neither the click nor Space nor Return may add to `calls`, and the focus stays on the
    // button.
    click(button);
    button->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(button->hasActiveFocus());
    EXPECT_NE(find("primaryButtonSpinner"), nullptr);
}

TEST_F(ToolComponentTest, ActionPanelWithoutAnActionShowsItsIdleLabelDisabled)
{
    show("ToolActionPanel { width: 360; status: 'a.pdf'; detail: 'Processing 1 of 2…'; actionLabel: 'Repair PDF' }");
    QQuickItem *button = find("toolActionButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("label").toString(), "Repair PDF");
    // Without an onAction handler the button is disabled and shows no spinner.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(find("primaryButtonSpinner"), nullptr);
    ASSERT_NE(find("toolActionDetail"), nullptr);
    EXPECT_EQ(find("toolActionDetail")->property("text").toString(), "Processing 1 of 2…");
}

// A disabled or busy action button must not read as enabled: its label
// stands out from its fill clearly less than an enabled one's, in both
// themes (a busy one stays enabled only to keep the keys).
TEST_F(ToolComponentTest, ADisabledActionButtonLooksDisabledInBothThemes)
{
    const struct {
        const char *state;
        const char *panel; // the panel's properties
        bool acts;
    } states[] = {
        {"enabled", "; onAction: function() {}", true}, // first: the others are measured against it
        {"disabled", "", false},
        {"busy", "; busy: true; onAction: function() {}", false},
    };
    for (const bool dark : {false, true}) {
        AppTheme::instance().setDark(dark, false);
        const QColor surface = AppTheme::instance().colors().surface;
        // Filled by the first entry, which is the enabled one, before the others compare against
        // it.
        double enabledRatio = 0;
        for (const auto &st : states) {
            SCOPED_TRACE(std::string(st.state) + (dark ? " dark" : " light"));
            show(QByteArray("ToolActionPanel { width: 360; actionLabel: 'Comprimir PDF'") + st.panel + " }");
            QQuickItem *button = find("toolActionButton");
            ASSERT_NE(button, nullptr);
            ASSERT_EQ(button->property("acts").toBool(), st.acts);
            // The fill is blended over the theme surface and the label over that fill, so the
            // ratio is for the colours actually seen.
            const QColor fill = test::over(find("primaryButtonFill")->property("color").value<QColor>(), surface);
            const QColor label = test::over(find("primaryButtonLabel")->property("color").value<QColor>(), fill);
            const double ratio = test::contrast(label, fill);
            // Each state gets a new window; the pointer is cleared so show and TearDown do not
            // touch a deleted one.
            delete window;
            window = nullptr;
            if (st.acts) {
                enabledRatio = ratio;
                continue;
            }
            // Below 3:1, and below 70 % of the enabled button's ratio, in each theme.
            EXPECT_LT(ratio, 3.0);
            EXPECT_LT(ratio, enabledRatio * 0.7);
        }
    }
    // The theme is shared, so the light theme is restored for later tests.
    AppTheme::instance().setDark(false, false);
}

TEST_F(ToolComponentTest, FileCardShowsTheNameOnOneLineAndOffersAChange)
{
    show("PdfFileCard { width: 320; prompt: 'Drop'; fileName: 'a very long file name that cannot fit on one line.pdf'\n"
         "  detail: '3 pages · 1.0 MB'; onPick: function() { calls = calls.concat(['pick']) } }");
    QQuickItem *name = find("pdfFileCardName");
    ASSERT_NE(name, nullptr);
    // The long name is cut to one truncated line, and the prompt is hidden once a file is shown.
    EXPECT_TRUE(name->property("truncated").toBool());
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
    EXPECT_EQ(find("pdfFileCardPrompt"), nullptr);
    click(find("pdfFileCardChange"));
    EXPECT_EQ(calls(), QVariantList{"pick"});
}

TEST_F(ToolComponentTest, SliderPrintsTheUnclampedValueAndKeepsItsThumbInRange)
{
    show("LabeledSlider { width: 300; label: 'Size'; value: 150; min: 0; max: 100\n"
         "  format: function(v) { return Math.round(v) + ' %' } }");
    ASSERT_NE(find("labeledSliderValue"), nullptr);
    // The label prints 150 though the slider's own value is clamped to the maximum of 100.
    EXPECT_EQ(find("labeledSliderValue")->property("text").toString(), "150 %");
    EXPECT_DOUBLE_EQ(find("labeledSlider")->property("value").toDouble(), 100);
}

TEST_F(ToolComponentTest, TappingTheSelectedChipCallsBackAgain)
{
    show("ChoiceWrap { width: 400; selected: 1\n"
         "  options: [{ value: 3, label: '90° left' }, { value: 1, label: '90° right' }, { value: 2, label: '180°' }]\n"
         "  onSelect: function(v) { calls = calls.concat([v]) } }");
    const QList<QQuickItem *> chips = findAll("choiceChip");
    ASSERT_EQ(chips.size(), 3);
    // Tapping the chip that is already selected still calls back with its value 1, then the first
    // chip gives 3.
    click(chips[1]);
    click(chips[0]);
    EXPECT_EQ(calls(), (QVariantList{1, 3}));
}
