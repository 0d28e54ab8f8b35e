/*
 * Declares the folder service that answers from Qt's path lookups.
 */
#pragma once
#include "platform_services.h"

class QtStandardFolders final : public StandardFolders {
public:
    QString temporaryFolder() const override;
    QString downloadsFolder() const override;
};
