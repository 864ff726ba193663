#include "passwordforms.h"

#include "detail/fz.h"

#include <optional>

namespace zuvo::pdf {
namespace {

// The text whose PDFDocEncoding is exactly `bytes`, as the engine encodes a
// password: each character becomes the first code with that character.
std::optional<QString> textForBytes(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const char16_t ch = fz_unicode_from_pdf_doc_encoding[code];
        if (ch == 0)
            return std::nullopt;
        for (int k = 0; k < 256; ++k) {
            if (fz_unicode_from_pdf_doc_encoding[k] == ch) {
                if (k != code)
                    return std::nullopt; // an earlier code wins: not reachable
                break;
            }
        }
        text.append(QChar(ch));
    }
    return text;
}

bool allLatin1(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

std::vector<QString> passwordCandidates(const QString &password)
{
    std::vector<QString> candidates{password};
    auto add = [&](const std::optional<QString> &text) {
        if (text && std::find(candidates.begin(), candidates.end(), *text) == candidates.end())
            candidates.push_back(*text);
    };
    add(textForBytes(password.toUtf8()));
    if (allLatin1(password))
        add(textForBytes(password.toLatin1()));
    return candidates;
}

} // namespace zuvo::pdf
