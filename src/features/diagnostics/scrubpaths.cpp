#include "scrubpaths.h"

#include <algorithm>
#include <limits>

namespace zuvo::scrub {
namespace {

bool isQuote(QChar c) { return c == u'"' || c == u'\'' || c == u'`'; }

// Where a path may begin: the text's start, after white space, a quote, an
// opening bracket, "=", "," or ";", or after a label's colon
// ("error:/home/ana") or a lone one (the app's own ":/" resources are kept
// by their roots before paths are looked for). Not after "/" (URLs), nor
// after "qrc:", whose paths are the app's own files.
bool mayStartPath(QStringView s, qsizetype i)
{
    if (i == 0)
        return true;
    const QChar c = s[i - 1];
    if (c.isSpace() || isOneOf(c, u"\"'`([=,;"))
        return true;
    return c == u':' && !(hasAt(s, i - 4, u"qrc") && !isWordBefore(s, i - 4));
}

// Folders of the system, whose paths name no user: they stay.
bool isSystemFolder(QStringView s, qsizetype i)
{
    static const QStringView names[] = {u"usr", u"lib", u"lib32", u"lib64", u"bin",
                                        u"sbin", u"etc", u"proc",  u"sys",   u"dev"};
    for (QStringView name : names) {
        const qsizetype after = i + name.size();
        if (s.sliced(i).startsWith(name)
            && (after == s.size() || s[after] == u'/' || s[after].isSpace() || isQuote(s[after])))
            return true;
    }
    return false;
}

// A PDF name ("/DeviceRGB", "/FlateDecode", "/Identity-H", "/ABCDEF+Arial")
// as the app's own diagnostics write them, its slash before `i`: a capital
// letter, then letters, digits and "+-_", ending where no path goes on (no
// further folder, no extension). No folder at the root is written so.
bool isPdfName(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i >= n || s[i] < u'A' || s[i] > u'Z')
        return false;
    qsizetype e = i + 1;
    while (e < n && (isAsciiAlnum(s[e]) || isOneOf(s[e], u"+-_")))
        ++e;
    if (e == n)
        return true;
    if (isSlash(s[e]) || isWord(codePointAt(s, e)))
        return false;
    return !(s[e] == u'.' && e + 1 < n && isAsciiAlnum(s[e + 1]));
}

// URLs that stay: web addresses (their secrets go by name), services' and the
// app's own resources. Any other scheme with "//" names a place for files.
bool isKeptScheme(QStringView scheme)
{
    // A database's or a message broker's address names a service, not a
    // file: its user and password go by the URL's rule, its host and port stay.
    static const QStringView schemes[] = {u"http",     u"https",   u"ws",          u"wss",      u"qrc",
                                          u"mysql",    u"mariadb", u"postgres",    u"postgresql", u"redis",
                                          u"rediss",   u"mongodb", u"mongodb+srv", u"amqp",     u"amqps",
                                          u"mqtt",     u"mqtts",   u"ldap",        u"ldaps",    u"sqlserver"};
    for (QStringView kept : schemes)
        if (scheme.compare(kept, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first characters of a path at `i`: where they end, and whether the
// path is relative (then it is one only if it reads as one, see below).
struct PathHead {
    qsizetype end = -1;
    bool relative = false;
    explicit operator bool() const { return end >= 0; }
};

// Past the characters of a share's host name, which must end in `separator`;
// -1 without one.
qsizetype shareHostEnd(QStringView s, qsizetype i, QChar separator)
{
    const qsizetype start = i;
    while (i < s.size() && !s[i].isSpace() && !isOneOf(s[i], u"/\\\"'"))
        ++i;
    return i > start && i < s.size() && s[i] == separator ? i + 1 : -1;
}

// After a slash that ends a path's head, a name must follow.
bool nameFollows(QStringView s, qsizetype i) { return i < s.size() && !s[i].isSpace() && s[i] != u'/'; }

// A version after a protocol's or a program's name ("HTTP/1.1", "Qt/6.4.2"):
// digits and dots up to the word's end. No folder of the user's.
bool isVersion(QStringView s, qsizetype i)
{
    qsizetype e = i;
    while (e < s.size() && ((s[e] >= u'0' && s[e] <= u'9') || s[e] == u'.'))
        ++e;
    return e > i && s[i] != u'.' && (e == s.size() || s[e].isSpace() || isOneOf(s[e], u",;:)]\"'"));
}

PathHead pathHead(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i >= n)
        return {};
    const QChar c = s[i];
    // A URL: file: with any slashes, or scheme:// for a scheme that is not
    // kept. Schemes are read from a word's start only.
    if (isAsciiLetter(c) && !(isWordBefore(s, i) || (i > 0 && isOneOf(s[i - 1], u"+.-")))) {
        qsizetype e = i + 1;
        while (e < n && (isAsciiAlnum(s[e]) || isOneOf(s[e], u"+.-")))
            ++e;
        if (e + 1 < n && s[e] == u':' && s[e + 1] == u'/') {
            const QStringView scheme = s.sliced(i, e - i);
            if (scheme.compare(u"file", Qt::CaseInsensitive) == 0)
                return {e + 1};
            if (e + 2 < n && s[e + 2] == u'/' && !isKeptScheme(scheme))
                return {e + 3};
        }
    }
    // A drive, "D:\" or "D:/", not inside a word or a path.
    if (isAsciiLetter(c) && i + 2 < n && s[i + 1] == u':' && isSlash(s[i + 2])
        && !(isWordBefore(s, i) || (i > 0 && isSlash(s[i - 1]))))
        return {i + 3};
    // A UNC share, "\\server\".
    if (c == u'\\' && i + 1 < n && s[i + 1] == u'\\' && !(isWordBefore(s, i) || (i > 0 && s[i - 1] == u'\\')))
        return {shareHostEnd(s, i + 2, u'\\')};
    if (!mayStartPath(s, i))
        return {};
    const bool afterLabel = i > 0 && s[i - 1] == u':';
    if (c == u'/' && i + 1 < n && s[i + 1] == u'/') // a share, "//server/"; after a colon a URL
        return {afterLabel ? -1 : shareHostEnd(s, i + 2, u'/')};
    if (c == u'/')
        return {nameFollows(s, i + 1) && !isSystemFolder(s, i + 1) && !isPdfName(s, i + 1) ? i + 1 : -1};
    if (c == u'.') { // from the working folder or above it: "./", "../../", with either slash
        qsizetype e = i;
        for (;;) {
            qsizetype d = e;
            while (d < n && d - e < 2 && s[d] == u'.')
                ++d;
            if (d == e || d == n || !isSlash(s[d]))
                break;
            e = d + 1;
        }
        return {e > i && nameFollows(s, e) ? e : -1};
    }
    if (c == u'~') { // from a home folder, ours or a named user's: "~/", "~ana/"
        const qsizetype e = skipWord(s, i + 1, u".-");
        return {e < n && s[e] == u'/' && nameFollows(s, e + 1) ? e + 1 : -1};
    }
    if (QChar::isLetter(codePointAt(s, i))) { // "Documents/...", a name no longer than a file name can be
        const qsizetype e = skipWord(s, i, u".-");
        if (e - i <= 255 && e < n && s[e] == u'/' && nameFollows(s, e + 1) && !isVersion(s, e + 1))
            return {e + 1, true};
    }
    return {};
}

// Whether the text from `from` to `end` ends in an extension: up to eight
// letters or digits after a dot that follows a name ("x.pdf", "report.v2").
bool endsWithExtension(QStringView s, qsizetype from, qsizetype end)
{
    qsizetype i = end;
    while (i > from && end - i < 8 && isAsciiAlnum(s[i - 1]))
        --i;
    if (i == end || (i > from && isAsciiAlnum(s[i - 1])))
        return false;
    return i - 1 > from && s[i - 1] == u'.' && !isSlash(s[i - 2]) && !s[i - 2].isSpace();
}

bool hasSlash(QStringView s, qsizetype from, qsizetype end)
{
    return std::any_of(s.begin() + from, s.begin() + end, [](QChar c) { return isSlash(c); });
}

// Words the app and its libraries write after a name ("cannot open x.pdf for
// reading", "Zuvo PDF Desk not found"), at `i`, ending before `end` and
// before a space, a mark or the end (not "failed.pdf").
bool startsMessage(QStringView s, qsizetype i, qsizetype end)
{
    static const QStringView phrases[] = {
        u"not found", u"not readable", u"not writable", u"does not exist", u"is not", u"is missing",
        u"is a directory", u"failed", u"cannot", u"could not", u"was not", u"already exists",
        u"for reading", u"for writing"};
    if (!isOneOf(s[i], u"nNdDiIfFcCwWaA"))
        return false;
    for (QStringView phrase : phrases) {
        const qsizetype after = i + phrase.size();
        if (after <= end && hasAt(s, i, phrase)
            && (after == s.size() || after == end || s[after].isSpace() || isOneOf(s[after], u":,;)]")
                || (s[after] == u'.' && (after + 1 == s.size() || s[after + 1].isSpace()))))
            return true;
    }
    return false;
}

// The spaces and marks before a message at `i` belong to neither.
qsizetype trimBefore(QStringView s, qsizetype from, qsizetype i)
{
    while (i > from && (s[i - 1].isSpace() || isOneOf(s[i - 1], u",;")))
        --i;
    return i;
}

// Where the app's words start: the first message at the start of a word
// from a position. The last answer is kept, as for boundaries.
class Messages {
public:
    explicit Messages(QStringView s) : m_s(s) {}

    qsizetype from(qsizetype i)
    {
        if (i < m_from || i > m_at) {
            m_from = i;
            m_at = i;
            while (m_at < m_s.size() && !(m_at > 0 && m_s[m_at - 1].isSpace() && startsMessage(m_s, m_at, m_s.size())))
                ++m_at;
        }
        return m_at;
    }

private:
    QStringView m_s;
    qsizetype m_from = -1, m_at = -1;
};

// A relative path is one when it reads as one: its first word holds a
// further folder or ends in an extension ("Documents/Taxes/x.pdf"), or its
// first clause ends in one, before the app's words if they start at
// `message` ("Documents/Taxes 2024.pdf: damaged", "... 2024.pdf failed").
// "image/png and/or text/plain" stays.
bool readsAsRelativePath(QStringView s, qsizetype headEnd, qsizetype clauseEnd, qsizetype message)
{
    qsizetype wordEnd = headEnd;
    while (wordEnd < clauseEnd && !s[wordEnd].isSpace())
        ++wordEnd;
    return hasSlash(s, headEnd, wordEnd) || endsWithExtension(s, headEnd, wordEnd)
           || endsWithExtension(s, headEnd, clauseEnd)
           || (message < clauseEnd && endsWithExtension(s, headEnd, trimBefore(s, headEnd, message)));
}

enum class Stop { line, lineNumber, clause };

// A place where an unquoted path may end: `at` is where the path would end,
// `next` where the text after a clause mark begins, `mark` that mark.
struct Boundary {
    qsizetype at;
    qsizetype next;
    Stop kind;
    QChar mark;
};

bool isOpening(QChar c) { return c == u'(' || c == u'['; }
bool isClosing(QChar c) { return c == u')' || c == u']'; }

// The next boundary from `i`: the line's end (before a sentence's last full
// stop), a line number (":12", ":12:5"), or a clause mark: ": ", ", ", "; ",
// an opening bracket after a space, or a closing one before a space, a mark
// or a sentence's full stop ("(copy).jpg" goes on).
Boundary nextBoundary(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    const auto endsSentence = [&](qsizetype j) { return s[j] == u'.' && (j + 1 == n || s[j + 1].isSpace()); };
    for (qsizetype j = i;; ++j) {
        if (j == n || isLineBreak(s[j]))
            return {j > i && s[j - 1] == u'.' ? j - 1 : j, j, Stop::line, {}};
        const QChar c = s[j];
        const bool spaceAfter = j + 1 == n || s[j + 1].isSpace();
        if (c == u':') {
            if (spaceAfter)
                return {j, skipBlanks(s, j + 1), Stop::clause, c};
            qsizetype d = j + 1;
            while (d < n && s[d] >= u'0' && s[d] <= u'9')
                ++d;
            if (d > j + 1 && (d == n || s[d].isSpace() || isOneOf(s[d], u":)],;")))
                return {j, j, Stop::lineNumber, c};
        } else if ((c == u',' || c == u';') && spaceAfter) {
            return {j, skipBlanks(s, j + 1), Stop::clause, c};
        } else if (isClosing(c) && (spaceAfter || isOneOf(s[j + 1], u",;:") || endsSentence(j + 1))) {
            return {j, skipBlanks(s, j + 1), Stop::clause, c};
        } else if (c.isSpace() && j + 1 < n && isOpening(s[j + 1])) {
            return {j, j + 1, Stop::clause, s[j + 1]};
        }
    }
}

// The brackets left open after reading from `from` to `to`, `depth` being
// open before; a closing one with none open closes nothing of the text read.
int openBrackets(QStringView s, qsizetype from, qsizetype to, int depth)
{
    for (qsizetype j = from; j < to; ++j) {
        if (isOpening(s[j]))
            ++depth;
        else if (isClosing(s[j]) && depth > 0)
            --depth;
    }
    return depth;
}

// Whether a bracket is open before a path at `start` ("(see /home/..."): the
// last bracket a little way back on its line is an opening one. Read back no
// further, so paths in a row each read a few characters.
bool bracketOpenBefore(QStringView s, qsizetype start)
{
    for (qsizetype j = start - 1; j >= 0 && start - j <= 64 && !isLineBreak(s[j]); --j) {
        if (isClosing(s[j]))
            return false;
        if (isOpening(s[j]))
            return true;
    }
    return false;
}

// The boundaries of the text. The last answer is kept: it is the answer for
// every position up to it, so the many heads of words in one long clause
// ("image/png and/or ...") do not each read to its end.
class Boundaries {
public:
    explicit Boundaries(QStringView s) : m_s(s) {}

    Boundary from(qsizetype i)
    {
        if (i < m_from || i >= m_last.at) {
            m_from = i;
            m_last = nextBoundary(m_s, i);
        }
        return m_last;
    }

    // The boundary that ends the clause from `i`: a bracket opened in it
    // and the one that closes it are part of it ("Smith (private).pdf"),
    // unless a name with an extension comes before ("x.pdf (3 pages)").
    Boundary clauseFrom(qsizetype i)
    {
        int depth = 0;
        qsizetype counted = i;
        Boundary b = from(i);
        while (b.kind == Stop::clause) {
            depth = openBrackets(m_s, counted, b.at, depth);
            counted = b.at;
            if (isOpening(b.mark) && !endsWithExtension(m_s, i, b.at)) {
                b = from(b.next);
            } else if (isClosing(b.mark) && depth > 0) {
                --depth;
                counted = b.at + 1;
                b = from(b.at + 1);
            } else {
                break;
            }
        }
        return b;
    }

    // Where an unquoted path that begins at `start` ends, its first clause
    // ending at `first`. Spaces and quotes belong to names, so it runs to its
    // line's end or a line number, and on over a clause mark while what
    // follows can still be part of it: when the clause after the mark holds a
    // slash or ends in an extension ("Notes: 2024.pdf", "Smith (private).pdf"),
    // or when the part before it has no extension and the mark is a comma, a
    // semicolon or an opening bracket (a folder, or a name cut at its comma:
    // "Smith, John"). After ": " with neither, a message follows
    // ("/home/ana/x: No space left"); after a name with an extension, a
    // remark in brackets ("x.pdf (3 pages)"). A closing bracket belongs to
    // the name when the name opened it ("Report [final], v2.pdf"); one that
    // closes a bracket opened before the path ends it ("(see /x/y.pdf)").
    // Never into a new path (one that is
    // relative may be the rest of a name: "Smith, John/x.pdf"), nor into
    // nothing ("x.pdf, " at a line's end).
    qsizetype pathEnd(qsizetype start, Boundary first)
    {
        int depth = 0;
        qsizetype counted = start;
        Boundary b = first;
        while (b.kind == Stop::clause) {
            depth = openBrackets(m_s, counted, b.at, depth);
            counted = b.at;
            if (isClosing(b.mark) && depth > 0) {
                --depth;
                counted = b.at + 1;
                b = from(b.at + 1);
                continue;
            }
            if (isClosing(b.mark) && bracketOpenBefore(m_s, start))
                break;
            const PathHead next = pathHead(m_s, b.next);
            if (next && !next.relative)
                break;
            const Boundary after = clauseFrom(b.next);
            if (after.at <= b.next)
                break;
            const bool pathAfter = hasSlash(m_s, b.next, after.at) || endsWithExtension(m_s, b.next, after.at);
            const bool folderBefore = b.mark != u':' && !endsWithExtension(m_s, start, b.at);
            if (!pathAfter && !folderBefore)
                break;
            b = after;
        }
        return b.at;
    }

private:
    QStringView m_s;
    qsizetype m_from = -1;
    Boundary m_last{-1, -1, Stop::line, {}};
};

// Closing quotes of one kind: the quote before white space, a mark, a
// closing bracket or the text's end. The quoted paths ask in the order of
// the text, and each scan's answer is kept until they pass it, so all the
// answers together read the text about once.
class ClosingQuotes {
public:
    ClosingQuotes(QStringView s, QChar quote) : m_s(s), m_quote(quote) {}

    // The last closing quote from `from` on its line; else the first on a
    // later line; else -1.
    qsizetype find(qsizetype from)
    {
        const qsizetype n = m_s.size();
        if (from < m_lineFrom || from > m_lineEnd) {
            m_lineFrom = m_lineEnd = from;
            m_lastOnLine = -1;
            for (; m_lineEnd < n && !isLineBreak(m_s[m_lineEnd]); ++m_lineEnd)
                if (closesAt(m_lineEnd))
                    m_lastOnLine = m_lineEnd;
        }
        if (m_lastOnLine >= from)
            return m_lastOnLine;
        const qsizetype after = m_lineEnd;
        if (after < m_nextFrom || (m_next >= 0 && after > m_next)) {
            m_nextFrom = after;
            m_next = -1;
            for (qsizetype j = after; j < n && m_next < 0; ++j)
                if (closesAt(j))
                    m_next = j;
        }
        return m_next;
    }

private:
    bool closesAt(qsizetype j) const
    {
        return m_s[j] == m_quote && (j + 1 == m_s.size() || m_s[j + 1].isSpace() || isOneOf(m_s[j + 1], u",;:)]}."));
    }

    QStringView m_s;
    QChar m_quote;
    qsizetype m_lineFrom = -1, m_lineEnd = -2, m_lastOnLine = -1; // the line scanned last
    // The first closing quote from m_nextFrom.
    qsizetype m_nextFrom = std::numeric_limits<qsizetype>::max(), m_next = -1;
};

// Whether the word from `w` to `e` is one no name of the user's holds: a
// protocol's or a program's version ("HTTP/1.1", "Qt/6.4.2") or the next
// variable of an environment ("PATH=/usr/bin").
bool isOtherWord(QStringView s, qsizetype w, qsizetype e)
{
    if (!isAsciiLetter(s[w]))
        return false;
    qsizetype j = w;
    while (j < e && (isAsciiAlnum(s[j]) || s[j] == u'-'))
        ++j;
    if (j > w && isAsciiLetter(s[w]) && j < e && s[j] == u'/' && isVersion(s.first(e), j + 1))
        return true;
    for (j = w; j < e && ((s[j] >= u'A' && s[j] <= u'Z') || (s[j] >= u'0' && s[j] <= u'9') || s[j] == u'_');)
        ++j;
    return j - w >= 2 && isAsciiLetter(s[w]) && j < e && s[j] == u'=';
}

// Where a name from `from` to `end` ends before the app's words: at a word
// no name holds; else after the last word that holds a slash or ends in an
// extension, the first message ends it, with the spaces and marks before it.
qsizetype beforeMessage(QStringView s, qsizetype from, qsizetype end)
{
    const auto wordEnd = [&](qsizetype i) {
        while (i < end && !s[i].isSpace())
            ++i;
        return i;
    };
    const auto nextWord = [&](qsizetype i) {
        while (i < end && s[i].isSpace())
            ++i;
        return i;
    };
    qsizetype lastPathWord = from;
    for (qsizetype w = from; w < end; w = nextWord(wordEnd(w))) {
        const qsizetype e = wordEnd(w);
        if (w > from && isOtherWord(s, w, e)) {
            end = trimBefore(s, from, w);
            break;
        }
        if (hasSlash(s, w, e) || endsWithExtension(s, w, e))
            lastPathWord = e;
    }
    for (qsizetype w = nextWord(lastPathWord); w < end; w = nextWord(wordEnd(w))) {
        if (w > from && s[w - 1].isSpace() && startsMessage(s, w, end)) {
            const qsizetype cut = trimBefore(s, from, w);
            return cut > from ? cut : end;
        }
    }
    return end;
}

// Whether the text from `from` to `end` names a source file of the app, as
// its messages do with a line number ("src/pictures/imagecodec.cpp:123").
bool isSourceFile(QStringView s, qsizetype from, qsizetype end)
{
    static const QStringView extensions[] = {u"c", u"cc", u"cpp", u"cxx", u"h", u"hh", u"hpp", u"qml", u"js", u"mjs"};
    const QStringView path = s.sliced(from, end - from);
    if (std::any_of(path.begin(), path.end(), [](QChar c) { return c.isSpace(); }))
        return false;
    const QStringView extension = path.sliced(path.lastIndexOf(u'.') + 1);
    return std::any_of(std::begin(extensions), std::end(extensions),
                       [&](QStringView known) { return extension == known; });
}

// A profile folder alone keeps a placeholder that says what it was; any
// path below it, or elsewhere, is "<path>" whole.
QStringView placeholderFor(QStringView s, qsizetype from, qsizetype to)
{
    const ProfileFolder profile = profileFolderAt(s.first(to), from);
    if (profile && (profile.end == to || (profile.end + 1 == to && isSlash(s[profile.end]))))
        return profile.placeholder;
    return u"<path>";
}

} // namespace

ProfileFolder profileFolderAt(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    if (s[i] != u'/' && !(i + 1 < n && s[i + 1] == u':'))
        return {};
    const QStringView rest = s.sliced(i);
    qsizetype name = -1;
    QStringView placeholder;
    bool backslash = false;
    if (rest.startsWith(u"/home/")) {
        name = i + 6;
        placeholder = u"/home/<user>";
    } else if (rest.startsWith(u"/Users/")) {
        name = i + 7;
        placeholder = u"/Users/<user>";
    } else if (i + 9 < n && isAsciiLetter(s[i]) && s[i + 1] == u':' && isSlash(s[i + 2]) && hasAt(s, i + 3, u"users")
               && isSlash(s[i + 8])) {
        name = i + 9;
        placeholder = uR"(C:\Users\<user>)";
        backslash = true;
    } else {
        return {};
    }
    qsizetype end = name;
    while (end < n && !s[end].isSpace() && s[end] != u'"' && s[end] != u'/' && !(backslash && s[end] == u'\\'))
        ++end;
    return end > name ? ProfileFolder{end, placeholder} : ProfileFolder{};
}

struct PathRule::State {
    explicit State(QStringView text)
        : s(text), boundaries(text), messages(text), doubleQuotes(text, u'"'), singleQuotes(text, u'\''),
          backQuotes(text, u'`')
    {
    }
    ClosingQuotes &closers(QChar quote)
    {
        return quote == u'"' ? doubleQuotes : quote == u'\'' ? singleQuotes : backQuotes;
    }

    QStringView s;
    Boundaries boundaries;
    Messages messages;
    ClosingQuotes doubleQuotes, singleQuotes, backQuotes;
};

PathRule::PathRule(QStringView s) : m_state(std::make_unique<State>(s)) {}

PathRule::~PathRule() = default;

std::optional<Match> PathRule::at(qsizetype i, qsizetype limit)
{
    State &state = *m_state;
    const QStringView s = state.s;
    const auto upTo = [&](qsizetype end) { return limit >= 0 ? std::min(end, limit) : end; };
    // A quoted path runs to the last closing quote on its line, so quotes
    // inside a name stay in it; without one there, to the next closing quote
    // on a later line (a name with a line break). In JSON a quote inside a
    // name is escaped: the string's own closing quote ends it.
    if (isQuote(s[i]) && i + 1 < s.size()) {
        if (const PathHead head = pathHead(s, i + 1)) {
            const qsizetype close = limit > i ? limit : state.closers(s[i]).find(head.end);
            if (close >= head.end && (!head.relative || readsAsRelativePath(s, head.end, close, close)))
                return Match{i + 1, close, placeholderFor(s, i + 1, close)};
        }
    }
    const PathHead head = pathHead(s, i);
    if (!head || (limit >= 0 && head.end > limit))
        return {};
    const Boundary first = state.boundaries.from(head.end);
    const qsizetype firstEnd = upTo(first.at);
    if (head.relative && !readsAsRelativePath(s, head.end, firstEnd, upTo(state.messages.from(head.end))))
        return {};
    if (head.relative && first.kind == Stop::lineNumber && firstEnd == first.at && isSourceFile(s, i, first.at))
        return Match{i, first.at, {}};
    const qsizetype end = beforeMessage(s, head.end, upTo(state.boundaries.pathEnd(i, first)));
    return Match{i, end, placeholderFor(s, i, end)};
}

} // namespace zuvo::scrub
