/*
 * Answers the main frame's choices from plain arguments: where the window first goes, what a
 * dropped file leads to, which path a demo line means and what start-up offers. The results are
 * returned for the caller to act on. State kept between calls is limited to the loops RunningLoops
 * tracks and the cached type list that routeDrop matches against.
 */
#include "frame/mainframe_framedecisions.h"

#include "catalogue/setup_displaytypes.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"
#include "system/kelm_wildcardlist.h"

#include <algorithm>

namespace mainframe {

namespace {

// The placed frame keeps the proportions of A-series paper.
constexpr double PlacedAspect = 1.414;

std::vector<kelm::String> typesOfFilter(const kelm::String& filter)
{
    std::vector<kelm::String> types;
    // The NUL escape turns off wxSplit's backslash handling. "*.ABC;*.d" gives "abc" and "d"; a
    // pattern without a leading "*." is kept whole.
    for (const wxString& pattern : wxSplit(filter, L';', L'\0')) {
        wxString type = pattern;
        if (type.StartsWith(L"*."))
            type.Remove(0, 2);
        if (!type.empty())
            types.emplace_back(type.Lower());
    }
    return types;
}

} // namespace

// An area of 1920 by 1080 gives margin -108, height 864 and width 1221, placed at offset 349, 108.
// A width that is too narrow or exceeds the area falls back to the whole area.
wxRect initialPlacement(const wxRect& area)
{
    // Truncated towards zero, as the margin and width are meant.
    const int margin = static_cast<int>(area.height * -0.1);
    wxRect rect = area;
    rect.Inflate(margin, margin);
    rect.width = static_cast<int>(PlacedAspect * rect.height);
    if (rect.width < NarrowestPlacedWidth || rect.width > area.width)
        return area;
    rect.x = area.x + (area.width - rect.width) / 2;
    rect.y = area.y + (area.height - rect.height) / 2;
    return rect;
}

const std::vector<kelm::String>& setupFileTypes()
{
    // Built on the first call and kept, so the filter is read once per run.
    static const std::vector<kelm::String> types = typesOfFilter(setupOpenFilter());
    return types;
}

// Entering a loop already listed means the ones after it are over: with A, B, C held, entering A
// leaves just A. The pointers are compared, never dereferenced.
void RunningLoops::entered(const void* loop)
{
    const auto found = std::find(m_loops.begin(), m_loops.end(), loop);
    if (found == m_loops.end())
        m_loops.push_back(loop);
    else
        m_loops.erase(found + 1, m_loops.end());
}

void RunningLoops::left(const void* loop)
{
    const auto found = std::find(m_loops.begin(), m_loops.end(), loop);
    // Drops the loops nested inside as well: leaving B from A, B, C leaves A. An unknown loop
    // changes nothing.
    if (found != m_loops.end())
        m_loops.erase(found, m_loops.end());
}

// Looks at the first path only. The order of the tests matters: a type in the setup filter wins
// over the database pattern, and refusal comes after every known type.
DropRoute routeDrop(const std::vector<kelm::String>& paths, int nestingDepth, const ShortcutResolver& resolveShortcut)
{
    DropRoute route;
    if (nestingDepth >= 2 || paths.empty())
        return route;
    route.path = paths.front();
    route.extension = kelm::FileExtensionWithDot(route.path);
    // Resolved once, before any type test, so path and extension in the result are the target's,
    // not the shortcut's.
    if (resolveShortcut && route.extension.CmpNoCase(L".lnk") == 0) {
        route.path = resolveShortcut(route.path);
        route.extension = kelm::FileExtensionWithDot(route.path);
    }
    const kelm::String type = kelm::FileExtension(route.path);
    const std::vector<kelm::String>& setupTypes = setupFileTypes();

    if (!type.empty() && std::find(setupTypes.begin(), setupTypes.end(), kelm::String(type.Lower())) != setupTypes.end())
        route.action = DropAction::OpenSetup;
    else if (kelm::WildcardMatch(dbcPattern(), kelm::FileNameOf(route.path)))
        route.action = DropAction::ImportCanDatabase;
    else if (type == L"ksm" || type == L"vqt" || type == screenPackageExtension())
        route.action = DropAction::OpenSetup;
    else if (type == singleScreenExtension())
        route.action = DropAction::ImportScreenPackage;
    else if (!route.extension.empty())
        route.action = DropAction::Refuse;
    else
        route.action = DropAction::Ignore;
    return route;
}

kelm::String dropRefusalText(const kelm::String& extension, const kelm::String& displayName)
{
    return kelm::translate(L"You can't drop files of type '%1' onto %2").arg(extension).arg(displayName);
}

kelm::String demoSetupPath(const kelm::String& line, const kelm::String& setupsFolder)
{
    // No file name holds a NUL, and the file system would read the path only up to it: a file
    // the line does not name would open in its place.
    if (line.empty() || line.Find(L'\0') != wxNOT_FOUND)
        return {};
    // An absolute line ignores setupsFolder. Whether the file exists is left to the caller.
    if (kelm::IsAbsolutePath(line))
        return line;
    return kelm::JoinPath(setupsFolder, line);
}

// The identifiers stored here are the answers startupActionFor maps back, so both must change
// together.
std::vector<StartupChoice> startupChoices(const kelm::String& lastSetupPath, std::size_t offeredTypeCount,
                                          const kelm::String& displayName)
{
    std::vector<StartupChoice> choices;
    if (!lastSetupPath.empty())
        choices.push_back({LoadLastSetupChoice, kelm::translate(L"Load Last Setup"), lastSetupPath, "undo.png"});
    choices.push_back(
        {OpenSetupChoice, kelm::translate(L"Open Setup..."), kelm::translate(L"Select a setup from disk."), "folder-open.png"});
    choices.push_back({NewSetupChoice,
                       offeredTypeCount < 2 ? kelm::translate(L"New Setup") : kelm::translate(L"New Setup..."),
                       kelm::translate(L"Start a new setup."), "new.png"});
    choices.push_back({ExitChoice, kelm::translate(L"Exit %0").arg(displayName),
                       kelm::translate(L"The application will be closed."), "close.png"});
    return choices;
}

StartupAction startupActionFor(int answer)
{
    switch (answer) {
    case LoadLastSetupChoice:
        return StartupAction::LoadLastSetup;
    case OpenSetupChoice:
        return StartupAction::OpenSetup;
    case ExitChoice:
        return StartupAction::Quit;
    // Takes NewSetupChoice and any answer not listed above.
    default:
        return StartupAction::NewSetupDialog;
    }
}

} // namespace mainframe
