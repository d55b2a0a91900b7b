#include "options/automation_fileoptions.h"

#include "system/kelm_dispatch.h"

#include "gui/messages/kelm_gui_wx_fileconflict.h"

#include <atomic>

namespace automation {

const FileOptions allowFileOverwrite = kelm::gui::wx::msgbox::allowFileOverwrite;
const FileOptions silentFileOverwrite = kelm::gui::wx::msgbox::silentFileOverwrite;

namespace {

// Read on the GUI thread only, but kept atomic so a stray reader elsewhere is still defined.
std::atomic<FileOptions> g_current{interactiveFileOptions};

} // namespace

FileOptions currentFileOptions()
{
    return g_current.load();
}

FileOptions readFileOptions(const kelm::VARIANT& options)
{
    kelm::IDispatch* object = kelm::optionsObject(options);
    FileOptions result = defaultCallFileOptions;
    if (object == nullptr)
        return result;
    const struct
    {
        const char* key;
        FileOptions bit;
    } keys[] = {
        {"allowFileOverwrite", allowFileOverwrite},   {"silentFileOverwrite", silentFileOverwrite},
        {"discardModifiedFiles", discardModifiedFiles}, {"promptSaveModified", promptSaveModified},
        {"updateRecentFiles", updateRecentFiles},
    };
    for (const auto& key : keys) {
        if (kelm::readBoolOption(key.key, object, (result & key.bit) != 0))
            result |= key.bit;
        else
            result &= ~key.bit;
    }
    return result;
}

FileOptionsScope::FileOptionsScope(FileOptions options) : m_previous(g_current.exchange(options)) {}

FileOptionsScope::~FileOptionsScope()
{
    g_current.store(m_previous);
}

} // namespace automation
