/*
 * Checks the AES-V2 protection against reference values and outside readers, and protectPdf end to
 * end. The AesV2Encryption tests reach into underscore members (_fileKey, _objectKey,
 * _padPassword, _rc4, _md5, _xorKey) to check each step on its own. They compare against fixed
 * vectors and decrypt with OpenSSL. The protectPdf tests write the result to disk and open it with
 * qpdf, pdftoppm and the engine, each with the right, a wrong and no password. All of them share
 * the engine context from ctx(), and several end by checking EngineDocument::liveCount() so no
 * opened document outlives its test.
 */
#include "features/pdf_tools/domain/protection.h"

#include "features/pdf_tools/domain/aesv2encryption.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/pdfwriterdocument.h"
#include "support/fixtures.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/resource.h>

#include <fstream>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;
using zuvo::pdf::EngineError;

namespace {

// The name given here comes back in PdfToolException::fileName(), which the error test checks.
PdfSource contract(const QByteArray &bytes) { return {QStringLiteral("contract.pdf"), bytes}; }

// Gives empty bytes when the key is absent or not a string, so a missing entry fails the
// comparison instead of dereferencing null.
QByteArray hexValue(const pdf::PdfDict &dict, const char *key)
{
    const pdf::PdfValue *value = dict.find(key);
    const auto *string = value ? value->get<pdf::PdfString>() : nullptr;
    return string ? string->bytes.toHex() : QByteArray();
}

// Expects the layout encrypt produces: a 16-byte IV, then AES-128-CBC ciphertext. It returns a
// fixed marker when any step fails, so a wrong key or a broken padding compares unequal to the
// data rather than matching by chance.
QByteArray aesDecrypt(const QByteArray &key, const QByteArray &ivAndData)
{
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    // The buffer has room for the whole input; left(n + last) trims it to the plaintext that
    // update and final really wrote.
    QByteArray out(ivAndData.size(), Qt::Uninitialized);
    int n = 0;
    int last = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(ivAndData.constData());
    // The && chain stops at the first OpenSSL call that does not return 1, and the context is
    // freed on both paths.
    const bool ok =
        EVP_DecryptInit_ex(c, EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), in)
            == 1
        && EVP_DecryptUpdate(c, reinterpret_cast<unsigned char *>(out.data()), &n, in + 16,
                             int(ivAndData.size() - 16))
               == 1
        && EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char *>(out.data()) + n, &last) == 1;
    EVP_CIPHER_CTX_free(c);
    return ok ? out.left(n + last) : QByteArray("<bad padding>");
}

} // namespace

TEST(AesV2Encryption, OwnerUserAndFileKeyMatchQpdfForTheSameIdAndPassword)
{
    // Reference values from qpdf 11.3 (--encrypt pw pw 128 --use-aes=y
    // --static-id, then --show-encryption-key); qpdf pads /U with other bytes
    // than our zeros, and only its first 16 bytes are checked by readers.
    const QByteArray id = QByteArray::fromHex("3778bb08ea200fd9479a7c64fc932472");
    // owner is 32 bytes in hex; user16 and fileKey are 16 bytes each.
    struct {
        QString password;
        QByteArray owner, user16, fileKey;
    } cases[] = {
        {QStringLiteral("zuvo-secret"),
         "b1edd5074c0138e0a11356d372a30ce4697ce104482fbc4ff6d5e68be8a7d982",
         "7c714b2bd6116e200d792f05cc2b3b1c", "b41cb1972710bdac921e9c26bd3f567e"},
        {QStringLiteral("café"), // Latin-1 bytes
         "73680e29f2e2ed07bc2769ac4d9d0a1674ff277b4535be04faa86c0271b8b46b",
         "14c826a47e7e189414ecc64df0ba4ba7", "b034e8a62859a0907ba008a7b152c326"},
        {QStringLiteral("пароль"), // UTF-8 bytes
         "477b07103319bc9bbb9d4be32a0bb5311ec33b8b606cd3a8c5f4c3e726c9f61c",
         "233f2ae5612d57a703d48b5bf67ff249", "2fd9d1ca9e341e8dc30dd35a796c7fd7"},
    };
    // All three expected values depend on the ID above, so the document and the encryptions are
    // built while fixed is in scope.
    const pdf::ScopedFixedDocumentId fixed(id);
    const pdf::PdfWriterDocument document;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        const AesV2Encryption encryption(document, c.password);
        EXPECT_EQ(hexValue(encryption.dictionary(), "O"), c.owner);
        // The 32 '0' hex digits are 16 zero bytes filling /U out to 32 bytes behind the checked
        // half.
        EXPECT_EQ(hexValue(encryption.dictionary(), "U"), c.user16 + QByteArray(32, '0'));
        EXPECT_EQ(encryption._fileKey.toHex(), c.fileKey);
    }
}

// Readers look up entries by key, but the written order is fixed too, so the output stays the same
// for a given input.
TEST(AesV2Encryption, DictionaryHoldsTheStandardHandlerEntriesInOrder)
{
    const pdf::PdfWriterDocument document;
    const AesV2Encryption encryption(document, QStringLiteral("x"));
    QStringList keys;
    for (const auto &entry : encryption.dictionary().entries())
        keys << QString::fromLatin1(entry.first);
    EXPECT_EQ(keys.join(QLatin1Char(' ')), QStringLiteral("Filter V R Length P O U CF StmF StrF"));
    const pdf::PdfDict &d = encryption.dictionary();
    EXPECT_EQ(*d.find("P")->get<long long>(), -4);
    EXPECT_EQ(*d.find("R")->get<long long>(), 4);
    // O and U must be written raw; run through string encryption, a reader could not check the
    // password against them.
    EXPECT_FALSE(d.find("O")->get<pdf::PdfString>()->encrypted);
    EXPECT_FALSE(d.find("U")->get<pdf::PdfString>()->encrypted);
    const pdf::PdfDict &stdCF = *d.find("CF")->get<pdf::PdfDict>()->find("StdCF")->get<pdf::PdfDict>();
    EXPECT_EQ(d.find("StmF")->get<pdf::PdfName>()->name, "StdCF");
    EXPECT_EQ(stdCF.find("CFM")->get<pdf::PdfName>()->name, "AESV2");
    EXPECT_EQ(stdCF.find("AuthEvent")->get<pdf::PdfName>()->name, "DocOpen");
    EXPECT_EQ(*stdCF.find("Length")->get<long long>(), 16);
}

TEST(AesV2Encryption, HelpersFollowThePublishedAlgorithms)
{
    const QByteArray padding = AesV2Encryption::_passwordPadding;
    ASSERT_EQ(padding.size(), 32);
    EXPECT_EQ(padding.toHex(), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");

    // Each padded result is exactly 32 bytes. "café" is 4 Latin-1 bytes plus 28 of padding.
    // "café€" is 3 + 2 + 3 = 8 UTF-8 bytes plus 24. 31 'z' plus "п" (two UTF-8 bytes) is 33 bytes,
    // cut to 32, which keeps only the lead byte.
    struct {
        const char *why;
        QString password;
        QByteArray padded;
    } pads[] = {
        {"empty: the padding alone", QString(), padding},
        {"one character", QStringLiteral("a"), "a" + padding.left(31)},
        {"Latin-1", QStringLiteral("café"), "caf\xE9" + padding.left(28)},
        {"a character above U+00FF makes all of it UTF-8", QStringLiteral("café€"),
         "caf\xC3\xA9\xE2\x82\xAC" + padding.left(24)},
        {"cut at 32 bytes", QString(40, QLatin1Char('z')), QByteArray(32, 'z')},
        {"cut inside a UTF-8 sequence", QString(31, QLatin1Char('z')) + QStringLiteral("п"),
         QByteArray(31, 'z') + "\xD0"},
    };
    for (const auto &c : pads)
        EXPECT_EQ(AesV2Encryption::_padPassword(c.password), c.padded) << c.why;

    // Published RC4 vectors.
    EXPECT_EQ(AesV2Encryption::_rc4("Key", "Plaintext").toHex(), "bbf316e8d940af0ad3");
    EXPECT_EQ(AesV2Encryption::_rc4("Wiki", "pedia").toHex(), "1021bf0420");
    EXPECT_EQ(AesV2Encryption::_rc4("Secret", "Attack at dawn").toHex(), "4543cb48deea40ac797757fb1333");
    EXPECT_EQ(AesV2Encryption::_md5("").toHex(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(AesV2Encryption::_md5("abc").toHex(), "900150983cd24fb0d6963f7d28e17f72");
    // Each byte is XORed with the same value: 19 is 0x13, so 00→13, ff→ec and 10→03.
    EXPECT_EQ(AesV2Encryption::_xorKey(QByteArray::fromHex("00ff10"), 19).toHex(), "13ec03");
}

TEST(AesV2Encryption, EachCallHasAFreshIvAndDecryptsUnderTheObjectKey)
{
    const pdf::PdfWriterDocument document;
    const AesV2Encryption encryption(document, QStringLiteral("pw"));
    // Zero, both sides of one 16-byte block, a whole block and a large buffer cover every padding
    // case.
    for (const qsizetype length : {0, 1, 15, 16, 17, 100000}) {
        SCOPED_TRACE(length);
        QByteArray data(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            data[i] = char(i * 7);
        const QByteArray once = encryption.encrypt(data, {12, 0});
        const QByteArray twice = encryption.encrypt(data, {12, 0});
        // 16 bytes of IV plus ciphertext padded to the next whole block, a full extra block when
        // already aligned: length 0 or 15 gives 32, while 16 or 17 gives 48.
        EXPECT_EQ(once.size(), 16 + 16 * (length / 16 + 1));
        EXPECT_NE(once.left(16), twice.left(16)) << "a new IV every call";
        EXPECT_EQ(aesDecrypt(encryption._objectKey(12), once), data);
        // The key of another object number must fail, either on the padding or with other bytes.
        EXPECT_NE(aesDecrypt(encryption._objectKey(13), once), data);
    }
    EXPECT_EQ(encryption.encrypt(QByteArray(16, 'x'), {1, 0}).size(), 48);
    // The object key: MD5 of file key, 3 low bytes of the number, generation 0, "sAlT".
    EXPECT_EQ(encryption._objectKey(0x12345678),
              AesV2Encryption::_md5(encryption._fileKey + QByteArray::fromHex("785634") +
                                    QByteArray(2, '\0') + "sAlT"));
}

TEST(ProtectPdf, TheCopyOpensWithItsPasswordInEveryReaderAndNotWithoutIt)
{
    // The expected page sizes come from the unprotected input, read once before the loop.
    const PdfSource input = contract(fixtures::mixed()); // A4, Letter turned 90, 300 x 200
    const std::vector<PageSize> sizes = readPageSizes(ctx(), input);
    struct {
        QString password;
        QByteArray exactBytes; // what a reader that takes bytes must be given
    } cases[] = {
        {QStringLiteral("Open sesame 1"), "Open sesame 1"},
        {QStringLiteral("café"), "caf\xE9"},
        {QStringLiteral("пароль"), QStringLiteral("пароль").toUtf8()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        // Each of the three pages reports (done, total) once and in page order.
        std::vector<std::pair<int, int>> progress;
        const QByteArray pdf = protectPdf(
            ctx(), input, c.password, [&](int done, int total) { progress.emplace_back(done, total); },
            0.5);
        EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

        QTemporaryDir dir;
        const QString path = tools::writeFile(dir, QStringLiteral("p.pdf"), pdf);
        const QString withPassword = QStringLiteral("--password=") + c.password;

        // qpdf gets the password as text; its --check and --show-encryption must both agree with
        // the written dictionary.
        const tools::Run check = tools::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), withPassword, path});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
        EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors found"));
        const tools::Run shown = tools::run(QStringLiteral("qpdf"),
                                            {QStringLiteral("--show-encryption"), withPassword, path});
        for (const char *line : {"R = 4", "P = -4", "stream encryption method: AESv2",
                                 "string encryption method: AESv2", "modify anything: allowed"})
            EXPECT_TRUE(shown.out.contains(line)) << line << "\n" << shown.out.toStdString();
        EXPECT_FALSE(shown.out.contains("not allowed"));
        // Both a wrong and an empty password must be refused, so the empty user password is not
        // left open.
        for (const QString &wrong : {QStringLiteral("--password=wrong"), QStringLiteral("--password=")}) {
            EXPECT_NE(tools::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), wrong, path}).exitCode, 0)
                << wrong.toStdString();
        }

        // pdftoppm renders only page 1 at 9 dpi to keep it quick; it is given the exact bytes the
        // padding rule produces from each password.
        const QByteArray out = dir.filePath(QStringLiteral("page")).toLocal8Bit();
        const QByteArray pdftoppm = "pdftoppm -r 9 -f 1 -l 1 -upw ";
        EXPECT_EQ(tools::shell(pdftoppm + tools::shellBytes(c.exactBytes) + " " + path.toLocal8Bit() + " " + out).exitCode, 0);
        EXPECT_NE(tools::shell(pdftoppm + "wrong " + path.toLocal8Bit() + " " + out).exitCode, 0);
        EXPECT_NE(tools::shell("pdftoppm -r 9 -f 1 -l 1 " + path.toLocal8Bit() + " " + out).exitCode, 0);

        // Our engine: each page keeps the displayed size of its source page.
        const EngineDocument opened = EngineDocument::openBytes(ctx(), pdf, QStringLiteral("p"), c.password);
        ASSERT_EQ(opened.pageCount(), int(sizes.size()));
        for (int i = 0; i < opened.pageCount(); ++i) {
            EXPECT_NEAR(opened.pageSize(i).width(), sizes[size_t(i)].width, 0.01);
            EXPECT_NEAR(opened.pageSize(i).height(), sizes[size_t(i)].height, 0.01);
        }
        // Its streams decrypt: page 1 shows the source's black corner square on white.
        const int w = 119, h = 168; // A4 at 0.2
        QByteArray bgra(w * h * 4, Qt::Uninitialized);
        opened.renderPage(0, w, h, reinterpret_cast<unsigned char *>(bgra.data()), w * 4);
        // The byte at ((h - 5) * w + 5) * 4 is the first channel of the pixel 5 in from the left
        // and 5 up from the bottom; the second index is the page centre.
        EXPECT_LT(uchar(bgra[((h - 5) * w + 5) * 4]), 60);
        EXPECT_GT(uchar(bgra[((h / 2) * w + w / 2) * 4]), 200);
        // Without a password the engine opens a locked document; a wrong or empty one throws
        // WrongPassword instead.
        EXPECT_TRUE(EngineDocument::openBytes(ctx(), pdf, QStringLiteral("p")).isLocked());
        for (const QString &wrong : {QStringLiteral("wrong"), QString()}) {
            try {
                EngineDocument::openBytes(ctx(), pdf, QStringLiteral("p"), wrong);
                ADD_FAILURE() << "opened with '" << wrong.toStdString() << "'";
            } catch (const EngineError &e) {
                EXPECT_EQ(e.kind(), EngineError::Kind::WrongPassword);
            }
        }
        EXPECT_TRUE(isPasswordProtected(ctx(), contract(pdf)));
    }
    // Every EngineDocument opened in the loop must have been destroyed by now.
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(ProtectPdf, TwoProtectionsOfOneInputDifferButShareTheOwnerValue)
{
    const PdfSource input = contract(fixtures::simple(1));
    // The async form and the direct call run the same protection, and their outputs are compared
    // byte for byte.
    const QByteArray a = protectPdf(input, QStringLiteral("pw"), {}, 0.2).result(); // async form
    const QByteArray b = protectPdf(ctx(), input, QStringLiteral("pw"), {}, 0.2);
    EXPECT_NE(a, b);
    // O depends only on the password, so both copies share it, while the file ID and the IVs
    // change on every run.
    const QRegularExpression owner(QStringLiteral("/O <([0-9a-f]{64})>"));
    // The backreference requires both ID entries to be the same 64 hex digits.
    const QRegularExpression id(QStringLiteral(R"(/ID \[<([0-9a-f]{64})> <\1>\])"));
    const auto ownerA = owner.match(QString::fromLatin1(a));
    ASSERT_TRUE(ownerA.hasMatch());
    EXPECT_EQ(ownerA.captured(1), owner.match(QString::fromLatin1(b)).captured(1));
    const auto idA = id.match(QString::fromLatin1(a));
    ASSERT_TRUE(idA.hasMatch()) << "the 32-byte ID, written twice";
    EXPECT_NE(idA.captured(1), id.match(QString::fromLatin1(b)).captured(1));
}

TEST(ProtectPdf, ErrorsPassThroughAndAnEmptyPasswordReadsNothing)
{
    const PdfSource notPdf = contract(fixtures::textFile());
    // The empty password is refused before the unreadable bytes are looked at.
    try {
        protectPdf(ctx(), notPdf, QString(), {}, 1);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "password is empty");
    }
    // The async form refuses without scheduling work: the future is already finished and rethrows
    // on wait.
    WorkerFuture<QByteArray> refused = protectPdf(notPdf, QString(), {}, 1);
    EXPECT_TRUE(refused.isFinished()) << "fails at once";
    EXPECT_THROW(refused.waitForFinished(), std::invalid_argument);

    struct {
        const char *why;
        QByteArray bytes;
        PdfToolFailure failure;
    } cases[] = {
        {"not a PDF", fixtures::textFile(), PdfToolFailure::unreadable},
        {"locked source", fixtures::encrypted(fixtures::simple(1), QStringLiteral("u"), QStringLiteral("o")),
         PdfToolFailure::protectedByPassword},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        try {
            // waitForFinished rethrows the worker's PdfToolException on this thread.
            protectPdf(contract(c.bytes), QStringLiteral("pw"), {}, 1).waitForFinished();
            ADD_FAILURE() << "no error";
        } catch (const PdfToolException &e) {
            EXPECT_EQ(e.failure(), c.failure);
            EXPECT_EQ(e.fileName(), QStringLiteral("contract.pdf"));
        }
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

// Runs in a child process: caps the address space at what is mapped now
// plus 128 MB, so the 256 MB of pixels of an 8000 x 8000 page cannot be had,
// and exits 0 when protectPdf fails with the render's unreadable error.
[[noreturn]] void protectUnderTightMemory(const PdfSource &huge)
{
    // The first field of statm is the total mapped size in pages; times the page size it gives
    // bytes now mapped, and 128 << 20 adds 134217728.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(128) << 20);
    const rlimit cap{limit, limit};
    // Soft and hard limits are both set, so the process cannot raise them again.
    setrlimit(RLIMIT_AS, &cap);
    try {
        protectPdf(ctx(), huge, QStringLiteral("pw"), {}, 2);
    } catch (const PdfToolException &e) {
        // _Exit ends the child without destructors or exit handlers. The codes 0 to 3 tell the
        // expected failure apart from another PdfToolException (1), any other exception (2) and no
        // exception at all (3).
        std::_Exit(e.failure() == PdfToolFailure::unreadable ? 0 : 1);
    } catch (...) {
        std::_Exit(2);
    }
    std::_Exit(3);
}

TEST(ProtectPdfDeathTest, APageTooLargeForMemoryFailsWithAnExceptionNotACrash)
{
    // The threadsafe style re-runs the test binary for the child instead of forking a process
    // whose worker pools already run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const PdfSource huge = contract(fixtures::pages({{5000, 5000}}));
    // An empty pattern accepts any stderr; only the exit code is checked.
    EXPECT_EXIT(protectUnderTightMemory(huge), ::testing::ExitedWithCode(0), "");
}
