/*
 * Tests the account sign-in dialog controller against a fake backend: local email checks,
 * trimming, the busy lock, how each failure maps to a line, cancelling a browser sign-in, and
 * password reset. It also covers the initials and photo-address helpers, the notifier following
 * the backend's user, the prompt with no view, the profile dialog's promotion switch, deletion and
 * sign-out, and the blueprint intro's timing maths and painting. Each test drives a controller
 * through its setters and submit, then completes the fake's pending promise and waits for queued
 * work, so the controller's continuation runs before the checks. The fixtures share one temporary
 * preference store, a fixed clock and one fake backend.
 */
#include "fakeaccountbackend.h"

#include "l10n/applocalizations.h"
#include "core/preferencestore.h"
#include "core/uncaughterror.h"
#include "features/account/accountdialogcontroller.h"
#include "features/account/accountnotifier.h"
#include "features/account/blueprintpainter.h"
#include "features/account/profiledialogcontroller.h"
#include "features/account/signinprompt.h"
#include "support/testing.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zuvo::test {
namespace {

// Pins now() to one UTC instant that includes milliseconds, so timestamps the controllers write,
// such as the promotion opt-out time, can be compared as exact strings.
struct StillClock final : Clock {
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5, 250), Qt::UTC); }
};

// A user with a three-word name and no photo. Its id and email reappear in the expected backend
// call strings and contact writes below.
const AccountUser kAna{"u1", "ana@example.com", "Ana María López", std::nullopt};

// Members are built in declaration order. The temporary directory exists before the preference
// file opens in it, and the backend, store and clock exist before the controller that takes them.
// The spy attaches last, to the finished controller.
class AccountDialogTest : public ::testing::Test {
protected:
    // Fixes the UI language so the expected error and info lines match the English texts.
    void SetUp() override { L10n::instance().setLanguage(QStringLiteral("en")); }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs = PreferenceStore::open(dir.filePath("prefs.json"));
    StillClock clock;
    FakeAccountBackend backend;
    AccountDialogController dialog{backend, *prefs, clock};
    // The first argument of each closeRequested emission is true after a successful sign-in and
    // false when the dialog was dismissed.
    QSignalSpy closes{&dialog, &AccountDialogController::closeRequested};
};

TEST(AccountEmailCheck, AcceptsOneAddressWithADotAfterTheAt)
{
    // Valid means one '@' with a dot after it and text on both sides of that dot. Surrounding
    // whitespace is ignored, but an inner space, a doubled '@', a missing dot or a trailing dot
    // fails.
    const std::pair<const char *, bool> cases[] = {
        {"ana@example.com", true},   {"  ana@example.com\t", true}, {"a.b+c@d.e.f", true},
        {"ana@example", false},      {"ana.example.com", false},    {"ana@@example.com", false},
        {"an a@example.com", false}, {"", false},                   {"ana@example.", false},
    };
    for (const auto &[text, ok] : cases)
        EXPECT_EQ(AccountDialogController::emailOk(QString::fromUtf8(text)), ok) << text;
}

TEST_F(AccountDialogTest, SubmitRefusesABadAddressLocallyAndSendsTrimmedTexts)
{
    // The bad address is refused before any backend call, so the dialog never becomes busy.
    dialog.showEmailForm();
    dialog.setEmail("ana@example");
    dialog.submit();
    EXPECT_EQ(dialog.errorText(), "Enter a valid email.");
    EXPECT_TRUE(backend.calls.isEmpty());
    EXPECT_FALSE(dialog.busy());

    dialog.setName("  Ana  ");
    dialog.setEmail("  ana@example.com ");
    dialog.setPassword(" pw ");
    // Name and email go out trimmed, but the password keeps its spaces. In the call string the
    // separator plus the password's leading space give the two spaces before "pw", and its
    // trailing space plus the separator give the two before "[Ana]".
    dialog.submit();
    EXPECT_EQ(backend.calls, QStringList{"signUp ana@example.com  pw  [Ana]"}); // the password as typed
    EXPECT_TRUE(dialog.busy());
    EXPECT_TRUE(dialog.errorText().isEmpty());

    // Failing the pending answer and running queued work ends the busy state. Toggling then
    // switches from creating to signing in, and the sign-in call carries no name.
    FakeAccountBackend::refuse(backend.signInAnswer, AccountException("exists"));
    runQueuedWork();
    dialog.toggleCreating();
    dialog.submit();
    EXPECT_EQ(backend.calls.last(), "signIn ana@example.com  pw ");
}

TEST_F(AccountDialogTest, SwitchingViewsAndModesKeepsTextsAndTheTick)
{
    dialog.showEmailForm();
    dialog.setName("Ana");
    dialog.setEmail("ana@example.com");
    dialog.setPassword("secret");
    dialog.setMarketing(true);
    // A bad email and a submit set an error line, so the next step can show that switching mode
    // clears it.
    dialog.setEmail("bad");
    dialog.submit();
    ASSERT_FALSE(dialog.errorText().isEmpty());

    // Toggling the mode clears the error. Leaving for the choice view and coming back keeps every
    // typed field and the tick, including the still-bad email.
    dialog.toggleCreating();
    EXPECT_FALSE(dialog.creating());
    EXPECT_TRUE(dialog.errorText().isEmpty());
    dialog.showChoice();
    EXPECT_FALSE(dialog.emailForm());
    dialog.showEmailForm();
    EXPECT_EQ(dialog.name(), "Ana");
    EXPECT_EQ(dialog.email(), "bad");
    EXPECT_EQ(dialog.password(), "secret");
    EXPECT_TRUE(dialog.marketing());
}

TEST_F(AccountDialogTest, WhileBusyNoSecondSignInStartsButTheResetLinkWorks)
{
    dialog.showEmailForm();
    dialog.setEmail("ana@example.com");
    dialog.setPassword("secret");
    dialog.toggleCreating();
    dialog.submit();
    // While an email sign-in is busy, a second submit, the other provider's button, a mode toggle
    // and the switch to the choice view are all ignored. The dialog can neither close nor be
    // dismissed, and only the reset link still reaches the backend.
    ASSERT_TRUE(dialog.busy());
    dialog.submit(); // Enter again
    dialog.continueWithGoogle();
    dialog.toggleCreating();
    dialog.showChoice();
    EXPECT_EQ(backend.calls, QStringList{"signIn ana@example.com secret"});
    EXPECT_FALSE(dialog.creating());
    EXPECT_TRUE(dialog.emailForm());
    EXPECT_FALSE(dialog.canClose());
    dialog.notNow();
    EXPECT_EQ(closes.count(), 0);

    dialog.forgot();
    EXPECT_EQ(backend.calls.last(), "reset ana@example.com");
}

TEST_F(AccountDialogTest, ASuccessfulSignInWritesTheContactOnceStoresTheTickAndCloses)
{
    // Ticked before the form opens and before switching to sign in, the tick still goes into the
    // contact written after sign-in.
    dialog.setMarketing(true); // ticked while creating, kept when signing in
    dialog.showEmailForm();
    dialog.toggleCreating();
    dialog.setEmail("ana@example.com");
    dialog.setPassword("secret");
    dialog.submit();
    // Completes the pending answer with the user. The controller then writes the contact once,
    // stores the tick in preferences and asks to close with true.
    backend.answerSignIn(kAna);
    ASSERT_TRUE(waitFor([&] { return closes.count() == 1; }));
    EXPECT_TRUE(closes.first().first().toBool());
    ASSERT_EQ(backend.contactWrites.size(), 1);
    const ContactValues &written = backend.contactWrites.first();
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [](const auto &field) {
        return field.first == "marketingOptIn" && field.second == QVariant(true);
    }));
    // A sign-in's contact write carries no valid createdAt field.
    EXPECT_FALSE(std::any_of(written.begin(), written.end(),
                             [](const auto &field) { return field.first == "createdAt" && field.second.isValid(); }));
    EXPECT_TRUE(prefs->getBool(AccountDialogController::kMarketingKey));
    EXPECT_TRUE(dialog.busy()); // until the view has closed
}

TEST_F(AccountDialogTest, EachFailureEndsInItsLineAndTheDialogReadyAgain)
{
    // Each failure is an exception_ptr set on the pending answer. Account codes map to their own
    // lines, "cancelled" maps to no line at all, and any exception that is not an account one maps
    // to the generic line.
    struct Case {
        std::exception_ptr error;
        const char *line;
    };
    const Case cases[] = {
        {std::make_exception_ptr(AccountException("wrong")), "Wrong email or password."},
        {std::make_exception_ptr(AccountException("exists")), "That email already has an account. Sign in."},
        {std::make_exception_ptr(AccountException("weak")), "The password must have at least 6 characters."},
        {std::make_exception_ptr(AccountException("email")), "Enter a valid email."},
        {std::make_exception_ptr(AccountException("network")), "No connection. Check your internet and try again."},
        {std::make_exception_ptr(AccountException("recent")), "We could not complete the sign-in. Please try again."},
        {std::make_exception_ptr(AccountException("cancelled")), ""},
        {std::make_exception_ptr(std::runtime_error("malformed reply")),
         "We could not complete the sign-in. Please try again."},
    };
    dialog.showEmailForm();
    dialog.setEmail("ana@example.com");
    // One controller runs every case in turn, which also checks that each failure leaves it ready
    // for the next submit.
    for (const Case &c : cases) {
        dialog.submit();
        ASSERT_TRUE(dialog.busy());
        backend.signInAnswer.promise->setException(c.error);
        backend.signInAnswer.promise->finish();
        ASSERT_TRUE(waitFor([&] { return !dialog.busy(); })) << c.line;
        EXPECT_EQ(dialog.errorText(), QString::fromUtf8(c.line));
    }
    // No failure closes the dialog or writes a contact.
    EXPECT_EQ(closes.count(), 0);
    EXPECT_TRUE(backend.contactWrites.isEmpty());
}

TEST_F(AccountDialogTest, NotNowCancelsAWaitingBrowserSignInAndLateResultsChangeNothing)
{
    // A browser sign-in is busy yet still closable. notNow asks the backend to cancel, then closes
    // with false.
    dialog.continueWithGoogle();
    ASSERT_TRUE(dialog.busy());
    EXPECT_TRUE(dialog.canClose());
    dialog.notNow();
    EXPECT_EQ(backend.calls, (QStringList{"google", "cancel"}));
    ASSERT_EQ(closes.count(), 1);
    EXPECT_FALSE(closes.first().first().toBool());

    // A later attempt's answer after closing: nothing is written or stored.
    AccountDialogController other{backend, *prefs, clock};
    QSignalSpy otherCloses(&other, &AccountDialogController::closeRequested);
    other.continueWithGoogle();
    other.notNow();
    runQueuedWork();
    EXPECT_TRUE(backend.contactWrites.isEmpty());
    EXPECT_FALSE(prefs->contains(AccountDialogController::kMarketingKey));
    EXPECT_EQ(otherCloses.count(), 1);
}

TEST_F(AccountDialogTest, PasswordResetShowsItsAnswer)
{
    // Reset checks the address locally first. An empty one gives the validation line and no
    // backend call.
    dialog.showEmailForm();
    dialog.toggleCreating();
    dialog.forgot();
    EXPECT_EQ(dialog.errorText(), "Enter a valid email.");
    EXPECT_TRUE(backend.calls.isEmpty());

    // The address is trimmed before the reset call.
    dialog.setEmail(" ana@example.com ");
    dialog.forgot();
    EXPECT_EQ(backend.calls, QStringList{"reset ana@example.com"});
    // A successful reset shows an info line, not an error.
    FakeAccountBackend::answer(backend.resetAnswer);
    ASSERT_TRUE(waitFor([&] { return !dialog.infoText().isEmpty(); }));
    EXPECT_EQ(dialog.infoText(), "We emailed you a link to reset your password.");
    EXPECT_TRUE(dialog.errorText().isEmpty());

    dialog.forgot(); // EMAIL_NOT_FOUND maps to "wrong"
    FakeAccountBackend::refuse(backend.resetAnswer, AccountException("wrong"));
    ASSERT_TRUE(waitFor([&] { return !dialog.errorText().isEmpty(); }));
    EXPECT_EQ(dialog.errorText(), "Wrong email or password.");

    // Not an account failure: the generic line, never silence.
    dialog.toggleCreating();
    // Toggling twice leaves the mode as it was but clears the previous error line. Without this,
    // the wait below would pass at once on the old line.
    dialog.toggleCreating();
    dialog.forgot();
    FakeAccountBackend::refuse(backend.resetAnswer, std::runtime_error("socket gone"));
    ASSERT_TRUE(waitFor([&] { return !dialog.errorText().isEmpty(); }));
    EXPECT_EQ(dialog.errorText(), "We could not complete the sign-in. Please try again.");
}

TEST(AccountInitials, FirstAndLastWordOfTheNameElseTheEmailElseAQuestionMark)
{
    struct Case {
        std::optional<QString> name, email;
        const char *initials;
    };
    // The initials are the first letters of the first and last words, uppercased, and a one-word
    // name gives one letter. A blank or missing name falls back to the email's first letter, and a
    // blank or missing email to "?". For example, "ana maría lópez" gives "AL".
    const Case cases[] = {
        {"ana maría lópez", "a@x.org", "AL"},
        {"  Ana  ", "a@x.org", "A"},
        {"   ", "bea@x.org", "B"},
        {"", std::nullopt, "?"},
        {std::nullopt, std::nullopt, "?"},
        {std::nullopt, "  ", "?"},
        {"élodie", std::nullopt, "É"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountInitials(AccountUser{"u", c.email, c.name, std::nullopt}), QString::fromUtf8(c.initials))
            << c.initials;
}

TEST(AccountPhoto, OnlyHttpsAddressesAreLoaded)
{
    // Only an https address with a host is kept. Plain http, file and qrc addresses, bare paths
    // and https without a host all give an empty result.
    const std::pair<const char *, bool> cases[] = {
        {"https://photos.example.com/a.png", true}, {"http://photos.example.com/a.png", false},
        {"file:///etc/passwd", false},               {"/home/ana/me.png", false},
        {"qrc:/assets/images/logo.png", false},      {"https:///nohost", false},
    };
    for (const auto &[address, loaded] : cases)
        EXPECT_EQ(accountPhoto(AccountUser{"u", {}, {}, QString::fromUtf8(address)}).isEmpty(), !loaded) << address;
}

TEST_F(AccountDialogTest, TheAccountStateFollowsTheBackend)
{
    // The stored user is set before the notifier is built, so it is already signed in before any
    // request.
    backend.user = kAna;
    AccountNotifier account(backend);
    EXPECT_TRUE(account.signedIn()); // a stored sign-in shows before any request
    EXPECT_EQ(account.initials(), "AL");
    QSignalSpy changes(&account, &AccountNotifier::changed);
    // Each setUser call emits changed once, so the sign-out and the new user give two.
    backend.setUser(std::nullopt);
    EXPECT_FALSE(account.signedIn());
    backend.setUser(AccountUser{"u2", "bo@x.org", std::nullopt, std::nullopt});
    EXPECT_EQ(account.email(), "bo@x.org");
    EXPECT_EQ(changes.count(), 2);

    QList<QUrl> opened;
    // Replaces the opener so the terms and privacy links are captured instead of opened. Only
    // their paths are checked.
    account.setUrlOpener([&](const QUrl &address) { opened << address; });
    account.openTerms();
    account.openPrivacy();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].path(), "/terms.html");
    EXPECT_EQ(opened[1].path(), "/privacy.html");
}

TEST(SignInPromptTest, WithoutAViewThePromptAnswersNoAtOnce)
{
    FakeAccountBackend backend;
    QTemporaryDir dir;
    const auto prefs = PreferenceStore::open(dir.filePath("prefs.json"));
    // With no view registered, prompt returns an already finished future holding false and creates
    // no controller.
    const QFuture<bool> answer = SignInPrompt::instance().prompt(backend, *prefs);
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(answer.result());
    EXPECT_EQ(SignInPrompt::instance().controller(), nullptr);
}

// Adds a notifier and a profile controller to the dialog fixture, using the same backend and clock
// and the fixed user.
class ProfileDialogTest : public AccountDialogTest {
protected:
    void SetUp() override
    {
        AccountDialogTest::SetUp();
        backend.user = kAna;
    }
    AccountNotifier account{backend};
    ProfileDialogController profile{account, kAna, clock};
    QSignalSpy profileCloses{&profile, &ProfileDialogController::closeRequested};

    // Completes the pending contact read with the given value and waits until promo leaves -1, the
    // not-yet-loaded state.
    void answerContact(std::optional<QVariantMap> contact)
    {
        backend.contactAnswer.promise->addResult(contact);
        backend.contactAnswer.promise->finish();
        ASSERT_TRUE(waitFor([&] { return profile.promo() != -1; }));
    }
};

TEST_F(ProfileDialogTest, ThePromotionSwitchLoadsOnceAndWritesEachChange)
{
    // -1 means not loaded. Once loaded, 1 is on and 0 is off.
    EXPECT_EQ(profile.promo(), -1);
    answerContact(QVariantMap{{"marketingOptIn", true}});
    EXPECT_EQ(profile.promo(), 1);

    // Each change writes at once, even one back to the loaded value, so off then on gives two
    // writes. The off write holds the email, the flag and an opt-out time from the fixed clock in
    // ISO form with milliseconds and Z. The on write puts an opt-in time third.
    profile.setPromo(false);
    profile.setPromo(true);
    EXPECT_EQ(profile.promo(), 1);
    ASSERT_EQ(backend.contactWrites.size(), 2);
    const ContactValues off{{"email", "ana@example.com"},
                            {"marketingOptIn", false},
                            {"marketingOptOutAt", "2026-03-01T12:00:05.250Z"}};
    EXPECT_EQ(backend.contactWrites[0], off);
    EXPECT_EQ(backend.contactWrites[1][2].first, "marketingOptInAt");
    // The profile switch writes only to the backend, never to the local marketing preference.
    EXPECT_FALSE(prefs->contains(AccountDialogController::kMarketingKey));
}

TEST_F(ProfileDialogTest, AnUnreadablePromotionShowsOff)
{
    // A missing contact, and a flag stored as the string "true" rather than a bool, both read as
    // off (0).
    for (const std::optional<QVariantMap> &contact :
         {std::optional<QVariantMap>(), std::optional<QVariantMap>(QVariantMap{{"marketingOptIn", "true"}})}) {
        ProfileDialogController other{account, kAna, clock};
        backend.contactAnswer.promise->addResult(contact);
        backend.contactAnswer.promise->finish();
        ASSERT_TRUE(waitFor([&] { return other.promo() != -1; }));
        EXPECT_EQ(other.promo(), 0);
    }
}

TEST_F(ProfileDialogTest, DeletionFailuresLeaveTheDialogUsableWithTheirLine)
{
    // Deletion maps "recent" to the sign-out-and-back-in line. Other account codes such as
    // "network", and errors that are not account ones, get the generic line; unlike the sign-in
    // dialog, "network" gets no line of its own here.
    const std::pair<std::exception_ptr, const char *> cases[] = {
        {std::make_exception_ptr(AccountException("recent")), "For security, sign out, sign back in and try again."},
        {std::make_exception_ptr(AccountException("network")), "We could not complete the sign-in. Please try again."},
        {std::make_exception_ptr(std::runtime_error("bad reply")),
         "We could not complete the sign-in. Please try again."},
    };
    for (const auto &[error, line] : cases) {
        // Starting a deletion clears the previous case's error line.
        profile.deleteAccount();
        ASSERT_TRUE(profile.busy());
        EXPECT_TRUE(profile.errorText().isEmpty());
        backend.deleteAnswer.promise->setException(error);
        backend.deleteAnswer.promise->finish();
        ASSERT_TRUE(waitFor([&] { return !profile.busy(); })) << line;
        EXPECT_EQ(profile.errorText(), QString::fromUtf8(line));
    }
    EXPECT_EQ(profileCloses.count(), 0);
}

TEST_F(ProfileDialogTest, DeletingOrSigningOutClosesTheDialog)
{
    profile.deleteAccount();
    backend.setUser(std::nullopt); // the backend signs out as it deletes
    FakeAccountBackend::answer(backend.deleteAnswer);
    // The profile closes on the deletion's answer, and the notifier then reports signed out.
    ASSERT_TRUE(waitFor([&] { return profileCloses.count() == 1; }));
    EXPECT_FALSE(account.signedIn());

    backend.setUser(kAna);
    ProfileDialogController again{account, kAna, clock};
    QSignalSpy againCloses(&again, &ProfileDialogController::closeRequested);
    // Signing out closes a fresh profile dialog too.
    again.signOut();
    ASSERT_TRUE(waitFor([&] { return againCloses.count() == 1; }));
    EXPECT_FALSE(account.signedIn());
}

TEST_F(ProfileDialogTest, AnswersAfterClosingChangeNothing)
{
    // After closed(), a late contact answer and a new deletion request are both ignored: promo
    // stays -1, busy stays false and no delete call reaches the backend.
    profile.closed();
    backend.contactAnswer.promise->addResult(QVariantMap{{"marketingOptIn", true}});
    backend.contactAnswer.promise->finish();
    profile.deleteAccount();
    runQueuedWork();
    EXPECT_EQ(profile.promo(), -1);
    EXPECT_FALSE(profile.busy());
    EXPECT_FALSE(backend.calls.contains("delete u1"));
}

TEST(BlueprintIntroMaths, PhasesEndWhereTheyShould)
{
    // Turns milliseconds into the fraction of the intro's whole duration that the timing functions
    // take.
    const auto at = [](int ms) { return double(ms) / blueprint::kDurationMs; };
    // seg maps t linearly from [start, end] onto [0, 1] and clamps outside it. For example, 0.3 in
    // [0.2, 0.4] gives (0.3 - 0.2) / 0.2 = 0.5.
    EXPECT_EQ(blueprint::seg(-1, 0.2, 0.4), 0);
    EXPECT_EQ(blueprint::seg(2, 0.2, 0.4), 1);
    EXPECT_DOUBLE_EQ(blueprint::seg(0.3, 0.2, 0.4), 0.5);
    // Each phase is checked just before and at its end: the frame completes at 2600 ms, the pen is
    // gone by 4576 ms and the fade ends at 5200 ms.
    EXPECT_LT(blueprint::frameDrawn(at(2590)), 1);
    EXPECT_DOUBLE_EQ(blueprint::frameDrawn(at(2600)), 1);
    EXPECT_GT(blueprint::penOpacity(at(4560)), 0);
    EXPECT_EQ(blueprint::penOpacity(at(4576)), 0);
    EXPECT_LT(blueprint::fade(at(5190)), 1);
    EXPECT_DOUBLE_EQ(blueprint::fade(at(5200)), 1);
    // At 1100 ms the pen has no tip yet.
    EXPECT_FALSE(blueprint::penTip(QSizeF(400, 600), at(1100)).has_value());
    // The tip rests at the frame's end (its start, the outline being closed) until the document begins.
    const auto rest = blueprint::penTip(QSizeF(400, 600), at(3000));
    ASSERT_TRUE(rest.has_value());
    // The expected rest point is x = 0.12 × 400 + 18 = 66 and y = 0.26 × 600 = 156, within half a
    // pixel.
    EXPECT_NEAR(rest->x(), 0.12 * 400 + 18, 0.5);
    EXPECT_NEAR(rest->y(), 0.26 * 600, 0.5);
}

TEST(BlueprintIntroMaths, AtTheStartOnlyTheBackgroundShows)
{
    const QSize size(360, 520);
    QImage start(size, QImage::Format_ARGB32_Premultiplied), background(start);
    {
        QPainter painter(&start);
        blueprint::paint(painter, size, 0);
    }
    {
        QPainter painter(&background);
        blueprint::paintBackground(painter, size);
    }
    // At progress 0 the full paint matches the background alone, pixel for pixel. At 0.5 something
    // is drawn over it.
    EXPECT_EQ(start, background);
    QImage later(start);
    {
        QPainter painter(&later);
        blueprint::paint(painter, size, 0.5);
    }
    EXPECT_NE(later, background);
}

} // namespace
} // namespace zuvo::test
