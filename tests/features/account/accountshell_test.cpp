/*
 * Runs the whole app window with a fake account backend installed, clicks controls found by object
 * name, and checks what the account controls and dialogs show. start installs the fake, optionally
 * holding a stored user, before the app starts. TearDown stops the app before uninstalling the
 * backend. The tests cover signing in through the dialog, deleting the account from the profile,
 * the compact narrow layout, and a build with no sign-in settings, where no account control or
 * dialog appears.
 */
#include "fakeaccountbackend.h"

#include "support/appwindowtest.h"
#include "features/account/accountdialogcontroller.h"
#include "features/account/accountnotifier.h"
#include "features/account/signinprompt.h"
#include "support/testing.h"

#include <QQmlProperty>

namespace zuvo::test {
namespace {

const AccountUser kSignedInUser{"u1", "ana@example.com", "Ana López", std::nullopt};

// The whole app with a fake account backend in place of the process's one.
class AccountShellTest : public AppWindowTest {
protected:
    void start(int width, int height, std::optional<AccountUser> user = std::nullopt)
    {
        // Ownership passes to the installed backend, while the raw pointer stays with the test to
        // drive answers and read calls.
        auto fake = std::make_unique<FakeAccountBackend>();
        fake->user = std::move(user);
        backend = fake.get();
        installAccountBackend(std::move(fake));
        startApp(width, height);
    }
    void TearDown() override
    {
        // Stops the app before the backend it uses is removed.
        AppWindowTest::TearDown();
        installAccountBackend(nullptr);
    }
    QString textOf(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool click(const QString &name) const
    {
        QQuickItem *item = find(name);
        if (!item)
            return false;
        // Clicks the item's centre, mapped into scene coordinates, through the window.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }

    FakeAccountBackend *backend = nullptr;
};

TEST_F(AccountShellTest, SigningInThroughTheDialogShowsTheUserInEveryControl)
{
    start(1280, 820);
    ASSERT_NE(find("accountSignInButton"), nullptr);
    EXPECT_EQ(textOf("sidebarProfileName"), "Sign in");

    ASSERT_TRUE(click("sidebarProfile"));
    ASSERT_TRUE(waitFor([&] { return find("accountTitle") != nullptr; }));
    EXPECT_EQ(textOf("accountTitle"), "Sign in to get the most out of it");
    // A wide window shows the dialog's hero with the intro animation.
    EXPECT_TRUE(waitFor([&] { return find("blueprintIntro") != nullptr; })); // wide: hero and intro
    AccountDialogController *dialog = SignInPrompt::instance().controller();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(click("accountContinueEmail"));
    ASSERT_TRUE(waitFor([&] { return find("accountEmailField") != nullptr; }));
    dialog->setEmail("ana@example.com");
    dialog->setPassword("secret");
    ASSERT_TRUE(click("accountSubmit"));
    // The submit reached the backend, which now holds an unanswered sign-in.
    ASSERT_TRUE(backend->signInAnswer.waiting());
    backend->answerSignIn(kSignedInUser);

    // Once signed in, the dialog closes, and the avatar and the user's name replace the sign-in
    // controls.
    ASSERT_TRUE(waitFor([&] { return find("accountTitle") == nullptr; }));
    EXPECT_NE(find("accountAvatarButton"), nullptr);
    EXPECT_EQ(find("accountSignInButton"), nullptr);
    EXPECT_EQ(textOf("sidebarProfileName"), "Ana López");
}

TEST_F(AccountShellTest, DeletingTheAccountClosesTheProfileAndOffersSignInAgain)
{
    start(1280, 820, kSignedInUser);
    ASSERT_NE(find("accountAvatarButton"), nullptr); // a stored sign-in shows at once
    ASSERT_TRUE(click("accountAvatarButton"));
    ASSERT_TRUE(waitFor([&] { return find("profileTitle") != nullptr; }));
    EXPECT_EQ(textOf("profileTitle"), "Ana López");
    ASSERT_TRUE(click("profileDeleteEntry"));
    ASSERT_TRUE(waitFor([&] { return find("deleteAccountConfirmButton") != nullptr; }));
    ASSERT_TRUE(click("deleteAccountConfirmButton"));
    // The confirm starts a deletion. The test signs the fake out, then answers, and the profile
    // closes with the sign-in control back.
    ASSERT_TRUE(waitFor([&] { return backend->deleteAnswer.waiting(); }));
    backend->setUser(std::nullopt);
    FakeAccountBackend::answer(backend->deleteAnswer);
    ASSERT_TRUE(waitFor([&] { return find("profileTitle") == nullptr; }));
    EXPECT_NE(find("accountSignInButton"), nullptr);
    EXPECT_EQ(textOf("sidebarProfileName"), "Sign in");
}

TEST_F(AccountShellTest, NarrowWindowsGetTheCompactButtonAndTheDialogWithoutHero)
{
    // At this width the top bar shows the compact sign-in icon, and the dialog opens without the
    // intro.
    start(759, 900);
    ASSERT_NE(find("accountSignInIcon"), nullptr);
    ASSERT_TRUE(click("accountSignInIcon"));
    ASSERT_TRUE(waitFor([&] { return find("accountTitle") != nullptr; }));
    EXPECT_EQ(find("blueprintIntro"), nullptr);
    ASSERT_TRUE(click("accountNotNow"));
    ASSERT_TRUE(waitFor([&] { return find("accountTitle") == nullptr; }));
    EXPECT_TRUE(backend->calls.isEmpty());
}

TEST_F(AccountShellTest, ABuildWithoutAccountSettingsShowsNoAccountControlAndOpensNoDialog)
{
    // Services point at a closed loopback address, and the sign-in settings are cleared.
    ServiceSettings unconfigured = loopbackServices(closedLoopbackUrl());
    unconfigured.signIn = {};
    ScopedServiceSettings scoped(unconfigured);
    start(1280, 820, kSignedInUser); // a sign-in kept from a configured build changes nothing

    const QStringList controls{"accountButton",       "accountButtonCompact", "accountSignInButton",
                               "accountSignInIcon",   "accountAvatarButton",  "sidebarProfile"};
    for (const QSize size : {QSize(1280, 820), QSize(600, 900)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // Waiting for the top bar or the narrow app bar makes sure the resized layout is in place
        // before checking that the controls are absent.
        ASSERT_TRUE(waitFor([&] { return find(size.width() > 900 ? "topBar" : "narrowAppBar") != nullptr; }));
        for (const QString &name : controls)
            EXPECT_EQ(find(name), nullptr) << name.toStdString();
    }

    // Without sign-in settings the prompt answers false at once, and opening the profile shows
    // nothing and calls nothing on the backend.
    QFuture<bool> prompted = promptSignIn();
    EXPECT_TRUE(prompted.isFinished() && !prompted.result());
    AccountNotifier::of(AppState::instance()).openProfile();
    // The view opens its dialog from the notifier's signal, or from a call
    // it posts: with the posted calls run, a dialog would show by now.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(find("accountTitle"), nullptr);
    EXPECT_EQ(find("profileTitle"), nullptr);
    EXPECT_TRUE(backend->calls.isEmpty());
}


} // namespace
} // namespace zuvo::test
