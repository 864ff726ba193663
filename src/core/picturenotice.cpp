#include "picturenotice.h"

#include "applocalizations.h"
#include "core/imagecodec.h"

namespace zuvo {

QString pictureNotice(const QByteArray &bytes, const QString &name, const QString &unreadable, ImageTarget target)
{
    const ImageRefusal why = imageRefusalFromHeader(bytes, target);
    if (why.kind != ImageRefusal::Kind::tooLarge)
        return unreadable;
    return L10n::instance().current().pictureTooLarge(name, QString::number(why.size.width()),
                                                      QString::number(why.size.height()));
}

} // namespace zuvo
