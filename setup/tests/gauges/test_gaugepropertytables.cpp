// Every kind's property table, row by row, against a listing taken from the tables as they were
// when the listing was made: the rows, their order, their descriptors, their values and states,
// and the tree the rows hang in. The kinds build their tables from shared descriptors and
// per-table look-ups; a build that drops, reorders or mislabels a row, or shares a value it
// should not, changes the listing.
//
// To take the listing again after an intended change of a table, empty
// test_gaugepropertytables_listing.inc and run the suite with SCREENMILL_GAUGE_TABLES_OUT naming
// it: the tables are written there, as its entries, instead of compared.
#include "gauges/test_gaugepropertytables_listing.h"
#include "gauges/test_gaugetextsupport.h"

#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemenu.h"
#include "gauges/setup_gaugetext.h"

#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The codes the factory makes a kind for; 38 (a group) is listed apart, with members.
constexpr std::uint16_t KindCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 20, 23, 25, 28, 31, 34, 35, 39, 40, 42, 45};

std::string text(const kelm::String& s)
{
    return s.toUtf8();
}

std::string valueOf(const kelm::Property& property)
{
    try {
        return text(property.valueText());
    } catch (const std::exception& e) {
        return std::string("<throws ") + e.what() + ">";
    }
}

std::string flagsOf(const kelm::Property& property)
{
    std::string f;
    f += property.isEnabled() ? 'E' : '-';
    f += property.isEditable() ? 'W' : '-';
    f += property.isDefault() ? 'D' : '-';
    f += property.shouldSerialize() ? 'S' : '-';
    f += property.canInherit() ? 'I' : '-';
    f += property.isInherited() ? 'i' : '-';
    f += property.isMultiProperty() ? 'M' : '-';
    f += property.isValueUniform() ? 'U' : '-';
    f += property.isDetached() ? 'X' : '-';
    return f;
}

// The tree on one line: a node's children in brackets after it.
void listNode(std::string& out, const kelm::PropertyNode& node)
{
    for (const kelm::RCPtr<kelm::PropertyNode>& child : node.children) {
        out += ' ';
        out += child->property ? text(child->property->name()) : std::string("<null>");
        if (child->property && child->property->isCategory())
            out += '!';
        if (!child->children.empty()) {
            out += " [";
            listNode(out, *child);
            out += " ]";
        }
    }
}

std::string descriptorText(const kelm::PropertyDescription& d)
{
    std::string out = text(d.name) + " | " + text(d.label) + " | " + text(d.description) + " | " + std::to_string(d.flags);
    if (d.category)
        out += " | " + text(d.category->name) + ":" + text(d.category->label);
    return out;
}

// One row a line: the name, the value and the states; the row's own texts where they differ
// from its descriptor's, which are listed once per test. Then the tree.
std::string listing(kelm::Properties& set, std::set<std::string>& descriptors)
{
    std::string out;
    for (const std::shared_ptr<kelm::FlatProperty>& row : set.flatList().rows()) {
        const kelm::Property* const p = row->property.get();
        if (p == nullptr) {
            out += "<no property>\n";
            continue;
        }
        out += text(p->name());
        if (const kelm::PropertyDescription* const d = row->descriptor.get()) {
            descriptors.insert(descriptorText(*d));
            if (p->name() != d->name || p->label() != d->label || p->description() != d->description)
                out += " (own texts " + text(p->label()) + " | " + text(p->description()) + ")";
        } else {
            out += " (no descriptor " + text(p->label()) + " | " + text(p->description()) + ")";
        }
        out += " = " + valueOf(*p) + " " + flagsOf(*p) + '\n';
    }
    out += "tree:";
    listNode(out, set.model().root());
    out += '\n';
    return out;
}

class GaugePropertyTables : public gaugetest::TextKindFixture
{
protected:
    void record(const std::string& what, kelm::Properties& set) { m_tables[what] = listing(set, m_descriptors); }

    // Each kind added with its creation defaults; in full, also without them, then the same
    // gauges made again from storage.
    void listEveryKind(const std::string& state, bool full = false)
    {
        makeModel();
        int n = 0;
        for (const bool defaults : {true, false}) {
            if (!defaults && !full)
                break;
            for (const std::uint16_t code : KindCodes) {
                const GaugeRect r{{10 + n % 7 * 20, 10 + n % 5 * 30}, {60, 40}};
                ++n;
                const std::shared_ptr<Gauge> gauge = m_gauges->addGauge(code, r, defaults);
                ASSERT_NE(gauge, nullptr) << code;
                record(state + " added" + (defaults ? " with defaults " : " ") + std::to_string(code),
                       gauge->properties());
            }
        }
        if (!full)
            return;
        makeModel();
        for (int row = 0; row < root().childCount(); ++row) {
            const std::shared_ptr<Gauge> gauge = top(row);
            record(state + " reopened " + std::to_string(row) + " " + std::to_string(gauge->typeCode()),
                   gauge->properties());
        }
    }

    void compareOrWrite()
    {
        std::string known;
        for (const std::string& d : m_descriptors)
            known += d + '\n';
        m_tables[std::string("descriptors")] = known;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::map<std::string, std::string> named;
        for (auto& [what, table] : m_tables)
            named[test + ": " + what] = table;
        m_tables = std::move(named);
        std::string all;
        for (const auto& [what, table] : m_tables)
            all += "{\"" + what + "\",\n R\"table(" + table + ")table\"},\n";
        if (const char* const out = std::getenv("SCREENMILL_GAUGE_TABLES_OUT")) {
            std::ofstream(out, std::ios::app) << all;
            return;
        }
        for (const auto& [what, table] : m_tables) {
            const auto known = gaugetest::gaugePropertyTables().find(what);
            ASSERT_NE(known, gaugetest::gaugePropertyTables().end()) << what;
            EXPECT_EQ(table, known->second) << what;
        }
    }

    std::map<std::string, std::string> m_tables;
    std::set<std::string> m_descriptors;
    gaugetest::KindScope m_text{TextGauge::TypeCode,
                                [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item,
                                   std::uint16_t) -> std::shared_ptr<Gauge> {
                                    return std::make_shared<TextGauge>(model, item);
                                }};
};

TEST_F(GaugePropertyTables, EveryKindOnAPageWithAMenuChannel)
{
    ASSERT_TRUE(m_setup->menuChannelItem());
    listEveryKind("page 3", true);
    compareOrWrite();
}

TEST_F(GaugePropertyTables, EveryKindWithoutAMenuChannel)
{
    const kelm::RCPtr<SetupItem> channel = m_setup->menuChannelItem();
    ASSERT_TRUE(channel);
    channel->removeFromParent();
    ASSERT_FALSE(m_setup->menuChannelItem());
    listEveryKind("no menu channel");
    compareOrWrite();
}

// The start page's gauges keep their names: their name row is editable and they have no
// display name row.
TEST_F(GaugePropertyTables, EveryKindOnTheStartPage)
{
    m_pageItem->insertValueT(VID_IDNUM, std::uint16_t{0});
    usePageFont(kelm::GaugeFont(L"DejaVu Sans", 12));
    listEveryKind("page 0");
    compareOrWrite();
}

// A display without anti-aliasing, visibility inputs or required backgrounds drops their rows.
TEST_F(GaugePropertyTables, EveryKindOnADisplayWithFewerCapabilities)
{
    definition().supportsAntiAlias = !definition().supportsAntiAlias;
    definition().hasGaugeVisibilityInputs = !definition().hasGaugeVisibilityInputs;
    definition().requiresBackgroundColour = !definition().requiresBackgroundColour;
    listEveryKind("other display");
    compareOrWrite();
}

// A group's own table and its merged one over two members; the members' tables as the group
// hands them out.
TEST_F(GaugePropertyTables, AGroupAndItsMembers)
{
    const kelm::RCPtr<SetupItemImpl> group = addGroupItem("Group");
    join(addItem(6, "Value", {{5, 5}, {40, 20}}), group);
    join(addItem(1, "Bar", {{50, 5}, {20, 60}}), group);
    makeModel();
    const std::shared_ptr<Gauge> g = top(0);
    ASSERT_NE(g->asGroup(), nullptr);
    record("group own", g->asGroup()->ownProperties());
    record("group merged", g->properties());
    for (int i = 0; i < g->childCount(); ++i)
        record("group member " + std::to_string(i), g->childAt(i)->properties());
    compareOrWrite();
}

// Rows that follow a value: the kinds' tables after their state-dependent settings change.
TEST_F(GaugePropertyTables, TablesFollowTheirGaugesState)
{
    makeModel();
    int n = 0;
    for (const std::uint16_t code : KindCodes) {
        const std::shared_ptr<Gauge> gauge = m_gauges->addGauge(code, {{10 + n % 7 * 20, 10}, {60, 40}}, true);
        ++n;
        ASSERT_NE(gauge, nullptr);
        // Every enumerated row set to each of its choices in turn: the rows a choice shows
        // or hides follow it.
        kelm::Properties& first = gauge->properties();
        std::vector<std::string> names;
        for (const std::shared_ptr<kelm::FlatProperty>& row : first.flatList().rows())
            if (row->property && row->property->isEditable())
                names.push_back(text(row->property->name()));
        for (const std::string& name : names) {
            if (name.find("Mode") == std::string::npos && name.find("mode") == std::string::npos &&
                name.find("Type") == std::string::npos && name.find("type") == std::string::npos)
                continue;
            for (const char* choice : {"1", "2", "3", "4"}) {
                kelm::Properties& set = gauge->properties();
                for (const std::shared_ptr<kelm::FlatProperty>& row : set.flatList().rows()) {
                    if (!row->property || text(row->property->name()) != name)
                        continue;
                    try {
                        row->property->setFromVariant(kelm::Variant(std::int32_t{std::atoi(choice)}));
                    } catch (const std::exception&) {
                    }
                    break;
                }
                record("state " + std::to_string(code) + " " + name + "=" + choice, gauge->properties());
            }
        }
    }
    compareOrWrite();
}

} // namespace
