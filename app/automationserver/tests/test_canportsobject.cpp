// The CAN port list scripts get from ListCANPorts, over fake adapter listings: what a new list
// leaves out, the include switches taking effect at Refresh, and its index checks.
#include "support_serveddesigner.h"

#include "ports/automationserver_canports.h"

#include "canports/support/automation_fakeadapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using automation::ComMillCANPorts;
using automation::testing::InstalledListings;
using automationserver_test::Script;
using automationserver_test::ServedDesigner;

namespace {

// Made as ListCANPorts makes it, released at the end.
struct PortList
{
    PortList() : ports(new ComMillCANPorts) {}
    // Gives back the one reference the constructor took. Copying is deleted because a copy would
    // release the same object a second time.
    ~PortList() { ports->Release(); }
    PortList(const PortList&) = delete;
    PortList& operator=(const PortList&) = delete;

    // Reads the rows through get_Count and NameAt, as a script would, so comparing the result
    // checks number, names and order at once. The checks are EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    std::vector<std::string> names() const
    {
        unsigned count = 0;
        EXPECT_EQ(ports->get_Count(&count), kelm::S_OK);
        std::vector<std::string> found;
        for (unsigned i = 0; i < count; ++i) {
            kelm::BSTR name;
            EXPECT_EQ(ports->NameAt(i, &name), kelm::S_OK);
            found.push_back(kelm::stringFromBSTR(name).toUtf8());
        }
        return found;
    }

    ComMillCANPorts* ports;
};

TEST(CanPortList, VirtualKvaserChannelsWaitForTheSwitchAndARefresh)
{
    // Installed before the list is made: the list has its rows from construction, with no Refresh
    // call first.
    InstalledListings listings;
    PortList list;
    // Starts at a value neither switch reports, so reading 0 shows that the getter wrote it.
    long included = -1;
    EXPECT_EQ(list.ports->get_IncludePCAN_ISA(&included), kelm::S_OK);
    EXPECT_EQ(included, 0);
    EXPECT_EQ(list.ports->get_IncludeKvaserVirtual(&included), kelm::S_OK);
    EXPECT_EQ(included, 0);
    // The switch concerns Kvaser's virtual channels only: "Virtual Channel 1" is listed while it
    // is off.
    const std::vector<std::string> without = {"PCAN-USB 1", "PCAN-PCI 1", "Kvaser Leaf Light #0",
                                              "Kvaser Leaf Pro #2", "VN1610 Channel 1", "Virtual Channel 1",
                                              "Shiftec USB-CAN", "CAN over UDP"};
    EXPECT_EQ(list.names(), without);

    EXPECT_EQ(list.ports->put_IncludeKvaserVirtual(1), kelm::S_OK);
    // -1 is automation's usual true. It must read back as 1, not as the number put in.
    EXPECT_EQ(list.ports->put_IncludePCAN_ISA(-1), kelm::S_OK);
    EXPECT_EQ(list.ports->get_IncludeKvaserVirtual(&included), kelm::S_OK);
    EXPECT_EQ(included, 1);
    EXPECT_EQ(list.ports->get_IncludePCAN_ISA(&included), kelm::S_OK);
    EXPECT_EQ(included, 1);
    EXPECT_EQ(list.names(), without) << "effective at the next Refresh";

    EXPECT_EQ(list.ports->Refresh(), kelm::S_OK);
    std::vector<std::string> with = without;
    // Position 3 lies between "Kvaser Leaf Light #0" and "Kvaser Leaf Pro #2", so the virtual
    // channel takes its place by channel number instead of going to the end. The ISA switch is on
    // as well but adds no row with these listings.
    with.insert(with.begin() + 3, "Kvaser Virtual CAN #1");
    EXPECT_EQ(list.names(), with);

    EXPECT_EQ(list.ports->put_IncludeKvaserVirtual(0), kelm::S_OK);
    EXPECT_EQ(list.ports->Refresh(), kelm::S_OK);
    EXPECT_EQ(list.names(), without);
}

TEST(CanPortList, IndexesOutsideTheRowsAreRefused)
{
    InstalledListings listings;
    PortList list;
    unsigned count = 0;
    ASSERT_EQ(list.ports->get_Count(&count), kelm::S_OK);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(list.ports->get_Count(nullptr), kelm::E_POINTER);
    // As a signed int, -1, 0x80000000 and 0xFFFFFFFE are negative and would pass a bare "less than
    // count" check. count itself is the first index past the end.
    for (const unsigned index : {static_cast<unsigned>(-1), count, 0x80000000u, 0xFFFFFFFEu}) {
        kelm::BSTR text;
        EXPECT_EQ(list.ports->NameAt(index, &text), kelm::E_INVALIDARG) << index;
        EXPECT_EQ(list.ports->IdentifierAt(index, &text), kelm::E_INVALIDARG) << index;
    }
    for (unsigned i = 0; i < count; ++i) {
        kelm::BSTR identifier;
        ASSERT_EQ(list.ports->IdentifierAt(i, &identifier), kelm::S_OK);
        // The identifier is text that must parse back to the very port of its row, since a script
        // has only that text to name a port by.
        EXPECT_EQ(kelm::CanPortID::fromMemento(kelm::stringFromBSTR(identifier).toUtf8()),
                  list.ports->ports().rowAt(static_cast<int>(i)));
    }
}

TEST(CanPortList, AFamilyThatCannotListKeepsTheRowsAndFailsTheRefresh)
{
    kelm::CanAdapterListings failing = automation::testing::fakeListings();
    // Captured by reference and declared before the listings, so it outlives the function that
    // reads it. It starts false because the list needs a good first listing to have rows to keep.
    bool broken = false;
    failing.shiftec = [&broken] {
        if (broken)
            throw std::runtime_error("FTDI device list cannot be read");
        return automation::testing::fakeShiftecChannels();
    };
    InstalledListings listings(std::move(failing));
    PortList list;
    const std::vector<std::string> before = list.names();
    broken = true;
    // The exception must not leave Refresh: it becomes E_FAIL, and the rows of the other families
    // stay too, so the list is replaced whole or not at all.
    EXPECT_EQ(list.ports->Refresh(), kelm::E_FAIL);
    EXPECT_EQ(list.names(), before);
}

using ListedPorts = ServedDesigner;

TEST_F(ListedPorts, AScriptListsThePortsThroughTheApplication)
{
    InstalledListings listings;
    const std::uint64_t app = m_script.createApplication();
    ASSERT_NE(app, 0u);
    const automation::testing::Answer listed = m_script.call(app, "ListCANPorts");
    ASSERT_EQ(listed.hr, kelm::S_OK);
    const std::uint64_t ports = Script::objectHandle(listed);
    ASSERT_NE(ports, 0u);
    EXPECT_EQ(Script::text(m_script.call(ports, "NameAt", {kelm::VARIANT::fromI4(0)})), "PCAN-USB 1");
    // Index 7 is the last of the eight rows, and 8, tried below, is the first one refused.
    const std::string identifier = Script::text(m_script.call(ports, "IdentifierAt", {kelm::VARIANT::fromI4(7)}));
    const kelm::CanPortID udp = kelm::CanPortID::fromMemento(identifier);
    EXPECT_EQ(udp.type, 12);
    EXPECT_EQ(udp.name, L"CAN over UDP");
    EXPECT_EQ(Script::code(m_script.call(ports, "NameAt", {kelm::VARIANT::fromI4(8)})), kelm::E_INVALIDARG);
}

} // namespace
