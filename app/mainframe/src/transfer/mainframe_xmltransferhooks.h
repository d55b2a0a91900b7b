// How the designer reaches the XML setup file: two hooks that the XML layer installs. Until
// both are installed the Export Setup to XML and Import Setup from XML actions stay held.
#pragma once

#include "messages/mainframe_appmessage.h"

#include "base/kelm_string.h"

#include <functional>
#include <memory>
#include <vector>

class SetupModel;

namespace mainframe {

using XmlTransferMessages = std::vector<AppLogMessage>;

struct XmlImportResult
{
    // None when the import failed.
    std::shared_ptr<SetupModel> setup;
    XmlTransferMessages messages;
};

struct XmlTransferHooks
{
    // Writes the setup to the path; what it met, in order. Throws when it cannot.
    std::function<XmlTransferMessages(SetupModel& setup, const kelm::String& path)> exportSetup;
    // Reads the file into a new setup; what it met, in order. Throws when it cannot read.
    std::function<XmlImportResult(const kelm::String& path)> importSetup;
};

// Replaces the hooks and returns the ones installed before. GUI thread.
XmlTransferHooks setXmlTransferHooks(XmlTransferHooks hooks);
const XmlTransferHooks& xmlTransferHooks();
// Both hooks are there.
bool xmlTransferHooksInstalled();

} // namespace mainframe
