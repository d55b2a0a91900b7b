#include "link/display_driver.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <utility>

namespace Display {

Driver::Driver(DriverInfoPtr driverInfo) : m_driverInfo(std::move(driverInfo)) {}

Driver::~Driver() = default;

std::tuple<Error, bool> Driver::isLogEmpty()
{
    const auto [error, count] = logRunCount();
    return {error, count == 0};
}

DriverFactory::~DriverFactory() = default;

bool DriverFactory::isConnected() const
{
    return true;
}

kelm::String DriverFactory::name() const
{
    return checkedDriverInfo(*this)->name();
}

kelm::String DriverFactory::description() const
{
    const kelm::String model = checkedDriverInfo(*this)->description();
    const kelm::String serial = serialNumber();
    if (serial.isEmpty())
        return model;
    return kelm::translate(L"%0, serial: %1").arg(model).arg(serial);
}

kelm::String DriverFactory::serialNumber() const
{
    return {};
}

kelm::String DriverFactory::iconName() const
{
    return checkedDriverInfo(*this)->iconName();
}

bool DriverFactory::isFake() const
{
    return false;
}

DriverInfoPtr checkedDriverInfo(const DriverFactory& factory)
{
    DriverInfoPtr info = factory.driverInfo();
    if (!info)
        throw kelm::Exception(kelm::translate(L"Driver Info not valid"));
    return info;
}

} // namespace Display
