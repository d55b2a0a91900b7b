/*
 * Builds the gauge palette from live sample objects. setSetup drops the old rows, makes a scratch
 * setup for the new display type and calls addGauge for each supported code. Titles and
 * descriptions are not stored in the rows: they are looked up in the help registry on request, by
 * the class id of the row's sample. The samples depend on the scratch page, so rows must be
 * cleared before the page is released.
 */
#include "view/screens_gaugelistmodel.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "base/kelm_logging.h"
#include "xml/kelm_helpid.h"

#include <exception>
#include <string>
#include <utility>

namespace {

const kelm::HelpIdData* helpEntryOf(const GaugeInfo& info)
{
    if (!info.gauge)
        return nullptr;
    const std::string id = info.gauge->classId().toUtf8();
    return kelm::HelpIdRegistry::instance().find(id);
}

} // namespace

// A kind with no entry or an untitled one still gets a visible name; only a row without a gauge
// gives an empty title.
kelm::String gaugeKindTitle(const GaugeInfo& info)
{
    if (!info.gauge)
        return {};
    const kelm::HelpIdData* const entry = helpEntryOf(info);
    if (entry == nullptr || entry->title.isEmpty())
        return kelm::String(L"Gauge");
    return entry->title;
}

kelm::String gaugeKindDescription(const GaugeInfo& info)
{
    const kelm::HelpIdData* const entry = helpEntryOf(info);
    return entry != nullptr ? entry->tip : kelm::String();
}

GaugeListTraits::GaugeListTraits()
{
    Column& column = addColumn(kelm::String(L"Gauge"));
    column.displayText = [](const GaugeInfoPtr& row) { return row ? gaugeKindTitle(*row) : kelm::String(); };
    column.editText = [](const GaugeInfoPtr& row) { return row ? gaugeKindDescription(*row) : kelm::String(); };
}

kelm::String GaugeListTraits::getDisplayText(const GaugeInfoPtr& row, int /*column*/) const
{
    return row ? gaugeKindTitle(*row) : kelm::String();
}

GaugeListModel::GaugeListModel() = default;

// The rows live in the base class, which is destroyed after this class's members, so without the
// explicit clear the samples would outlive m_scratchPage.
GaugeListModel::~GaugeListModel()
{
    // The samples belong to the scratch page: they go before it.
    rows().clear();
}

void GaugeListModel::setSetup(std::shared_ptr<Setup> setup)
{
    // Compares pointers only: a change inside the setup already held does not rebuild the rows.
    if (setup == m_setup)
        return;
    clear();
    m_scratchPage.reset();
    m_scratch.reset();
    // Stored before the scratch setup is made, so after a failure the list stays empty and passing
    // the same setup again does not retry.
    m_setup = std::move(setup);
    if (!m_setup)
        return;
    const DisplayDefinition& definition = m_setup->displayDefinition();
    try {
        m_scratch = newSetupModel(definition.displayTypeId);
        if (Screen* const screen = screenOf(*m_scratch))
            m_scratchPage = screen->screenPage(1);
    } catch (const std::exception& error) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, "GaugeListModel::setSetup: no scratch setup: ", error.what());
        m_scratch.reset();
        return;
    }
    // addGauge uses the page and its gauge model unchecked and relies on this test.
    if (!m_scratchPage || m_scratchPage->gaugeModel() == nullptr)
        return;
    for (const std::uint16_t code : definition.supportedGaugeTypes)
        addGauge(code);
}

std::uint16_t GaugeListModel::codeAt(int row) const
{
    return isValidRow(row) && rowAt(row) ? rowAt(row)->code : std::uint16_t{0};
}

// Needs a scratch page with a gauge model. A kind that throws or yields no gauge adds no row, so
// row numbers can fall behind positions in the supported list; use codeAt to map a row to its
// kind.
void GaugeListModel::addGauge(std::uint16_t code)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Info, "GaugeListModel::addGauge: ", code);
    std::shared_ptr<Gauge> gauge;
    try {
        gauge = m_scratchPage->gaugeModel()->addGauge(code, GaugeRect{{0, 0}, {32, 32}});
    } catch (const std::exception& error) {
        // One kind that cannot be made leaves the rest of the palette.
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Warning, "GaugeListModel::addGauge: ", code, " failed: ", error.what());
        return;
    }
    if (!gauge)
        return;
    auto info = std::make_shared<GaugeInfo>();
    info->code = code;
    info->gauge = std::move(gauge);
    rows().push_back(std::move(info));
    // The row is already in place when listeners are told: the first gauge is announced as row 0.
    // Each added kind sends both signals.
    const int row = rowCount() - 1;
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    emitReset();
}
