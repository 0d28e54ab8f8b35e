#pragma once
// The five display and viewer settings, each an index into a fixed option list and kept in
// the preference store as its decimal text.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <qqmlintegration.h>

#include "qml_singleton.h"

class QQmlEngine;

class SettingUtil : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(int brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(int time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(int portraitSwitchDirection READ portraitSwitchDirection WRITE setPortraitSwitchDirection NOTIFY portraitSwitchDirectionChanged)
    Q_PROPERTY(int thumbnailType READ thumbnailType WRITE setThumbnailType NOTIFY thumbnailTypeChanged)
    Q_PROPERTY(QStringList schemes READ schemes CONSTANT)
    Q_PROPERTY(QStringList themeModes READ themeModes CONSTANT)
    Q_PROPERTY(QVariantList times READ times CONSTANT)

public:
    enum ThemeMode { FollowSystem = 0, AlwaysLight = 1, AlwaysDark = 2 };
    Q_ENUM(ThemeMode)

    static SettingUtil *instance();
    static SettingUtil *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Loads the five settings from the open preference store.
    void init();

    int theme() const { return m_theme; }
    int brightness() const { return m_brightness; }
    int time() const { return m_time; }
    int portraitSwitchDirection() const { return m_portraitSwitchDirection; }
    int thumbnailType() const { return m_thumbnailType; }

    // Each setter writes the field and the preference at once; out-of-range values are refused.
    void setTheme(int value);
    void setBrightness(int value);
    void setTime(int value);
    void setPortraitSwitchDirection(int value);
    void setThumbnailType(int value);

    QStringList schemes() const;
    QStringList themeModes() const;
    QVariantList times() const;
    // Auto-play interval of the current `time` index, in seconds.
    Q_INVOKABLE int autoPlaySeconds() const;

    struct Field {
        const char *key;
        int defaultValue;
        int maximum;
        int SettingUtil::*member;
    };
    static const Field fields[5];

signals:
    void themeChanged();
    void brightnessChanged();
    void timeChanged();
    void portraitSwitchDirectionChanged();
    void thumbnailTypeChanged();

private:
    explicit SettingUtil(QObject *parent = nullptr) : QObject(parent) {}
    bool store(const Field &field, int value);

    int m_theme = 9;
    int m_brightness = 2;
    int m_time = 1;
    int m_portraitSwitchDirection = 0;
    int m_thumbnailType = 0;
};
