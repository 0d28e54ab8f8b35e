/*
 * Declares the device identifier service backed by Qt's machine ID.
 */
#pragma once
#include "platform_services.h"

class SystemDeviceIdentifier final : public DeviceIdentifier {
public:
    QByteArray machineId() const override;
};
