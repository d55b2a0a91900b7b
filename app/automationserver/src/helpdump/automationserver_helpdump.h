// The documents the help generator reads from a running designer: the help dump (the menu
// bar's items, the registered help entries and what every offered display type can do) and
// the window dump (the window tree under the main window with its geometry). Both are JSON of
// indent 4, to a text or to a file, and both forms write the same bytes.
#pragma once

#include "base/kelm_string.h"
#include "catalogue/setup_driverinfo.h"
#include "xml/kelm_jsonwriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DisplayDefinition;
class wxMenu;
class wxMenuBar;
class wxWindow;

namespace kelm {
class HelpIdRegistry;
}

namespace automation {

// What the help dump describes; the menu bar may be null (an empty "menu" array).
struct HelpDumpSources
{
    const wxMenuBar* menuBar = nullptr;
    // The submenu whose items change with use ("Recent Files"): its item is written without
    // its items.
    const wxMenu* withoutItems = nullptr;
    const kelm::HelpIdRegistry* registry = nullptr;
    std::vector<int> displayTypes;
};

// The submenu of the bar's item labelled as the frame labels its recent files, or null.
const wxMenu* recentFilesMenuOf(const wxMenuBar* bar);

// The array "menu": one object per menu of the bar, in bar order.
void writeMenuBar(kelm::JsonWriterBase& writer, const wxMenuBar* bar, const wxMenu* withoutItems);
// One display object for a definition that setDisplayType filled.
void writeDisplay(kelm::JsonWriterBase& writer, const DisplayDefinition& display);
// One window object, its children depth first.
void writeWindow(kelm::JsonWriterBase& writer, wxWindow& window);

void writeHelpDump(kelm::JsonWriterBase& writer, const HelpDumpSources& sources);
void writeWindowDump(kelm::JsonWriterBase& writer, wxWindow& main);

std::string helpDumpText(const HelpDumpSources& sources);
std::string windowDumpText(wxWindow& main);
// The file is created or replaced; one that cannot be created raises the file handle's
// "Failed to open file '%0'" before anything is written.
void writeHelpDumpFile(const kelm::String& path, const HelpDumpSources& sources);
void writeWindowDumpFile(const kelm::String& path, wxWindow& main);

// The help dump's sources of the running designer: the main window's menu bar (null without
// a main window), the process's help registry and the display types offered for help
// generation.
HelpDumpSources designerHelpDumpSources();

// The display model the fake display of help-generation mode stands for: with a setup open,
// the catalogue's model of its display type; without one, the model whose identifier holds
// 7006 in its low and 31 in its high 16 bits. Null when the catalogue has no such model.
Display::DriverInfoPtr helpGenerationDisplayInfoFor(std::optional<std::uint16_t> openSetupDisplayType);
// The same for the main frame's open setup.
Display::DriverInfoPtr helpGenerationDisplayInfo();

} // namespace automation
