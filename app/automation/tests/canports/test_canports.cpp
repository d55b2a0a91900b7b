/*
 * Exercises the CAN port records and the model that lists them, with fake adapter channels in
 * place of real ones. Model tests first install listings for their own scope; refresh consults
 * these shared listings, so the guard must outlive the refreshes that rely on it. The rows are
 * then reduced to name, kind and device and compared, and notifications are checked as a list of
 * texts. A record's memento links the parts: the constructor writes it, fromMemento reads it back,
 * and findByText picks a row by it. Text that names no port gives the invalid record, not an
 * exception.
 */
#include "canports/automation_canportid.h"

#include "canports/support/automation_fakeadapters.h"

#include "data/kelm_enumnametable.h"
#include "model/kelm_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using automation::testing::InstalledListings;
using automation::testing::fakeListings;
using kelm::CanAdapterChannel;
using kelm::CanPortID;
using kelm::CanPortIDModel;
using kelm::PortKind;
using kelm::String;
using testing::HasSubstr;
using testing::Not;

namespace {

struct Row
{
    std::string name;
    int type;
    int dev;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds PrintTo by the namespace of the printed type, so it stands beside Row; without
// it a failed comparison would show raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.name << ", " << row.type << ", " << row.dev << "}";
}

} // namespace

namespace kelm {
// Has to be in kelm, the namespace of CanPortID, to be found. It prints host, ports and memento as
// well, since records that look alike by name, kind and device can differ there.
void PrintTo(const CanPortID& port, std::ostream* out)
{
    *out << "{" << port.name.toUtf8() << ", " << port.type << ", " << port.dev << ", " << port.host << ", "
         << port.remotePort << ", " << port.localPort << ", " << port.memento << "}";
}
} // namespace kelm

namespace {

std::vector<Row> rowsOf(const CanPortIDModel& model)
{
    std::vector<Row> rows;
    for (const CanPortID& port : model.rows())
        rows.push_back({port.name.toUtf8(), port.type, port.dev});
    return rows;
}

// The notifications of one model, in order.
struct Notifications
{
    // The functions point back to this object, so it has to stay at its address for as long as the
    // model may still notify.
    explicit Notifications(const kelm::Model& model)
    {
        model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) { add("inserted", first, last); });
        model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) { add("removed", first, last); });
        model.changed.connect([this](const kelm::ModelSelection& cells) {
            if (cells.isEmpty())
                seen.push_back("reset");
        });
    }
    void add(const char* what, int first, int last)
    {
        seen.push_back(std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last));
    }
    std::vector<std::string> seen;
};

constexpr int Pcan = 6;
constexpr int Kvaser = 11;
constexpr int Vector = 15;
constexpr int Shiftec = 8;
constexpr int Udp = 12;

const Row UdpRow{"CAN over UDP", Udp, 0};

} // namespace

TEST(PortKindNames, RegistrationOrderAndDefault)
{
    const auto& table = kelm::EnumNameTable<PortKind>::instance();
    const std::vector<std::pair<std::string, int>> expected = {
        {"", -1},          {"COM", 0},        {"KSB", 1},        {"USB", 2},      {"Simulator", 3},
        {"FTDI", 4},       {"HID", 5},        {"PCAN", 6},       {"Ethernet", 7}, {"ShiftecCAN", 8},
        {"DebugCAN", 9},   {"XcpCAN", 10},    {"KvaserCAN", 11}, {"VectorCAN", 15},
        {"kCAN_UDP", 12},  {"XcpTCP", 13},    {"XcpUDP", 14}};
    std::vector<std::pair<std::string, int>> registered;
    for (const auto& [name, kind] : table.entries())
        registered.emplace_back(name.toUtf8(), static_cast<int>(kind));
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(table.valueOf(L"Foo"), PortKind::None);
    EXPECT_EQ(table.valueOf(L"vectorcan"), PortKind::VectorCan);
    EXPECT_EQ(table.nameOf(PortKind::VectorCan), L"VectorCAN");
}

TEST(CanPortIDModel, RefreshAsksTheFamiliesForTheKindsInOrder)
{
    InstalledListings listings;
    // After the label come the kinds, where an empty list asks for every one, the two switches and
    // the rows. Rows come in the order PCAN, Kvaser, Vector, Shiftec, CAN over UDP, however the
    // kinds are ordered: asking for Shiftec and then Kvaser, without Kvaser's virtual channel,
    // gives Kvaser 0 and 2 and then Shiftec 3.
    struct Case
    {
        const char* what;
        std::vector<PortKind> kinds;
        bool excludeKvaserVirtual;
        bool excludeVectorVirtual;
        std::vector<Row> rows;
    } cases[] = {
        {"every kind, virtual channels listed", {}, false, false,
         {{"PCAN-USB 1", Pcan, 0x51}, {"PCAN-PCI 1", Pcan, 0x41}, {"Kvaser Leaf Light #0", Kvaser, 0},
          {"Kvaser Virtual CAN #1", Kvaser, 1}, {"Kvaser Leaf Pro #2", Kvaser, 2}, {"VN1610 Channel 1", Vector, 0},
          {"Virtual Channel 1", Vector, 1}, {"Shiftec USB-CAN", Shiftec, 3}, UdpRow}},
        {"every kind, virtual channels left out", {}, true, true,
         {{"PCAN-USB 1", Pcan, 0x51}, {"PCAN-PCI 1", Pcan, 0x41}, {"Kvaser Leaf Light #0", Kvaser, 0},
          {"Kvaser Leaf Pro #2", Kvaser, 2}, {"VN1610 Channel 1", Vector, 0}, {"Shiftec USB-CAN", Shiftec, 3},
          UdpRow}},
        {"CAN over UDP alone", {PortKind::CanUdp}, false, false, {UdpRow}},
        {"PCAN alone", {PortKind::PCan}, false, false, {{"PCAN-USB 1", Pcan, 0x51}, {"PCAN-PCI 1", Pcan, 0x41}}},
        {"the list's order, not the families'", {PortKind::ShiftecCan, PortKind::KvaserCan}, true, false,
         {{"Kvaser Leaf Light #0", Kvaser, 0}, {"Kvaser Leaf Pro #2", Kvaser, 2}, {"Shiftec USB-CAN", Shiftec, 3}}},
        {"a kind no family lists", {PortKind::Com}, false, false, {}},
    };
    for (const Case& c : cases) {
        CanPortIDModel model;
        model.excludeKvaserVirtual = c.excludeKvaserVirtual;
        model.excludeVectorVirtual = c.excludeVectorVirtual;
        model.refresh(c.kinds);
        EXPECT_EQ(rowsOf(model), c.rows) << c.what;
        // A listed row can be named by its memento alone: reading that gives the same record back.
        for (const CanPortID& port : model.rows())
            EXPECT_EQ(CanPortID::fromMemento(port.memento), port) << c.what << ": " << port.memento;
    }
}

TEST(CanPortIDModel, WithoutAdapterLibrariesOnlyCanOverUdpIsListed)
{
    InstalledListings none{kelm::CanAdapterListings{}};
    CanPortIDModel model;
    model.refresh({});
    EXPECT_EQ(rowsOf(model), std::vector<Row>{UdpRow});
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(model.columnTitle(0, kelm::ModelIndex::invalid()), L"CAN Port");
    EXPECT_EQ(model.displayText(model.index(0, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText),
              L"CAN over UDP");
}

TEST(CanPortIDModel, FindByTextMatchesTheRecordAMementoNames)
{
    InstalledListings listings;
    CanPortIDModel model;
    model.refresh({});
    for (const CanPortID& port : model.rows())
        EXPECT_EQ(model.findByText(port.memento), port) << port.memento;
    // Another name does not matter; another device, kind or port does.
    EXPECT_EQ(model.findByText("<port name=\"renamed\" type=\"PCAN\" dev=\"81\"/>").name, L"PCAN-USB 1");
    // The first three differ from the listed rows in one point: dev 82 where 81, or 0x51, is
    // listed, Kvaser in place of PCAN, or remote port 1 where the row has 0. The last two texts
    // are no mementos; the bare name finds nothing even though a row is called that.
    const char* const misses[] = {
        "<port name=\"PCAN-USB 1\" type=\"PCAN\" dev=\"82\"/>",
        "<port name=\"PCAN-USB 1\" type=\"KvaserCAN\" dev=\"81\"/>",
        "<port name=\"CAN over UDP\" type=\"kCAN_UDP\" dev=\"0\" host=\"\" remote_port=\"1\" local_port=\"0\"/>",
        "PCAN-USB 1",
        "",
    };
    // A miss returns an invalid record and does not raise, so callers test valid().
    for (const char* text : misses)
        EXPECT_FALSE(model.findByText(text).valid()) << text;
}

TEST(CanPortIDModel, RefreshReplacesTheRowsWithItsNotifications)
{
    InstalledListings listings;
    CanPortIDModel model;
    Notifications notes(model);
    model.refresh({PortKind::PCan});
    EXPECT_EQ(notes.seen, (std::vector<std::string>{"inserted 0-1", "reset"}));
    const std::vector<CanPortID> first = model.rows();

    notes.seen.clear();
    model.refresh({PortKind::PCan});
    // No difference is worked out: equal rows are still removed and inserted as a whole.
    EXPECT_EQ(notes.seen, (std::vector<std::string>{"removed 0-1", "inserted 0-1", "reset"}));
    // Equal records carry equal mementos.
    EXPECT_EQ(model.rows(), first);

    notes.seen.clear();
    // No family lists COM, and CAN over UDP was not asked for, so nothing is inserted.
    model.refresh({PortKind::Com});
    EXPECT_EQ(notes.seen, (std::vector<std::string>{"removed 0-1", "reset"}));
    EXPECT_TRUE(model.rows().empty());
}

TEST(CanPortIDModel, AFamilyThatRaisesLeavesTheRowsAsTheyWere)
{
    kelm::CanAdapterListings listings = fakeListings();
    // Captured by reference, so the installed listing can be made to fail after a good refresh. It
    // is declared before the guard and thus outlives the time its listing is installed.
    bool failing = false;
    listings.shiftec = [&failing] {
        if (failing)
            throw std::runtime_error("FTDI device list unreadable");
        return automation::testing::fakeShiftecChannels();
    };
    InstalledListings installed(std::move(listings));
    CanPortIDModel model;
    model.refresh({});
    const std::vector<CanPortID> before = model.rows();
    // Connected after the first refresh, so an empty list means that the failed one sent nothing.
    Notifications notes(model);
    failing = true;
    EXPECT_THROW(model.refresh({}), std::runtime_error);
    EXPECT_EQ(model.rows(), before);
    EXPECT_TRUE(notes.seen.empty());
    // Kinds that leave the family out are not hurt by it.
    model.refresh({PortKind::CanUdp});
    EXPECT_EQ(rowsOf(model), std::vector<Row>{UdpRow});
}

TEST(CanPortIDModel, ExcludingIsaPcanIsKeptButNeverConsulted)
{
    InstalledListings listings;
    CanPortIDModel model;
    EXPECT_FALSE(model.excludePcanIsa);
    EXPECT_FALSE(model.excludeKvaserVirtual);
    EXPECT_FALSE(model.excludeVectorVirtual);
    model.excludePcanIsa = true;
    model.refresh({PortKind::PCan});
    EXPECT_EQ(model.rows().size(), 2u);
    EXPECT_TRUE(model.excludePcanIsa);
}

TEST(CanPortID, MementosNameTheirAttributes)
{
    const CanPortID pcan(L"PCAN-USB 1", Pcan, 0x51);
    EXPECT_THAT(pcan.memento, HasSubstr("<port"));
    EXPECT_THAT(pcan.memento, HasSubstr("name=\"PCAN-USB 1\""));
    EXPECT_THAT(pcan.memento, HasSubstr("type=\"PCAN\""));
    EXPECT_THAT(pcan.memento, HasSubstr("dev=\"81\""));
    for (const char* absent : {"host=", "remote_port=", "local_port="})
        EXPECT_THAT(pcan.memento, Not(HasSubstr(absent)));
    EXPECT_EQ(CanPortID::fromMemento(pcan.memento), pcan);

    CanPortID udp(L"CAN over UDP", Udp, 0);
    for (const char* attribute : {"name=\"CAN over UDP\"", "type=\"kCAN_UDP\"", "dev=\"0\"", "host=\"\"",
                                  "remote_port=\"0\"", "local_port=\"0\""})
        EXPECT_THAT(udp.memento, HasSubstr(attribute));
    // A configured bridge comes back with its host and ports.
    udp.host = "10.0.0.7";
    udp.remotePort = 20001;
    udp.localPort = 65535;
    // The fields are plain data: the memento follows them only after this call, and until then it
    // still names an empty host and ports of 0.
    udp.updateMemento();
    const CanPortID back = CanPortID::fromMemento(udp.memento);
    EXPECT_EQ(back, udp);
    EXPECT_EQ(back.host, "10.0.0.7");
    EXPECT_EQ(back.localPort, 65535);
}

TEST(CanPortID, ReadingAMementoGivesTheRecordOrTheInvalidOne)
{
    // A default record is the invalid one, with -1 as kind and device; the failed readings below
    // are compared with it.
    const CanPortID invalid;
    EXPECT_EQ(invalid.type, -1);
    EXPECT_EQ(invalid.dev, -1);
    EXPECT_TRUE(invalid.name.empty());
    EXPECT_TRUE(invalid.memento.empty());
    // Ranges decide some cases: 99999999999 does not fit a 32-bit device number and 70000 exceeds
    // the port limit of 65535. The lowest device is spelled -2147483647 - 1 because 2147483648
    // does not fit an int before the minus is applied.
    struct Case
    {
        const char* text;
        int type;
        int dev;
    } cases[] = {
        {"<port name=\"dbg\" type=\"DebugCAN\" dev=\"2\"/>", 9, 2},
        {"<port name=\"dbg\" type=\"debugcan\" dev=\"2\"/>", 9, 2},
        {"<port name=\"x\" type=\"Foo\" dev=\"2\"/>", -1, -1},
        {"<port name=\"x\" dev=\"2\"/>", -1, -1},
        {"<other name=\"x\" type=\"PCAN\" dev=\"2\"/>", -1, -1},
        {"<port name=\"x\" type=\"PCAN\" dev=\"two\"/>", -1, -1},
        {"<port name=\"x\" type=\"PCAN\" dev=\"99999999999\"/>", -1, -1},
        {"<port name=\"x\" type=\"kCAN_UDP\" dev=\"0\" remote_port=\"70000\"/>", -1, -1},
        {"<port name=\"x\" type=\"PCAN", -1, -1},
        {"PCAN-USB 1", -1, -1},
        {"", -1, -1},
        // Names a script may send back after editing: their memento must still read back.
        {"<port name=\"a&#9;b&#10;c&#13;d &lt;&amp;&gt; &quot;\" type=\"PCAN\" dev=\"1\"/>", 6, 1},
        {"<port name=\"\xF0\x9D\x84\x9E \xC3\xA9\" type=\"FTDI\" dev=\"-2147483648\"/>", 4, -2147483647 - 1},
        {"<port name=\"ctl&#1;\" type=\"PCAN\" dev=\"1\"/>", 6, 1},
        {"<port name=\"x\" type=\"kCAN_UDP\" dev=\"0\" host=\"h&#10;\" remote_port=\"1\" local_port=\"2\"/>", 12, 0},
    };
    for (const Case& c : cases) {
        const CanPortID read = CanPortID::fromMemento(c.text);
        EXPECT_EQ(read.type, c.type) << c.text;
        EXPECT_EQ(read.dev, c.dev) << c.text;
        // A valid record writes its own memento, and that text must read back equal. XML turns a
        // raw tab or line break in an attribute into a space, so such characters survive the round
        // trip only when written as character references.
        if (c.type == -1)
            EXPECT_EQ(read, invalid) << c.text;
        else
            EXPECT_EQ(CanPortID::fromMemento(read.memento), read) << c.text;
    }
}
