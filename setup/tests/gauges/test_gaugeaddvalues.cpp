// What adding a gauge of each kind leaves behind, pinned against listings taken once: the bytes
// of every value of the new item and its children in storage order, the node events the page
// hears, the gauge model's signals, the undo step, and the same again through undo and redo.
// A gauge kind that writes fewer times for the same result passes; one that leaves a value
// elsewhere in the item's order, or another event or signal, fails with the listing it made.
#include "gauges/test_gaugefixture.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugefactory.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "core/kelm_signal.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_properties.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gaugetest;

std::string hex(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// One line per item: its values in storage order, then its children TID by TID. A group's UUID
// is new at every run and is shown as its length only.
void listItem(OB5_Item item, const std::string& indent, std::string& out)
{
    const std::int32_t count = OB5_getValueList(item, nullptr, 0);
    std::vector<std::uint16_t> vids(static_cast<std::size_t>(count));
    OB5_getValueList(item, vids.data(), count);
    out += indent;
    for (const std::uint16_t vid : vids) {
        const std::uint32_t size = OB5_getValueSize(item, vid);
        out += std::to_string(vid) + '=';
        if (vid == VID_UUID_STR)
            out += "uuid" + std::to_string(size);
        else
            out += hex(OB5_getValuePtr(item, vid), size);
        out += ' ';
    }
    out += '\n';
    const std::int32_t groups = OB5_getTypeList(item, nullptr, 0);
    std::vector<std::uint16_t> tids(static_cast<std::size_t>(groups));
    OB5_getTypeList(item, tids.data(), groups);
    for (const std::uint16_t tid : tids) {
        for (std::int32_t i = 0; i < OB5_getItemCount(item, tid); ++i) {
            out += indent + "[" + std::to_string(tid) + "#" + std::to_string(i) + "]\n";
            listItem(OB5_getItem(item, tid, i), indent + "  ", out);
        }
    }
}

std::string listing(const kelm::RCPtr<SetupItem>& item)
{
    std::string out;
    if (item && item->storageItem())
        listItem(item->storageItem(), "", out);
    return out;
}

// Where a node sits under the page: the type ids and indexes from the page down.
std::string pathOf(const kelm::RCPtr<SetupItem>& item)
{
    std::string path;
    for (kelm::RCPtr<SetupItem> at = item; at && at->typeId() != TID_SCREEN_PAGES; at = at->parentItem())
        path = "/" + std::to_string(at->typeId()) + "#" + std::to_string(at->indexInGroup()) + path;
    return path;
}

// Every node event the page hears, and every signal of the gauge model, in the order they come.
class Heard : public SetupNodeListener
{
public:
    Heard(SetupItem& page, GaugeModel& model) : m_page(page)
    {
        m_page.addListener(this);
        m_connections.emplace_back(model.gaugeChanged.connect([this](Gauge* g) { add("gaugeChanged " + nameOf(g)); }));
        m_connections.emplace_back(model.gaugeRemoved.connect([this](Gauge* g) { add("gaugeRemoved " + nameOf(g)); }));
        m_connections.emplace_back(
            model.regroupRequested.connect([this](const std::shared_ptr<Gauge>& g, const kelm::RCPtr<SetupItem>& group) {
                add("regroup " + nameOf(g.get()) + " under " + pathOf(group));
            }));
        m_connections.emplace_back(model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) {
            add("rowsInserted " + std::to_string(first) + ".." + std::to_string(last));
        }));
        m_connections.emplace_back(model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) {
            add("rowsRemoved " + std::to_string(first) + ".." + std::to_string(last));
        }));
        m_connections.emplace_back(model.structureAboutToChange.connect([this] { add("structureAboutToChange"); }));
        m_connections.emplace_back(model.structureChanged.connect([this] { add("structureChanged"); }));
        m_connections.emplace_back(model.changed.connect([this](const kelm::ModelSelection& cells, const kelm::Model*) {
            std::string line = "changed";
            for (const kelm::ModelIndex& cell : cells)
                line += " (" + std::to_string(cell.row()) + "," + std::to_string(cell.column()) + ")";
            add(line);
        }));
    }
    ~Heard() override
    {
        m_page.removeListener(this);
        for (kelm::SignalConnection& connection : m_connections)
            connection.disconnect();
    }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;

    void onSetupNodeEvent(const SetupNodeEvent& event) override
    {
        char flags[16];
        std::snprintf(flags, sizeof flags, "%02x", event.flags());
        if (const kelm::RCPtr<SetupGroup> group = event.group())
            add(std::string("event group ") + pathOf(group->parentItem()) + " tid " + std::to_string(group->typeId()) +
                " " + flags);
        else
            add(std::string("event item ") + pathOf(event.item()) + " " + flags);
    }

    std::string take() { return std::exchange(m_text, {}); }

private:
    static std::string nameOf(const Gauge* g) { return g ? g->name().toUtf8() : std::string("(none)"); }
    void add(const std::string& line) { m_text += "  " + line + '\n'; }

    SetupItem& m_page;
    std::vector<kelm::SignalConnection> m_connections;
    std::string m_text;
};

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// How the gauge is added: with the designer's history or as an import adds it (no history, the
// import's flag set, checks off), on a display type, at a rectangle, at the top or into a group.
struct Scenario
{
    const char* name;
    std::uint16_t displayType;
    bool import;
    GaugeRect rectangle;
    bool creationDefaults;
    bool intoGroup;
};

const Scenario scenarios[] = {
    {"designer", 9, false, {{40, 30}, {120, 60}}, true, false},
    {"designer small", 23, false, {{0, 0}, {10, 10}}, true, false},
    {"designer bare", 9, false, {{300, 200}, {64, 48}}, false, false},
    {"designer into group", 9, false, {{5, 470}, {90, 20}}, true, true},
    {"import", 9, true, {{0, 0}, {10, 10}}, true, false},
    {"import into group", 23, true, {{0, 0}, {10, 10}}, true, true},
};

class GaugeAddValues : public ::testing::TestWithParam<Scenario>
{
protected:
    void SetUp() override { ensureHelpTexts(); }
    void TearDown() override
    {
        m_gauges.reset();
        m_page.reset();
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
    }

    void makePage(const Scenario& s)
    {
        TearDown();
        m_history = std::make_unique<kelm::CommandHistory>();
        m_setup = newSetupModel(s.displayType);
        if (!s.import)
            m_setup->setUndoHandler(m_history.get());
        m_pageItem = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        m_pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        m_page = std::make_unique<ScreenPage>(*m_setup, m_pageItem);
        m_gauges = std::make_unique<GaugeModel>(*m_page);
        m_page->setGaugeModel(m_gauges.get());
        m_gauges->reload();
        m_group = nullptr;
        if (s.intoGroup)
            m_group = m_gauges->addGauge(GaugeGroup::TypeCode, {{0, 0}, {0, 0}});
    }

    std::string steps() const
    {
        std::string text = "steps " + std::to_string(m_history->undoPosition());
        for (std::uint32_t i = 0; i < m_history->undoPosition(); ++i)
            text += " '" + m_history->entryCommand(i)->text().toUtf8() + "'";
        return text + '\n';
    }

    static std::string describe(const std::shared_ptr<Gauge>& gauge)
    {
        const GaugeRect r = gauge->rectangle();
        return "gauge '" + gauge->name().toUtf8() + "' '" + gauge->displayName().toUtf8() + "' at " +
               std::to_string(r.position.x) + "," + std::to_string(r.position.y) + " size " +
               std::to_string(r.size.width) + "x" + std::to_string(r.size.height) + " depth " +
               std::to_string(gauge->depthOrder()) + "\n" + listing(gauge->item());
    }

    // The gauge added twice on a fresh page (the second one takes a name the first one left
    // free), with what each add was heard as; through undo and redo for the designer.
    std::string addedTwice(std::uint16_t code)
    {
        const Scenario& s = GetParam();
        makePage(s);
        std::string text;
        Heard heard(*m_pageItem, *m_gauges);
        if (s.import) {
            m_setup->setupCheckModel().setEnabled(false);
            m_setup->setImportInProgress(true);
        }
        for (int round = 0; round < 2; ++round) {
            const std::string pageBefore = listing(m_pageItem);
            const std::shared_ptr<Gauge> gauge =
                m_group ? m_gauges->addGauge(code, s.rectangle, *m_group->asGroup(), s.creationDefaults)
                        : m_gauges->addGauge(code, s.rectangle, s.creationDefaults);
            if (!gauge) {
                ADD_FAILURE() << "no gauge of code " << code;
                return text;
            }
            text += "add " + std::to_string(round) + " reports " + std::to_string(m_gauges->changeReports()) + "\n" +
                    heard.take() + describe(gauge);
            if (s.import)
                continue;
            text += steps();
            m_history->undo();
            text += "undo\n" + heard.take() + steps();
            EXPECT_EQ(listing(m_pageItem), pageBefore) << "undo of code " << code;
            m_history->redo();
            text += "redo reports " + std::to_string(m_gauges->changeReports()) + "\n" + heard.take() + steps();
            const std::shared_ptr<Gauge> again =
                m_group ? m_group->childAt(m_group->childCount() - 1) : m_gauges->root().childAt(m_gauges->root().childCount() - 1);
            if (!again) {
                ADD_FAILURE() << "no gauge after redo of code " << code;
                return text;
            }
            text += describe(again);
        }
        if (s.import) {
            m_setup->setImportInProgress(false);
            m_setup->setupCheckModel().setEnabled(true);
        }
        return text;
    }

    std::unique_ptr<kelm::CommandHistory> m_history;
    std::shared_ptr<SetupModel> m_setup;
    kelm::RCPtr<SetupItemImpl> m_pageItem;
    std::unique_ptr<ScreenPage> m_page;
    std::unique_ptr<GaugeModel> m_gauges;
    std::shared_ptr<Gauge> m_group;
};

// The listings' hashes, by scenario and type code, as they were before any change to how a
// gauge is added; the needle's and the arc's on the page's top level since their redo gives
// back the gauge as added instead of fitting it to its size, and a group's inside a group
// since its redo leaves the outer group where the add left it instead of writing it again,
// and every kind's since a gauge takes the rectangle it is added with (its position, and its
// size where the kind's size can be set) instead of a shrunk or centred one.
const std::map<std::string, std::map<std::uint16_t, std::uint64_t>> golden = {
    {"designer",
     {
      {1, 0xe31d0fc8569c5653ull}, {2, 0x9985ee42333211c5ull}, {3, 0xd1db4bb3ac8fb3e4ull},
      {4, 0x69255a69596fe73eull}, {5, 0x90ac847a69ffbea4ull}, {6, 0x0439f6aa8cecc23dull},
      {7, 0xaa4db736ad189585ull}, {8, 0xe1ab16733bb30a56ull}, {9, 0x9fdb4edec55b0327ull},
      {11, 0x1cdf23447a09c11dull}, {12, 0x78a594adcd44b4a6ull}, {13, 0x438f5de2c4b46c80ull},
      {14, 0x42ac1d4ba98ef921ull}, {15, 0xe7e3cc2c1897077cull}, {20, 0xa5dd3ce6af7f5155ull},
      {23, 0x6773b1894e234858ull}, {25, 0x6d326eff03ed5cd6ull}, {28, 0x9d277fdaac241dd3ull},
      {31, 0x97fb5c601554cdcdull}, {34, 0x7549799ec20876d5ull}, {35, 0x60f54a951a8445a6ull},
      {38, 0x6b6286ce0f727ddaull}, {39, 0x15b6cdc83c15a119ull}, {40, 0xa846dfb26b06780full},
      {42, 0xdf3c40c88a406daaull}, {45, 0xdae18679ef8cfcedull},
     }},
    {"designer small",
     {
      {1, 0x0ed2a52922242263ull}, {2, 0xab95ebd7fef08f75ull}, {3, 0x61e0466006d5d5b2ull},
      {4, 0xc8c69963767a53d8ull}, {5, 0x63d79433a42fad44ull}, {6, 0x55a3afc77a8dc2b5ull},
      {7, 0x13c07fe7871b6bdbull}, {8, 0x545644fae23bda1aull}, {9, 0x363e8dfcb1e46365ull},
      {11, 0x1c3f8237e9b261cdull}, {12, 0x976054dfb7c439e2ull}, {13, 0xfdce256948a1c79aull},
      {14, 0xdcdf322db0fb290bull}, {15, 0x47ca2d4008aa1eecull}, {20, 0x4072a262d6d370efull},
      {23, 0xc70eded7b97bd166ull}, {25, 0x11d9fdf4a4190cfaull}, {28, 0x2777d2f2c769c395ull},
      {31, 0xf13a15c29140d117ull}, {34, 0x32ee4cb433462c7bull}, {35, 0x4362058a768c42d2ull},
      {38, 0xf9cf709df589b83eull}, {39, 0x0b9baaf934e6ac41ull}, {40, 0xef3540e180d86e4full},
      {42, 0xc8274ed9941fe3faull}, {45, 0xfc5d130fbd762be7ull},
     }},
    {"designer bare",
     {
      {1, 0x7a8475fc2cf3ea39ull}, {2, 0x791b8ed091f41a87ull}, {3, 0xca7b7bdda82d71e8ull},
      {4, 0x0c3780738144a85aull}, {5, 0x7b5d7e159b18d684ull}, {6, 0xfc6d651de2449b45ull},
      {7, 0x4ee5a392fb167da5ull}, {8, 0x39764ff52ca893c6ull}, {9, 0x1ab08a8d0fe217edull},
      {11, 0x02f3f24cdeda4d2dull}, {12, 0xd3c60837cc56fde2ull}, {13, 0xfdeba5045aea3224ull},
      {14, 0xb7d692892ccc9773ull}, {15, 0x9496666d4b129dbeull}, {20, 0xd7a0f60de49c3223ull},
      {23, 0x1fcdedf3ab5b64d6ull}, {25, 0x980f4ac237c555e6ull}, {28, 0xf4a5242886495503ull},
      {31, 0xfca6ccf47e3077f1ull}, {34, 0x6f8d5f75a40f403aull}, {35, 0x8ca1faaecf6088b2ull},
      {38, 0x01df1293022a6ddaull}, {39, 0x44dbcb7bdff26f7dull}, {40, 0x0381ac67338fc357ull},
      {42, 0xa8a993eebd1cafa6ull}, {45, 0x0394e8e4faeb9197ull},
     }},
    {"designer into group",
     {
      {1, 0x21bd1b65577257afull}, {2, 0x82a01603350ffa25ull}, {3, 0xfc4a3a7d8f933eeeull},
      {4, 0x311f1605262e0d2cull}, {5, 0xa4c61ac014ca5408ull}, {6, 0xb5dadd0c950c2c9dull},
      {7, 0x745923b57f5e7d89ull}, {8, 0xcffd6349ae9c6c82ull}, {9, 0xf01d8169e8e84907ull},
      {11, 0xcec0e717f18f0309ull}, {12, 0xc6a4cd33f388ea4aull}, {13, 0x5defcc3575674486ull},
      {14, 0x17a0e956ef2572b3ull}, {15, 0x335b2031bc1386acull}, {20, 0xa8b2c60f0e20f921ull},
      {23, 0xbec39de548407b96ull}, {25, 0x8b94c8f14ed5ecc4ull}, {28, 0x42345de92f1c765dull},
      {31, 0x71a822129a867db3ull}, {34, 0xac856e206bb82a9full}, {35, 0xbd16dd872d56d3b4ull},
      {38, 0xf6c8fe54565dea80ull}, {39, 0xb3cc8da92af0c3c5ull}, {40, 0x47b156823085b041ull},
      {42, 0xcacf644a33914b76ull}, {45, 0x810099dff09b03a9ull},
     }},
    {"import",
     {
      {1, 0x833dd665da603806ull}, {2, 0xc21b1ec2db125c7aull}, {3, 0x999085c89982df94ull},
      {4, 0x6710e44ba91e81e8ull}, {5, 0x1f8fb4f4e70a5e8cull}, {6, 0x815de57110f89587ull},
      {7, 0x0950e6dcc103a7a9ull}, {8, 0x66eb18a38804b65bull}, {9, 0x3a727fd61ea0bc75ull},
      {11, 0xdbbf495ad19efa32ull}, {12, 0xa894ec97b1e47d8full}, {13, 0xbaacb4d67194516dull},
      {14, 0xeda5c528d946cfddull}, {15, 0x9931ba147753a575ull}, {20, 0xa031940f4e87508full},
      {23, 0x64bbb631f67e44aaull}, {25, 0xc9dfcee459332cccull}, {28, 0xd1331fa7b10e20dbull},
      {31, 0xd3a14d48f25c965full}, {34, 0x7317ad91eb186269ull}, {35, 0x522b248e816d59c5ull},
      {38, 0xb63b0195feecdc35ull}, {39, 0xfa19e8b2793cd70full}, {40, 0x3cf5bb4bcc2a8300ull},
      {42, 0xa6116e1d261ce647ull}, {45, 0x2de73b6ac3cb58cbull},
     }},
    {"import into group",
     {
      {1, 0x168b9881d6ce0461ull}, {2, 0x20a68f6a100372b5ull}, {3, 0xc67c2891bbcff15bull},
      {4, 0x206e6e326aec6c3full}, {5, 0xf7095ac496be105bull}, {6, 0xd5cc41de2750de4aull},
      {7, 0xa22f163a2a114a78ull}, {8, 0x76f31a9bed726462ull}, {9, 0x40c8a9486620b1baull},
      {11, 0xaedd7f1a6511d1fdull}, {12, 0xc3476afbfac4f560ull}, {13, 0x18c3f75cc055f87aull},
      {14, 0xaef30647af26feccull}, {15, 0x60414844c76d1568ull}, {20, 0x1e5b5c1d01f2febcull},
      {23, 0x2414a432b552c995ull}, {25, 0x4921fb306d706e01ull}, {28, 0x08ccd937ad3478e3ull},
      {31, 0x8217730843ce517aull}, {34, 0xabca8f62103af446ull}, {35, 0x39b7dcf2ca92125aull},
      {38, 0xaaba6f274cba1477ull}, {39, 0x36a10dc81b8338bcull}, {40, 0xdfd3ab1763355c1bull},
      {42, 0x583bc788f4f7e67dull}, {45, 0x1af1a532b1d9bc74ull},
     }},
};

TEST_P(GaugeAddValues, EveryKindStoresWhatItStoredBefore)
{
    const Scenario& s = GetParam();
    const auto expected = golden.find(s.name);
    int kinds = 0;
    for (std::uint16_t code = 1; code < 64; ++code) {
        if (!gaugeFactoryMakes(code))
            continue;
        ++kinds;
        const std::string text = addedTwice(code);
        const std::uint64_t hash = fnv1a(text);
        std::uint64_t want = 0;
        if (expected != golden.end()) {
            const auto found = expected->second.find(code);
            if (found != expected->second.end())
                want = found->second;
        }
        char line[64];
        std::snprintf(line, sizeof line, "{%u, 0x%016llxull},", code, static_cast<unsigned long long>(hash));
        EXPECT_EQ(hash, want) << s.name << " code " << code << " now " << line << "\n" << text;
    }
    EXPECT_EQ(kinds, 26);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfAdding, GaugeAddValues, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 name += (*c == ' ') ? '_' : *c;
                             return name;
                         });

// Undo and redo of an add give back the gauge the add left, whatever the kind: the values its
// item stores, and the rectangle and property values the object reports, cycle after cycle,
// at the top of the page and inside a group; the redo takes no step of its own. A kind that
// derives part of itself again when it is made anew from the item fails here.
class GaugeAddRedo : public ::testing::Test
{
protected:
    void SetUp() override { ensureHelpTexts(); }
    void TearDown() override
    {
        m_gauges.reset();
        m_page.reset();
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
    }

    void makePage(bool intoGroup)
    {
        TearDown();
        m_history = std::make_unique<kelm::CommandHistory>();
        m_setup = newSetupModel(9);
        m_setup->setUndoHandler(m_history.get());
        m_pageItem = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        m_pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        m_page = std::make_unique<ScreenPage>(*m_setup, m_pageItem);
        m_gauges = std::make_unique<GaugeModel>(*m_page);
        m_page->setGaugeModel(m_gauges.get());
        m_gauges->reload();
        m_group = intoGroup ? m_gauges->addGauge(GaugeGroup::TypeCode, {{0, 0}, {0, 0}}) : nullptr;
    }

    std::shared_ptr<Gauge> add(std::uint16_t code, const GaugeRect& rectangle)
    {
        return m_group ? m_gauges->addGauge(code, rectangle, *m_group->asGroup())
                       : m_gauges->addGauge(code, rectangle);
    }

    std::shared_ptr<Gauge> newest() const
    {
        const Gauge& parent = m_group ? static_cast<const Gauge&>(*m_group) : m_gauges->root();
        return parent.childCount() > 0 ? parent.childAt(parent.childCount() - 1) : nullptr;
    }

    static std::string state(Gauge& gauge)
    {
        const GaugeRect r = gauge.rectangle();
        std::string text = "at " + std::to_string(r.position.x) + "," + std::to_string(r.position.y) + " size " +
                           std::to_string(r.size.width) + "x" + std::to_string(r.size.height) + "\n" +
                           listing(gauge.item());
        for (const std::shared_ptr<kelm::FlatProperty>& row : gauge.properties().flatList().rows()) {
            if (const kelm::Property* const p = row->property.get())
                text += p->name().toUtf8() + " = " + p->valueText().toUtf8() + "\n";
        }
        return text;
    }

    std::unique_ptr<kelm::CommandHistory> m_history;
    std::shared_ptr<SetupModel> m_setup;
    kelm::RCPtr<SetupItemImpl> m_pageItem;
    std::unique_ptr<ScreenPage> m_page;
    std::unique_ptr<GaugeModel> m_gauges;
    std::shared_ptr<Gauge> m_group;
};

TEST_F(GaugeAddRedo, RedoGivesBackTheGaugeAsAdded)
{
    // Not the kind's default size, and not centred where its defaults put it.
    const GaugeRect rectangle{{40, 30}, {120, 60}};
    for (const bool intoGroup : {false, true}) {
        for (std::uint16_t code = 1; code < 64; ++code) {
            // An empty group keeps its name and place in memory only, where no item made anew
            // finds them: it is not among the kinds this holds for.
            if (!gaugeFactoryMakes(code) || code == GaugeGroup::TypeCode)
                continue;
            const std::string where = "code " + std::to_string(code) + (intoGroup ? " in a group" : " at the top");
            makePage(intoGroup);
            const std::string pageBefore = listing(m_pageItem);
            const std::shared_ptr<Gauge> gauge = add(code, rectangle);
            ASSERT_NE(gauge, nullptr) << where;
            const std::string added = state(*gauge);
            const std::uint32_t steps = m_history->undoPosition();
            for (int cycle = 1; cycle <= 2; ++cycle) {
                m_history->undo();
                EXPECT_EQ(listing(m_pageItem), pageBefore) << where << ", undo " << cycle;
                m_history->redo();
                EXPECT_EQ(m_history->undoPosition(), steps) << where << ", redo " << cycle;
                const std::shared_ptr<Gauge> again = newest();
                ASSERT_NE(again, nullptr) << where << ", redo " << cycle;
                EXPECT_EQ(state(*again), added) << where << ", redo " << cycle;
            }
        }
    }
}

} // namespace

namespace {

// The listing with each item's values in one order: a redo may give an item's values back in
// another order than the writes of the step made them, which changes nothing an item holds.
std::string valuesInOrder(const std::string& listing)
{
    std::istringstream lines(listing);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        std::istringstream words(line.substr(indent == std::string::npos ? line.size() : indent));
        std::vector<std::string> values{std::istream_iterator<std::string>(words), {}};
        std::sort(values.begin(), values.end());
        result += line.substr(0, indent == std::string::npos ? line.size() : indent);
        for (const std::string& value : values)
            result += value + " ";
        result += "\n";
    }
    return result;
}

// A group added inside a group: undo takes the page back to where it was, redo takes no step
// of its own and leaves the outer group where the add left it (the new group is empty, so its
// place lived in memory only and the outer group must not be fitted to it anew), cycle after
// cycle.
TEST_F(GaugeAddRedo, AGroupAddedInsideAGroupUndoesAndRedoesAsOneStep)
{
    makePage(true);
    const std::string pageBefore = listing(m_pageItem);
    ASSERT_NE(add(GaugeGroup::TypeCode, {{40, 30}, {120, 60}}), nullptr);
    const std::string pageAdded = listing(m_pageItem);
    const std::uint32_t steps = m_history->undoPosition();
    for (int cycle = 1; cycle <= 2; ++cycle) {
        m_history->undo();
        EXPECT_EQ(listing(m_pageItem), pageBefore) << "undo " << cycle;
        m_history->redo();
        EXPECT_EQ(m_history->undoPosition(), steps) << "redo " << cycle;
        EXPECT_EQ(valuesInOrder(listing(m_pageItem)), valuesInOrder(pageAdded)) << "redo " << cycle;
    }
}

} // namespace
