/*
 * Turns the thumbnailer's arguments into a ThumbnailerArgs, or into nothing when any part is
 * malformed. The loop walks the list once: "-s" and "--time-limit-ms" take the next argument as
 * their value, checked by boundedNumber, and any other argument that is not an option is collected
 * as a file name.
 */
#include "thumbnailerargs.h"

namespace zuvo::thumbnails {
namespace {

// A plain decimal in [1, max]: no sign, no spaces, no leading "0x".
std::optional<int> boundedNumber(const QString &text, int max)
{
    // At most nine digits always fit in an int, so toInt cannot overflow here.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int value = text.toInt();
    if (value < 1 || value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ThumbnailerArgs> parseThumbnailerArgs(const QStringList &arguments)
{
    ThumbnailerArgs args;
    QStringList files;
    bool sizeSeen = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == QLatin1String("-s") || arg == QLatin1String("--time-limit-ms"))) {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            const QString &value = arguments[++i];
            if (arg == QLatin1String("-s")) {
                const auto size = boundedNumber(value, kMaxThumbnailSize);
                // A repeated "-s" is refused, even with the same value.
                if (!size || sizeSeen)
                    return std::nullopt;
                args.size = *size;
                sizeSeen = true;
            } else {
                // The default is the upper bound, so "20000" is refused.
                const auto ms = boundedNumber(value, int(kDefaultTimeLimit.count()));
                if (!ms)
                    return std::nullopt;
                args.timeLimit = std::chrono::milliseconds(*ms);
            }
        } else if (!optionsEnded && arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
            return std::nullopt;
        } else {
            files.append(arg);
        }
    }
    // Exactly two non-empty names, so "-s 256 a.pdf" fails.
    if (!sizeSeen || files.size() != 2 || files[0].isEmpty() || files[1].isEmpty())
        return std::nullopt;
    args.input = files[0];
    args.output = files[1];
    return args;
}

} // namespace zuvo::thumbnails
