/*
 * Turns dialog picks into PickedFile values. pickFile and pickFiles open the dialog through
 * m_dialogs with a filter from nameFilter, then map each returned URL to a display name, a local
 * path when there is one, and the URL. readBytes later reads the file from that path, or from Qt's
 * resource system for a qrc URL.
 */
#include "filechooser.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace zuvo {
namespace {

// "pdf" -> "*.[pP][dD][fF]": file systems here tell letter case apart.
QString anyCasePattern(const QString &extension)
{
    QString pattern = QStringLiteral("*.");
    for (QChar c : extension) {
        // Characters without case, such as digits, go in as they are; "mp3" gives "*.[mM][pP]3".
        if (c.toLower() == c.toUpper())
            pattern += c;
        else
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    }
    return pattern;
}

PickedFile picked(const QUrl &url)
{
    if (url.isLocalFile())
        return {QFileInfo(url.toLocalFile()).fileName(), url.toLocalFile(), url};
    // A non-local URL keeps an empty path, so readBytes must rely on the URL's scheme.
    return {url.fileName(), {}, url};
}

} // namespace

QByteArray PickedFile::readBytes() const
{
    // The path comes first; a qrc URL becomes ":" plus its path, so "qrc:/a.pdf" opens ":/a.pdf".
    // Any other URL leaves no file name and throws below.
    QFile file(!path.isEmpty() ? path
               : url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path()
                                                       : QString());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + name.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

QString FileChooser::nameFilter(FileType type, const QStringList &allowedExtensions)
{
    static const QStringList images{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                                    QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp")};
    // For images the caller's extensions are ignored and the fixed list is used.
    const QStringList &extensions = type == FileType::image ? images : allowedExtensions;
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << anyCasePattern(extension);
    // For example, the image filter reads "Images (*.[bB][mM][pP] *.[gG][iI][fF] …)".
    return (type == FileType::image ? QStringLiteral("Images (") : QStringLiteral("Files ("))
           + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QFuture<std::optional<PickedFile>> FileChooser::pickFile(FileType type, const QStringList &allowedExtensions)
{
    return m_dialogs.openFiles({QStringLiteral("Select File"), nameFilter(type, allowedExtensions), false})
        .then([](const QList<QUrl> &urls) {
            // The false flag asks for a single file. An empty URL list maps to nullopt, and only
            // the first URL is used.
            return urls.isEmpty() ? std::nullopt : std::optional<PickedFile>(picked(urls.first()));
        });
}

QFuture<QList<PickedFile>> FileChooser::pickFiles(FileType type, const QStringList &allowedExtensions)
{
    // The same dialog, allowing many files; an empty list stays empty.
    return m_dialogs.openFiles({QStringLiteral("Select File"), nameFilter(type, allowedExtensions), true})
        .then([](const QList<QUrl> &urls) {
            QList<PickedFile> files;
            for (const QUrl &url : urls)
                files << picked(url);
            return files;
        });
}

} // namespace zuvo
