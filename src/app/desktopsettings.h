#pragma once

#include <QDBusVariant>
#include <QObject>

namespace zuvo {

// What the desktop says about appearance: dark preference and whether
// animations are on. The real one asks the desktop portal; tests use a fake.
class DesktopSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;
    virtual bool animationsEnabled() const = 0;

signals:
    void changed();
};

// org.freedesktop.portal.Settings over the session bus: "color-scheme" of
// org.freedesktop.appearance (1 = prefer dark) and GNOME's
// "enable-animations", following their change signal. Light and animations
// on when there is no portal.
class PortalDesktopSettings : public DesktopSettings {
    Q_OBJECT
public:
    explicit PortalDesktopSettings(QObject *parent = nullptr);
    bool prefersDark() const override { return m_dark; }
    bool animationsEnabled() const override { return m_animations; }

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool m_dark = false;
    bool m_animations = true;
};

} // namespace zuvo
