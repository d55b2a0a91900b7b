// The setup commands' decisions that need no window: how the save prompt starts from the
// interaction flags, which buttons it offers and what each answer means, which setup kinds
// open for editing, and the open dialog's file filter.
#pragma once

#include "services/mainframe_promptchoice.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <vector>

namespace mainframe {

// Command button ids of "Save Changes?".
inline constexpr int SavePromptSaveAsId = 5103;
inline constexpr int SavePromptDiscardId = 5104;
inline constexpr int SavePromptSkipId = 5117;

// Option bits of the prompt.
inline constexpr int SavePromptOfferDiscard = 1;
inline constexpr int SavePromptOfferSkip = 2;

enum class SavePromptStart
{
    Ask,
    GoOn,     // no question, the setup is given up
    Refuse,   // no question, the replacement does not happen
};

// Without "promptSaveModified" nothing is asked, and "discardModifiedFiles" decides.
SavePromptStart savePromptStart(std::uint32_t fileOptions);

// "Save As..." always, "Discard" and "Skip" as the options offer them; Cancel is the dialog's
// own footer button.
std::vector<PromptChoice> savePromptChoices(int options);

enum class SavePromptReply
{
    SaveAs,   // then ask again unless the save went through
    GoOn,     // nothing saved, the setup stays modified
    Stop,
};

SavePromptReply savePromptReply(int id);

// Ordinary (0) and locked (2) setups become current; screen packages (1) and anything else
// do not.
bool isEditableSetupKind(int kind);

// Every setup and screen package extension, then all files.
kelm::String setupOpenWildcard();

} // namespace mainframe
