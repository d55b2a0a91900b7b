#include "usertask/mainframe_usertaskrules.h"

#include "options/automation_fileoptions.h"

#include "catalogue/setup_displaytypes.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"

namespace mainframe {

namespace {

// The display type's model name: "<model> Setup Files"; "Setup Files" for an unknown type.
kelm::String setupFilesDescription(int displayType)
{
    const DisplayTypeEntry* const entry = findDisplayType(displayType);
    if (entry == nullptr || entry->model.empty())
        return kelm::translate(L"Setup Files");
    return kelm::translate(L"%0 Setup Files").arg(entry->model);
}

} // namespace

kelm::String fileFilterEntry(const kelm::String& description, const kelm::String& patterns)
{
    if (patterns.find(L';') != kelm::String::npos)
        return description + L"|" + patterns;
    return description + L" (" + patterns + L")|" + patterns;
}

SaveFirstStep saveFirstStep(bool modified, std::uint32_t fileOptions)
{
    if (!modified)
        return SaveFirstStep::Proceed;
    if ((fileOptions & automation::promptSaveModified) != 0)
        return SaveFirstStep::Ask;
    if ((fileOptions & automation::discardModifiedFiles) != 0 || (fileOptions & automation::silentFileOverwrite) == 0)
        return SaveFirstStep::Skip;
    return SaveFirstStep::SaveSilently;
}

std::vector<PromptChoice> saveFirstChoices(bool hasFile, const kelm::String& fileName)
{
    std::vector<PromptChoice> choices;
    if (hasFile)
        choices.push_back({SaveFirstSaveId, kelm::translate(L"Save"), "save.png", fileName});
    choices.push_back({SaveFirstSaveAsId, kelm::translate(L"Save As"), "saveas.png",
                       kelm::translate(L"Save the setup with a new file name.")});
    choices.push_back({5101, kelm::translate(L"Cancel"), "cross.png", kelm::translate(L"Do not continue.")});
    return choices;
}

kelm::String setupSaveWildcard(int displayType)
{
    return fileFilterEntry(setupFilesDescription(displayType), setupPattern(displayType));
}

kelm::String screenPackageSaveWildcard(int displayType)
{
    return fileFilterEntry(kelm::translate(L"Screen Packages"), screenPackagePattern(displayType));
}

kelm::String withDefaultExtension(const kelm::String& path, const kelm::String& extension)
{
    if (extension.empty())
        return path;
    const kelm::String suffix = L"." + extension;
    if (path.toLower().endsWith(suffix.toLower()))
        return path;
    return path + suffix;
}

kelm::String untitledSetupPath(const kelm::String& folder, const kelm::String& extension)
{
    return kelm::NumberedFileName(kelm::JoinPath(folder, kelm::String(L"Untitled.") + extension));
}

} // namespace mainframe
