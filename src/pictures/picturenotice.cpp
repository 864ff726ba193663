/*
 * Turns a reason a picture was refused into the user's text in the current language. pictureNotice
 * looks at the header alone and names a size only when the header marks the picture as too large;
 * pictureRefusalNotice maps each refusal kind to its message and sends every other case to the
 * damaged text.
 */
#include "picturenotice.h"

#include "l10n/applocalizations.h"
#include "pictures/imagecodec.h"

#include <QDir>

namespace zuvo {

QString pictureRefusalNotice(const ImageRefusal &why, const QString &name, const QByteArray &bytes,
                             const QString &otherwise)
{
    const AppLocalizations &t = L10n::instance().current();
    switch (why.kind) {
    case ImageRefusal::Kind::notAPicture:
        return t.pictureNotAPicture(name);
    case ImageRefusal::Kind::tooLarge: {
        // The refusal's own size where it carries one, else the size read from the header of the
        // bytes.
        const QSize size = why.size.isValid() ? why.size : readImageSize(bytes);
        return t.pictureTooLarge(name, QString::number(size.width()), QString::number(size.height()));
    }
    case ImageRefusal::Kind::busy:
        return t.pictureBusy(name);
    case ImageRefusal::Kind::none:
        // A kind of none with no `otherwise` text falls through to the damaged message.
        if (!otherwise.isEmpty())
            return otherwise;
        break;
    case ImageRefusal::Kind::damaged:
        break;
    }
    return t.pictureDamaged(name);
}

QString pictureUnwrittenNotice(const QString &name)
{
    return L10n::instance().current().pictureNoRoomToFinish(name, QDir::toNativeSeparators(QDir::tempPath()));
}

QString pictureNotice(const QByteArray &bytes, const QString &name, const QString &unreadable, ImageTarget target)
{
    const ImageRefusal why = imageRefusalFromHeader(bytes, target);
    // Every refusal other than too large is shown in the screen's own words.
    if (why.kind != ImageRefusal::Kind::tooLarge)
        return unreadable;
    return pictureRefusalNotice(why, name, bytes, unreadable);
}

} // namespace zuvo
