#pragma once
// The operating-system services the application reaches through plug-ins that the native
// host registers at start (window control, preferences, folders, device identity, version,
// URL opening, credential store). The App library only sees these interfaces; picvault
// supplies the implementations, and tests register the same ones.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QWindow;

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void attach(QWindow *window) = 0;
    virtual QWindow *window() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void center() = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    // Brings the window to the front: restored when minimised, raised and activated.
    virtual void raise() = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setHasShadow(bool shadow) = 0;
    virtual void setBrightness(const QString &brightness) = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() const = 0;
};

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual bool contains(const QString &key) const = 0;
    virtual QString getString(const QString &key, const QString &defaultValue) const = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual bool getBool(const QString &key) const = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;
};

class StandardFolders {
public:
    virtual ~StandardFolders() = default;
    virtual QString temporaryFolder() const = 0;
    virtual QString downloadsFolder() const = 0;
};

class DeviceIdentifier {
public:
    virtual ~DeviceIdentifier() = default;
    // The platform's machine identifier, or empty when the platform has none.
    virtual QByteArray machineId() const = 0;
};

class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual QString version() const = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

class CredentialStore {
public:
    struct Result {
        bool ok = false;
        QString value;   // the item read; empty for writes and removals
        QString error;   // why it failed, never containing the secret
        bool notFound = false;
    };
    using Callback = std::function<void(const Result &)>;
    virtual ~CredentialStore() = default;
    // Each operation completes later on the calling thread; the callback always runs once.
    virtual void read(const QString &item, Callback done) = 0;
    virtual void write(const QString &item, const QString &value, Callback done) = 0;
    virtual void remove(const QString &item, Callback done) = 0;
};
