// What the main frame decides without a window: where it first stands on the screen, what a
// dropped file becomes, where the first run's demo setup lies, and what the start-up choice
// dialog offers and does.
#pragma once

#include "base/kelm_string.h"

#include <wx/gdicmn.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mainframe {

// ---- Initial placement

// The frame is never made smaller than this by the user.
inline constexpr int MinimumFrameWidth = 200;
inline constexpr int MinimumFrameHeight = 200;
// A placed frame narrower than this takes the whole client area instead.
inline constexpr int NarrowestPlacedWidth = 1024;

// The frame's first rectangle on a display whose client area is area: a tenth of the height
// (truncated) off every side, 1.414 × the remaining height wide (truncated), centred in the
// area; the whole area when that width is below 1024 or wider than the area.
wxRect initialPlacement(const wxRect& area);

// ---- Event loops

// The event loops that run on the GUI thread, counted by what is open. The toolkit tells of a
// loop entered again when a modal loop inside it ends (the outer loop becomes the active one
// anew), so a count of enter and exit events grows with every dialog. A loop entered again
// while loops entered after it are still listed has seen them end: they go.
class RunningLoops
{
public:
    void entered(const void* loop);
    void left(const void* loop);
    // 1 in the main loop, more under a modal dialog.
    int depth() const noexcept { return static_cast<int>(m_loops.size()); }

private:
    std::vector<const void*> m_loops;   // outermost first
};

// ---- File drops

enum class DropAction
{
    None,                  // not taken: nothing dropped, or a modal loop runs
    Ignore,                // a file without extension: silently nothing
    OpenSetup,
    ImportCanDatabase,
    ImportScreenPackage,
    Refuse,                // told with dropRefusalText
};

struct DropRoute
{
    DropAction action = DropAction::None;
    kelm::String path;        // the first dropped path; the others are never used
    kelm::String extension;   // of path, with its dot
};

// The lower-case extensions of the setup open filter, without dots, in its order.
const std::vector<kelm::String>& setupFileTypes();

// The path a shortcut file leads to, or the path itself when it cannot be read as one.
using ShortcutResolver = std::function<kelm::String(const kelm::String&)>;

// What a drop of paths does while nestingDepth event loops run (2 or more: a modal one).
// A ".lnk" file is replaced by what resolveShortcut makes of it and judged by the target's
// extension; one it cannot read (or with no resolver) is judged, and refused, as a ".lnk".
DropRoute routeDrop(const std::vector<kelm::String>& paths, int nestingDepth,
                    const ShortcutResolver& resolveShortcut = nullptr);

// "You can't drop files of type '<extension>' onto <displayName>".
kelm::String dropRefusalText(const kelm::String& extension, const kelm::String& displayName);

// ---- Demo setup of a first run

inline constexpr const wchar_t* DemoSetupFileName = L"demosetup.txt";
inline constexpr const wchar_t* DemoSetupsFolderName = L"setups";

// The path the demo file's first line names: empty for an empty line or one holding a NUL
// (no file is named so), an absolute line as it is, any other joined to setupsFolder.
kelm::String demoSetupPath(const kelm::String& line, const kelm::String& setupsFolder);

// ---- Start-up choice dialog

inline constexpr int LoadLastSetupChoice = 5005;
inline constexpr int OpenSetupChoice = 5000;
inline constexpr int NewSetupChoice = 5002;
inline constexpr int ExitChoice = 5006;

struct StartupChoice
{
    int id = 0;
    kelm::String label;
    kelm::String note;
    std::string iconName;
};

// The command buttons in their order. "Load Last Setup" only with a last setup path (the
// caller passes an empty one when that file is gone); "New Setup" gets its ellipsis when
// there is a choice of display types to make.
std::vector<StartupChoice> startupChoices(const kelm::String& lastSetupPath, std::size_t offeredTypeCount,
                                          const kelm::String& displayName);

enum class StartupAction
{
    LoadLastSetup,
    OpenSetup,
    NewSetupDialog,   // also for the dialog closed without a choice
    Quit,
};

StartupAction startupActionFor(int answer);

} // namespace mainframe
