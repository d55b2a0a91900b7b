/*
 * Turns option bits, button ids and setup kinds into the answers that decide whether one setup may
 * replace another. A caller starts with the interaction flags, shows the button list only if they
 * call for a question, and maps the id that comes back to an outcome. No state is kept between the
 * steps.
 */
#include "frame/mainframe_setupdecisions.h"

#include "usertask/mainframe_usertaskrules.h"

#include "options/automation_fileoptions.h"

#include "catalogue/setup_displaytypes.h"

#include "base/kelm_stringarg.h"

namespace mainframe {

SavePromptStart savePromptStart(std::uint32_t fileOptions)
{
    // The prompt bit is tested first, so with both bits set the user is asked; with neither, the
    // result is Refuse.
    if ((fileOptions & automation::promptSaveModified) != 0)
        return SavePromptStart::Ask;
    return (fileOptions & automation::discardModifiedFiles) != 0 ? SavePromptStart::GoOn : SavePromptStart::Refuse;
}

std::vector<PromptChoice> savePromptChoices(int options)
{
    std::vector<PromptChoice> choices{
        {SavePromptSaveAsId, kelm::translate(L"Save As..."), "saveas.png", kelm::translate(L"Save changes to the setup.")},
    };
    if ((options & SavePromptOfferDiscard) != 0)
        choices.push_back({SavePromptDiscardId, kelm::translate(L"Discard"), "close.png",
                           kelm::translate(L"Changes to the setup will be lost.")});
    if ((options & SavePromptOfferSkip) != 0)
        choices.push_back(
            {SavePromptSkipId, kelm::translate(L"Skip"), "skip.png", kelm::translate(L"Continue without saving.")});
    return choices;
}

SavePromptReply savePromptReply(int id)
{
    switch (id) {
    case SavePromptSaveAsId:
        return SavePromptReply::SaveAs;
    case SavePromptDiscardId:
    case SavePromptSkipId:
        return SavePromptReply::GoOn;
    // Any other id stops, so an unexpected answer never gives the setup up.
    default:
        return SavePromptReply::Stop;
    }
}

bool isEditableSetupKind(int kind)
{
    return kind == 0 || kind == 2;
}

kelm::String setupOpenWildcard()
{
    return fileFilterEntry(kelm::translate(L"Setup Files"), setupOpenFilter()) + L"|" +
           fileFilterEntry(kelm::translate(L"All Files"), L"*");
}

} // namespace mainframe
