// A page of a setup with one gauge item, the page's gauge model, and a small gauge kind over
// the base with a few settings of each stored width.
#pragma once

#include "support/test_setupfixture.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugehelp.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "xml/kelm_helpid.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace gaugetest {

using Colour = kelm::ColourRgba<std::uint8_t>;

// The built-in help texts in the process registry, once: descriptors and class names copy their
// texts when first made, as they do after the application's start-up load.
inline void ensureHelpTexts()
{
    // A local static is initialised once, however often the function is called, so the load runs a
    // single time per process. The folder passed does not exist, which keeps texts from the
    // machine out of the tests.
    static const bool loaded = [] {
        kelm::loadHelpTexts(builtInHelpDocument(), kelm::String(L"/nonexistent/help-folder"));
        return true;
    }();
    (void)loaded;
}

// A minimal concrete gauge with type code 7. Its drawing does nothing, and its description,
// justification and load counter are public, so a test can set or read them directly.
class TestGauge : public Gauge
{
public:
    TestGauge(GaugeModel* model, const ItemPtr& item) : Gauge(model, item, 7) {}

    kelm::String classId() const override { return kelm::String(L"gaugeClass/Text"); }
    kelm::String icon(const kelm::String& suffix) const override
    {
        return kelm::String(L"gauge-text") + suffix + kelm::String(L".png");
    }
    kelm::String svgIcon() const override { return kelm::String(L"gauge-text.svg"); }
    void initDefaults(const GaugeRect& rectangle) override { place(rectangle); }
    GaugeSize defaultSize() const override { return {30, 30}; }
    void draw(GaugeRenderer& /*renderer*/) override {}
    kelm::String description() const override { return descriptionText; }
    // Shifts left by the whole width when right justified: a width of 30 gives -30, otherwise 0.
    int justifyOffset(int width) const override { return rightJustified ? -width : 0; }
    void add(const GaugeRect& rectangle) override
    {
        // The base part is added before the position is set. Just the position of the rectangle is
        // used here; its size is ignored.
        addBase();
        setPosition(rectangle.position);
    }
    void load() override
    {
        // Counts the calls, so a test can tell whether a change made the gauge load again. The
        // base values are read before the gauge's own.
        ++loads;
        loadBase();
        loadValue(flag);
        loadValue(count);
        loadValue(centre);
        loadValue(background);
        loadValue(text);
    }
    void defineProperties(kelm::Properties& properties) override
    {
        Gauge::defineProperties(properties);
        defineSizeProperties(properties);
        defineAntiAliasProperty(properties);
        defineVisibilityProperties(properties);
    }

    using Gauge::setSingleSize;
    using Gauge::setResizable;
    using Gauge::setStoresSize;

    // A third template argument names the stored type where it differs from the one in memory: the
    // bool is stored as one byte and the colour as 32 bits. The others store the type they hold.
    VidProperty<VID_BOOL, bool, std::uint8_t> flag{false};
    VidProperty<VID_COUNT, std::uint16_t> count{5};
    VidProperty<VID_RT_X_CENTRE, std::int16_t> centre{0};
    VidProperty<VID_BK_RGB, Colour, std::uint32_t> background{Colour{1, 2, 3, 0xFF}};
    VidPropertyString<VID_VARSTR> text{kelm::String(L"")};

    kelm::String descriptionText;
    bool rightJustified = false;
    int loads = 0;
};

// setup item > page (VID_IDNUM pageNumber) > one gauge item.
class GaugeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureHelpTexts();
        build(1);
    }
    // Releases in the reverse order of build, because the gauge holds a pointer to the gauge
    // model, which was made over the page. The undo handler is detached last, since build replaces
    // the history while the old setup model still exists.
    void TearDown() override
    {
        m_gauge.reset();
        m_gauges.reset();
        m_page.reset();
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // Can be called again by a test that needs another page number; the first step drops
    // everything from the previous build.
    void build(std::uint16_t pageNumber)
    {
        TearDown();
        m_history = std::make_unique<kelm::CommandHistory>();
        // The callback writes the page and its gauge straight into the store, not through commands
        // of the history.
        m_model = setuptest::modelOverStore(
            [pageNumber](OB5_Item, OB5_Item setup) {
                const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
                OB5_setValue(page, VID_IDNUM, &pageNumber, sizeof pageNumber);
                setuptest::addChild(page, TID_GAUGE);
            },
            *m_history);
        m_page = std::make_unique<ScreenPage>(*m_model, m_model->setupItem()->implChildAt(TID_SCREEN_PAGES, 0));
        m_gauges = std::make_unique<GaugeModel>(*m_page);
        // The page and its gauge model refer to each other, so the link back can be set only after
        // both exist.
        m_page->setGaugeModel(m_gauges.get());
        m_gauge = std::make_shared<TestGauge>(m_gauges.get(), gaugeItem());
    }

    kelm::RCPtr<SetupItem> gaugeItem() const { return m_page->item()->childAt(TID_GAUGE, 0); }
    SetupItem& item() const { return *gaugeItem(); }
    std::size_t reports() const { return m_gauges->changeReports(); }
    std::uint32_t steps() const { return m_history->undoPosition(); }
    std::string stepName(std::size_t index) const { return m_history->entryCommand(index)->text().toUtf8(); }
    // Gives -999 when the item has no such value, so an absent value fails a comparison visibly
    // and does not read as 0.
    std::int16_t stored16(std::uint16_t vid) const { return item().storedValueTP<std::int16_t>(vid).value_or(-999); }

    // Declared first and therefore destroyed last, after the model that was built over it.
    std::unique_ptr<kelm::CommandHistory> m_history;
    std::shared_ptr<SetupModel> m_model;
    std::unique_ptr<ScreenPage> m_page;
    std::unique_ptr<GaugeModel> m_gauges;
    std::shared_ptr<TestGauge> m_gauge;
};

} // namespace gaugetest
