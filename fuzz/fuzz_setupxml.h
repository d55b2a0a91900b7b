// What the XML setup file's fuzzers share: the setup companions the import needs, and the
// round trip they hold every imported setup to.
#pragma once

#include "fuzz_support.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "data/kelm_archiveexception.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupmodel.h"
#include "xmlsetup/setup_setupxmlfile.h"

#include <wx/image.h>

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
