/*
 * Adapts the XML setup file functions to the two transfer hooks, turning the report of each into a
 * message list in the same order; exceptions pass through to the caller.
 */
#include "transfer/mainframe_setupxmlhooks.h"

#include "xmlsetup/setup_setupxmlfile.h"

namespace mainframe {

XmlTransferMessages xmlTransferMessages(const SetupXmlReport& report)
{
    XmlTransferMessages messages;
    messages.reserve(report.size());
    for (const SetupXmlReportEntry& entry : report.entries())
        messages.emplace_back(entry.level, entry.displayText());
    return messages;
}

XmlTransferHooks setupXmlFileHooks()
{
    XmlTransferHooks hooks;
    hooks.exportSetup = [](SetupModel& setup, const kelm::String& path) {
        return xmlTransferMessages(setupxml::exportSetupXml(setup, path));
    };
    hooks.importSetup = [](const kelm::String& path) {
        SetupXmlImportResult result = setupxml::importSetupXml(path);
        // Only result.setup is moved from, so result.report is still intact when it is converted.
        return XmlImportResult{std::move(result.setup), xmlTransferMessages(result.report)};
    };
    return hooks;
}

} // namespace mainframe
