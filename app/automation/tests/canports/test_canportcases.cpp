// The CAN port list as scripts and the simulator's port dialog see it: which rows a refresh
// lists for which kinds and switches, what a listener hears, what a failing family leaves,
// and the memento each row is named by again later.
#include "canports/automation_canportid.h"

#include "support/automation_fakeadapters.h"

#include "data/kelm_enumnametable.h"
#include "model/kelm_model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using automation::testing::InstalledListings;
using kelm::CanAdapterChannel;
using kelm::CanAdapterListings;
using kelm::CanPortID;
using kelm::CanPortIDModel;
using kelm::PortKind;
using kelm::String;

namespace {

// (name, kind, dev) of a row, the parts a listing decides.
using RowKey = std::tuple<std::string, std::int32_t, std::int32_t>;

// Host, ports and memento are left out, so a refresh test fails for what was listed and not for
// how a memento is written.
std::vector<RowKey> keysOf(const CanPortIDModel& model)
{
    std::vector<RowKey> keys;
    for (const CanPortID& row : model.rows())
        keys.emplace_back(row.name.toUtf8(), row.type, row.dev);
    return keys;
}

// The kinds are written as plain numbers, so a changed value of PortKind makes the tests fail
// instead of moving along with it.
const RowKey Udp{"CAN over UDP", 12, 0};
const RowKey PcanUsb{"PCAN-USB 1", 6, 0x51};
const RowKey PcanPci{"PCAN-PCI 1", 6, 0x41};
const RowKey KvaserLeaf{"Kvaser Leaf Light #0", 11, 0};
const RowKey KvaserVirtual{"Kvaser Virtual CAN #1", 11, 1};
const RowKey KvaserPro{"Kvaser Leaf Pro #2", 11, 2};
const RowKey VectorReal{"VN1610 Channel 1", 15, 0};
const RowKey VectorVirtual{"Virtual Channel 1", 15, 1};
const RowKey Shiftec{"Shiftec USB-CAN", 8, 3};

TEST(CanPortKindTable, RegistersTheKindsInTheirOrderWithNoneAsDefault)
{
    const auto& table = kelm::EnumNameTable<PortKind>::instance();
    // Registration order, not numeric order, is compared: VectorCAN, 15, stands between KvaserCAN,
    // 11, and kCAN_UDP, 12. The first entry, with an empty name and -1, is the default.
    const std::vector<std::pair<std::string, int>> expected = {
        {"", -1},         {"COM", 0},       {"KSB", 1},        {"USB", 2},       {"Simulator", 3},
        {"FTDI", 4},      {"HID", 5},       {"PCAN", 6},       {"Ethernet", 7},  {"ShiftecCAN", 8},
        {"DebugCAN", 9},  {"XcpCAN", 10},   {"KvaserCAN", 11}, {"VectorCAN", 15}, {"kCAN_UDP", 12},
        {"XcpTCP", 13},   {"XcpUDP", 14}};
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& [name, kind] : table.entries())
        entries.emplace_back(name.toUtf8(), static_cast<int>(kind));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(table.valueOf(L"VectorCAN"), PortKind::VectorCan);
    EXPECT_EQ(table.nameOf(PortKind::VectorCan), String(L"VectorCAN"));
    // An unknown name falls back to the default kind instead of raising, and the next line shows
    // that lookup ignores case.
    EXPECT_EQ(table.valueOf(L"Foo"), PortKind::None);
    EXPECT_EQ(table.valueOf(L"kcan_udp"), PortKind::CanUdp);
}

// One refresh: the listings installed, the kinds asked for, the three switches and the rows
// expected. The cases fill it by position, so two swapped switches would still compile; keep the
// order of the fields.
struct RefreshCase
{
    // Becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits
    // or underscores.
    const char* label;
    CanAdapterListings listings;
    // Empty asks for every kind, not for none.
    std::vector<PortKind> kinds;
    bool excludePcanIsa;
    bool excludeKvaserVirtual;
    bool excludeVectorVirtual;
    std::vector<RowKey> rows;
};

class CanPortRefresh : public ::testing::TestWithParam<RefreshCase>
{
};

TEST_P(CanPortRefresh, ListsTheAskedFamiliesInOrderThenCanOverUdp)
{
    const RefreshCase& c = GetParam();
    // The model takes the channels from the installed listings when it refreshes, so the guard has
    // to live past the refresh.
    const InstalledListings installed(c.listings);
    CanPortIDModel model;
    model.excludePcanIsa = c.excludePcanIsa;
    model.excludeKvaserVirtual = c.excludeKvaserVirtual;
    model.excludeVectorVirtual = c.excludeVectorVirtual;
    model.refresh(c.kinds);
    EXPECT_EQ(keysOf(model), c.rows);
}

// With the fake listings an empty list of kinds gives 2 PCAN, 3 Kvaser, 2 Vector and 1 Shiftec
// rows, then CAN over UDP: nine. CAN over UDP depends on the kinds as the families do, so asking
// for PCAN alone leaves it out, and DebugCAN gives no row at all. Each virtual switch takes out
// the one channel of its own family that is marked virtual.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanPortRefresh,
    ::testing::Values(
        RefreshCase{"NoAdapterLibraries", {}, {}, false, false, false, {Udp}},
        RefreshCase{"EveryKind", automation::testing::fakeListings(), {}, false, false, false,
                    {PcanUsb, PcanPci, KvaserLeaf, KvaserVirtual, KvaserPro, VectorReal, VectorVirtual, Shiftec, Udp}},
        RefreshCase{"OnlyUdp", automation::testing::fakeListings(), {PortKind::CanUdp}, false, false, false, {Udp}},
        RefreshCase{"OnlyPcan", automation::testing::fakeListings(), {PortKind::PCan}, false, false, false,
                    {PcanUsb, PcanPci}},
        // The order of the kinds asked for does not change the order of the families.
        RefreshCase{"KindsInAnyOrder", automation::testing::fakeListings(),
                    {PortKind::CanUdp, PortKind::ShiftecCan, PortKind::KvaserCan}, false, false, false,
                    {KvaserLeaf, KvaserVirtual, KvaserPro, Shiftec, Udp}},
        RefreshCase{"KindOfNoFamily", automation::testing::fakeListings(), {PortKind::DebugCan}, false, false, false, {}},
        RefreshCase{"KvaserVirtualLeftOut", automation::testing::fakeListings(), {}, false, true, false,
                    {PcanUsb, PcanPci, KvaserLeaf, KvaserPro, VectorReal, VectorVirtual, Shiftec, Udp}},
        RefreshCase{"VectorVirtualLeftOut", automation::testing::fakeListings(), {}, false, false, true,
                    {PcanUsb, PcanPci, KvaserLeaf, KvaserVirtual, KvaserPro, VectorReal, Shiftec, Udp}},
        // The PCAN listing has no ISA channels to leave out: the switch changes nothing.
        RefreshCase{"PcanIsaSwitchNotConsulted", automation::testing::fakeListings(), {PortKind::PCan}, true, false, false,
                    {PcanUsb, PcanPci}}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.label); });

// What a listener hears, in order.
struct Heard
{
    // The three functions keep a pointer to this object, so it must not be copied or moved, and no
    // refresh may run after it is gone.
    explicit Heard(CanPortIDModel& model)
    {
        model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) {
            events.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
        });
        model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) {
            events.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
        // An empty selection stands for the whole model, so it is noted as a reset; one with cells
        // would be a plain change.
        model.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
            events.push_back(selection.isEmpty() ? "reset" : "changed");
        });
    }
    std::vector<std::string> events;
};

TEST(CanPortRefreshNotifications, RemovedOldRowsThenInsertedNewRowsThenReset)
{
    const InstalledListings installed;
    CanPortIDModel model;
    Heard heard(model);

    // The model starts empty, so nothing is removed; the two PCAN rows give the inclusive range
    // 0-1.
    model.refresh({PortKind::PCan});
    EXPECT_EQ(heard.events, (std::vector<std::string>{"inserted 0-1", "reset"}));

    heard.events.clear();
    model.refresh({});
    EXPECT_EQ(heard.events, (std::vector<std::string>{"removed 0-1", "inserted 0-8", "reset"}));

    // Nothing found: the old rows go and only the reset follows.
    heard.events.clear();
    model.refresh({PortKind::DebugCan});
    EXPECT_EQ(heard.events, (std::vector<std::string>{"removed 0-8", "reset"}));
    EXPECT_TRUE(model.rows().empty());
}

TEST(CanPortRefreshNotifications, TwoRefreshesGiveEqualRowsAndMementos)
{
    const InstalledListings installed;
    CanPortIDModel first;
    first.refresh({});
    const std::vector<CanPortID> before = first.rows();
    first.refresh({});
    EXPECT_EQ(first.rows(), before);

    CanPortIDModel second;
    second.refresh({});
    ASSERT_EQ(second.rows().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(second.rows()[i].memento, before[i].memento) << i;
}

// Each family in turn raises while listing: the rows of the refresh before stay and no
// listener hears anything.
TEST(CanPortRefreshFailure, AFamilyThatRaisesLeavesTheRowsAsTheyWere)
{
    // The return type is spelled out because a body that only throws would otherwise give a lambda
    // returning void, which does not fit a listing.
    const auto raising = []() -> std::vector<CanAdapterChannel> { throw std::runtime_error("FT_ListDevices failed"); };
    for (int family = 0; family < 4; ++family) {
        SCOPED_TRACE(family);
        CanAdapterListings listings = automation::testing::fakeListings();
        CanPortIDModel model;
        {
            // The guard holds a copy of the listings and puts the previous ones back at the end of
            // this block, so breaking a family in listings further down takes effect through the
            // second guard.
            const InstalledListings installed(listings);
            model.refresh({});
        }
        const std::vector<CanPortID> before = model.rows();
        // Pointers into the local listings let the loop number pick the family to break: 0 is
        // PCAN, 3 is Shiftec. Rows and notifications must wait until the families asked have
        // answered, or a failure in a late one would leave the model half replaced.
        CanAdapterListings::Listing* const broken[] = {&listings.pcan, &listings.kvaser, &listings.vector,
                                                       &listings.shiftec};
        *broken[family] = raising;
        const InstalledListings installed(listings);
        Heard heard(model);
        EXPECT_THROW(model.refresh({}), std::runtime_error);
        EXPECT_EQ(model.rows(), before);
        EXPECT_TRUE(heard.events.empty());
    }
}

TEST(CanPortTraits, OneReadOnlyColumnShowingTheName)
{
    const InstalledListings installed;
    CanPortIDModel model;
    model.refresh({PortKind::ShiftecCan});
    ASSERT_EQ(model.rows().size(), 1U);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(model.columnTitle(0, kelm::ModelIndex::invalid()), String(L"CAN Port"));
    const kelm::ModelIndex cell = model.index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(model.displayText(cell, kelm::ValueRole::DisplayText), String(L"Shiftec USB-CAN"));
    EXPECT_EQ(model.flags(cell) & kelm::ModelFlag::Editable, 0);
    EXPECT_FALSE(model.setData(cell, kelm::ValueRole::EditText, kelm::Variant(String(L"Renamed"))));
    EXPECT_EQ(model.rows()[0].name, String(L"Shiftec USB-CAN"));
}

// The space in front and the equals sign behind match a whole attribute name: looking for port
// does not hit remote_port. It is a plain text search, so such text inside a value would count as
// well.
bool hasAttribute(const std::string& memento, const std::string& name)
{
    return memento.find(" " + name + "=") != std::string::npos;
}

TEST(CanPortMemento, NamesOnlyTheAttributesOfItsKind)
{
    // 0x51 is written in decimal, so the memento carries dev 81, and the kind goes by its table
    // name, not its number 6.
    const CanPortID pcan(L"PCAN-USB 1", 6, 0x51);
    EXPECT_TRUE(hasAttribute(pcan.memento, "name"));
    EXPECT_NE(pcan.memento.find("\"PCAN\""), std::string::npos) << pcan.memento;
    EXPECT_NE(pcan.memento.find("\"81\""), std::string::npos) << pcan.memento;
    for (const char* absent : {"host", "remote_port", "local_port"})
        EXPECT_FALSE(hasAttribute(pcan.memento, absent)) << absent << " in " << pcan.memento;

    // CAN over UDP writes host and ports even while they are empty or 0.
    const CanPortID udp(L"CAN over UDP", 12, 0);
    for (const char* present : {"name", "type", "dev", "host", "remote_port", "local_port"})
        EXPECT_TRUE(hasAttribute(udp.memento, present)) << present << " not in " << udp.memento;
    EXPECT_NE(udp.memento.find("\"kCAN_UDP\""), std::string::npos) << udp.memento;
    EXPECT_NE(udp.memento.find("<port"), std::string::npos) << udp.memento;
}

// Every kind's record reads back from its memento into the same record.
TEST(CanPortMemento, ReadsBackIntoTheSameRecordForEveryKind)
{
    // Walking the table covers a newly registered kind without a change here. None is passed over
    // because it marks the invalid record, not a port.
    for (const auto& [name, kind] : kelm::EnumNameTable<PortKind>::instance().entries()) {
        if (kind == PortKind::None)
            continue;
        SCOPED_TRACE(name.toUtf8());
        // Quotes, angle brackets and the ampersand have to be escaped in the XML; an unescaped
        // quote would end the name attribute early.
        const CanPortID record(L"Channel \"<1>\" & \u00e4", static_cast<std::int32_t>(kind), 7);
        EXPECT_EQ(CanPortID::fromMemento(record.memento), record);
    }
    CanPortID udp(L"CAN over UDP", 12, 0);
    udp.host = "192.168.10.4";
    udp.remotePort = 65535;
    udp.localPort = 4001;
    // Assigning the fields leaves the memento as the constructor wrote it. Without this call the
    // record read back would have an empty host and ports of 0.
    udp.updateMemento();
    const CanPortID back = CanPortID::fromMemento(udp.memento);
    EXPECT_EQ(back, udp);
    EXPECT_EQ(back.host, "192.168.10.4");
    EXPECT_EQ(back.remotePort, 65535);
}

struct MementoCase
{
    const char* label;
    std::string text;
    std::int32_t type;   // -1: the invalid record
    std::int32_t dev;
};

class CanPortMementoReading : public ::testing::TestWithParam<MementoCase>
{
};

// The UDP fields belong to CAN over UDP only: another kind's memento does not carry them.
TEST(CanPortMemento, OtherKindsIgnoreUdpAttributes)
{
    // Attributes of another kind are dropped, not refused: the record stays valid with dev 81.
    const CanPortID record =
        CanPortID::fromMemento(R"(<port name="PCAN-USB 1" type="PCAN" dev="81" host="h" remote_port="1" local_port="2"/>)");
    EXPECT_EQ(record, CanPortID(L"PCAN-USB 1", 6, 81));
    EXPECT_TRUE(record.host.empty());
    EXPECT_EQ(record.remotePort, 0);
}

TEST_P(CanPortMementoReading, GivesTheNamedRecordOrTheInvalidOne)
{
    const MementoCase& c = GetParam();
    const CanPortID record = CanPortID::fromMemento(c.text);
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.dev, c.dev);
    if (c.type == -1) {
        // A failed reading raises nothing and keeps nothing of the text; it gives a record equal
        // to a default one.
        EXPECT_EQ(record, CanPortID());
        EXPECT_TRUE(record.name.empty());
        EXPECT_TRUE(record.memento.empty());
    } else {
        // The memento is written again, so it reads back into the same record.
        EXPECT_EQ(CanPortID::fromMemento(record.memento), record);
    }
}

// Numbers out of range are refused, not wrapped. 70000 cut to 16 bits would be port 4464, and
// 4294967377 is 2^32 + 81, so cut to 32 bits it would name the PCAN channel 0x51.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanPortMementoReading,
    ::testing::Values(
        MementoCase{"DebugCan", R"(<port name="dbg" type="DebugCAN" dev="2"/>)", 9, 2},
        MementoCase{"KindNameIgnoresCase", R"(<port name="k" type="kvasercan" dev="1"/>)", 11, 1},
        MementoCase{"UnknownKind", R"(<port name="x" type="Foo" dev="2"/>)", -1, -1},
        MementoCase{"NoKind", R"(<port name="x" dev="2"/>)", -1, -1},
        MementoCase{"OtherElement", R"(<device name="x" type="PCAN" dev="2"/>)", -1, -1},
        MementoCase{"DevNoNumber", R"(<port name="x" type="PCAN" dev="two"/>)", -1, -1},
        MementoCase{"NotADocument", "PCAN-USB 1", -1, -1},
        MementoCase{"Empty", "", -1, -1},
        MementoCase{"CanOverUdp", R"(<port name="u" type="kCAN_UDP" dev="0" host="10.0.0.2" remote_port="4000" local_port="4001"/>)", 12, 0},
        // A number too large for its field names no port.
        MementoCase{"UdpPortTooLarge", R"(<port name="u" type="kCAN_UDP" dev="0" host="h" remote_port="70000" local_port="1"/>)", -1, -1},
        MementoCase{"DevTooLarge", R"(<port name="x" type="PCAN" dev="4294967377"/>)", -1, -1}),
    [](const ::testing::TestParamInfo<MementoCase>& info) { return std::string(info.param.label); });

} // namespace
