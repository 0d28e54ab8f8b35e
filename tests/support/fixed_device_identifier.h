#pragma once
// A machine identifier chosen by the test, to play "this computer" and "another computer".

#include "platform_services.h"

#include <QByteArray>

class FixedDeviceIdentifier final : public DeviceIdentifier {
public:
    explicit FixedDeviceIdentifier(QByteArray id) : m_id(std::move(id)) {}
    QByteArray machineId() const override { return m_id; }

private:
    QByteArray m_id;
};
