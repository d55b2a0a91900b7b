#include "support/actions_testresources.h"

#include "setup_resources.h"

#include "base/kelm_string.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"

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

} // namespace actions_test
