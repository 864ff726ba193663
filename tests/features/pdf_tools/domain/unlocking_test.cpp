#include "unlocking.h"

#include "documentaccess.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/passwordforms.h"
#include "support/fixtures.h"
#include "support/pagefixtures.h"
#include "support/pdftools.h"

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

EngineContext &ctx() { return EngineContext::forThisThread(); }

PdfSource source(const QByteArray &bytes) { return {QStringLiteral("doc.pdf"), bytes}; }

QByteArray utf8(const char *text) { return QByteArray(text); }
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

TEST(Unlocking, PasswordFormsTheEngineTurnsIntoTheStoredBytes)
{
    using Candidates = std::vector<QString>;
    // ASCII has one form; for "café" the UTF-8 bytes C3 A9 are offered as the
    // characters of those codes, its Latin-1 form is the text itself.
    EXPECT_EQ(pdf::passwordCandidates(QStringLiteral("secret")), Candidates{QStringLiteral("secret")});
    EXPECT_EQ(pdf::passwordCandidates(QString()), Candidates{QString()});
    EXPECT_EQ(pdf::passwordCandidates(QStringLiteral("café")),
              (Candidates{QStringLiteral("café"), QStringLiteral("cafÃ©")}));
    // Cyrillic: the text and one character per UTF-8 byte; 0x80 and 0x8C have
    // PDFDocEncoding characters of their own, not U+0080 and U+008C.
    const Candidates cyrillic = pdf::passwordCandidates(QStringLiteral("пароль"));
    ASSERT_EQ(cyrillic.size(), 2u);
    EXPECT_EQ(cyrillic[1].size(), 12);
    EXPECT_TRUE(cyrillic[1].startsWith(QStringLiteral("Ð¿Ð°Ñ")));
    EXPECT_NE(cyrillic[1][5], QChar(0x80));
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
            EXPECT_EQ(e.failure(), c.failure);
            EXPECT_EQ(e.fileName(), QStringLiteral("doc.pdf"));
        }
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);

    auto failing = unlockPdf(source(aes256(plain, "a")), QStringLiteral("c"));
    EXPECT_THROW(failing.waitForFinished(), PdfToolException);
    EXPECT_FALSE(_looksEncrypted(unlockPdf(source(plain), QString()).result()));
}
