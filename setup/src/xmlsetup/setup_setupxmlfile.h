// The XML setup file's two entry points, each in a file and an in-memory form. Export writes
// the open setup; import builds a new setup of the display type the file names. Both report
// what they could not write or read; only an unreadable or ill-formed file raises on import.
#pragma once

#include "xmlsetup/setup_setupxmlreport.h"

#include "base/kelm_string.h"

#include <string>
#include <string_view>

class SetupModel;

namespace setupxml {

// kelm::Exception "Unknown display type" (nothing written) for a display type without an entry
// in the display-type table. The file is written only when the whole document was built, and
// atomically: an error of a section leaves an existing file as it was and passes on, as does
// kelm::ArchiveWriteFailException when the file cannot be written. The setup is only read.
SetupXmlReport exportSetupXml(SetupModel& setup, const kelm::String& path);
// The same into memory, with an empty "XMLFilename".
SetupXmlReport exportSetupXmlText(SetupModel& setup, std::string& utf8);

// kelm::ArchiveCorruptedException, naming the line and column, for a file that cannot be read
// or is not well-formed XML; every other failure is an error of the report and leaves the
// result without a setup.
SetupXmlImportResult importSetupXml(const kelm::String& path);
SetupXmlImportResult importSetupXmlText(std::string_view utf8);

} // namespace setupxml
