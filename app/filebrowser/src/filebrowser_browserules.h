// The decisions of the file browser panel and the open-setup dialog, free of windows: what a
// typed name means (a wildcard filter, a path with the default extension, a folder to walk
// up to), the filter text of each dialog mode, what the accept button does with a choice and
// which favourite names the current folder. The panel and the dialog ask the file system and
// the user; these rules only decide.
#pragma once

#include "base/kelm_string.h"

#include <functional>
#include <vector>

namespace kelm {

using PathTest = std::function<bool(const String& path)>;

// ---- Typed names

// Whether the text holds "*" or "?".
bool hasWildcard(const String& text);

// A wildcard name split into the folder to move to (the text itself when it names a folder,
// else the folder part before its last component; empty when the text has none) and the
// pattern the file list filters with (the last component).
struct WildcardName
{
    String folder;
    String pattern;
};
WildcardName splitWildcardName(const String& text, const PathTest& isFolder);

// The typed text as a path: taken as it is when absolute, else under the location's folder.
String typedPath(const String& typed, const String& locationFolder);

// The path with the extension (".px76.ksm", the dot included) appended, unless the path
// already ends with it (regardless of case) or names something that exists. When the path
// already ends with the leading parts of an extension of several parts (".px76" of
// ".px76.ksm"), only the missing last part is appended.
String withTypedExtension(const String& path, const String& extension, const PathTest& exists);

// The folder a "No" to creating text goes to: the nearest parent of text that exists or is
// a root; empty when the walk runs out of parents.
String existingFolderAbove(const String& text, const PathTest& exists);

// The names each between double quotes, joined by single spaces; empty for none.
String quotedNames(const std::vector<String>& names);

// ---- The open-setup dialog

namespace BrowseMode {
constexpr int OpenSetup = 0;
constexpr int SaveSetup = 2;
constexpr int SaveScreenPackage = 4;
constexpr int SaveLockedSetup = 5;
} // namespace BrowseMode

bool isSavingMode(int mode);
// "&Open", "&Export" or "&Save", untranslated.
const wchar_t* acceptButtonText(int mode);
// The settings prefix of the mode: "SaveSetupDialog/" when saving, else "OpenSetupDialog/".
String browseSettingsPrefix(int mode);

// One filter entry appended in the toolkit's "description|patterns" form: "|" first when the
// text is not empty; " (patterns)" after the description only when the patterns hold no ";".
void appendFilterEntry(String& text, const String& description, const String& patterns);
// The filter text of a dialog mode for a display type (0: none), descriptions translated.
// Without a display type the list ends with "All Files".
String browseFilterText(int mode, int displayType);

// The (description, patterns) pairs of a filter text; a description without patterns gets
// empty ones.
struct FilterEntry
{
    String description;
    String patterns;
};
std::vector<FilterEntry> filterEntries(const String& text);

// What the accept button does with the chosen path.
enum class AcceptStep
{
    Nothing,         // no name typed
    EnterFolder,     // the path is a folder: move into it and stay open
    AskOverwrite,    // saving onto an existing file
    Accept,          // end the dialog with OK
    RefuseMissing,   // opening a file that does not exist
};
AcceptStep acceptStep(bool nameEmpty, bool isFolder, bool isFile, bool saving);

// The favourite row that names the current folder: the current row when it matches, else
// the last matching row; -1 when none does.
int favouriteRowFor(int rowCount, int currentRow, const std::function<bool(int row)>& matches);

} // namespace kelm
