/*
 * Returns the machine ID Qt obtains from the system, empty if undetermined.
 */
#include "system_device_identifier.h"

#include <QSysInfo>

QByteArray SystemDeviceIdentifier::machineId() const
{
    return QSysInfo::machineUniqueId();
}
