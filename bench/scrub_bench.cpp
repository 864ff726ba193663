// The error-report scrubber over 1 MB of hostile text in each of several
// shapes (runs that kept earlier patterns backtracking: unclosed quoted
// paths, names with spaces, clause marks and brackets, long dotted and
// hyphenated runs, chains of at signs, secret names without values, JSON
// pairs, escaped slashes, base64 runs whose parts begin and end as JSON,
// names of many words, header names, local-part punctuation, secret names
// spaced or quoted or before "is", prose after secret names in English and
// Spanish, escaped JSON names, hardware addresses and token prefixes that
// stop short), and over 1 MB of them mixed. Beside it, `sed -E` with a few
// rules of the same kind over the same text, each starting at a fixed
// character so that sed stays linear too (home folders, the host after an at
// sign, key=value): a floor for one pass over the text. (With a whole address
// rule, [[:alnum:]._+-]+@..., sed took 150 s on the mixed megabyte.) The
// goal: every shape in under 300 ms a megabyte.
//
// Arguments: [megabytes] (1 by default) [part of a shape's name: that shape alone].
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/diagnostics/scrubpersonaldata.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

struct Shape {
    const char *name;
    QString unit; // repeated to the size
    QString tail = {}; // after whole units, when given
};

QString repeated(const QString &unit, qsizetype size, const QString &tail = {})
{
    QString text;
    text.reserve(size + unit.size());
    while (text.size() + (tail.isEmpty() ? 0 : unit.size() + tail.size()) <= size - (tail.isEmpty() ? 1 : 0))
        text += unit;
    if (tail.isEmpty())
        text.truncate(size);
    return text + tail;
}

const char *const kSedRules = R"(s#/home/[^/[:space:]"]+#/home/<user>#g;)"
                              R"(s#@[[:alnum:]-]+(\.[[:alnum:]-]+)*#@<host>#g;)"
                              R"(s#(token|password|key|sid)=[^&[:space:]]+#\1=<secret>#g)";

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    QCoreApplication app(argc, argv);
    const qsizetype size = qsizetype((argc > 1 ? std::atof(argv[1]) : 1.0) * 1024 * 1024);
    const QList<Shape> shapes{
        {"unclosed quoted paths", QStringLiteral("\"/home/a b ")},
        {"quoted paths across lines", QStringLiteral("'/srv/a b\n")},
        {"names with spaces and commas", QStringLiteral("/home/ana/Smith, John ")},
        {"relative words", QStringLiteral("image/png and/or ")},
        {"clause marks", QStringLiteral("x: y, z; (a) ")},
        {"label colons", QStringLiteral("error:/a:/b ")},
        {"hyphenated base64 run", QStringLiteral("eyJ-")},
        {"dotted words", QStringLiteral("a.")},
        {"chained at signs", QStringLiteral("a@b@")},
        {"quoted local parts", QStringLiteral("\"x\"@\"y")},
        {"names without values", QStringLiteral("token token: \"token\" ")},
        {"JSON names", QStringLiteral("{\"name\":\"sid\",\"value\":")},
        {"JSON pairs, value first", QStringLiteral("{\"value\":\"x\",\"name\":")},
        {"brackets in names", QStringLiteral("/a [b], c: d (e) ")},
        {"paths in brackets", QStringLiteral("(/a) ")},
        {"remarks after names", QStringLiteral("/a.pdf (b (c ")},
        {"cookie words", QStringLiteral("cookie set-cookie ")},
        {"backslashes", QStringLiteral("\\\\a")},
        {"percent signs", QStringLiteral("%25%2")},
        {"schemes", QStringLiteral("smb+x.y-z:")},
        {"escaped slashes", QStringLiteral("\\\\\\/a ")},
        // One run: every part after a "-" begins as an object, and the run
        // ends as one, so each is parsed.
        {"one base64 run beginning and ending as JSON", QStringLiteral("eyJ-"), QStringLiteral("fQ.e30")},
        {"JSON objects joined by hyphens", QStringLiteral("eyJhIjoxfQ-"), QStringLiteral("eyJhIjoxfQ.e30")},
        {"joined secret names", QStringLiteral("aws_secret_access_keyAWSAccessKeyId ")},
        {"authorization headers", QStringLiteral("Authorization: token ")},
        {"local-part punctuation", QStringLiteral("o'n+e!#~")},
        {"spaced secret names", QStringLiteral("db_password = api_key =")},
        {"values after is", QStringLiteral("the password is ")},
        {"quoted values", QStringLiteral("token: \"a b secret='c ")},
        {"hardware addresses and near misses", QStringLiteral("3c:52:82:1a:9f:07 3c:52:82:1a:9f ")},
        {"token prefixes", QStringLiteral("AKIA xoxb- ghp_ AIza sk_live_")},
        {"repeated is", QStringLiteral("is ")},
        {"prose after secret names", QStringLiteral("the password is now set to the key was ")},
        {"Spanish secret names", QStringLiteral("la contraseña es la clave de acceso era ")},
        {"netrc words", QStringLiteral("machine login password ")},
        {"escaped JSON names", QStringLiteral("{\"pass\\u0077ord\": \"")},
        {"service token prefixes", QStringLiteral("npm_ SG.a. 123456789: pypi- ")},
        {"dotted hardware addresses and near misses", QStringLiteral("3c22.fb9a.1e07 3c22.fb9a ")},
    };
    QString mixed;
    for (const Shape &shape : shapes)
        mixed += repeated(shape.unit, size / shapes.size(), shape.tail);

    QTemporaryDir dir;
    double worst = 0;
    const auto measure = [&](const char *name, const QString &text) {
        const QString file = dir.filePath(QStringLiteral("input.txt"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
            throw std::runtime_error("cannot write the input");
        out.close();
        qsizetype kept = 0;
        const double ours = bench::medianMs(3, [&] { kept = zuvo::scrubPersonalData(text).size(); });
        const QString sed = QStringLiteral("sed -E '%1' '%2' > /dev/null").arg(QLatin1String(kSedRules), file);
        const double peer = bench::medianMs(3, [&] { bench::runTool(QStringLiteral("sh"), {"-c", sed}); });
        worst = std::max(worst, ours);
        bench::report(name, ours, "sed -E", peer);
        std::printf("%40s %.0f MB/s, %lld of %lld characters out\n", "", double(text.size()) / 1e3 / ours,
                    static_cast<long long>(kept), static_cast<long long>(text.size()));
    };
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Shape &shape : shapes)
        if (QLatin1String(shape.name).contains(only))
            measure(shape.name, repeated(shape.unit, size, shape.tail));
    if (only.isEmpty())
        measure("all shapes mixed", mixed);
    std::printf("slowest shape: %.1f ms for %.1f MB (goal: under 300 ms a megabyte)\n", worst,
                double(size) / (1024 * 1024));
    return worst < 300 * double(size) / (1024 * 1024) ? 0 : 1;
}
