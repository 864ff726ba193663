// The Debian package as `make package` builds it: its files, its control
// fields and the references between its files, checked on a package built
// from this build tree.
#include "ui/uikit.h"
#include "features/update/updateservice.h"
#include "host/hostentry.h"

#include "support/tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

const QStringList kIconSizes = {"16", "22", "24", "32", "48", "64", "128", "256", "512"};

// What the installed program and the desktop need, and nothing else.
QSet<QString> expectedFiles()
{
    QSet<QString> files = {
        "/usr/bin/ZuvoPDFDesk",
        "/usr/bin/zuvo-pdf-thumbnailer",
        "/usr/share/applications/app.zuvopdf.ZuvoPDFDesk.desktop",
        "/usr/share/metainfo/app.zuvopdf.ZuvoPDFDesk.metainfo.xml",
        "/usr/share/thumbnailers/zuvo-pdf-desk.thumbnailer",
        "/usr/share/zuvo-pdf-desk/assets/images/logo.png",
        "/usr/share/zuvo-pdf-desk/assets/images/logo-128.png",
        "/usr/share/icons/hicolor/scalable/apps/zuvo-pdf-desk.svg",
        "/usr/share/doc/zuvo-pdf-desk/copyright",
        "/usr/share/doc/zuvo-pdf-desk/changelog.Debian.gz",
        "/usr/share/man/man1/ZuvoPDFDesk.1.gz",
        "/usr/share/man/man1/zuvo-pdf-thumbnailer.1.gz",
    };
    for (const QString &size : kIconSizes)
        files.insert("/usr/share/icons/hicolor/" + size + "x" + size + "/apps/zuvo-pdf-desk.png");
    return files;
}

struct Entry {
    QString mode;  // "-rwxr-xr-x"
    QString owner; // "root/root"
};

// `dpkg-deb -c`: path -> mode and owner, directories included.
QMap<QString, Entry> contentsOf(const QString &deb)
{
    const tools::Run listing = tools::run("dpkg-deb", {"--contents", deb});
    EXPECT_EQ(listing.exitCode, 0) << listing.err.constData();
    QMap<QString, Entry> entries;
    for (const QString &line : QString::fromUtf8(listing.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(QRegularExpression("\\s+"));
        EXPECT_EQ(columns.size(), 6) << line.toStdString(); // no spaces in our paths
        if (columns.size() < 6)
            continue;
        QString path = columns[5];
        path.remove(0, 1); // "./usr/..." -> "/usr/..."
        if (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        entries.insert(path, {columns[0], columns[1]});
    }
    return entries;
}

// Control fields, continuation lines joined.
QMap<QString, QString> controlOf(const QString &deb)
{
    const tools::Run fields = tools::run("dpkg-deb", {"--field", deb});
    EXPECT_EQ(fields.exitCode, 0) << fields.err.constData();
    QMap<QString, QString> control;
    QString last;
    for (const QString &line : QString::fromUtf8(fields.out).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(' ') && !last.isEmpty()) {
            control[last] += '\n' + line.trimmed();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            last = line.left(colon);
            control[last] = line.mid(colon + 1).trimmed();
        }
    }
    return control;
}

// Every package a relation field names, alternatives and versions aside.
QSet<QString> packagesNamed(const QString &field)
{
    QSet<QString> names;
    for (const QString &relation : field.split(QRegularExpression("[,|]"), Qt::SkipEmptyParts))
        names.insert(relation.trimmed().section(' ', 0, 0).section(':', 0, 0));
    return names;
}

// `Key=value` lines of a freedesktop entry's main group.
QMap<QString, QString> keyFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QMap<QString, QString> keys;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
        if (const qsizetype equals = line.indexOf('='); equals > 0 && !line.startsWith('#'))
            keys.insert(line.left(equals), line.mid(equals + 1));
    return keys;
}

// Id, licence, launchable and release versions of an AppStream file.
struct Metainfo {
    QString id;
    QString projectLicense;
    QString launchable;
    QStringList releases;
};

Metainfo metainfoOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    Metainfo info;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("id"))
            info.id = xml.readElementText();
        else if (xml.name() == QLatin1String("project_license"))
            info.projectLicense = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            info.launchable = xml.readElementText();
        else if (xml.name() == QLatin1String("release"))
            info.releases.append(xml.attributes().value("version").toString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return info;
}

// The Debian packages holding the QML modules the views import (directly
// or through another module), found by qmlimportscanner.
QSet<QString> qmlModulePackages()
{
    const QString qmlDir = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    const tools::Run scan = tools::run(QML_IMPORT_SCANNER,
                                       {"-rootPath", ZUVO_SOURCE_DIR "/src", "-importPath", qmlDir});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.constData();
    QStringList qmldirs;
    for (const QJsonValue &module : QJsonDocument::fromJson(scan.out).array()) {
        const QString name = module["name"].toString();
        const QString path = module["path"].toString();
        if (path.isEmpty()) {
            // Ours (linked in), or a style of another platform that Controls names.
            EXPECT_TRUE(name.startsWith("Zuvo") || name.startsWith("QtQuick.Controls."))
                << "QML module " << name.toStdString() << " is imported but not installed here";
            continue;
        }
        qmldirs.append(path + "/qmldir");
    }
    EXPECT_FALSE(qmldirs.isEmpty());
    const tools::Run owners = tools::run("dpkg", QStringList{"--search"} + qmldirs);
    EXPECT_EQ(owners.exitCode, 0) << "a QML module that no package installed: " << owners.err.constData();
    QSet<QString> packages;
    for (const QString &line : QString::fromUtf8(owners.out).split('\n', Qt::SkipEmptyParts))
        packages.insert(line.section(':', 0, 0));
    return packages;
}

// The paragraphs of a machine-readable copyright file, each as its fields
// (continuation lines joined with "\n").
QList<QMap<QString, QString>> copyrightParagraphs(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QMap<QString, QString>> paragraphs;
    for (const QString &text : QString::fromUtf8(file.readAll()).split("\n\n", Qt::SkipEmptyParts)) {
        QMap<QString, QString> fields;
        QString last;
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(' ') && !last.isEmpty())
                fields[last] += '\n' + line.trimmed();
            else if (const qsizetype colon = line.indexOf(':'); colon > 0)
                fields[last = line.left(colon)] = line.mid(colon + 1).trimmed();
        }
        paragraphs.append(fields);
    }
    return paragraphs;
}

// Whether a Files pattern of a copyright file matches `path`: `*` stands for
// any run of characters, slashes too, and `?` for one.
bool filesPatternMatches(const QString &pattern, const QString &path)
{
    QString expression;
    for (const QChar c : pattern)
        expression += c == '*' ? QStringLiteral(".*") : c == '?' ? QStringLiteral(".") : QRegularExpression::escape(c);
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(path).hasMatch();
}

// The fonts built into the engine archive, by family (their folder in the
// engine's tree): each member `<file>.o` that defines
// `_binary_resources_fonts_<family>_..._start` is the font
// resources/fonts/<family>/<file>, given here under mupdf/ as the copyright
// file has it.
QMap<QString, QStringList> engineFonts()
{
    const tools::Run symbols = tools::run("nm", {"--defined-only", ZUVO_ENGINE_ARCHIVE});
    EXPECT_EQ(symbols.exitCode, 0) << symbols.err.constData();
    const QRegularExpression fontSymbol(R"( _binary_resources_fonts_([A-Za-z0-9]+)_\S*_start$)");
    QMap<QString, QStringList> fonts;
    QString member;
    for (const QString &line : QString::fromUtf8(symbols.out).split('\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1String(".o:")))
            member = line.chopped(3);
        else if (const QRegularExpressionMatch font = fontSymbol.match(line); font.hasMatch())
            fonts[font.captured(1)].append("mupdf/resources/fonts/" + font.captured(1) + '/' + member);
    }
    return fonts;
}

// A file the program holds as a Qt resource: its path in the program (without
// the ":/") and the file it was built from.
struct Resource {
    QString path;
    QString builtFrom;
};

// The app's resources that come from outside our source and build trees (the
// fonts copied from Debian's font packages), read from the resource lists
// the build hands to rcc.
QList<Resource> foreignResources()
{
    QList<Resource> resources;
    QDirIterator lists(ZUVO_BUILD_DIR "/src", {"*.qrc"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (lists.hasNext()) {
        QFile file(lists.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        QXmlStreamReader xml(&file);
        QString prefix;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("qresource")) {
                prefix = xml.attributes().value("prefix").toString();
            } else if (xml.name() == QLatin1String("file")) {
                const QString alias = xml.attributes().value("alias").toString();
                const QString source = QDir::cleanPath(QDir(QFileInfo(file).absolutePath()).absoluteFilePath(xml.readElementText()));
                if (source.startsWith(ZUVO_SOURCE_DIR "/") || source.startsWith(ZUVO_BUILD_DIR "/"))
                    continue;
                const QString path = QDir::cleanPath(prefix + '/' + (alias.isEmpty() ? QFileInfo(source).fileName() : alias));
                resources.append({path.mid(path.startsWith('/') ? 1 : 0), source});
            }
        }
        EXPECT_FALSE(xml.hasError()) << file.fileName().toStdString() << ": " << xml.errorString().toStdString();
    }
    return resources;
}

// The installed package that holds `path`, and its source package; "" when
// none does.
std::pair<QString, QString> packageHolding(const QString &path)
{
    const QString owner = QString::fromUtf8(tools::run("dpkg-query", {"--search", path}).out).section(':', 0, 0);
    if (owner.isEmpty())
        return {};
    return {owner, QString::fromUtf8(tools::run("dpkg-query", {"--show", "--showformat=${source:Package}", owner}).out)};
}

// The archives of other packages the program is linked from: those on its
// link line (as the build tool runs it) outside the build folder, and those
// the build renames before it links them.
QStringList linkedArchives()
{
    QStringList archives;
    for (const QString &renamed : QString(ZUVO_RENAMED_ARCHIVES).split(':', Qt::SkipEmptyParts))
        archives.append(QFileInfo(renamed).canonicalFilePath());
    QString linkLine;
    QFile ninja(ZUVO_BUILD_DIR "/build.ninja");
    QFile make(ZUVO_BUILD_DIR "/src/CMakeFiles/ZuvoPDFDesk.dir/link.txt");
    if (ninja.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromUtf8(ninja.readAll()).split('\n'))
            if (line.startsWith("build src/ZuvoPDFDesk:"))
                linkLine = line;
    } else if (make.open(QIODevice::ReadOnly)) {
        linkLine = QString::fromUtf8(make.readAll());
    }
    EXPECT_FALSE(linkLine.isEmpty()) << "the program's link line was not found";
    for (const QString &word : linkLine.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        if (word.startsWith('/') && word.endsWith(".a") && !word.startsWith(ZUVO_BUILD_DIR "/"))
            archives.append(QFileInfo(word).canonicalFilePath());
    archives.removeDuplicates();
    return archives;
}

// The source package names of a Built-Using field, in order.
QStringList sourcesNamed(const QString &builtUsing)
{
    QStringList names;
    for (const QString &entry : builtUsing.split(',', Qt::SkipEmptyParts))
        names.append(entry.trimmed().section(' ', 0, 0));
    return names;
}

// `gzip -dc`: the text of a compressed file, or "" when it is not one.
QByteArray gunzip(const QString &path)
{
    const tools::Run run = tools::run("gzip", {"-dc", path});
    EXPECT_EQ(run.exitCode, 0) << path.toStdString() << run.err.constData();
    return run.out;
}

QStringList missingTools()
{
    QStringList missing;
    for (const char *tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps", "file", "nm", "desktop-file-validate", "appstreamcli"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing.append(QString::fromLatin1(tool));
    QProcess cpack;
    cpack.start(CPACK_COMMAND, {"--help"});
    if (!cpack.waitForFinished(60000) || !cpack.readAllStandardOutput().contains("\n  DEB "))
        missing.append("CPack's DEB generator");
    return missing;
}

} // namespace

TEST(DebianPackage, HoldsWhatTheInstalledProgramNeeds)
{
    if (const QStringList missing = missingTools(); !missing.isEmpty())
        GTEST_SKIP() << "no Debian package built: missing " << missing.join(", ").toStdString();

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess cpack;
    cpack.setProcessChannelMode(QProcess::MergedChannels);
    // Uncompressed: the same files, built in half the time.
    cpack.start(CPACK_COMMAND, {"--config", ZUVO_BUILD_DIR "/CPackConfig.cmake", "-B", out.path(), "-D",
                                "CPACK_DEBIAN_COMPRESSION_TYPE=none"});
    // A hang guard only: the package is built in well under a minute.
    ASSERT_TRUE(cpack.waitForFinished(600000));
    ASSERT_EQ(cpack.exitCode(), 0) << cpack.readAll().constData();

    // Named as the update window names what it downloads.
    const QString fileName = zuvo::UpdateService::fileName(zuvo::UiKit::version());
    const QStringList debs = QDir(out.path()).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs, QStringList{fileName});
    const QString deb = out.filePath(fileName);

    // Control: this version and build, this machine, libraries and the rest.
    QMap<QString, QString> control = controlOf(deb);
    EXPECT_EQ(control["Package"], "zuvo-pdf-desk");
    // The "-1" revision: a packaged version, with a changelog.Debian.gz.
    EXPECT_EQ(control["Version"], zuvo::UiKit::version() + '+' + QString::number(zuvo::UiKit::buildNumber()) + "-1");
    // Built-Using: the source package and exact version of the engine linked
    // in, then what Debian built into the engine (its fonts) as the engine
    // package's own Built-Using lists it.
    const QString engineOwner = QString::fromUtf8(
        tools::run("dpkg-query", {"--search", QFileInfo(ZUVO_ENGINE_ARCHIVE).canonicalFilePath()}).out).section(':', 0, 0);
    ASSERT_FALSE(engineOwner.isEmpty());
    const QString engineSource = QString::fromUtf8(
        tools::run("dpkg-query", {"--show", "--showformat=${source:Package} (= ${source:Version})", engineOwner}).out);
    EXPECT_TRUE(engineSource.contains(QRegularExpression(R"(^\S+ \(= \S+\)$)"))) << engineSource.toStdString();
    const QString builtIntoEngine =
        QString::fromUtf8(tools::run("dpkg-query", {"--show", "--showformat=${Built-Using}", engineOwner}).out);
    QStringList builtUsing{engineSource};
    for (const QString &entry : builtIntoEngine.split(',', Qt::SkipEmptyParts))
        if (entry.trimmed().section(' ', 0, 0) != engineSource.section(' ', 0, 0))
            builtUsing.append(entry.trimmed());
    EXPECT_EQ(control["Built-Using"], builtUsing.join(", "));
    const QStringList fontSources = sourcesNamed(builtUsing.mid(1).join(','));
    EXPECT_EQ(control["Architecture"], QString::fromUtf8(tools::run("dpkg", {"--print-architecture"}).out.trimmed()));
    const QSet<QString> depends = packagesNamed(control["Depends"]);
    const QSet<QString> recommends = packagesNamed(control["Recommends"]);
    struct Needed {
        const char *package;
        const char *why;
        const QSet<QString> *field;
    };
    const Needed needed[] = {
        {"libc6", "libraries by dpkg-shlibdeps", &depends},
        {"libqt6quick6", "libraries by dpkg-shlibdeps", &depends},
        {"libtesseract5", "libraries by dpkg-shlibdeps", &depends},
        {"tesseract-ocr-eng", "text recognition in English", &depends},
        {"tesseract-ocr-spa", "text recognition in Spanish", &depends},
        {"chromium-headless-shell", "web page to PDF, optional", &recommends},
    };
    for (const Needed &n : needed)
        EXPECT_TRUE(n.field->contains(n.package)) << n.package << " (" << n.why << ") in " << control["Depends"].toStdString()
                                                  << " / " << control["Recommends"].toStdString();
    for (const QString &package : qmlModulePackages())
        EXPECT_TRUE(depends.contains(package)) << "QML module package " << package.toStdString() << " not in Depends";

    // Files: exactly the expected ones, under /usr, owned by root, with
    // programs executable and data read-only.
    const QMap<QString, Entry> entries = contentsOf(deb);
    QSet<QString> files;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const bool isDir = it->mode.startsWith('d');
        EXPECT_EQ(it->owner, "root/root") << it.key().toStdString();
        EXPECT_TRUE(it.key() == "/" || it.key() == "/usr" || it.key().startsWith("/usr/")) << it.key().toStdString();
        if (isDir) {
            EXPECT_EQ(it->mode, "drwxr-xr-x") << it.key().toStdString();
            continue;
        }
        files.insert(it.key());
        EXPECT_EQ(it->mode, it.key().startsWith("/usr/bin/") ? "-rwxr-xr-x" : "-rw-r--r--") << it.key().toStdString();
    }
    const QSet<QString> expected = expectedFiles();
    for (const QString &path : expected - files)
        ADD_FAILURE() << "missing from the package: " << path.toStdString();
    for (const QString &path : files - expected)
        ADD_FAILURE() << "not expected in the package: " << path.toStdString();
    // An icon added to the sources is installed too.
    QDirIterator icons(ZUVO_SOURCE_DIR "/assets/icons", QDir::Files, QDirIterator::Subdirectories);
    while (icons.hasNext())
        EXPECT_TRUE(files.contains("/usr/share/icons/hicolor/scalable/apps/" + QFileInfo(icons.next()).fileName()))
            << icons.filePath().toStdString();

    QTemporaryDir root;
    const tools::Run extract = tools::run("dpkg-deb", {"--extract", deb, root.path()});
    ASSERT_EQ(extract.exitCode, 0) << extract.err.constData();
    const QDir tree(root.path());
    for (const QString &size : kIconSizes) {
        const QImage png(tree.filePath("usr/share/icons/hicolor/" + size + "x" + size + "/apps/zuvo-pdf-desk.png"));
        EXPECT_EQ(png.size(), QSize(size.toInt(), size.toInt())) << size.toStdString();
    }

    // The entries name what the package holds: the program, the icon, the
    // window's desktop-file name, the thumbnailer, this release.
    const QString desktopPath = "usr/share/applications/app.zuvopdf.ZuvoPDFDesk.desktop";
    QMap<QString, QString> desktop = keyFile(tree.filePath(desktopPath));
    EXPECT_TRUE(files.contains("/usr/bin/" + desktop["Exec"].section(' ', 0, 0))) << desktop["Exec"].toStdString();
    EXPECT_TRUE(files.contains("/usr/share/icons/hicolor/scalable/apps/" + desktop["Icon"] + ".svg"));
    EXPECT_TRUE(desktop["MimeType"].split(';').contains("application/pdf"));
    zuvo::applyWindowIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(desktopPath).fileName());
    const Metainfo metainfo = metainfoOf(tree.filePath("usr/share/metainfo/app.zuvopdf.ZuvoPDFDesk.metainfo.xml"));
    EXPECT_EQ(metainfo.id + ".desktop", QFileInfo(desktopPath).fileName());
    EXPECT_EQ(metainfo.launchable, QFileInfo(desktopPath).fileName());
    EXPECT_TRUE(metainfo.releases.contains(zuvo::UiKit::version())) << metainfo.releases.join(' ').toStdString();
    EXPECT_EQ(metainfo.projectLicense, "AGPL-3.0-or-later");
    EXPECT_EQ(desktop["StartupNotify"], "true");

    // copyright: machine-readable; ours AGPL-3+; the engine with its own
    // licences, and every licence it names spelled out in the file.
    const QList<QMap<QString, QString>> copyright =
        copyrightParagraphs(tree.filePath("usr/share/doc/zuvo-pdf-desk/copyright"));
    ASSERT_GE(copyright.size(), 3);
    EXPECT_EQ(copyright[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_TRUE(copyright[0]["Comment"].contains(engineOwner)) << copyright[0]["Comment"].toStdString();
    QMap<QString, QString> licenceOf; // Files -> License
    QSet<QString> named, spelledOut;
    for (const auto &paragraph : copyright.mid(1)) {
        const QString licence = paragraph["License"];
        if (paragraph.contains("Files")) {
            licenceOf[paragraph["Files"]] = licence.section('\n', 0, 0);
            if (!licence.contains('\n'))
                named.insert(licence);
        } else if (licence.contains('\n')) {
            spelledOut.insert(licence.section('\n', 0, 0));
        }
    }
    EXPECT_EQ(licenceOf["*"], "AGPL-3+");
    EXPECT_EQ(licenceOf["mupdf/*"], "AGPL-3+");
    for (const QString &licence : named)
        EXPECT_TRUE(spelledOut.contains(licence) || QFileInfo::exists("/usr/share/common-licenses/" + licence))
            << licence.toStdString() << " is named but its text is not in the file";
    // ...and every licence text the file holds is one a paragraph refers to
    // ("X or Y", "X with Z exception" refer to X).
    QSet<QString> referred;
    for (const auto &paragraph : copyright.mid(1))
        if (paragraph.contains("Files"))
            for (const QString &part : paragraph["License"].section('\n', 0, 0).split(
                     QRegularExpression(R"(\s+(or|and)\s+|,\s*)"), Qt::SkipEmptyParts))
                referred.insert(part.section(QLatin1String(" with "), 0, 0).trimmed());
    for (const QString &licence : spelledOut)
        EXPECT_TRUE(referred.contains(licence)) << "the text of " << licence.toStdString() << " serves no paragraph";

    // Every library linked in statically is named where the file says so,
    // and has paragraphs of its own (its files under its source's name): no
    // library is shipped under our "Files: *".
    const QStringList archives = linkedArchives();
    EXPECT_GE(archives.size(), 3) << archives.join(' ').toStdString(); // the engine's two, libwebp's
    for (const QString &archive : archives) {
        const auto [owner, source] = packageHolding(archive);
        ASSERT_FALSE(owner.isEmpty()) << archive.toStdString() << " comes from no Debian package";
        EXPECT_TRUE(copyright[0]["Comment"].simplified().contains(owner))
            << archive.toStdString() << ": " << owner.toStdString() << " is not named";
        EXPECT_TRUE(std::any_of(copyright.begin() + 1, copyright.end(), [&](const auto &paragraph) {
            return paragraph["Files"].startsWith(source + "/");
        })) << archive.toStdString() << ": no paragraph for the files of " << source.toStdString();
    }

    // The fonts built into the engine: each family falls under paragraphs
    // (the last that matches, as the format reads) that name a font package
    // of Built-Using and a licence whose text is in the file. A paragraph of
    // fonts governs some font, so none outlives the engine's fonts.
    const QMap<QString, QStringList> fonts = engineFonts();
    EXPECT_GE(fonts.size(), 5) << "font families found in " << ZUVO_ENGINE_ARCHIVE;
    EXPECT_FALSE(fontSources.isEmpty()) << "the engine's Built-Using names no font package";
    const QRegularExpression fromPackage(R"(Debian's\s+([a-z0-9][a-z0-9.+-]+))");
    const auto packageOf = [&](const QMap<QString, QString> &paragraph) {
        const QString named = fromPackage.match(paragraph["Comment"]).captured(1);
        return fontSources.contains(named) ? named : QString();
    };
    QMap<qsizetype, int> fontsUnder; // paragraph -> fonts it governs
    for (auto family = fonts.cbegin(); family != fonts.cend(); ++family) {
        QSet<QString> failures;
        for (const QString &font : *family) {
            qsizetype governing = -1;
            for (qsizetype i = 1; i < copyright.size(); ++i)
                for (const QString &pattern : copyright[i]["Files"].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                    if (filesPatternMatches(pattern, font))
                        governing = i;
            if (governing < 0) {
                failures.insert(font + " falls under no paragraph");
                continue;
            }
            ++fontsUnder[governing];
            const QMap<QString, QString> &paragraph = copyright[governing];
            const QString licence = paragraph["License"].section('\n', 0, 0);
            if (packageOf(paragraph).isEmpty())
                failures.insert(font + " falls under " + paragraph["Files"] + " (" + licence
                                + "), which names no font package of Built-Using");
            else if (!paragraph["License"].contains('\n') && !spelledOut.contains(licence)
                     && !QFileInfo::exists("/usr/share/common-licenses/" + licence))
                failures.insert(font + ": the text of " + licence + " is not in the file");
        }
        EXPECT_TRUE(failures.isEmpty()) << "font family " << family.key().toStdString() << ":\n"
                                        << QStringList(failures.values()).join('\n').toStdString();
    }
    QSet<QString> sourcesWithFonts;
    for (qsizetype i = 1; i < copyright.size(); ++i) {
        const bool governs = fontsUnder.value(i) > 0;
        if (governs && !packageOf(copyright[i]).isEmpty())
            sourcesWithFonts.insert(packageOf(copyright[i]));
        if (copyright[i]["Files"].startsWith("mupdf/") && fromPackage.match(copyright[i]["Comment"]).hasMatch()) {
            EXPECT_TRUE(governs && !packageOf(copyright[i]).isEmpty())
                << copyright[i]["Files"].toStdString() << " is a paragraph of no font of the engine";
        }
    }
    for (const QString &source : fontSources)
        EXPECT_TRUE(sourcesWithFonts.contains(source)) << "no font of Built-Using's " << source.toStdString()
                                                       << " is named in the copyright file";

    // Each pattern is named once: a second paragraph for it would tell two
    // licences for the same files.
    QMap<QString, int> patternCount;
    for (qsizetype i = 1; i < copyright.size(); ++i)
        for (const QString &pattern : copyright[i]["Files"].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            ++patternCount[pattern];
    for (auto it = patternCount.cbegin(); it != patternCount.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " is named by more than one paragraph";

    // The licence a package's own copyright file gives its files ("Files: *"),
    // or "" when it is not installed here or not machine-readable.
    const auto theirLicenceOf = [](const QString &binaryPackage) {
        const QString theirFile = "/usr/share/doc/" + binaryPackage + "/copyright";
        QString theirLicence;
        if (QFileInfo::exists(theirFile))
            for (const auto &paragraph : copyrightParagraphs(theirFile))
                if (paragraph["Files"] == "*")
                    theirLicence = paragraph["License"].section('\n', 0, 0);
        return theirLicence;
    };
    const auto agrees = [](const QMap<QString, QString> &paragraph, const QString &theirLicence) {
        return paragraph["License"].section('\n', 0, 0) == theirLicence
               || paragraph["Comment"].contains(QRegularExpression("names\\s+this\\s+licence\\s+"
                                                                   + QRegularExpression::escape(theirLicence) + "\\b"));
    };

    // What the program holds as resources from Debian's font packages: each
    // file under a paragraph of its own (not ours) that names the package it
    // came from, with a licence whose text is in the file and that agrees with
    // the package's own copyright file.
    const QList<Resource> resources = foreignResources();
    EXPECT_GE(resources.size(), 9) << "resources from outside the source tree, in " ZUVO_BUILD_DIR "/src";
    for (const Resource &resource : resources) {
        const std::string what = resource.path.toStdString() + " (from " + resource.builtFrom.toStdString() + ")";
        qsizetype governing = -1;
        for (qsizetype i = 1; i < copyright.size(); ++i)
            for (const QString &pattern : copyright[i]["Files"].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                if (filesPatternMatches(pattern, resource.path))
                    governing = i;
        if (governing <= 1 || copyright[governing]["Files"] == "*") {
            ADD_FAILURE() << what << " has no paragraph of its own in the copyright file";
            continue;
        }
        const QMap<QString, QString> &paragraph = copyright[governing];
        const auto [owner, source] = packageHolding(resource.builtFrom);
        ASSERT_FALSE(source.isEmpty()) << what << " comes from no installed package";
        EXPECT_EQ(fromPackage.match(paragraph["Comment"]).captured(1), source) << what;
        const QString licence = paragraph["License"].section('\n', 0, 0);
        EXPECT_TRUE(paragraph["License"].contains('\n') || spelledOut.contains(licence)
                    || QFileInfo::exists("/usr/share/common-licenses/" + licence))
            << what << ": the text of " << licence.toStdString() << " is not in the file";
        if (const QString theirs = theirLicenceOf(owner); !theirs.isEmpty()) {
            EXPECT_TRUE(agrees(paragraph, theirs)) << what << ": " << owner.toStdString() << " says " << theirs.toStdString();
        }
    }

    // The pictures drawn at build time from those fonts' glyphs (the art the
    // program holds and the logos the package installs): each under a
    // paragraph of its own (not ours) that names the package of every font
    // they are drawn from, with a licence whose text is in the file and that
    // agrees with each of those packages' own copyright files.
    const QDir artFolder(ZUVO_BUILD_DIR "/src/assets/images");
    QSet<QString> art;
    QDirIterator drawn(artFolder.path(), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (drawn.hasNext())
        art.insert("assets/images/" + artFolder.relativeFilePath(drawn.next()));
    const QString installedArt = "/usr/share/zuvo-pdf-desk/";
    for (const QString &path : files) {
        if (path.startsWith(installedArt)) {
            EXPECT_TRUE(art.contains(path.mid(installedArt.size()))) << path.toStdString() << " is no drawn picture";
        }
    }
    EXPECT_TRUE(art.contains("assets/images/logo.png")) << "no art drawn in " << artFolder.path().toStdString();
    const QStringList artFonts = QString(ZUVO_ART_FONTS).split(':', Qt::SkipEmptyParts);
    EXPECT_FALSE(artFonts.isEmpty());
    QSet<qsizetype> artParagraphs;
    for (const QString &picture : art) {
        qsizetype governing = -1;
        for (qsizetype i = 1; i < copyright.size(); ++i)
            for (const QString &pattern : copyright[i]["Files"].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                if (filesPatternMatches(pattern, picture))
                    governing = i;
        if (governing <= 1 || copyright[governing]["Files"] == "*")
            ADD_FAILURE() << picture.toStdString() << " has no paragraph of its own in the copyright file";
        else
            artParagraphs.insert(governing);
    }
    for (const qsizetype i : artParagraphs) {
        const QMap<QString, QString> &paragraph = copyright[i];
        const QString licence = paragraph["License"].section('\n', 0, 0);
        EXPECT_TRUE(paragraph["License"].contains('\n') || spelledOut.contains(licence)
                    || QFileInfo::exists("/usr/share/common-licenses/" + licence))
            << paragraph["Files"].toStdString() << ": the text of " << licence.toStdString() << " is not in the file";
        QSet<QString> namedPackages;
        for (auto named = fromPackage.globalMatch(paragraph["Comment"]); named.hasNext();)
            namedPackages.insert(named.next().captured(1));
        for (const QString &font : artFonts) {
            const auto [owner, source] = packageHolding(font);
            ASSERT_FALSE(source.isEmpty()) << font.toStdString() << " comes from no installed package";
            EXPECT_TRUE(namedPackages.contains(source))
                << paragraph["Files"].toStdString() << " does not name " << source.toStdString() << ", the package of "
                << font.toStdString();
            if (const QString theirs = theirLicenceOf(owner); !theirs.isEmpty()) {
                EXPECT_TRUE(agrees(paragraph, theirs)) << paragraph["Files"].toStdString() << ": " << owner.toStdString()
                                                       << " says " << theirs.toStdString();
            }
        }
    }

    // Where a font package is installed here, its own copyright file agrees:
    // the licence of its fonts is ours, by name or in our paragraph's comment.
    const tools::Run installed =
        tools::run("dpkg-query", {"--show", "--showformat=${source:Package} ${Package} ${db:Status-Status}\n"});
    for (const QString &line : QString::fromUtf8(installed.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ');
        if (fields.size() != 3 || fields[2] != "installed" || !fontSources.contains(fields[0]))
            continue;
        const QString theirLicence = theirLicenceOf(fields[1]);
        if (theirLicence.isEmpty())
            continue;
        for (qsizetype i = 1; i < copyright.size(); ++i) {
            if (packageOf(copyright[i]) == fields[0]) {
                EXPECT_TRUE(agrees(copyright[i], theirLicence))
                    << copyright[i]["Files"].toStdString() << ": " << fields[1].toStdString() << " says "
                    << theirLicence.toStdString();
            }
        }
    }

    // The changelog is of this version; the manual pages are real pages.
    EXPECT_TRUE(gunzip(tree.filePath("usr/share/doc/zuvo-pdf-desk/changelog.Debian.gz"))
                    .startsWith("zuvo-pdf-desk (" + control["Version"].toUtf8() + ") "));
    for (const char *program : {"ZuvoPDFDesk", "zuvo-pdf-thumbnailer"}) {
        const QByteArray page = gunzip(tree.filePath("usr/share/man/man1/" + QString::fromLatin1(program) + ".1.gz"));
        EXPECT_TRUE(page.startsWith(".TH ") && page.contains(".SH NAME") && page.contains(".SH SYNOPSIS"))
            << program;
    }
    // The program's page names what the user may set and find on disk.
    const QByteArray page = gunzip(tree.filePath("usr/share/man/man1/ZuvoPDFDesk.1.gz"));
    for (const char *named : {"ZUVO_IMAGE_MEMORY_LIMIT_MB", "preferences.json.damaged\\-"})
        EXPECT_TRUE(page.contains(named)) << named;
    QMap<QString, QString> thumbnailer = keyFile(tree.filePath("usr/share/thumbnailers/zuvo-pdf-desk.thumbnailer"));
    EXPECT_EQ(thumbnailer["TryExec"], "/usr/bin/zuvo-pdf-thumbnailer");
    EXPECT_EQ(thumbnailer["Exec"].section(' ', 0, 0), "/usr/bin/zuvo-pdf-thumbnailer");

    // No file points into the build tree or the staging folder.
    for (const QString &path : files) {
        QFile file(tree.filePath(path.mid(1)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(ZUVO_BUILD_DIR)) << path.toStdString();
        EXPECT_FALSE(bytes.contains("_CPack_Packages")) << path.toStdString();
    }

    // The desktop's own validators accept both entries.
    const tools::Run desktopCheck = tools::run("desktop-file-validate", {tree.filePath(desktopPath)});
    EXPECT_EQ(desktopCheck.exitCode, 0);
    EXPECT_EQ(desktopCheck.out + desktopCheck.err, QByteArray());
    const tools::Run appstream = tools::run(
        "appstreamcli", {"validate", "--no-net", tree.filePath("usr/share/metainfo/app.zuvopdf.ZuvoPDFDesk.metainfo.xml")});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.out.constData() << appstream.err.constData();
}

// The build number CI gives on the command line reaches the build (and with
// it the program and the package version); without one, the source's counts.
TEST(BuildNumber, CommandLineSetsItAndANonNumberFailsTheConfigure)
{
    QTemporaryDir probe;
    ASSERT_TRUE(probe.isValid());
    QFile lists(probe.filePath("CMakeLists.txt"));
    ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
    lists.write("cmake_minimum_required(VERSION 3.25)\nproject(probe NONE)\n"
                "include(\"" ZUVO_SOURCE_DIR "/cmake/BuildNumber.cmake\")\n"
                "message(STATUS \"build number <${ZUVO_BUILD_NUMBER}>\")\n");
    lists.close();
    const auto configure = [&](const QString &folder, const QStringList &options) -> std::optional<QString> {
        const tools::Run run = tools::run(ZUVO_CMAKE_COMMAND, QStringList{"-S", probe.path(), "-B",
                                                                          probe.filePath(folder)} + options);
        const QRegularExpressionMatch number =
            QRegularExpression("build number <([^>]*)>").match(QString::fromUtf8(run.out));
        if (run.exitCode != 0 || !number.hasMatch())
            return std::nullopt;
        return number.captured(1);
    };
    const std::optional<QString> source = configure("plain", {});
    ASSERT_TRUE(source.has_value());
    EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(*source).hasMatch()) << source->toStdString();

    const struct {
        const char *why;
        QStringList options;
        std::optional<QString> number; // none: the configure fails
    } cases[] = {
        {"given", {"-DZUVO_BUILD_NUMBER=14"}, "14"},
        {"empty is the source's", {"-DZUVO_BUILD_NUMBER="}, *source},
        {"not a number", {"-DZUVO_BUILD_NUMBER=14a"}, std::nullopt},
        {"negative", {"-DZUVO_BUILD_NUMBER=-1"}, std::nullopt},
        {"past an int", {"-DZUVO_BUILD_NUMBER=9999999999"}, std::nullopt},
    };
    int folder = 0;
    for (const auto &c : cases)
        EXPECT_EQ(configure(QString::number(++folder), c.options), c.number) << c.why;
}
