#pragma once

#include "host/ocrchannel.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <string>

namespace zuvo {

// One recognised line; its rectangle in fractions of the picture's width and
// height, origin top left.
struct OcrLine {
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    friend bool operator==(const OcrLine &, const OcrLine &) = default;
};

// The text of one page and its lines, in the order received.
struct OcrPage {
    QString text;
    QList<OcrLine> lines;
    // True when the text is only white space.
    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

// No recognition handler answers on this platform.
class OcrUnavailable : public std::exception {
public:
    const char *what() const noexcept override { return "OcrUnavailable"; }
};

// The host has no recognition language installed.
class OcrNoLanguage : public std::exception {
public:
    const char *what() const noexcept override { return "OcrNoLanguage"; }
};

// Any other recognition failure; `message` is the host's text, or its code
// when it gave none.
class OcrFailure : public std::exception {
public:
    explicit OcrFailure(QString message)
        : m_message(std::move(message)), m_what("OcrFailure(" + m_message.toStdString() + ")")
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A success answer that is neither nothing nor a map: a broken host, not a
// recognition failure. The OCR screen treats it as unexpected.
class OcrUnexpectedReply : public std::exception {
public:
    const char *what() const noexcept override { return "OcrUnexpectedReply"; }
};

// The application's side of the "zuvo/ocr" channel: one page picture per
// call. Keeps nothing between calls; copies are cheap and equal.
class OcrService {
public:
    // Calls through `channel` (the app's channel by default), which must
    // outlive the calls' futures.
    explicit OcrService(OcrChannel &channel = OcrChannel::instance()) : m_channel(&channel) {}

    // Recognises the encoded picture `image` (the OCR screen sends JPEG) in
    // `languages` (BCP-47 tags, preferred first) or, without them, in the
    // host's automatic choice. The future finishes on the channel's thread
    // with the page, or fails with OcrUnavailable, OcrNoLanguage, OcrFailure
    // or OcrUnexpectedReply; it is cancelled when the app is closing. Call on
    // the channel's thread (the interface thread); never throws.
    QFuture<OcrPage> recognize(const QByteArray &image,
                               const std::optional<QStringList> &languages = std::nullopt) const;

    // A success answer as a page: lines whose "t" is text and "x", "y", "w",
    // "h" are numbers, the others skipped; the text is "text" when it is
    // text, else the kept lines' texts joined by "\n".
    static OcrPage parse(const QVariantMap &reply);

    // The page for any reply value: null is the empty page, a map is
    // parsed, anything else throws OcrUnexpectedReply.
    static OcrPage pageFromReply(const OcrReply &reply);

private:
    OcrChannel *m_channel;
};

} // namespace zuvo
