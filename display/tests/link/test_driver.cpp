// What every driver and every factory share: the log-empty query over the log-run count, and
// the factory's names and description from its model.

#include "link/display_driver.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Display::DriverInfo;
using Display::Error;

// A driver whose log-run count is scripted; every other operation is unused.
class CountingDriver final : public Display::Driver
{
public:
    CountingDriver(Error error, std::int32_t count) : Driver(nullptr), m_error(error), m_count(count) {}

    Error programClock() override { return {}; }
    Error eraseLog() override { return {}; }
    Error eraseOriginalSetup() override { return {}; }
    Error uploadSetup(const Display::StreamPtr&) override { return {}; }
    Error uploadFirmware(const Display::StreamPtr&) override { return {}; }
    Error uploadOriginalSetup(const Display::StreamPtr&) override { return {}; }
    Error uploadLoggerSetup(const Display::StreamPtr&) override { return {}; }
    Error downloadOriginalSetup(const Display::StreamPtr&) override { return {}; }
    Error downloadAppletLog(const Display::StreamPtr&, Display::AppletLogDownload) override { return {}; }
    Error uploadTrackDb(const Display::StreamPtr&) override { return {}; }
    Error downloadTrackDb(const Display::StreamPtr&) override { return {}; }
    Error command6(double) override { return {}; }
    Error command5() override { return {}; }
    Error command13() override { return {}; }
    Error command4(std::int32_t) override { return {}; }
    Error command24(std::int32_t) override { return {}; }
    Error command25() override { return {}; }
    Error waitForDeviceReady() override { return {}; }
    std::tuple<Error, Display::DeviceInfo> getDeviceInfo() override { return {}; }
    std::tuple<Error, std::int32_t> logRunCount() override { return {m_error, m_count}; }
    std::tuple<Error, std::shared_ptr<Display::LogRunList>> readLogDirectory() override { return {}; }
    std::tuple<Error, std::string> getBootCodeVersion() override { return {}; }

private:
    Error m_error;
    std::int32_t m_count;
};

TEST(DisplayDriver, LogIsEmptyWhenTheDirectoryCountsNoRun)
{
    struct Case
    {
        Error error;
        std::int32_t count;
        bool empty;
    } const cases[] = {
        {{}, 0, true},
        {{}, 2, false},
        // A failed exchange counted nothing: callers look at the error first.
        {{Error::DeviceReadError, {}}, 0, true},
    };
    for (const Case& c : cases) {
        CountingDriver driver(c.error, c.count);
        const auto [error, empty] = driver.isLogEmpty();
        EXPECT_EQ(error.code, c.error.code);
        EXPECT_EQ(empty, c.empty) << c.count;
    }
}

class ModelFactory final : public Display::DriverFactory
{
public:
    ModelFactory(Display::DriverInfoPtr info, kelm::String serial) : m_info(std::move(info)), m_serial(std::move(serial)) {}

    std::pair<Error, Display::DriverPtr> open() const override { return {Error{Error::Failed, {}}, nullptr}; }
    Display::DriverInfoPtr driverInfo() const override { return m_info; }
    bool isSameDevice(const Display::DriverFactory&) const override { return false; }
    kelm::String serialNumber() const override { return m_serial; }

private:
    Display::DriverInfoPtr m_info;
    kelm::String m_serial;
};

TEST(DriverFactory, NamesAndDescribesTheDisplayByItsModel)
{
    const ModelFactory plain(DriverInfo::findByName(L"PX76"), L"");
    EXPECT_EQ(plain.name(), L"PX76");
    EXPECT_EQ(plain.description(), L"Display");
    EXPECT_EQ(plain.iconName(), L"display.48x48.png");
    EXPECT_TRUE(plain.isConnected());
    EXPECT_FALSE(plain.isFake());

    const ModelFactory logger(DriverInfo::findByName(L"PX87"), L"A1234");
    EXPECT_EQ(logger.description(), L"Display Logger, serial: A1234");

    const ModelFactory none(nullptr, L"");
    for (const auto& call : {std::function<void()>([&] { none.name(); }), std::function<void()>([&] { none.description(); }),
                             std::function<void()>([&] { none.iconName(); })})
        EXPECT_EQ(testsupport::thrownMessage(call), L"Driver Info not valid");
    EXPECT_TRUE(none.serialNumber().isEmpty());
}

} // namespace
