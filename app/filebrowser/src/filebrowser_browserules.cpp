/*
 * Turns typed names, dialog modes and display types into paths, filter texts and actions; whether
 * a path exists or is a folder is asked through callbacks. The dialog tests typed text for
 * wildcards before it asks for a path, and acceptStep then reduces the facts found about that path
 * to one action. Filter text is built entry by entry with a bar as separator and cut back into
 * pairs on the same character, so both sides must agree on it. Nothing is stored between calls.
 */
#include "filebrowser_browserules.h"

#include "catalogue/setup_displaytypes.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"
#include "system/kelm_wildcardlist.h"

namespace kelm {

namespace {

constexpr wchar_t FieldSeparator = L'|';

// The leading parts of an extension of several parts (".px76" of ".px76.ksm"); empty for an
// extension of one part.
String leadingExtensionParts(const String& extension)
{
    // In ".px76.ksm" the last dot is at index 5, which leaves ".px76"; in ".ksm" it is at 0, so
    // there is no leading part.
    const std::size_t last = extension.rfind(L'.');
    if (last == String::npos || last == 0)
        return String();
    return extension.substr(0, last);
}

bool endsWithNoCase(const String& text, const String& end)
{
    // An empty ending counts as no match, so a one-part extension is never taken for a half-typed
    // longer one.
    return !end.empty() && text.toLower().endsWith(end.toLower());
}

String setupFilesDescription(int displayType)
{
    // A type that is not in the catalogue, or has no model name, gets the general wording.
    const DisplayTypeEntry* const entry = findDisplayType(displayType);
    if (entry == nullptr || entry->model.empty())
        return translate(L"Setup Files");
    return translate(L"%0 Setup Files").arg(entry->model);
}

} // namespace

bool hasWildcard(const String& text)
{
    return text.find(L'*') != String::npos || text.find(L'?') != String::npos;
}

WildcardName splitWildcardName(const String& text, const PathTest& isFolder)
{
    WildcardName split;
    split.folder = isFolder(text) ? text : ParentFolder(text);
    split.pattern = FileNameOf(text);
    return split;
}

String typedPath(const String& typed, const String& locationFolder)
{
    if (IsAbsolutePath(typed) || locationFolder.empty())
        return typed;
    return JoinPath(locationFolder, typed);
}

String withTypedExtension(const String& path, const String& extension, const PathTest& exists)
{
    // The existence test comes first, so a file already there keeps its name even when it lacks
    // the extension.
    if (extension.empty() || exists(path))
        return path;
    if (WildcardList(String(L"*") + extension).matchesAny(path))
        return path;
    // "track.px76" typed in a ".px76.ksm" dialog wants ".ksm", not a second ".px76".
    const String leading = leadingExtensionParts(extension);
    // For ".px76.ksm" the leading part is 5 characters long, so "track.px76" gains substr(5),
    // ".ksm", while plain "track" gains the whole extension.
    if (endsWithNoCase(path, leading))
        return path + extension.substr(leading.size());
    return path + extension;
}

String existingFolderAbove(const String& text, const PathTest& exists)
{
    String folder = text;
    // Bounded: a parent walk that stopped shortening would otherwise never end.
    for (std::size_t steps = 0; steps <= text.size(); ++steps) {
        // The walk starts at the parent, so exists is never asked about the text itself.
        const String parent = ParentFolder(folder);
        if (parent.empty() || parent == folder)
            return IsRootPath(parent) ? parent : String();
        folder = parent;
        if (IsRootPath(folder) || exists(folder))
            return folder;
    }
    return String();
}

String quotedNames(const std::vector<String>& names)
{
    String joined;
    for (const String& name : names) {
        // Even an empty name adds its two quotes, so joined is empty only before the first name.
        if (!joined.empty())
            joined += L" ";
        joined += L"\"" + name + L"\"";
    }
    return joined;
}

bool isSavingMode(int mode)
{
    return mode == BrowseMode::SaveSetup || mode == BrowseMode::SaveScreenPackage ||
           mode == BrowseMode::SaveLockedSetup;
}

const wchar_t* acceptButtonText(int mode)
{
    // Opening and any unlisted mode share the default, in line with isSavingMode, which treats
    // them as not saving.
    switch (mode) {
    case BrowseMode::SaveSetup:
    case BrowseMode::SaveLockedSetup:
        return L"&Save";
    case BrowseMode::SaveScreenPackage:
        return L"&Export";
    default:
        return L"&Open";
    }
}

String browseSettingsPrefix(int mode)
{
    return isSavingMode(mode) ? L"SaveSetupDialog/" : L"OpenSetupDialog/";
}

void appendFilterEntry(String& text, const String& description, const String& patterns)
{
    if (!text.empty())
        text += FieldSeparator;
    // "All Files" with "*" becomes "All Files (*)|*", while a list such as "*.a;*.b" is left out
    // of the description.
    if (patterns.find(L';') != String::npos)
        text += description + FieldSeparator + patterns;
    else
        text += description + L" (" + patterns + L")" + FieldSeparator + patterns;
}

String browseFilterText(int mode, int displayType)
{
    String text;
    const bool known = findDisplayType(displayType) != nullptr;
    switch (mode) {
    case BrowseMode::SaveScreenPackage:
        // The package's own extension: a package is recognised by it when it is opened or
        // imported again.
        appendFilterEntry(text, translate(L"Screen Packages"), screenPackagePattern(displayType));
        break;
    case BrowseMode::SaveLockedSetup:
        appendFilterEntry(text, translate(L"Locked Setup Files"), screenPackagePattern(displayType));
        break;
    case BrowseMode::OpenSetup:
        appendFilterEntry(text, setupFilesDescription(displayType), setupOpenFilter());
        break;
    default:
        // Without a display type there is no setup extension to offer; an entry without
        // patterns would list nothing.
        if (known)
            appendFilterEntry(text, setupFilesDescription(displayType), setupPattern(displayType));
        break;
    }
    if (displayType == 0)
        appendFilterEntry(text, translate(L"All Files"), L"*");
    return text;
}

std::vector<FilterEntry> filterEntries(const String& text)
{
    std::vector<FilterEntry> entries;
    if (text.empty())
        return entries;
    const std::vector<String> fields = splitString(text, FieldSeparator, true);
    // Fields are taken in pairs: "A|*.a|B" gives (A, *.a) and (B, empty), and the bounds test
    // keeps the odd last field from reading past the end.
    for (std::size_t field = 0; field < fields.size(); field += 2)
        entries.push_back({fields[field], field + 1 < fields.size() ? fields[field + 1] : String()});
    return entries;
}

AcceptStep acceptStep(bool nameEmpty, bool isFolder, bool isFile, bool saving)
{
    if (nameEmpty)
        return AcceptStep::Nothing;
    // The folder test stands before the saving test, so a folder is entered in both modes and
    // never leads to an overwrite question.
    if (isFolder)
        return AcceptStep::EnterFolder;
    if (saving)
        return isFile ? AcceptStep::AskOverwrite : AcceptStep::Accept;
    return isFile ? AcceptStep::Accept : AcceptStep::RefuseMissing;
}

int favouriteRowFor(int rowCount, int currentRow, const std::function<bool(int row)>& matches)
{
    // Keeping a matching current row stops the selection from jumping between favourites of the
    // same folder: with rows 1 and 3 matching, current row 1 stays, but current row 0 or -1 gives
    // 3.
    if (currentRow >= 0 && currentRow < rowCount && matches(currentRow))
        return currentRow;
    for (int row = rowCount - 1; row >= 0; --row) {
        if (matches(row))
            return row;
    }
    return -1;
}

} // namespace kelm
