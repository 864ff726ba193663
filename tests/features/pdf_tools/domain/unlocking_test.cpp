/*
 * Tests unlockPdf, which removes a PDF's encryption given a password, and pdf::passwordByteForms,
 * which lists the byte encodings of a password to try. Encrypted fixtures are made by qpdf either
 * from a text password or from exact password bytes, so files storing Latin-1 and UTF-8 passwords
 * are both covered. Success cases check that the encryption is gone, the pages and text are
 * intact, and qpdf reports no problems. Failure cases check the PdfToolFailure kind and the file
 * name. The last test compares the output size with qpdf's own decryption.
 */
#include "features/pdf_tools/domain/unlocking.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/pdfpassword.h"
#include "support/fixtures.h"
#include "support/pagefixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/textfixtures.h"

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

QByteArray utf8(const char *text) { return QByteArray(text); }
// Converts the UTF-8 literal to Latin-1 bytes, so "café" becomes four bytes.
QByteArray latin1(const char *text) { return QString::fromUtf8(text).toLatin1(); }

// qpdf's own encryption with a text password (owner password "o").
QByteArray aes256(const QByteArray &plain, const char *user)
{
    return fixtures::encrypted(plain, QString::fromUtf8(user), QStringLiteral("o"));
}

// qpdf's encryption with exactly these user password bytes.
QByteArray withBytes(const QByteArray &plain, const QByteArray &user, int keyBits)
{
    return fixtures::encryptedWithBytes(plain, user, "o", keyBits);
}

} // namespace

TEST(Unlocking, PasswordByteFormsOfferEveryStoredEncoding)
{
    using Forms = std::vector<QByteArray>;
    // Plain ASCII gives a single form, and an empty password gives a single empty form.
    EXPECT_EQ(pdf::passwordByteForms(QStringLiteral("secret")), Forms{"secret"});
    EXPECT_EQ(pdf::passwordByteForms(QString()), Forms{QByteArray()});
    // "café": Latin-1 first (what our writer stores), then UTF-8.
    EXPECT_EQ(pdf::passwordByteForms(QStringLiteral("café")), (Forms{"caf\xE9", "caf\xC3\xA9"}));
    // Cyrillic has one form only: UTF-8.
    EXPECT_EQ(pdf::passwordByteForms(QStringLiteral("пароль")),
              Forms{QStringLiteral("пароль").toUtf8()});
}

TEST(Unlocking, OpensWithEveryByteFormOfThePassword)
{
    const QByteArray plain = fixtures::linked(3);
    struct {
        const char *why;
        QByteArray file;
        const char *password;
    } cases[] = {
        {"no password at all", plain, "anything"},
        {"owner password only", aes256(plain, ""), ""},
        {"AES-256, ASCII", aes256(plain, "secret"), "secret"},
        {"AES-256, the owner password opens too", aes256(plain, "secret"), "o"},
        {"AES-128, Latin-1 bytes", withBytes(plain, latin1("café"), 128), "café"},
        {"AES-128, UTF-8 bytes", withBytes(plain, utf8("café"), 128), "café"},
        {"AES-128, Cyrillic as UTF-8", withBytes(plain, utf8("пароль"), 128), "пароль"},
        {"AES-256, Cyrillic as UTF-8", withBytes(plain, utf8("пароль"), 256), "пароль"},
    };
    // Every case must give an unencrypted three-page copy. This includes an unencrypted input,
    // which opens with any password, and files with only an owner password, which open with an
    // empty one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray out = unlockPdf(ctx(), source(c.file), QString::fromUtf8(c.password));
        EXPECT_FALSE(_looksEncrypted(out));
        EXPECT_FALSE(isPasswordProtected(ctx(), source(out)));
        EXPECT_EQ(readPageCount(ctx(), source(out)), 3);
        EXPECT_EQ(pdftools::qpdfProblems(out), QString());
        EXPECT_TRUE(pdftools::textOf(out).contains(QStringLiteral("Page 3")));
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(Unlocking, RefusedPasswordsAndDamagedFiles)
{
    const QByteArray plain = fixtures::simple(1);
    struct {
        const char *why;
        QByteArray file;
        const char *password;
        PdfToolFailure failure;
    } cases[] = {
        {"wrong password", aes256(plain, "secret"), "Secret", PdfToolFailure::protectedByPassword},
        {"empty password", aes256(plain, "secret"), "", PdfToolFailure::protectedByPassword},
        {"Latin-1 bytes, one letter off", withBytes(plain, latin1("café"), 128), "cafe",
         PdfToolFailure::protectedByPassword},
        {"UTF-8 bytes, one letter more", withBytes(plain, utf8("пароль"), 128), "пароль1",
         PdfToolFailure::protectedByPassword},
        {"damaged, no /Encrypt", fixtures::textFile(), "x", PdfToolFailure::unreadable},
        {"no page tree", fixtures::withoutPageTree(), "x", PdfToolFailure::unreadable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        try {
            unlockPdf(ctx(), source(c.file), QString::fromUtf8(c.password));
            ADD_FAILURE() << "no error";
        } catch (const PdfToolException &e) {
            // A password differing by case, an empty password, or a near miss in either encoding
            // is reported as protectedByPassword. Files that can't be parsed are reported as
            // unreadable, and the exception names the file given by source().
            EXPECT_EQ(e.failure(), c.failure);
            EXPECT_EQ(e.fileName(), QStringLiteral("doc.pdf"));
        }
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);

    // The future overload reports a wrong password from waitForFinished, and an unencrypted input
    // with an empty password gives an unencrypted result.
    auto failing = unlockPdf(source(aes256(plain, "a")), QStringLiteral("c"));
    EXPECT_THROW(failing.waitForFinished(), PdfToolException);
    EXPECT_FALSE(_looksEncrypted(unlockPdf(source(plain), QString()).result()));
}

// Only the encryption goes: streams stay compressed and small objects stay
// packed, so the copy is as small as qpdf's decryption of the same file. A
// modern file of many small pages shows it (the engine's own writer wrote
// every page dictionary out in the clear).
TEST(Unlocking, TheCopyIsAsCompactAsTheFileWithoutItsEncryption)
{
    std::vector<fixtures::TextPage> pages;
    // 300 pages of 300 x 400 pt, with the rotation cycling through 0, 90, 180 and 270, each
    // labelled "Page i". qpdf then packs them into object streams with compressed streams.
    for (int i = 1; i <= 300; ++i)
        pages.push_back({300, 400, i % 4 * 90, {{40, 300, 12, "Page " + QByteArray::number(i)}}});
    const QByteArray packed =
        pdftools::qpdfOutput(fixtures::textPages(pages), {"--object-streams=generate", "--compress-streams=y"});
    const struct {
        const char *why;
        QByteArray file;
        const char *password;
        QByteArray stored; // the password's bytes in the file
    } cases[] = {
        {"not encrypted", packed, "", ""},
        {"AES-256", aes256(packed, "secret"), "secret", "secret"},
        {"AES-128, Latin-1 bytes", withBytes(packed, latin1("café"), 128), "café", latin1("café")},
    };
    const auto sizes = [](const QByteArray &pdf) {
        QList<QSizeF> list;
        for (const PageSize &size : readPageSizes(ctx(), source(pdf)))
            list << QSizeF(size.width, size.height);
        return list;
    };
    const QString text = pdftools::textOf(packed);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray out = unlockPdf(ctx(), source(c.file), QString::fromUtf8(c.password));
        // qpdf decrypts the same file using the exact stored password bytes, passed as hex, to
        // give the size to compare against.
        const QByteArray peer = pdftools::qpdfOutput(
            c.file, {"--decrypt", "--password-mode=hex-bytes", "--password=" + QString::fromLatin1(c.stored.toHex())});
        // The output may be at most 5 % larger than qpdf's decryption.
        EXPECT_LE(out.size(), peer.size() * 1.05) << "ours " << out.size() << ", qpdf " << peer.size();
        EXPECT_EQ(pdftools::qpdfProblems(out), QString());
        EXPECT_FALSE(_looksEncrypted(out));
        // Text and page sizes must equal those of the unencrypted packed file.
        EXPECT_EQ(pdftools::textOf(out), text);
        EXPECT_EQ(sizes(out), sizes(packed));
    }
}
