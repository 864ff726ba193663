/*
 * Builds file-dialog filters and turns the chosen URLs into picked files. nameFilter labels
 * extensions by kind in the interface language. The pick methods open the dialogs with that filter
 * and map each URL to a name, a local path (empty for non-local URLs) and the URL. readBytes later
 * reads that path or a qrc resource.
 */
#include "filechooser.h"

#include "l10n/applocalizations.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace zuvo {
namespace {

// The words for files of one extension (lower case) in the interface language.
QString kindOf(const AppLocalizations &t, const QString &extension)
{
    // Wider than nameFilter's image list, so tif, tiff and heic are labelled as images when
    // allowed explicitly.
    static const QStringList images{QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("jpeg"),
                                    QStringLiteral("jpg"), QStringLiteral("png"),  QStringLiteral("webp"),
                                    QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic")};
    if (extension == QLatin1String("pdf"))
        return t.fileTypePdf();
    if (images.contains(extension))
        return t.fileTypeImages();
    if (extension == QLatin1String("txt") || extension == QLatin1String("md"))
        return t.fileTypeText();
    if (extension == QLatin1String("docx"))
        return t.fileTypeWord();
    if (extension == QLatin1String("xlsx"))
        return t.fileTypeExcel();
    if (extension == QLatin1String("pptx"))
        return t.fileTypePowerPoint();
    // Unknown extensions are shown upper-cased, so "csv" is passed as "CSV".
    return t.fileTypeOther(extension.toUpper());
}

PickedFile picked(const QUrl &url)
{
    if (url.isLocalFile())
        return {QFileInfo(url.toLocalFile()).fileName(), url.toLocalFile(), url};
    // A non-local URL gets no path, so readBytes later relies on the URL scheme.
    return {url.fileName(), {}, url};
}

} // namespace

QByteArray PickedFile::readBytes() const
{
    // A qrc URL becomes a ":" resource path. Any other non-local URL leaves the name empty and
    // throws below.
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
    const AppLocalizations &t = L10n::instance().current();
    // For images the fixed list replaces allowedExtensions entirely.
    const QStringList &extensions = type == FileType::image ? images : allowedExtensions;
    // No extensions at all means an all-files filter.
    if (extensions.isEmpty())
        return t.fileTypeAll() + QStringLiteral(" (*)");
    QStringList kinds, patterns;
    for (const QString &extension : extensions) {
        const QString lower = extension.toLower();
        // Kinds are deduplicated, so png and jpg add only one images entry.
        if (const QString kind = kindOf(t, lower); !kinds.contains(kind))
            kinds << kind;
        patterns << QStringLiteral("*.") + lower;
    }
    // Example: pdf and png give two kinds, so the label is the supported-files text with "(*.pdf
    // *.png)".
    const QString label = kinds.size() == 1           ? kinds.first()
                          : type == FileType::image ? t.fileTypeImages()
                                                    : t.fileTypeSupported();
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QFuture<std::optional<PickedFile>> FileChooser::pickFile(FileType type, const QStringList &allowedExtensions)
{
    return m_dialogs.openFiles({QStringLiteral("Select File"), nameFilter(type, allowedExtensions), false})
        .then([](const QList<QUrl> &urls) {
            // Only the first URL is used; an empty list means cancelled.
            return urls.isEmpty() ? std::nullopt : std::optional<PickedFile>(picked(urls.first()));
        });
}

QFuture<QList<PickedFile>> FileChooser::pickFiles(FileType type, const QStringList &allowedExtensions)
{
    // Multiple selection; every URL is kept in the dialog's order.
    return m_dialogs.openFiles({QStringLiteral("Select File"), nameFilter(type, allowedExtensions), true})
        .then([](const QList<QUrl> &urls) {
            QList<PickedFile> files;
            for (const QUrl &url : urls)
                files << picked(url);
            return files;
        });
}

} // namespace zuvo
