// What the main frame keeps between runs besides its docked layout: the file of that layout,
// and its own settings in the user settings store, read and written without a window. The
// last setup is the recent-files list's last file while that file exists.
#pragma once

#include "base/kelm_string.h"

#include <functional>

namespace kelm {
class ISettings;
}

namespace mainframe {

inline constexpr const wchar_t* WorkspaceFileName = L"workspace2.xml";
// The frame's position, size and maximised state as the toolkit's window-geometry text.
inline constexpr const wchar_t* FrameGeometryKey = L"geometry/main";
// The display that showed the frame at its close, -1 for none; the application's start-up
// reads it.
inline constexpr const wchar_t* DisplayIndexKey = L"display_index";
inline constexpr const wchar_t* OpenLastSetupKey = L"open_last_file_at_startup";
inline constexpr bool OpenLastSetupDefault = true;
inline constexpr const wchar_t* BetaChannelKey = L"update_use_beta_channel";
inline constexpr bool BetaChannelDefault = false;

// "workspace2.xml" in the per-user data folder (the folder created when missing).
kelm::String workspaceFilePath();

struct FrameSettings
{
    // Empty when none is stored.
    kelm::String geometry;
    bool openLastSetupAtStartup = OpenLastSetupDefault;
    bool useBetaChannel = BetaChannelDefault;
};

FrameSettings readFrameSettings(kelm::ISettings& settings);
void storeFramePlacement(kelm::ISettings& settings, const kelm::String& geometry, int displayIndex);
void storeOpenLastSetup(kelm::ISettings& settings, bool open);
// Stores the choice only when it differs from the stored one (absent: the default); true
// when it did, and the update feed must be chosen again.
bool storeBetaChannel(kelm::ISettings& settings, bool beta);

// The last file while exists says it is there; else the empty text.
kelm::String lastSetupPathOf(const kelm::String& lastFile, const std::function<bool(const kelm::String&)>& exists);

} // namespace mainframe
