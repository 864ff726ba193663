/*
 * Tests the account photo loader and its item against a local HTTPS test server. A good photo is
 * fetched, redirects are followed, and the image is decoded at the size it is shown; each failure,
 * including refusing a non-https address, gives no picture and no leftover image memory. The
 * loaded helper runs one load tied to a throwaway context object, waits for its future, and turns
 * a cancelled or empty future into nullopt.
 */
#include "features/account/accountphoto.h"

#include "pictures/imagememorybudget.h"
#include "support/fakehttpserver.h"
#include "support/imagefixtures.h"
#include "support/testcertificates.h"
#include "support/testing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zuvo::test {
namespace {

std::optional<QImage> loaded(const QUrl &address, QSize box)
{
    QObject context;
    QFuture<std::optional<QImage>> future = loadAccountPhoto(address, box, &context);
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    return future.isCanceled() || future.resultCount() == 0 ? std::nullopt : future.result();
}

// A solid-colour PNG of the given size, so that only its dimensions matter to the checks.
QByteArray photoPng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return encodedImage(image, "png");
}

} // namespace

// The picture comes through the app's HTTP layer and the picture gate, at
// the size it is shown; every failure is no picture (the initials show).
TEST(AccountPhoto, IsFetchedCappedAndDecodedAtItsShownSizeAndAnyFailureIsNone)
{
    // Trusts the test certificate authority so the server's HTTPS answers are accepted.
    trustTestAuthority();
    FakeHttpServer server;
    server.answer("/photo.png", {.body = photoPng({300, 200})});
    server.answer("/moved", {.status = 302, .location = server.url("/photo.png").toEncoded()});
    server.answer("/gone", {.status = 404, .body = "not here"});
    server.answer("/x.png", {.body = "#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n"});
    server.answer("/cut.png", {.body = photoPng({300, 200}).left(200)});
    // One byte over the photo size cap; the content itself does not matter.
    server.answer("/huge.png", {.body = QByteArray(kAccountPhotoMaxBytes + 1, 'x')});
    QUrl plain = server.url("/photo.png");
    // The same address with its scheme switched to http, which must be refused before any request.
    plain.setScheme("http");
    // A 300 × 200 photo for a 40 × 40 box scales by max(40/300, 40/200) = 0.2 to 60 × 40, just
    // covering the box. requests counts the calls the server saw: two for the redirect and none
    // for http.
    const struct {
        const char *why;
        QUrl address;
        QSize size; // of the picture, or invalid for none
        int requests;
    } cases[] = {
        {"a photo: decoded to just cover the 40 x 40 box", server.url("/photo.png"), {60, 40}, 1},
        {"a redirect to it is followed", server.url("/moved"), {60, 40}, 2},
        {"not found", server.url("/gone"), {}, 1},
        {"an XBM under a picture's name", server.url("/x.png"), {}, 1},
        {"cut short", server.url("/cut.png"), {}, 1},
        {"larger than a profile photo's file may be", server.url("/huge.png"), {}, 1},
        {"not https: never asked for", plain, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const qsizetype before = server.requests().size();
        const std::optional<QImage> picture = loaded(c.address, {40, 40});
        EXPECT_EQ(picture ? picture->size() : QSize(), c.size);
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0) << "the refused and dropped pictures gave their memory back";
}

TEST(AccountPhoto, TheItemShowsThePictureOnlyWhileItHasOne)
{
    trustTestAuthority();
    FakeHttpServer server;
    server.answer("/photo.png", {.body = photoPng({64, 64})});
    server.answer("/gone", {.status = 404});
    // The item gets its shown size before any address, so the picture is decoded at 32 × 32.
    AccountPhotoItem item;
    item.setSize({32, 32});
    QSignalSpy shown(&item, &AccountPhotoItem::shownChanged);
    item.setAddress(server.url("/photo.png"));
    ASSERT_TRUE(waitFor([&] { return item.shown(); }));
    EXPECT_EQ(item.picture().size(), QSize(32, 32));

    // Changing the address hides the old picture at once, before the new fetch answers, and the
    // 404 then keeps it hidden.
    item.setAddress(server.url("/gone"));
    EXPECT_FALSE(item.shown()) << "the last user's picture never shows for the next address";
    ASSERT_TRUE(server.waitForRequests(2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(item.shown());

    item.setAddress({});
    EXPECT_FALSE(item.shown());
    EXPECT_EQ(shown.size(), 2); // on, then off
}

} // namespace zuvo::test
