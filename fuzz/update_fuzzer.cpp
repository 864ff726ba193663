// The update manifest as the check reads it, the stored offer written back
// and read again, and the version comparison. An offer must read back equal
// to itself; the comparison must be antisymmetric.

#include "fuzzsupport.h"

#include "ui/uikit.h"
#include "features/update/updateinfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

using namespace zuvo;

// The application library, whose UiKit is a QML singleton, is not linked
// here: the two values the manifest reader asks of it, as the build sets them.
QString UiKit::version() { return QStringLiteral(ZUVO_VERSION); }
qint64 UiKit::buildNumber() { return ZUVO_BUILD_NUMBER; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const QJsonDocument manifest = QJsonDocument::fromJson(input);
    if (!manifest.isNull()) {
        const QJsonValue value = manifest.isObject() ? QJsonValue(manifest.object()) : QJsonValue(manifest.array());
        for (const char *lang : {"en", "es"}) {
            const std::optional<UpdateInfo> offer = parseUpdate(value, QString::fromLatin1(lang));
            if (!offer)
                continue;
            isNewerThanInstalled(*offer);
            const std::optional<UpdateInfo> stored = parseUpdate(QJsonObject{{"latest", toJson(*offer)}}, QString::fromLatin1(lang));
            if (!stored || !(*stored == *offer))
                std::abort();
        }
        return 0;
    }
    // Two versions, one a line.
    const qsizetype newline = input.indexOf('\n');
    const QString a = QString::fromUtf8(input.left(newline < 0 ? input.size() : newline));
    const QString b = QString::fromUtf8(newline < 0 ? QByteArray() : input.mid(newline + 1));
    if (compareVersions(a, b) != -compareVersions(b, a) || compareVersions(a, a) != 0)
        std::abort();
    return 0;
}
