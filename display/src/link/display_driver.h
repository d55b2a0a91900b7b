// The one link through which every display operation goes, whatever reaches the display: the
// command-record protocol over USB or TCP, a removable drive, or a simulated display. Every
// operation returns an Error, alone or with its value, and never throws for a link or file
// failure; operations run only on the driver service thread, one at a time. Beside it the
// abstract entry of the device list, which opens a driver for one display.
#pragma once

#include "link/display_stream.h"

#include "catalogue/setup_driverinfo.h"
#include "document/setup_displayerror.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Display {

// One entry of a display's log directory. The fields' meaning is the display's; the designer
// only carries them.
struct LogRun
{
    std::array<std::uint8_t, 6> stamp{};
    std::uint32_t value32 = 0;
    std::uint16_t value16 = 0;

    bool operator==(const LogRun&) const = default;
};

using LogRunList = std::vector<LogRun>;

// Where the length of an applet's log is: value 1 in the first block of the answer, any other
// value the whole of the blocks.
enum class AppletLogDownload : std::int32_t
{
    WholeBlocks = 0,
    LengthInFirstBlock = 1,
};

class Driver : public std::enable_shared_from_this<Driver>
{
public:
    // Releases the link (port or drive).
    virtual ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // In slot order.
    // The display's clock to the PC's local time now.
    virtual Error programClock() = 0;
    virtual Error eraseLog() = 0;
    virtual Error eraseOriginalSetup() = 0;
    // The setup binary.
    virtual Error uploadSetup(const StreamPtr& stream) = 0;
    // The stream's name is the image file's name, which gives the model and version.
    virtual Error uploadFirmware(const StreamPtr& stream) = 0;
    // The setup document, kept on the display to be downloaded later.
    virtual Error uploadOriginalSetup(const StreamPtr& stream) = 0;
    virtual Error uploadLoggerSetup(const StreamPtr& stream) = 0;
    virtual Error downloadOriginalSetup(const StreamPtr& stream) = 0;
    virtual Error downloadAppletLog(const StreamPtr& stream, AppletLogDownload kind) = 0;
    virtual Error uploadTrackDb(const StreamPtr& stream) = 0;
    virtual Error downloadTrackDb(const StreamPtr& stream) = 0;
    // Bare commands whose meaning is the display's; nothing in the designer calls them.
    virtual Error command6(double value) = 0;
    virtual Error command5() = 0;
    virtual Error command13() = 0;
    virtual Error command4(std::int32_t value) = 0;
    virtual Error command24(std::int32_t value) = 0;
    virtual Error command25() = 0;
    // Returns once the display answers again after a reset or an upload.
    virtual Error waitForDeviceReady() = 0;
    // The device information also when the Error is not 0.
    virtual std::tuple<Error, DeviceInfo> getDeviceInfo() = 0;
    // The entries read, also those read before a failure.
    virtual std::tuple<Error, std::int32_t> logRunCount() = 0;
    virtual std::tuple<Error, std::shared_ptr<LogRunList>> readLogDirectory() = 0;
    // Five characters ("01B01"); empty when the exchange failed.
    virtual std::tuple<Error, std::string> getBootCodeVersion() = 0;
    // True when the log directory has no entry (also with a non-zero Error: callers look at
    // the Error first).
    virtual std::tuple<Error, bool> isLogEmpty();

    // Set only for a driver on a simulated display; a task copies it after opening.
    bool simulated() const { return m_simulated; }
    void setSimulated(bool simulated) { m_simulated = simulated; }
    // The model of the display this driver talks to.
    const DriverInfoPtr& driverInfo() const { return m_driverInfo; }

protected:
    explicit Driver(DriverInfoPtr driverInfo);

private:
    bool m_simulated = false;
    DriverInfoPtr m_driverInfo;
};

using DriverPtr = std::shared_ptr<Driver>;

// One display the designer can talk to: an entry of the device list. Factories are immutable
// once built and shared by reference count; open runs on the driver service thread, the rest
// on the GUI thread.
class DriverFactory
{
public:
    virtual ~DriverFactory();

    // In slot order.
    // A driver and code 0, or no driver and the failure.
    virtual std::pair<Error, DriverPtr> open() const = 0;
    virtual DriverInfoPtr driverInfo() const = 0;
    // Whether other stands for the same physical display.
    virtual bool isSameDevice(const DriverFactory& other) const = 0;
    // Whether the entry is a real display (the placeholder row is not).
    virtual bool isConnected() const;
    // The model's name.
    virtual kelm::String name() const;
    // The model's description, with ", serial: " and the serial number when there is one.
    virtual kelm::String description() const;
    // Empty.
    virtual kelm::String serialNumber() const;
    // The model's icon.
    virtual kelm::String iconName() const;
    virtual bool isFake() const;

protected:
    DriverFactory() = default;
    DriverFactory(const DriverFactory&) = default;
    DriverFactory& operator=(const DriverFactory&) = default;
};

using DriverFactoryPtr = std::shared_ptr<DriverFactory>;

// The factory's model; throws kelm::Exception "Driver Info not valid" when it has none.
DriverInfoPtr checkedDriverInfo(const DriverFactory& factory);

} // namespace Display
