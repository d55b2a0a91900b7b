#include "workspace/mainframe_framesettings.h"

#include "data/kelm_settings.h"
#include "data/kelm_variant.h"
#include "system/kelm_path.h"

namespace mainframe {

kelm::String workspaceFilePath()
{
    // AppDataPath would make a folder of that name: the file sits in the folder itself.
    return kelm::JoinPath(kelm::AppDataFolder(), WorkspaceFileName);
}

FrameSettings readFrameSettings(kelm::ISettings& settings)
{
    FrameSettings read;
    read.geometry = settings.value(FrameGeometryKey, kelm::Variant(kelm::String())).toString();
    read.openLastSetupAtStartup = settings.value(OpenLastSetupKey, kelm::Variant(OpenLastSetupDefault)).toBool();
    read.useBetaChannel = settings.value(BetaChannelKey, kelm::Variant(BetaChannelDefault)).toBool();
    return read;
}

void storeFramePlacement(kelm::ISettings& settings, const kelm::String& geometry, int displayIndex)
{
    settings.setValue(FrameGeometryKey, kelm::Variant(geometry));
    settings.setValue(DisplayIndexKey, kelm::Variant(displayIndex));
}

void storeOpenLastSetup(kelm::ISettings& settings, bool open)
{
    settings.setValue(OpenLastSetupKey, kelm::Variant(open));
}

bool storeBetaChannel(kelm::ISettings& settings, bool beta)
{
    if (settings.value(BetaChannelKey, kelm::Variant(BetaChannelDefault)).toBool() == beta)
        return false;
    settings.setValue(BetaChannelKey, kelm::Variant(beta));
    return true;
}

kelm::String lastSetupPathOf(const kelm::String& lastFile, const std::function<bool(const kelm::String&)>& exists)
{
    if (lastFile.empty() || !exists || !exists(lastFile))
        return {};
    return lastFile;
}

} // namespace mainframe
