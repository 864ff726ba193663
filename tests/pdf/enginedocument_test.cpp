#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "support/fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {

EngineContext &ctx() { return EngineContext::forThisThread(); }

EngineError::Kind kindOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EngineError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no EngineError";
    return EngineError::Kind::Generic;
}

} // namespace

TEST(EngineDocument, PasswordIsTriedOnceAndALockedDocumentShowsNothing)
{
    const QByteArray plain = fixtures::simple(3);
    for (int bits : {128, 256}) {
        SCOPED_TRACE(bits);
        const QByteArray bytes = fixtures::encrypted(plain, QStringLiteral("s\u00e9same"),
                                                     QStringLiteral("owner"), bits);
        {
            // No password: opens locked, and refuses pages instead of rendering them blank.
            const EngineDocument locked = EngineDocument::openBytes(ctx(), bytes, "t");
            EXPECT_TRUE(locked.isLocked());
            EXPECT_EQ(kindOf([&] { locked.pageCount(); }), EngineError::Kind::NeedsPassword);
            EXPECT_EQ(kindOf([&] { locked.pageSize(0); }), EngineError::Kind::NeedsPassword);
            unsigned char pixel[4];
            EXPECT_EQ(kindOf([&] { locked.renderPage(0, 1, 1, pixel, 4); }),
                      EngineError::Kind::NeedsPassword);
        }
        EXPECT_EQ(kindOf([&] { EngineDocument::openBytes(ctx(), bytes, "t", QStringLiteral("nope")); }),
                  EngineError::Kind::WrongPassword);
        const EngineDocument open =
            EngineDocument::openBytes(ctx(), bytes, "t", QStringLiteral("s\u00e9same"));
        EXPECT_FALSE(open.isLocked());
        EXPECT_EQ(open.pageCount(), 3);
        // The owner password opens it as well.
        EXPECT_EQ(EngineDocument::openBytes(ctx(), bytes, "t", QStringLiteral("owner")).pageCount(), 3);
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(EngineDocument, OpensFilesAndReportsMissingOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d\u00f6c.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixtures::mixed());
    file.close();
    {
        const EngineDocument doc = EngineDocument::openFile(ctx(), path);
        EXPECT_EQ(doc.pageCount(), 3);
        EXPECT_EQ(EngineDocument::liveCount(), 1);
    }
    EXPECT_EQ(kindOf([&] { EngineDocument::openFile(ctx(), dir.filePath("missing.pdf")); }),
              EngineError::Kind::Generic);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(EngineDocument, CancelledRenderThrowsCancelled)
{
    const EngineDocument doc = EngineDocument::openBytes(ctx(), fixtures::simple(1), "t");
    RenderCookie cookie;
    cookie.cancel();
    std::vector<unsigned char> pixels(100 * 100 * 4);
    EXPECT_EQ(kindOf([&] { doc.renderPage(0, 100, 100, pixels.data(), 400, &cookie); }),
              EngineError::Kind::Cancelled);
}

TEST(EngineDocument, IndependentContextsOnSeveralThreads)
{
    const QByteArray bytes = fixtures::simple(2);
    std::vector<std::thread> threads;
    std::atomic<int> pages{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            {
                EngineContext own;
                const EngineDocument doc = EngineDocument::openBytes(own, bytes, "t");
                std::vector<unsigned char> pixels(60 * 84 * 4);
                doc.renderPage(1, 60, 84, pixels.data(), 60 * 4);
                pages += doc.pageCount();
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(pages.load(), 8);
}
