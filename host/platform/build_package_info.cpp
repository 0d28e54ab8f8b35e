/*
 * Hands the build's version constant, read as Latin-1, to callers.
 */
#include "build_package_info.h"

#include "build_config.h"

QString BuildPackageInfo::version() const
{
    return QString::fromLatin1(BuildConfig::version);
}
