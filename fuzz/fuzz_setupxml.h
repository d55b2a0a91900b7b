// What the XML setup file's fuzzers share: the setup companions the import needs, and the
// round trip they hold every imported setup to.
#pragma once

#include "fuzz_support.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "data/kelm_archiveexception.h"
#include "events/setup_userevents.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugemodel.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"
#include "xmlsetup/setup_setupxmlfile.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <wx/image.h>

#include <memory>
#include <string>
#include <string_view>

namespace fuzz {

inline void installSetupXmlCompanions()
{
    static const bool installed = [] {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installLedSetupCompanion();
        // Pages travel only with their screen and gauge models.
        installScreenGraphicsCompanion();
        installScreenCompanion();
        return true;
    }();
    static_cast<void>(installed);
}

inline std::string setupXmlText(SetupModel& setup)
{
    std::string text;
    setupxml::exportSetupXmlText(setup, text);
    return text;
}

inline std::string firstSetupXmlError(const SetupXmlReport& report)
{
    for (const SetupXmlReportEntry& entry : report.entries())
        if (entry.level == SetupXmlReport::Error)
            return entry.displayText().toUtf8();
    return {};
}

// Page 1 of the setup gets a gauge of every kind its display supports that the file names,
// a group nested three deep, a keypad event with an output and an event with a source.
inline void addPageSeedContent(SetupModel& setup)
{
    Screen* const screen = screenOf(setup);
    const std::shared_ptr<ScreenPage> page = screen ? screen->screenPage(1) : nullptr;
    if (!page || !page->gaugeModel())
        return;
    GaugeModel& gauges = *page->gaugeModel();
    kelm::SetupUndoScope scope(setup, kelm::String(L"seed"));
    const GaugeRect at{{8, 8}, {40, 30}};
    for (const std::uint16_t code : setup.displayDefinition().supportedGaugeTypeSet)
        if (*gaugeTypeCodeName(code) != 0 && code != GaugeGroup::TypeCode)
            gauges.addGauge(code, at);
    std::shared_ptr<Gauge> group = gauges.addGauge(GaugeGroup::TypeCode, at);
    for (int level = 1; group && group->asGroup() && level < 3; ++level) {
        gauges.addGauge(6, at, *group->asGroup());
        group = gauges.addGauge(GaugeGroup::TypeCode, at, *group->asGroup());
    }
    if (group && group->asGroup())
        gauges.addGauge(7, at, *group->asGroup());
    const kelm::RCPtr<SetupItem> source = setup.addChannelWithTID(TID_MATHS, L"Seed");
    setup.flushNodeEvents();
    if (source)
        addUserEvent(setup, *source, 1, 6, 140, 3, 2);
}

// The display type that supports the most of the file's gauge kinds.
inline std::uint16_t widestGaugeDisplay()
{
    static const std::uint16_t widest = [] {
        std::uint16_t best = 9;
        std::size_t most = 0;
        for (const DisplayTypeEntry& entry : displayTypeTable()) {
            DisplayDefinition definition;
            try {
                definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
            } catch (const kelm::Exception&) {
                continue;
            }
            std::size_t named = 0;
            for (const std::uint16_t code : definition.supportedGaugeTypeSet)
                named += *gaugeTypeCodeName(code) != 0 ? 1 : 0;
            if (named > most) {
                most = named;
                best = static_cast<std::uint16_t>(entry.id);
            }
        }
        return best;
    }();
    return widest;
}

// The import ends in the archive's parse error or in a report within its limit; a setup that
// comes back exports a file that imports without errors and exports as the same file again.
inline void checkSetupXmlRoundTrip(std::string_view text)
{
    SetupXmlImportResult first;
    try {
        first = setupxml::importSetupXmlText(text);
    } catch (const kelm::ArchiveCorruptedException&) {
        return;
    }
    FUZZ_CHECK(first.report.size() <= SetupXmlReport::MaxEntries + 1, "the report grew past its limit");
    if (!first.setup)
        return;
    const std::string x1 = setupXmlText(*first.setup);
    SetupXmlImportResult second;
    try {
        second = setupxml::importSetupXmlText(x1);
    } catch (const kelm::ArchiveCorruptedException& e) {
        FUZZ_CHECK(false, "the export does not parse: " + e.message().toUtf8());
    }
    FUZZ_CHECK(second.setup, "the export does not import: " + firstSetupXmlError(second.report));
    FUZZ_CHECK(!second.report.hasErrors(), "the export imports with errors: " + firstSetupXmlError(second.report));
    const std::string x2 = setupXmlText(*second.setup);
    FUZZ_CHECK(x2 == x1, "the export of the export differs:\n" + x1 + "\n----\n" + x2);
}

} // namespace fuzz
