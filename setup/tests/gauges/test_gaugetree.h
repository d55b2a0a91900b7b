// A page whose gauge items the test writes before the page's gauge model loads them, and a
// small kind with colour settings that the factory makes for code 7 while a test runs.
#pragma once

#include "gauges/test_gaugefixture.h"

#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugefactory.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugerenderer.h"
#include "model/setup_setupfactory.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gaugetest {

// Code 7 while a test runs: a background colour always, a line colour only where the item
// holds one, and a load that throws where the item holds VID_BOOL.
class SwatchGauge : public Gauge
{
public:
    static constexpr std::uint16_t Code = 7;

    SwatchGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t code) : Gauge(model, item, code)
    {
        setKeepName(true);
    }

    kelm::String classId() const override { return kelm::String(L"gaugeClass/Text"); }
    kelm::String icon(const kelm::String& suffix) const override
    {
        return kelm::String(L"gauge-text") + suffix + kelm::String(L".png");
    }
    kelm::String svgIcon() const override { return kelm::String(L"gauge-text.svg"); }
    // Sets a different colour from the member's own {1, 2, 3}, so a test can tell a gauge given
    // defaults from one that was only constructed.
    void initDefaults(const GaugeRect& /*rectangle*/) override { setValue(background, Colour{9, 8, 7, 0xFF}); }
    GaugeSize defaultSize() const override { return {30, 30}; }
    // Paints nothing. It counts the call and keeps the anti-alias state the renderer had at that
    // moment, so a later draw overwrites the flag.
    void draw(GaugeRenderer& renderer) override
    {
        ++draws;
        drewAntiAliased = renderer.antiAlias();
    }
    void checkSetup(SetupCheckModel& /*checks*/) override { ++checks; }
    kelm::String description() const override { return {}; }
    // Takes only the position from the rectangle; its size is not used here.
    void add(const GaugeRect& rectangle) override
    {
        addBase();
        setPosition(rectangle.position);
    }
    void load() override
    {
        // The presence of the value triggers the throw, whatever it holds. It comes before
        // loadBase, so a broken swatch has loaded nothing when the exception leaves.
        if (item()->hasValue(VID_BOOL))
            throw kelm::Exception(kelm::String(L"broken swatch"));
        loadBase();
        loadValue(background);
        loadValue(line);
    }
    void defineProperties(kelm::Properties& properties) override
    {
        ++defines;
        Gauge::defineProperties(properties);
        addVidPropertyColour(properties, background, gaugeBackgroundColourDescriptor());
        // Asks the item, not the loaded member, so two swatches can offer different property sets.
        if (item()->hasValue(VID_LINE_RGB))
            addVidPropertyColour(properties, line, gaugeLineColourDescriptor());
    }

    VidProperty<VID_BK_RGB, Colour, std::uint32_t> background{Colour{1, 2, 3, 0xFF}};
    VidProperty<VID_LINE_RGB, Colour, std::uint32_t> line{Colour{4, 5, 6, 0xFF}};
    // The counters belong to one gauge object and are never reset here, so a test compares against
    // an earlier reading or starts from a new gauge.
    int draws = 0;
    bool drewAntiAliased = false;
    int checks = 0;
    int defines = 0;
};

// Installs a maker for a code and puts the previous one back.
class KindScope
{
public:
    // The swap happens while m_previous is initialised, because setGaugeMaker returns the maker it
    // replaces. Scopes for the same code must end in reverse order: if A is followed by B and A
    // ends first, B later puts A's maker back.
    KindScope(std::uint16_t code, GaugeMaker maker) : m_code(code), m_previous(setGaugeMaker(code, std::move(maker))) {}
    // A copy would put the previous maker back a second time.
    KindScope(const KindScope&) = delete;
    KindScope& operator=(const KindScope&) = delete;
    ~KindScope() { setGaugeMaker(m_code, std::move(m_previous)); }

private:
    std::uint16_t m_code;
    GaugeMaker m_previous;
};

inline GaugeMaker swatchMaker()
{
    return [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) -> std::shared_ptr<Gauge> {
        return std::make_shared<SwatchGauge>(model, item, code);
    };
}

// A setup on display type 23 with page 3; items go into the page's gauge group, then
// makeModel builds the page's gauge model and loads it.
class GaugeTreeFixture : public ::testing::Test
{
protected:
    // The page is built last because it takes both the setup and the page item, which already
    // holds its number by then.
    void SetUp() override
    {
        ensureHelpTexts();
        m_setup = newSetupModel(23);
        m_setup->setUndoHandler(&m_history);
        m_pageItem = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        m_pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        m_page = std::make_unique<ScreenPage>(*m_setup, m_pageItem);
    }
    void TearDown() override
    {
        // The gauge model was built on the page, so it goes first. The setup is shared and may
        // have other owners, so it is detached from m_history, which ends with the fixture.
        m_gauges.reset();
        m_page.reset();
        m_setup->setUndoHandler(nullptr);
    }

    // Coordinates and sizes are narrowed to 16 bits and must lie within -32768 to 32767; 40000
    // would be stored as -25536. Without a rectangle, items share the same 10 by 10 place at the
    // origin.
    kelm::RCPtr<SetupItemImpl> addItem(std::uint16_t code, const char* name, GaugeRect r = {{0, 0}, {10, 10}})
    {
        kelm::RCPtr<SetupItemImpl> item = m_pageItem->appendChild(TID_GAUGE);
        item->insertValueT(VID_GAUGE, code);
        item->setString(VID_NAME, kelm::String::fromUtf8(name));
        item->insertValueT(VID_POSX, static_cast<std::int16_t>(r.position.x));
        item->insertValueT(VID_POSY, static_cast<std::int16_t>(r.position.y));
        item->insertValueT(VID_SIZEX, static_cast<std::int16_t>(r.size.width));
        item->insertValueT(VID_SIZEY, static_cast<std::int16_t>(r.size.height));
        return item;
    }
    kelm::RCPtr<SetupItemImpl> addGroupItem(const char* name)
    {
        kelm::RCPtr<SetupItemImpl> item = addItem(GaugeGroup::TypeCode, name);
        // join refers to a group through its identifier, so the group item needs one; addItem
        // alone sets none.
        item->setUuid(kelm::Uuid(kelm::Uuid::Create));
        return item;
    }
    // Only the member is written. Both items stay where they are in the page's gauge group, so
    // itemOrder does not change.
    static void join(const kelm::RCPtr<SetupItemImpl>& member, const kelm::RCPtr<SetupItemImpl>& group)
    {
        member->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *group);
    }

    void makeModel()
    {
        m_gauges = std::make_unique<GaugeModel>(*m_page);
        // The page gets a plain pointer while m_gauges keeps ownership, and it has that pointer
        // before reload reads the items.
        m_page->setGaugeModel(m_gauges.get());
        m_gauges->reload();
    }

    // Valid only after makeModel, as are top and the shape without arguments; until then m_gauges
    // is null.
    GaugeRoot& root() const { return m_gauges->root(); }
    std::shared_ptr<Gauge> top(int row) const { return root().childAt(row); }

    // The tree as text: names, a group's members in brackets.
    static std::string shape(const Gauge& node)
    {
        std::string text;
        for (int i = 0; i < node.childCount(); ++i) {
            const std::shared_ptr<Gauge> child = node.childAt(i);
            if (!text.empty())
                text += ' ';
            text += child->name().toUtf8();
            // Recurses for groups at any depth. A group g holding b and c after a gauge a gives "a
            // g[b c]", and an empty group gives "g[]".
            if (child->asGroup() != nullptr)
                text += '[' + shape(*child) + ']';
        }
        return text;
    }
    std::string shape() const { return shape(root()); }
    // VID_NAME of the gauge group's items in storage order.
    std::string itemOrder() const
    {
        std::string text;
        const kelm::RCPtr<SetupGroup> group = m_pageItem->childGroup(TID_GAUGE, false);
        // A null group ends the loop at once and leaves the text empty.
        for (std::int32_t i = 0; group && i < group->size(); ++i) {
            if (!text.empty())
                text += ' ';
            text += setuptest::nameOf(*group->itemAt(i));
        }
        return text;
    }
    // The undo position is one past the latest step that can be undone: at 3 the text comes from
    // entry 2, and at 0 there is no step, so the result is empty.
    std::string lastStep() const
    {
        const std::int32_t n = m_history.undoPosition();
        return n > 0 ? m_history.entryCommand(static_cast<std::size_t>(n - 1))->text().toUtf8() : std::string();
    }

    // Declared first, so the swatch maker is in place before the other members exist and is
    // withdrawn only after they are destroyed.
    KindScope m_kinds{SwatchGauge::Code, swatchMaker()};
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
    kelm::RCPtr<SetupItemImpl> m_pageItem;
    std::unique_ptr<ScreenPage> m_page;
    std::unique_ptr<GaugeModel> m_gauges;
};

} // namespace gaugetest
