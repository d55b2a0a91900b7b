/*
 * Fills the help texts and the application's image collection from the built-in resources. Each
 * loader works inside the initialiser of a function-local static, so later fixtures pass straight
 * through. If an initialiser throws, the static stays unset and the next call tries again.
 */
#include "support/actions_testresources.h"

#include "app_icons.h"
#include "setup_resources.h"

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace actions_test {

void loadShippedHelp()
{
    static const bool loaded = [] {
        // No "help.xml" in the program folder: the built-in document alone, as start-up reads it.
        const testsupport::TempDir programFolder;
        kelm::loadHelpTexts(setup_resources::find("help-default.xml"), kelm::String(programFolder.path().wstring()));
        return true;
    }();
    static_cast<void>(loaded);
}

void loadShippedIcons()
{
    static const bool loaded = [] {
        const std::span<const std::uint8_t> table = app_icons::find("icons.csv");
        std::string_view text(reinterpret_cast<const char*>(table.data()), table.size());
        kelm::gui::wx::ImageResourceCollection& images = testsupport::testApp().imageResources();
        bool header = true;
        while (!text.empty()) {
            std::string_view row = text.substr(0, text.find('\n'));
            // A last row without a newline has no separator to skip: size + 1 would pass the end,
            // which remove_prefix does not allow, so min stops at the text's size.
            text.remove_prefix(std::min(row.size() + 1, text.size()));
            if (!row.empty() && row.back() == '\r')
                row.remove_suffix(1);
            // The exchange drops the first row that is not empty, the header; an empty row before
            // it does not use up the flag.
            if (row.empty() || std::exchange(header, false))
                continue;
            const std::string name(row.substr(0, row.find(',')));
            row.remove_prefix(name.size() + 1);
            const std::string file(row.substr(0, row.find(',')));
            images.add({"svg", name, 100, app_icons::find(file)});
            images.add({"svg", "dark-" + name, 100, app_icons::find("dark-" + file)});
        }
        return true;
    }();
    static_cast<void>(loaded);
}

} // namespace actions_test
