#pragma once

#include "preferencestore.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zuvo {

// The frame's small state holders: each keeps one preference in memory and
// writes it back. A set changes the state (views update at once), then writes.

class ThemeModeNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
public:
    enum Mode { System, Light, Dark };
    Q_ENUM(Mode)

    explicit ThemeModeNotifier(PreferenceStore &store, QObject *parent = nullptr);
    Mode mode() const { return m_mode; }
    Q_INVOKABLE void set(zuvo::ThemeModeNotifier::Mode mode);

signals:
    void modeChanged();

private:
    PreferenceStore &m_store;
    Mode m_mode;
};

class LocaleNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    // "" when the language follows the system.
    Q_PROPERTY(QString languageOverride READ languageOverrideText NOTIFY changed)
public:
    explicit LocaleNotifier(PreferenceStore &store, QObject *parent = nullptr);
    std::optional<QString> languageOverride() const { return m_override; }
    QString languageOverrideText() const { return m_override.value_or(QString()); }
    // An empty code means "follow the system".
    Q_INVOKABLE void set(const QString &code);

signals:
    void changed();

private:
    PreferenceStore &m_store;
    std::optional<QString> m_override;
};

// A stored flag: the first-run flag or the tour flag.
class FlagNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    Q_PROPERTY(bool value READ value NOTIFY changed)
public:
    FlagNotifier(PreferenceStore &store, QString key, QObject *parent = nullptr);
    bool value() const { return m_value; }
    Q_INVOKABLE void set(bool value);

signals:
    void changed();

private:
    PreferenceStore &m_store;
    QString m_key;
    bool m_value;
};

// True once the first-run pages are done; there is no way back.
class OnboardingDoneNotifier : public FlagNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
public:
    explicit OnboardingDoneNotifier(PreferenceStore &store, QObject *parent = nullptr)
        : FlagNotifier(store, QStringLiteral("onboarding_done_v1"), parent) {}
    Q_INVOKABLE void set() { FlagNotifier::set(true); }
};

// True when the guided tour ended; false again when the user asks for it.
class TourDoneNotifier : public FlagNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
public:
    explicit TourDoneNotifier(PreferenceStore &store, QObject *parent = nullptr)
        : FlagNotifier(store, QStringLiteral("tour_done_v1"), parent) {}
};

// Asks home to show the guided tour again; never stored.
class TourRequestNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    using QObject::QObject;
    int count() const { return m_count; }
    Q_INVOKABLE void request();

signals:
    void changed();

private:
    int m_count = 0;
};

} // namespace zuvo
