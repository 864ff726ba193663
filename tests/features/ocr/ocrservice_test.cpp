/*
 * Tests OcrService. parse turns a reply map into an OcrPage of text and line boxes, and recognize
 * sends image bytes and an optional language list over an OcrChannel, mapping each kind of reply
 * to a page or a thrown error. outcomeOf runs one recognize call against a private channel and
 * folds the future's result, or the text of what it threw, into a pair. This lets the error table
 * compare outcomes as plain strings.
 */
#include "features/ocr/ocrservice.h"
#include "support/testing.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// Builds one line entry the way a reply carries it. An invalid h leaves the key out, so a line
// with no height can be tested.
QVariantMap line(const QVariant &t, const QVariant &x, const QVariant &y, const QVariant &w, const QVariant &h)
{
    QVariantMap map{{"t", t}, {"x", x}, {"y", y}, {"w", w}};
    if (h.isValid())
        map.insert("h", h);
    return map;
}

// Runs recognize against a handler that answers `reply`; the outcome's
// exception text, or "" and the page.
std::pair<std::string, OcrPage> outcomeOf(std::optional<OcrReply> reply, QVariantMap *sent = nullptr)
{
    // Each call gets its own channel. With no reply, no handler is set, which is the "no handler"
    // case.
    OcrChannel channel;
    if (reply) {
        // The handler captures reply and sent by reference, so it depends on the waitFor below
        // holding this frame until the future is done.
        channel.setHandler([&](const QString &method, const QVariant &arguments, OcrResponder responder) {
            if (sent)
                *sent = arguments.toMap();
            responder.answer(*reply);
        });
    }
    // The language list {"es-MX"} is sent only when the caller asks to see the request. Every
    // other call leaves the choice automatic.
    QFuture<OcrPage> future = OcrService(channel).recognize("jpeg", sent ? std::optional<QStringList>(QStringList{"es-MX"})
                                                                         : std::nullopt);
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    try {
        // result() rethrows whatever the future stored, so a failed recognize comes back as its
        // what() text with a default page.
        return {"", future.result()};
    } catch (const std::exception &error) {
        return {error.what(), {}};
    }
}

} // namespace

TEST(OcrService, ParseTable)
{
    const QVariantMap withText{{"text", "Hola"}};
    OcrPage textOnly = OcrService::parse(withText);
    EXPECT_EQ(textOnly.text, QStringLiteral("Hola"));
    EXPECT_TRUE(textOnly.lines.isEmpty());

    // Of the six entries, only "uno" and "dos" are kept. The others are dropped for a string x, a
    // missing h, not being a map, and a numeric t.
    const QVariantMap linesOnly{{"lines", QVariantList{line("uno", 0.1, 0.2, 0.3, 0.05),
                                                       line("bad x", "0.1", 0.2, 0.3, 0.05),
                                                       line("no h", 0.1, 0.2, 0.3, QVariant()), QVariant("text"),
                                                       line(7, 0.1, 0.2, 0.3, 0.05), line("dos", 0, 1, 1, 0)}}};
    OcrPage page = OcrService::parse(linesOnly);
    ASSERT_EQ(page.lines.size(), 2) << "bad items skipped, the rest kept in order";
    // OcrLine stores edges, not sizes: right is x + w = 0.4 and bottom is y + h = 0.25. For "dos",
    // 0 + 1 and 1 + 0 give 1 and 1.
    EXPECT_EQ(page.lines[0], (OcrLine{"uno", 0.1, 0.2, 0.1 + 0.3, 0.2 + 0.05}));
    EXPECT_EQ(page.lines[1], (OcrLine{"dos", 0, 1, 1, 1}));
    EXPECT_EQ(page.text, QStringLiteral("uno\ndos")) << "no text: the lines' texts";

    // isEmpty ignores whitespace, so spaces, tabs and newlines alone count as empty, while " a "
    // does not.
    EXPECT_TRUE((OcrPage{" \n \t\n", {}}.isEmpty()));
    EXPECT_FALSE((OcrPage{" a ", {}}.isEmpty()));
    EXPECT_TRUE(OcrService::parse({}).isEmpty());
}

TEST(OcrService, RequestAndErrorMapping)
{
    QVariantMap sent;
    // A success carrying null is not an error; it yields an empty page. Passing &sent also
    // captures the request map.
    auto [none, page] = outcomeOf(OcrReply::success(QVariant()), &sent);
    EXPECT_EQ(none, "");
    EXPECT_TRUE(page.text.isEmpty() && page.lines.isEmpty()) << "null is the empty page";
    EXPECT_EQ(sent.value("bytes").toByteArray(), QByteArray("jpeg"));
    EXPECT_EQ(sent.value("languages").toList(), QVariantList{"es-MX"});
    QVariantMap automatic;
    OcrChannel channel;
    channel.setHandler([&](const QString &, const QVariant &arguments, OcrResponder responder) {
        automatic = arguments.toMap();
        responder.success(QVariantMap{{"text", "x"}});
    });
    OcrService(channel).recognize("jpeg").waitForFinished();
    // Built with no language argument, the request carries no "languages" key at all, not an empty
    // list.
    EXPECT_FALSE(automatic.contains("languages")) << "automatic choice sends no key";

    // Each case pairs a reply with the expected exception text; an empty string means a page came
    // back.
    struct Case {
        const char *why;
        std::optional<OcrReply> reply;
        std::string what;
    } cases[] = {
        {"no handler", std::nullopt, "OcrUnavailable"},
        {"not implemented", OcrReply::notImplemented(), "OcrUnavailable"},
        {"no_engine", OcrReply::error("no_engine", "No OCR language is installed."), "OcrNoLanguage"},
        {"decode keeps its message", OcrReply::error("decode", "Unsupported image format"),
         "OcrFailure(Unsupported image format)"},
        {"ocr without a message", OcrReply::error("ocr", QString()), "OcrFailure(ocr)"},
        {"neither null nor a map", OcrReply::success(QVariantList{1}), "OcrUnexpectedReply"},
        {"a map", OcrReply::success(QVariantMap{{"text", "Hola"}}), ""},
    };
    // No sent pointer is passed here, so every case uses the automatic language choice.
    for (const Case &c : cases)
        EXPECT_EQ(outcomeOf(c.reply).first, c.what) << c.why;
}
