/*
 * Builds the desktop implementation of each service and hands it over to the shared Platform
 * object. The services are set one after another in a fixed order, each inside its own lambda run
 * by attempt. Code that uses Platform therefore has to allow for a service that was never set.
 */
#include "platform_registration.h"

#include "build_package_info.h"
#include "desktop_url_opener.h"
#include "keychain_credential_store.h"
#include "platform.h"
#include "qt_standard_folders.h"
#include "qt_window_control.h"
#include "settings_preference_store.h"
#include "system_device_identifier.h"

#include <cstdio>
#include <exception>
#include <functional>

namespace {

// The lambda both constructs the service and passes it on, so a throwing constructor or path
// lookup is caught here too, and the setter is then not reached.
void attempt(const char *name, const std::function<void()> &registration)
{
    try {
        registration();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Could not register the %s plug-in: %s\n", name, e.what());
    } catch (...) {
        // Exceptions not derived from std::exception carry no text to print, but must not escape
        // either.
        std::fprintf(stderr, "Could not register the %s plug-in\n", name);
    }
}

} // namespace

void registerPlatformServices()
{
    Platform &platform = Platform::instance();
    attempt("device identifier", [&] { platform.setDeviceIdentifier(std::make_unique<SystemDeviceIdentifier>()); });
    attempt("package information", [&] { platform.setPackageInfo(std::make_unique<BuildPackageInfo>()); });
    attempt("standard folders", [&] { platform.setStandardFolders(std::make_unique<QtStandardFolders>()); });
    attempt("preference store", [&] {
        platform.setPreferenceStore(std::make_unique<SettingsPreferenceStore>(SettingsPreferenceStore::defaultFilePath()));
    });
    attempt("URL opener", [&] { platform.setUrlOpener(std::make_unique<DesktopUrlOpener>()); });
    attempt("window control", [&] { platform.setWindowControl(std::make_unique<QtWindowControl>()); });
    attempt("credential store", [&] {
        platform.setCredentialStore(std::make_unique<KeychainCredentialStore>(QStringLiteral("Fotarium")));
    });
}
