// A page as the designer shows it most: on the 800 x 480 test display, 60 gauges in a 10 x 6
// grid of 80 x 80 cells (value gauges in an embedded vector font, bars, anti-aliased needles,
// warnings and texts in equal shares), shapes anti-aliased. The screens model and the screen
// graphics are registered as the program registers them, for the setup made here.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugebar.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugetext.h"
#include "gauges/setup_gaugevalue.h"
#include "gauges/setup_gaugewarning.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "data/kelm_gaugefont.h"
#include "model/kelm_commandhistory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace setuptest {

// Registers the screens model and the screen graphics for the setups made while it lives.
class ScreenCompanions
{
public:
    ScreenCompanions()
    {
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }
    ~ScreenCompanions() { setupCompanionFactories() = m_saved; }
    ScreenCompanions(const ScreenCompanions&) = delete;
    ScreenCompanions& operator=(const ScreenCompanions&) = delete;

private:
    SetupCompanionFactories m_saved = setupCompanionFactories();
};

struct GaugeGridPage
{
    static constexpr int Columns = 10;
    static constexpr int Rows = 6;
    static constexpr int Cell = 80;
    // The test display: 800 x 480 and a new setup of only pages 0, 1, 2 and 253.
    static constexpr std::uint16_t DisplayType = 65535;
    static constexpr std::uint16_t PageNumber = 3;
    static constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr std::uint16_t Kinds[] = {ValueGauge::TypeCode, HTBarGauge::TypeCode, NeedleGauge::NeedleCode,
                                              WarningGauge::TypeCode, TextGauge::TypeCode};

    ScreenCompanions companions;
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model;
    Screen* screen = nullptr;
    std::shared_ptr<ScreenPage> page;

    // The setup keeps the history attached: edits of a test are undoable.
    GaugeGridPage()
    {
        model = newSetupModel(DisplayType);
        model->setUndoHandler(&history);
        definition().supportsAntiAlias = true;
        definition().nScreens = 10;
        screen = screenOf(*model);
        if (screen == nullptr)
            return;
        const kelm::RCPtr<SetupItem> font = model->embedFont(kelm::String::fromUtf8(FontPath));
        std::wstring identifier;
        font->getUtf16(VID_FONT, identifier);
        kelm::RCPtr<SetupItemImpl> pageItem = model->setupItem()->appendChild(TID_SCREEN_PAGES);
        pageItem->insertValueT(VID_IDNUM, PageNumber);
        pageItem->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{1});
        kelm::GaugeFont vector(kelm::String(identifier), 18);
        vector.embedded = true;
        vector.antiAliasing = kelm::GaugeFont::AntiAliasingOn;
        toItem(vector, *pageItem);
        screen->loadPages();
        page = screen->screenPage(PageNumber);
        if (!page)
            return;
        for (int i = 0; i < Columns * Rows; ++i) {
            const GaugeRect cell{{i % Columns * Cell + 4, i / Columns * Cell + 4}, {Cell - 8, Cell - 8}};
            const std::shared_ptr<Gauge> gauge = page->gaugeModel()->addGauge(Kinds[i % std::size(Kinds)], cell);
            // A text kind centres itself by the cell's size alone, at the page's left edge: it is
            // moved into its cell, keeping its size.
            const GaugeRect made = gauge ? gauge->rectangle() : cell;
            if (gauge && made.position.x + made.size.width / 2 < cell.position.x) {
                const GaugePoint centred{cell.position.x + (cell.size.width - made.size.width) / 2,
                                         cell.position.y + (cell.size.height - made.size.height) / 2};
                gauge->setRectangle({centred, made.size});
            }
        }
    }
    ~GaugeGridPage()
    {
        page.reset();
        if (model)
            model->setUndoHandler(nullptr);
    }
    GaugeGridPage(const GaugeGridPage&) = delete;
    GaugeGridPage& operator=(const GaugeGridPage&) = delete;

    DisplayDefinition& definition() { return const_cast<DisplayDefinition&>(model->displayDefinition()); }
    bool ok() const { return page && page->gaugeModel() && page->gaugeModel()->root().childCount() == Columns * Rows; }
    // The top-level gauge of the cell, row by row.
    std::shared_ptr<Gauge> gauge(int cell) const { return page->gaugeModel()->root().childAt(cell); }
    // Measuring without recording: renders and selections of a benchmark make no steps.
    void detachHistory() { model->setUndoHandler(nullptr); }
};

} // namespace setuptest
