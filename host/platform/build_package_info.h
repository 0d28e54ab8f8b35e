#pragma once
#include "platform_services.h"

// The application's own version, as the build set it.
class BuildPackageInfo final : public PackageInfo {
public:
    QString version() const override;
};
