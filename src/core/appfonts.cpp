/*
 * Registers, once per process, every font file found anywhere under the :/fonts resource tree,
 * then makes that bundled family at 14 pixels the application's default font.
 */
#include "appfonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace zuvo {

void loadAppFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    for (QDirIterator it(QStringLiteral(":/fonts"), QDirIterator::Subdirectories); it.hasNext();)
        QFontDatabase::addApplicationFont(it.next());
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace zuvo
