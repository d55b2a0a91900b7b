// Ports made from the records of the port list, and the PEAK listing the application
// installs, on a machine without PEAK's library whose CAN interfaces the test lays out.

#include "canports/automation_canadapters.h"

#include "can/display_canportudp.h"
#include "can/display_pcanbasiclibrary.h"
#include "can/display_pcanport.h"
#include "can/display_socketcaninterfaces.h"
#include "can/display_socketcansystem.h"

#include "base/kelm_narrowcast.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kelm::CanPortID;
using kelm::PortKind;

// The constructor takes only name, kind and device, so host and ports are assigned afterwards.
// updateMemento is not called, so the memento does not tell of them; the tests here use just the
// ports made from the fields.
CanPortID record(PortKind kind, int dev, std::string host = {}, std::uint16_t remote = 0, std::uint16_t local = 0)
{
    CanPortID id(L"port", static_cast<std::int32_t>(kind), dev);
    id.host = std::move(host);
    id.remotePort = remote;
    id.localPort = local;
    return id;
}

// A kernel with the CAN protocol family, whatever this machine's has; nothing is opened here.
class KernelWithCan final : public kelm::SocketCanSystem
{
public:
    // Each attempt to open ends in ENODEV, so a port opened by mistake fails instead of reaching
    // this machine's hardware.
    kelm::SocketCanSocket openRawSocket(int, bool) override { return {-1, ENODEV, false}; }
    std::optional<std::uint32_t> bitRate(int) override { return std::nullopt; }
    bool hasCanProtocol() override { return true; }
};

// No PEAK library, and the CAN interfaces of a folder of the test's.
class WithoutPeakLibrary : public testing::Test
{
protected:
    // Library path, sysfs root, socket system and adapter listings are shared by the whole
    // process, so the fixture replaces each of them. The listings start empty, which means a PEAK
    // row can come only from the installation the test itself makes.
    void SetUp() override
    {
        kelm::setPcanBasicLibraryPath(L"/nonexistent/libpcanbasic.so");
        kelm::setSocketCanSysfsRoot(sysfs.path());
        previousSystem = kelm::setSocketCanSystem(&kernel);
        previous = kelm::setCanAdapterListings({});
    }
    // Runs before the fixture's members are destroyed, so the globals let go of the kernel object
    // and the temporary folder while both still exist. Without this, later tests would hold a
    // pointer to a dead kernel.
    void TearDown() override
    {
        kelm::setCanAdapterListings(std::move(previous));
        kelm::setSocketCanSystem(previousSystem);
        kelm::setSocketCanSysfsRoot({});
        kelm::setPcanBasicLibraryPath({});
    }

    // Lays out the entry as Linux's sysfs does: a folder named after the interface whose
    // device/driver link ends in the driver's name. create_directories accepts a driver folder
    // that is already there, so two interfaces can share one driver.
    void addInterface(const std::string& name, int index, const std::string& driver)
    {
        const std::filesystem::path folder = sysfs / name;
        std::filesystem::create_directories(folder / "device");
        std::ofstream(folder / "type") << "280\n";
        std::ofstream(folder / "ifindex") << index << "\n";
        std::ofstream(folder / "flags") << "0x1\n";
        std::filesystem::create_directories(sysfs / "drivers" / driver);
        std::filesystem::create_directory_symlink(sysfs / "drivers" / driver, folder / "device" / "driver");
    }

    std::vector<std::pair<std::string, int>> listedRows()
    {
        kelm::CanPortIDModel model;
        model.refresh({});
        std::vector<std::pair<std::string, int>> rows;
        for (const CanPortID& row : model.rows())
            rows.emplace_back(row.name.toUtf8(), row.type);
        return rows;
    }

    testsupport::TempDir sysfs;
    KernelWithCan kernel;
    kelm::SocketCanSystem* previousSystem = nullptr;
    kelm::CanAdapterListings previous;
};

TEST(CanPortCreate, EachKindGivesItsPortOrNone)
{
    // An empty host and a remote port of 0 are replaced by localhost and 26384, while the local
    // port 5000 is taken as given.
    const auto udp = record(PortKind::CanUdp, 0, "", 0, 5000).createPort();
    const auto* const defaulted = dynamic_cast<kelm::CanPortUDP*>(udp.get());
    ASSERT_NE(defaulted, nullptr);
    EXPECT_EQ(defaulted->host(), "localhost");
    EXPECT_EQ(defaulted->remotePort(), 26384);
    EXPECT_EQ(defaulted->localPort(), 5000);
    EXPECT_FALSE(udp->isOpen());

    const auto given = record(PortKind::CanUdp, 0, "10.1.2.3", 1234, 4321).createPort();
    const auto* const asGiven = dynamic_cast<kelm::CanPortUDP*>(given.get());
    ASSERT_NE(asGiven, nullptr);
    EXPECT_EQ(asGiven->host(), "10.1.2.3");
    EXPECT_EQ(asGiven->remotePort(), 1234);
    EXPECT_EQ(asGiven->localPort(), 4321);

    const auto pcan = record(PortKind::PCan, 0x51).createPort();
    const auto* const peak = dynamic_cast<kelm::PCanPort*>(pcan.get());
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->channel(), 0x51);
    EXPECT_FALSE(peak->isOpen());

    // A device number is narrowed with a check: wrapped to eight bits, 300 would quietly become
    // channel 44.
    EXPECT_THROW(record(PortKind::PCan, 300).createPort(), kelm::narrow_cast_error);
    EXPECT_THROW(record(PortKind::PCan, -1).createPort(), kelm::narrow_cast_error);
    // These kinds give a null pointer and no exception, so a caller has to test the result.
    for (const PortKind kind : {PortKind::Simulator, PortKind::Usb, PortKind::ShiftecCan, PortKind::KvaserCan,
                                PortKind::VectorCan, PortKind::None})
        EXPECT_FALSE(record(kind, 1).createPort()) << static_cast<int>(kind);
}

TEST_F(WithoutPeakLibrary, TheListShowsOnlyCanOverUdpWhenNoPeakChannelExists)
{
    kelm::installCanAdapterListings();
    EXPECT_EQ(listedRows(), (std::vector<std::pair<std::string, int>>{{"CAN over UDP", 12}}));
}

TEST_F(WithoutPeakLibrary, TheListShowsThePeakInterfacesOfTheKernel)
{
    addInterface("can3", 7, "peak_usb");
    addInterface("can2", 6, "kvaser_usb");
    kelm::installCanAdapterListings();
    // can2 has the same kind of folder as can3, but its driver link names kvaser_usb, so it stays
    // out of the PCAN rows.
    EXPECT_EQ(listedRows(), (std::vector<std::pair<std::string, int>>{{"can3", 6}, {"CAN over UDP", 12}}));

    kelm::CanPortIDModel model;
    model.refresh({PortKind::PCan});
    ASSERT_EQ(model.rows().size(), 1u);
    // The device is the PEAK channel number 0x51, not the interface index 7 or the 3 in its name.
    EXPECT_EQ(model.rows()[0].dev, 0x51);
    const auto port = model.rows()[0].createPort();
    ASSERT_NE(dynamic_cast<kelm::PCanPort*>(port.get()), nullptr);
    EXPECT_FALSE(dynamic_cast<kelm::PCanPort*>(port.get())->usesLibrary());
}

} // namespace
