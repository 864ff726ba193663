#include "startup.h"

#include "appfonts.h"
#include "appframe.h"
#include "appstate.h"
#include "desktopsettings.h"
#include "deviceprofile.h"
#include "pdf/pdfworker.h"
#include "preferencestore.h"

#include <QLocale>
#include <QPixmapCache>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

namespace zuvo {

void configureEngine(QQmlEngine &engine)
{
    QQuickStyle::setStyle(QStringLiteral("Basic")); // restyled by our theme
    engine.addImportPath(QStringLiteral("qrc:/"));
}

bool startApplication(QQmlApplicationEngine &engine, const QStringList &arguments)
{
    Q_UNUSED(arguments) // the command-line opener takes them once it exists
    loadAppFonts();

    // The PDF engine first: its worker and context are up before any view.
    pdf::PdfWorker::instance().submit([](pdf::EngineContext &) {}).waitForFinished();

    const DeviceProfile &device = DeviceProfile::current();
    if (device.isLowEnd())
        QPixmapCache::setCacheLimit(40 * 1024); // KiB

    AppState &state = AppState::install(PreferenceStore::open(PreferenceStore::defaultFilePath()));
    auto *desktop = new PortalDesktopSettings(&state);
    new AppFrame(state, *desktop, device, [] { return QLocale::system().uiLanguages(); }, &state);

    configureEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Zuvo/core/qml/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

void stopApplication()
{
    pdf::PdfWorker::shutdown();
}

} // namespace zuvo
