// The decisions of the user-task delegate that need no window: when "save first" asks, goes on
// or saves silently, which buttons its question offers, the file filters of the save dialogs
// and the name a never-saved setup gets when it is saved without asking.
#pragma once

#include "services/mainframe_promptchoice.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <vector>

namespace mainframe {

// The command button ids of "Save Setup?".
inline constexpr int SaveFirstSaveId = 5003;
inline constexpr int SaveFirstSaveAsId = 5004;

enum class SaveFirstStep
{
    Proceed,        // nothing to save
    Ask,            // "Save Setup?"
    Skip,           // go on with the unsaved setup
    SaveSilently,   // write it without asking
};

// From the setup's modified state and the interaction flags (automation::FileOptions bits).
SaveFirstStep saveFirstStep(bool modified, std::uint32_t fileOptions);

// "Save" (only for a setup with a file, its name as the note), "Save As", "Cancel".
std::vector<PromptChoice> saveFirstChoices(bool hasFile, const kelm::String& fileName);

// One entry of a file dialog's filter list: "<description> (<patterns>)|<patterns>", or
// without the repeated patterns when they are a ";" list, which would make the text long.
kelm::String fileFilterEntry(const kelm::String& description, const kelm::String& patterns);

// The save dialog's filter for setups of the display type ("<model> Setup Files (*.x.ksm)|*.x.ksm").
kelm::String setupSaveWildcard(int displayType);
// The same for screen packages ("Screen Packages (*.x.ksmp)|*.x.ksmp").
kelm::String screenPackageSaveWildcard(int displayType);

// The chosen path with "." and extension appended unless it ends with them already (case
// ignored); the empty extension adds nothing. The setup browser names a new file so; the
// plain file dialog adds nothing of its own.
kelm::String withDefaultExtension(const kelm::String& path, const kelm::String& extension);

// The first free "Untitled<nnn>.<extension>" in the folder.
kelm::String untitledSetupPath(const kelm::String& folder, const kelm::String& extension);

} // namespace mainframe
