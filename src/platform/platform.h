/*
 * Keeps one owning slot per service: a setter moves a service in, and the matching getter lends
 * out a plain pointer. Slots are independent, and nothing here locks them, so registration has to
 * be finished before other threads read them. The unique_ptr members also make the class
 * impossible to copy.
 */
#pragma once
// Registry of the platform services. The host fills it before the application's entry point
// runs; a service that failed to register stays null and its users degrade gracefully.

#include "platform_services.h"

class Platform {
public:
    static Platform &instance();

    // Setting a slot again destroys the service it held, so pointers handed out earlier for it
    // dangle.
    void setWindowControl(std::unique_ptr<WindowControl> s) { m_window = std::move(s); }
    void setPreferenceStore(std::unique_ptr<PreferenceStore> s) { m_prefs = std::move(s); }
    void setStandardFolders(std::unique_ptr<StandardFolders> s) { m_folders = std::move(s); }
    void setDeviceIdentifier(std::unique_ptr<DeviceIdentifier> s) { m_device = std::move(s); }
    void setPackageInfo(std::unique_ptr<PackageInfo> s) { m_package = std::move(s); }
    void setUrlOpener(std::unique_ptr<UrlOpener> s) { m_urls = std::move(s); }
    void setCredentialStore(std::unique_ptr<CredentialStore> s) { m_credentials = std::move(s); }

    // Borrowed pointers: callers must check for null and must not delete them.
    WindowControl *windowControl() const { return m_window.get(); }
    PreferenceStore *preferenceStore() const { return m_prefs.get(); }
    StandardFolders *standardFolders() const { return m_folders.get(); }
    DeviceIdentifier *deviceIdentifier() const { return m_device.get(); }
    PackageInfo *packageInfo() const { return m_package.get(); }
    UrlOpener *urlOpener() const { return m_urls.get(); }
    CredentialStore *credentialStore() const { return m_credentials.get(); }

private:
    std::unique_ptr<WindowControl> m_window;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<StandardFolders> m_folders;
    std::unique_ptr<DeviceIdentifier> m_device;
    std::unique_ptr<PackageInfo> m_package;
    std::unique_ptr<UrlOpener> m_urls;
    std::unique_ptr<CredentialStore> m_credentials;
};
