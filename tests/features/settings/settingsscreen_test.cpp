#include "features/diagnostics/errorreporter.h"
#include "support/appwindowtest.h"
#include "support/testing.h"

namespace zuvo {
namespace {

class SettingsScreenTest : public test::AppWindowTest {
protected:
    void TearDown() override
    {
        ErrorReporter::uninstall();
        AppWindowTest::TearDown();
    }
};

// Choosing a language rebuilds the choice's segments, the pressed one with
// them: the press must end without a script error (which the app reports as
// a fault), by mouse and by keyboard, and the chosen segment keeps the focus
// when the keyboard chose it.
TEST_F(SettingsScreenTest, ChoosingALanguageRebuildsTheSegmentsWithoutAnError)
{
    startApp(1280, 820);
    ErrorReporter::install(AppState::instance().sharedPrefs(), engine.get());
    AppRouter::instance().go("/settings");
    ASSERT_TRUE(waitFor([&] { return find("segment_es") != nullptr; }));

    click(find("segment_es"));
    ASSERT_TRUE(waitFor([&] { return find("segment_es") && find("segment_es")->property("selected").toBool(); }));
    // The press's later work is a posted call: run it now. No state shows it
    // ran; only a failure would.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ErrorReporter::pending().isEmpty()) << ErrorReporter::pending().value(0).message.toStdString();

    QQuickItem *english = find("segment_en");
    ASSERT_NE(english, nullptr);
    english->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return find("segment_en") && find("segment_en")->property("selected").toBool(); }));
    // The press's later work clears the pending refocus.
    ASSERT_TRUE(waitFor([&] { return !find("languageChoice")->property("refocus").isValid(); }));
    EXPECT_TRUE(find("segment_en")->hasActiveFocus()) << "the chosen segment keeps the keyboard";
    EXPECT_TRUE(ErrorReporter::pending().isEmpty()) << ErrorReporter::pending().value(0).message.toStdString();
}

} // namespace
} // namespace zuvo
