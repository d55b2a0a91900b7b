// The XML setup file's own export and import as the transfer commands' two hooks: its report
// entries become messages of the same level, each with its line when it has one.
#pragma once

#include "transfer/mainframe_xmltransferhooks.h"

class SetupXmlReport;

namespace mainframe {

XmlTransferMessages xmlTransferMessages(const SetupXmlReport& report);
XmlTransferHooks setupXmlFileHooks();

} // namespace mainframe
