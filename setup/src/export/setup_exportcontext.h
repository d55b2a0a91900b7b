// What every step of one setup export works on: the working copy, its setup item, the
// display's definition, the caller's parameters and the result being built.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "export/setup_exporttypes.h"

#include "storage_session.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

namespace Display {

struct ExportContext
{
    Obsidia5::LegacySession& session;
    OB5_Item root = nullptr;
    OB5_Item setupItem = nullptr;
    const DisplayDefinition& definition;
    const ExportSetupParams& params;
    ExportedSetupInfo& info;
    // Set once a step has found no output flagged auto anywhere in the store. No step of an
    // export sets that flag, so none appears later and the chains need not be looked for.
    bool noAutoOutputs = false;

    // To the caller's sink, else to the log at the same level.
    void report(kelm::logging::Level level, const kelm::String& message) const;
    void inform(const kelm::String& message) const { report(ReportLevel::Information, message); }
    void warn(const kelm::String& message) const { report(ReportLevel::Warning, message); }
};

} // namespace Display
