#pragma once

#include <QObject>
#include <QStringList>
#include <QTranslator>

#include <memory>

#include <functional>

namespace zuvo {

class AppState;
class DesktopSettings;
class DeviceProfile;

// Keeps the frame in step with the settings and the desktop: the theme mode
// ("system" follows the desktop), the language (override or system) and
// reduced motion (desktop setting or a low-end device). On a low-end device
// it also limits the image caches. Interface thread.
class AppFrame : public QObject {
    Q_OBJECT
public:
    AppFrame(AppState &state, DesktopSettings &desktop, const DeviceProfile &device,
             std::function<QStringList()> systemLanguages, QObject *parent = nullptr);
    ~AppFrame() override;

private:
    void applyTheme(bool animate);
    void applyLanguage();
    void applyMotion();
    void applyImageLimits();

    AppState &m_state;
    DesktopSettings &m_desktop;
    const DeviceProfile &m_device;
    std::function<QStringList()> m_systemLanguages;
    std::unique_ptr<QTranslator> m_toolkitTexts; // Qt's own dialogs and buttons
};

} // namespace zuvo
