#pragma once
#include "platform_services.h"

// Opens an address in the desktop's browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};
