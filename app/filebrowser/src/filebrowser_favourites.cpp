/*
 * Stores favourites as freedesktop link files and shows one folder of them as rows of a list
 * model. ShellLink writes a target's URI and description to a key file and reads them back, and it
 * can also load a symbolic link. FavouriteLinks::load fills the rows from a folder and remembers
 * that folder, which add needs, so load must come first. Adding saves the file before it appends
 * the row, so a row is not shown for a link that could not be written.
 */
#include "filebrowser_favourites.h"

#include "filebrowser_shellnamespace.h"

#include "data/kelm_uuid.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "system/kelm_wildcardlist.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kelm {

namespace {

constexpr const char* EntryGroup = "Desktop Entry";
constexpr const char* LinkExtension = ".desktop";

// Deleters for GLib's objects. unique_ptr calls them only for a non-null pointer, which
// g_key_file_free and g_error_free require.
struct KeyFileFree { void operator()(GKeyFile* f) const { g_key_file_free(f); } };
struct GFree { void operator()(void* p) const { g_free(p); } };
struct ErrorFree { void operator()(GError* e) const { g_error_free(e); } };
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;
using GText = std::unique_ptr<char, GFree>;

// A missing key reads as an empty string, the same as an empty value.
std::string keyText(GKeyFile* file, const char* key)
{
    GError* error = nullptr;
    GText value(g_key_file_get_string(file, EntryGroup, key, &error));
    // The error is not looked at, only owned so that it is freed.
    std::unique_ptr<GError, ErrorFree> owned(error);
    return value ? std::string(value.get()) : std::string();
}

// The path a link file's URL names; empty when the file is no link file of ours.
std::string linkFileTarget(const std::string& file, std::string* name)
{
    KeyFile keys(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, &error)) {
        std::unique_ptr<GError, ErrorFree> owned(error);
        return {};
    }
    if (keyText(keys.get(), "Type") != "Link")
        return {};
    const std::string url = keyText(keys.get(), "URL");
    // Gives null for anything but a file URI with an absolute path, so a link file to a web page
    // is no favourite. Escapes are undone, %20 becoming a space.
    GText path(g_filename_from_uri(url.c_str(), nullptr, nullptr));
    if (!path)
        return {};
    if (name) {
        // Prefers the Name for the user's language and falls back to the plain one. name is
        // written only once the target is known to be good.
        GText localised(g_key_file_get_locale_string(keys.get(), EntryGroup, "Name", nullptr, nullptr));
        *name = localised ? localised.get() : std::string();
    }
    return path.get();
}

// The error-code form answers false for a missing path instead of throwing.
bool isSymlink(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(path, ec);
}

} // namespace

bool ShellLink::save(const String& file)
{
    // The path's bytes: a name that is not UTF-8 shown as text would name another file.
    const std::string targetPath = m_target.getFileSystemPathBytes();
    if (targetPath.empty() || !m_target.node().getAbsoluteIdList())
        return false;
    GText uri(g_filename_to_uri(targetPath.c_str(), nullptr, nullptr));
    if (!uri)
        return false;
    KeyFile keys(g_key_file_new());
    g_key_file_set_string(keys.get(), EntryGroup, "Type", "Link");
    // Written without a language tag, so load finds it under any language.
    g_key_file_set_string(keys.get(), EntryGroup, "Name", m_description.toUtf8().c_str());
    g_key_file_set_string(keys.get(), EntryGroup, "URL", uri.get());
    GError* error = nullptr;
    if (!g_key_file_save_to_file(keys.get(), file.toUtf8().c_str(), &error)) {
        std::unique_ptr<GError, ErrorFree> owned(error);
        return false;
    }
    // Set only after the write succeeded, so a failed save leaves the link as it was.
    m_linkFile = file;
    return true;
}

bool ShellLink::load(const String& file)
{
    const std::string bytes = file.toUtf8();
    std::string name;
    std::string target;
    // Asked first, so a symbolic link to a link file leads to that file itself and its URL is not
    // followed. canonical walks a chain of links to its end and fails when the end is missing.
    if (isSymlink(bytes)) {
        std::error_code ec;
        target = std::filesystem::canonical(bytes, ec).string();
        if (ec)
            return false;
        // The link's own name, with any extension, not the name of what it leads to.
        name = std::filesystem::path(bytes).filename().string();
    } else {
        target = linkFileTarget(bytes, &name);
    }
    if (target.empty())
        return false;
    const ShellPath path = ShellPath::fromIdList(idListForPathBytes(target));
    if (!path.isValid())
        return false;
    m_target = path;
    m_description = String::fromUtf8(name);
    m_linkFile = file;
    return true;
}

// Returns the path unchanged on failure, so callers can pass ordinary files too: those do not
// parse as link files.
String resolveShortcutPath(const String& path)
{
    const std::string bytes = path.toUtf8();
    if (isSymlink(bytes)) {
        std::error_code ec;
        const auto target = std::filesystem::canonical(bytes, ec);
        return ec ? path : String::fromUtf8(target.string());
    }
    const std::string target = linkFileTarget(bytes, nullptr);
    return target.empty() ? path : String::fromUtf8(target);
}

ShellLinkTraits::ShellLinkTraits()
{
    auto& column = addColumn(String());
    // The function holds this, and editText below is a copy of it, so both work only while this
    // traits object lives at the same address.
    column.displayText = [this](const ShellLink& link) { return getDisplayText(link, 0); };
    column.editText = column.displayText;
}

String ShellLinkTraits::getDisplayText(const ShellLink& link, int /*column*/) const
{
    return link.description().empty() ? link.target().getFileSystemPath() : link.description();
}

String FavouriteLinks::setupFavouritesFolder()
{
    return JoinPath(JoinPath(AppDataFolder(), L"favourites"), L"setup");
}

void FavouriteLinks::append(const ShellLink& link)
{
    // Taken before the push: with two rows present the new one is row 2, and 2 to 2 is announced.
    const int row = rowCount(ModelIndex::invalid());
    rows().push_back(link);
    // A listener to rowsInserted may destroy this model, so the guard is asked before another
    // member is touched.
    const GuardedPtr<const Model> self(this);
    rowsInserted.emit(ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

void FavouriteLinks::load(const String& folder)
{
    clear();
    // Set before the files are read, so add also works on a folder that gave no rows.
    m_folder = folder;
    CreateDirectories(folder);
    // Link files, and symbolic links (to folders too, which a file listing would leave out).
    std::vector<std::string> files;
    std::error_code ec;
    // An error ends the listing, and files found up to then are still loaded.
    for (std::filesystem::directory_iterator it(folder.toUtf8(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const bool candidate = it->is_symlink(typeError) || it->is_regular_file(typeError);
        if (candidate && WildcardMatch(String(L"*") + LinkExtension, String::fromUtf8(it->path().filename().string())))
            files.push_back(it->path().string());
    }
    // A directory lists its entries in no fixed order, so sorting keeps the rows the same from
    // load to load. Files made by add are named by id, so their order after a reload is not the
    // order of adding.
    std::sort(files.begin(), files.end());
    for (const std::string& bytes : files) {
        const String file = String::fromUtf8(bytes);
        ShellLink link;
        if (link.load(file))
            append(link);
    }
}

bool FavouriteLinks::add(const ShellLink& link)
{
    Uuid id;
    if (m_folder.empty() || !Uuid::generate(id))
        return false;
    // save records the file in the link, so a copy is used and the caller's link stays untouched.
    ShellLink stored = link;
    // The fresh id keeps names apart even for equal descriptions, and the extension is the one
    // load looks for.
    if (!stored.save(JoinPath(m_folder, id.toString() + LinkExtension)))
        return false;
    append(stored);
    return true;
}

bool FavouriteLinks::add(const ShellPath& target, const String& description)
{
    ShellLink link;
    link.setTarget(target);
    link.setDescription(description);
    return add(link);
}

} // namespace kelm
