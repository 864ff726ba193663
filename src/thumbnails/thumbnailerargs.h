#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace zuvo::thumbnails {

// The freedesktop thumbnail sizes end at 1024 (xx-large).
inline constexpr int kMaxThumbnailSize = 1024;
inline constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

struct ThumbnailerArgs {
    int size = 0;
    QString input;
    QString output;
    std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
};

// Parses `-s SIZE INPUT OUTPUT` (the arguments after the program name), SIZE
// a plain decimal 1..1024. `--time-limit-ms N` may lower the time limit (for
// tests); it never raises it. "--" ends the options. None on any other form.
// Pure.
std::optional<ThumbnailerArgs> parseThumbnailerArgs(const QStringList &arguments);

} // namespace zuvo::thumbnails
