#include "appframe.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "ui/apptheme.h"
#include "desktopsettings.h"
#include "core/deviceprofile.h"
#include "core/language.h"
#include "ui/uimetrics.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPixmapCache>

namespace zuvo {

// The translator takes itself out of the application when it goes, and only
// while there is one: the frame may outlive the application object.
AppFrame::~AppFrame() = default;

AppFrame::AppFrame(AppState &state, DesktopSettings &desktop, const DeviceProfile &device,
                   std::function<QStringList()> systemLanguages, QObject *parent)
    : QObject(parent), m_state(state), m_desktop(desktop), m_device(device),
      m_systemLanguages(std::move(systemLanguages))
{
    connect(state.themeMode(), &ThemeModeNotifier::modeChanged, this, [this] { applyTheme(true); });
    connect(state.localeOverride(), &LocaleNotifier::changed, this, &AppFrame::applyLanguage);
    connect(&desktop, &DesktopSettings::changed, this, [this] {
        applyMotion();
        applyTheme(true);
    });
    applyImageLimits();
    applyMotion();
    applyTheme(false);
    applyLanguage();
}

void AppFrame::applyImageLimits()
{
    UiMetrics::instance().setLowEnd(m_device.isLowEnd());
    // Qt has no count limit for decoded images, and Qt Quick's own cache of
    // unused pictures has a fixed size of its own; what can be set is this
    // byte limit, and `cache: false` on the pictures of long lists.
    if (m_device.isLowEnd())
        QPixmapCache::setCacheLimit(40 * 1024); // KiB
}

void AppFrame::applyTheme(bool animate)
{
    const ThemeModeNotifier::Mode mode = m_state.themeMode()->mode();
    const bool dark = mode == ThemeModeNotifier::Dark
                      || (mode == ThemeModeNotifier::System && m_desktop.prefersDark());
    AppTheme::instance().setDark(dark, animate && !UiMetrics::instance().reduceMotion());
}

void AppFrame::applyLanguage()
{
    const QString language =
        resolveLanguage(m_state.localeOverride()->languageOverride(), m_systemLanguages());
    L10n::instance().setLanguage(language);

    // The toolkit's built-in texts (file dialogs, standard buttons) in the same language.
    if (m_toolkitTexts) {
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
        m_toolkitTexts.reset();
    }
    if (language != QLatin1String("en")) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qt_") + language,
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            m_toolkitTexts = std::move(translator);
        }
    }
}

void AppFrame::applyMotion()
{
    UiMetrics::instance().setReduceMotion(!m_desktop.animationsEnabled() || m_device.isLowEnd());
}

} // namespace zuvo
