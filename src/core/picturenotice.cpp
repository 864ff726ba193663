/*
 * Turns an image refusal into a localized notice. pictureNotice reads only the header and speaks
 * only about size; every other verdict from the header gets the caller's own text.
 */
#include "picturenotice.h"

#include "applocalizations.h"
#include "core/imagecodec.h"

namespace zuvo {

QString pictureNotice(const QByteArray &bytes, const QString &name, const QString &unreadable, ImageTarget target)
{
    const ImageRefusal why = imageRefusalFromHeader(bytes, target);
    // Every verdict except tooLarge, including notAPicture and damaged, returns the caller's
    // unreadable text.
    if (why.kind != ImageRefusal::Kind::tooLarge)
        return unreadable;
    return refusalNotice(why, name, unreadable);
}

QString refusalNotice(const ImageRefusal &why, const QString &name, const QString &otherwise)
{
    const AppLocalizations &t = L10n::instance().current();
    switch (why.kind) {
    case ImageRefusal::Kind::none:
        break;
    case ImageRefusal::Kind::notAPicture:
        return t.pictureNotRead(name);
    case ImageRefusal::Kind::damaged:
        return t.pictureDamaged(name);
    case ImageRefusal::Kind::tooLarge:
        return t.pictureTooLarge(name, QString::number(why.size.width()), QString::number(why.size.height()));
    case ImageRefusal::Kind::busy:
        return t.pictureBusy(name);
    }
    // Reached for Kind::none and for any kind value outside the listed cases.
    return otherwise;
}

} // namespace zuvo
