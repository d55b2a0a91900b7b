// The device list: rows kept across enumerations by display identity, the placeholder when
// nothing is found, the attached display it picks, the enumeration's messages and the
// requests that come in while one runs.
#include "devices/display_devicemodel.h"

#include "../controller/test_controllerfixture.h"

#include "model/kelm_modelindex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using controllertest::device;
using controllertest::DriverFactoryPtr;
using controllertest::Error;

class DeviceModelTest : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        model().currentDeviceChanged.connect([this](const DriverFactoryPtr& current) { changes.push_back(current); });
    }

    std::vector<DriverFactoryPtr> rows() { return {model().rows().begin(), model().rows().end()}; }

    std::vector<DriverFactoryPtr> changes;
};

TEST_F(DeviceModelTest, NothingFoundShowsOnePlaceholderRowThatCannotBeSelected)
{
    enumerate({});
    ASSERT_EQ(model().rowCount(), 1);
    const Display::DriverFactory& row = *model().rowAt(0);
    EXPECT_EQ(model().findRow(L"No Displays Connected", Display::DeviceModelTraits::NameColumn, true), 0);
    EXPECT_EQ(model().flags(kelm::ModelIndex(0, 0)), 0);
    EXPECT_FALSE(row.isConnected());
    EXPECT_EQ(model().currentDevice(), nullptr);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(model().firstConnectedSelection().isEmpty());
    EXPECT_EQ(model().lastError().code, Error::Succeeded);

    // Still nothing: still the one placeholder, not a second one.
    enumerate({});
    EXPECT_EQ(model().rowCount(), 1);
}

TEST_F(DeviceModelTest, RowsKeepTheirFactoriesAcrossEnumerationsAndComeAndGoByIdentity)
{
    const DriverFactoryPtr a = device("a");
    const DriverFactoryPtr b = device("b");
    const DriverFactoryPtr c = device("c");
    enumerate({a, b, c});
    EXPECT_EQ(rows(), (std::vector{a, b, c}));
    EXPECT_EQ(model().flags(kelm::ModelIndex(1, 0)), 7);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], a);

    // New objects for the same displays, b gone, d new: the rows that stay keep their old
    // factories, b goes from the middle, d comes at the end, and the current one is not
    // announced again.
    const DriverFactoryPtr d = device("d");
    enumerate({device("c"), d, device("a")});
    EXPECT_EQ(rows(), (std::vector{a, c, d}));
    EXPECT_EQ(changes.size(), 1U);
    EXPECT_EQ(model().currentDevice(), a);

    // The first listed attachable display is the current one.
    enumerate({device("c"), d});
    EXPECT_EQ(rows(), (std::vector{c, d}));
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[1], c);

    // All gone: the placeholder alone, nothing current.
    enumerate({});
    EXPECT_EQ(model().rowCount(), 1);
    EXPECT_FALSE(model().rowAt(0)->isConnected());
    ASSERT_EQ(changes.size(), 3U);
    EXPECT_EQ(changes[2], nullptr);

    // A display found again replaces the placeholder.
    enumerate({a});
    EXPECT_EQ(rows(), (std::vector{a}));
}

TEST_F(DeviceModelTest, AFakeDisplayIsCurrentOnlyWhenNoRealOneIsAttachable)
{
    const DriverFactoryPtr fake =
        std::make_shared<controllertest::TestDevice>("fake", Display::DriverInfo::findByName(L"PX4-68"), true);
    const DriverFactoryPtr real = device("real");
    enumerate({fake});
    EXPECT_EQ(model().currentDevice(), fake);
    enumerate({fake, real});
    EXPECT_EQ(model().currentDevice(), real);
}

TEST_F(DeviceModelTest, TheEnumerationsMessagesBecomeCodeSevenWhileTheFoundDisplaysAreListed)
{
    const DriverFactoryPtr a = device("a");
    enumerate({a}, {L"Libusb driver did not initialize", L"second"});
    EXPECT_EQ(model().lastError().code, 7);
    EXPECT_EQ(model().lastError().message, L"Libusb driver did not initialize\nsecond");
    EXPECT_EQ(rows(), (std::vector{a}));

    enumerate({a});
    EXPECT_EQ(model().lastError().code, Error::Succeeded);
    EXPECT_TRUE(model().lastError().message.empty());
}

TEST_F(DeviceModelTest, RequestsDuringOneEnumerationLeadToExactlyOneMore)
{
    std::vector<bool> updating;
    model().updatingChanged.connect([&updating](bool on) { updating.push_back(on); });
    enumerator->hold(true);
    const int before = enumerator->calls();
    model().requestDeviceListUpdate();
    ASSERT_TRUE(controllertest::pollCalls(*enumerator, before + 1));
    for (int i = 0; i < 3; ++i)
        model().requestDeviceListUpdate();
    // The detector's signals ask for an update as well.
    model().detector().deviceArrived.emit(Display::DriverInfo::findByName(L"PX4-68"));
    model().detector().deviceRemoved.emit(Display::DriverInfo::findByName(L"PX4-68"));
    EXPECT_TRUE(model().isUpdating());
    enumerator->releaseOne();
    ASSERT_TRUE(controllertest::pollCalls(*enumerator, before + 2));
    enumerator->releaseOne();
    waitIdle();
    EXPECT_EQ(enumerator->calls(), before + 2);
    // One true per enumeration started, one false at the end.
    EXPECT_EQ(updating, (std::vector<bool>{true, true, false}));
}

TEST_F(DeviceModelTest, TextsFindingAndSortingUseNameAndDescription)
{
    const DriverFactoryPtr px76 = device("1", L"PX76");
    const DriverFactoryPtr px4 = device("2", L"PX4-68");
    enumerate({px76, px4});
    using Traits = Display::DeviceModelTraits;
    EXPECT_EQ(Traits::text(*px76, Traits::NameColumn), px76->name());
    EXPECT_EQ(Traits::text(*px76, Traits::DescriptionColumn), px76->description());
    EXPECT_TRUE(Traits::text(*px76, 0).empty());
    EXPECT_EQ(model().displayText(kelm::ModelIndex(1, Traits::NameColumn), 0), px4->name());

    const kelm::String upper = px4->name().Upper();
    EXPECT_EQ(model().findRow(upper, Traits::NameColumn, false), 1);
    EXPECT_EQ(model().findRow(upper == px4->name() ? L"nothing" : upper, Traits::NameColumn, true), -1);

    std::vector<int> order{0, 1};
    model().sort(model(), order, Traits::NameColumn, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(order, (std::vector<int>{1, 0}));   // "PX4-68" before "PX76"
    model().sort(model(), order, Traits::NameColumn, kelm::ModelSortMode::Descending);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

// A name of any length is the model's unchanged; only the drawing clips it.
TEST_F(DeviceModelTest, LongNamesAreKeptWhole)
{
    class Named final : public Display::DriverFactory
    {
    public:
        std::pair<Error, Display::DriverPtr> open() const override { return {Error{Error::Failed, {}}, nullptr}; }
        Display::DriverInfoPtr driverInfo() const override { return Display::DriverInfo::findByName(L"PX4-68"); }
        bool isSameDevice(const DriverFactory& other) const override { return &other == this; }
        kelm::String name() const override { return kelm::String(std::wstring(1000, L'%')); }
    };
    const DriverFactoryPtr named = std::make_shared<Named>();
    enumerate({named});
    EXPECT_EQ(model().displayText(kelm::ModelIndex(0, Display::DeviceModelTraits::NameColumn), 0).size(), 1000U);
}

} // namespace
