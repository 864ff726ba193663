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
    // Edited text names these families; the bundled metric twins stand in,
    // so the screen and the saved page match on every machine.
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace zuvo
