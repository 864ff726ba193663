#pragma once

#include "scrubtext.h"

#include <QStringView>

#include <memory>
#include <optional>

namespace zuvo::scrub {

// A profile folder at `i`: "/home/<name>", "/Users/<name>" or
// "X:\Users\<name>" with either slash, the name up to a separator, white
// space or a double quote. `end` is where the name ends (-1 for none),
// `placeholder` what the folder becomes.
struct ProfileFolder {
    qsizetype end = -1;
    QStringView placeholder;
    explicit operator bool() const { return end >= 0; }
};
ProfileFolder profileFolderAt(QStringView s, qsizetype i);

// The scrubber's rule for paths that may name a user's file or folder: a
// profile folder alone becomes its placeholder, any other path "<path>".
// Paths are file: URLs and URLs of file shares (smb://, sftp://, any scheme
// but the web's, databases' and qrc:), absolute paths outside the system's
// own folders (/usr, /lib, /etc, ...) that are no PDF names ("/DeviceRGB"),
// "~/" and "~name/" paths, "./" and "../" paths,
// drive paths, UNC shares with either slash, and relative paths that read as
// such ("Documents/x.pdf", "a/b/c"). A path may begin after a label's colon
// ("error:/home/..."). Spaces, commas, colons and brackets of names belong to
// them; the app's words after a name ("failed", "not found") and a source
// position of the app ("src/pictures/x.cpp:12") stay.
//
// What it reads ahead is kept, so asked at the positions of the text in
// order, it reads the text about once. Borrows `s`.
class PathRule {
public:
    explicit PathRule(QStringView s);
    ~PathRule();
    PathRule(const PathRule &) = delete;
    PathRule &operator=(const PathRule &) = delete;

    // The path that begins at `i` (or, for a quoted one, at `i + 1`), none
    // when no path begins there. A path ends at `limit` at the latest (the
    // closing quote of the JSON string it stands in), when given.
    std::optional<Match> at(qsizetype i, qsizetype limit = -1);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zuvo::scrub
