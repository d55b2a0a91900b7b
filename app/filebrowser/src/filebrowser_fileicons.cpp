/*
 * Finds icons and type names for items and for file extensions. An id list is resolved to an item,
 * its kind or content type gives a list of icon names, and the first name the theme can draw
 * becomes the bitmap. Content types are guessed from names alone, so file contents are not read.
 * Bitmaps for an extension take the same path through an invented file name and are joined into
 * one icon of two sizes.
 */
#include "filebrowser_fileicons.h"

#include "filebrowser_shellnamespace.h"

#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "system/kelm_mounttable.h"

#include <wx/artprov.h>

#include <gio/gio.h>
#include <sys/stat.h>

#include <memory>

namespace kelm {

namespace {

int pixels(unsigned flags)
{
    // Large is 0 and so cannot be tested for; it is simply the absence of Small.
    return (flags & FileIconFlag::Small) != 0 ? 16 : 32;
}

// The theme's names for a content type ("text-plain", then its generic forms).
std::vector<std::string> contentTypeIconNames(const char* fileName)
{
    std::vector<std::string> names;
    gchar* type = g_content_type_guess(fileName, nullptr, 0, nullptr);
    if (type == nullptr)
        return names;
    if (GIcon* icon = g_content_type_get_icon(type)) {
        // Only themed icons carry names. The names belong to the icon, so they are copied before
        // it is released.
        if (G_IS_THEMED_ICON(icon))
            for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name)
                names.emplace_back(*name);
        g_object_unref(icon);
    }
    g_free(type);
    // A last resort, added even when GIO has no icon for the type.
    names.emplace_back("text-x-generic");
    return names;
}

// The first three have theme names that do not follow the "folder-" pattern; "music" becomes
// "folder-music".
std::string placeIconName(const std::string& key)
{
    if (key == "home")
        return "user-home";
    if (key == "desktop")
        return "user-desktop";
    if (key == "downloads")
        return "folder-download";
    return "folder-" + key;   // documents, music, pictures, videos
}

std::string mountIconName(const std::string& mountPoint)
{
    if (mountPoint == "/")
        return "drive-harddisk";
    // The first entry with this mount point decides. A point no longer listed gets the plain drive
    // icon.
    for (const MountEntry& entry : listedMounts()) {
        if (entry.mountPoint != mountPoint)
            continue;
        switch (mountDriveType(entry, shellEnvironment().isRemovable)) {
        case DriveType::Removable: return "drive-removable-media";
        case DriveType::Remote: return "folder-remote";
        case DriveType::CdRom: return "media-optical";
        default: return "drive-harddisk";
        }
    }
    return "drive-harddisk";
}

// Follows links, so a link to a folder gets the folder's icon. A path that is gone answers false
// and is then treated as a file by its name.
bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

wxBitmap themeBitmap(const std::vector<std::string>& names, int size)
{
    for (const std::string& name : names) {
        const wxBitmap bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(name), wxART_OTHER, wxSize(size, size));
        if (bitmap.IsOk())
            return bitmap;
    }
    return {};
}

} // namespace

std::vector<std::string> fileIconNames(const IdList& absolute, unsigned flags)
{
    const std::optional<ShellItem> item = resolveIdList(absolute);
    if (!item)
        return {};
    const bool open = (flags & FileIconFlag::Open) != 0;
    switch (item->kind) {
    case ShellItemKind::Root: return {"user-bookmarks", "folder"};
    case ShellItemKind::Computer: return {"computer"};
    case ShellItemKind::Network: return {"network-workgroup", "network-server"};
    // The open form is only second choice: it shows when the theme lacks the place's own icon.
    case ShellItemKind::Place: return {placeIconName(item->placeKey), open ? "folder-open" : "folder"};
    case ShellItemKind::Mount: return {mountIconName(item->path), "drive-harddisk"};
    case ShellItemKind::Entry: break;
    }
    if (isDirectory(item->path))
        return open ? std::vector<std::string>{"folder-open", "folder"} : std::vector<std::string>{"folder"};
    // Passes only the last component: in "/a/b.txt" the slash is at 2, so the name starts at 3.
    // Without a slash the whole path is used.
    const std::size_t slash = item->path.rfind('/');
    return contentTypeIconNames(item->path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

wxBitmap fileIcon(const IdList& absolute, unsigned flags)
{
    return themeBitmap(fileIconNames(absolute, flags), pixels(flags));
}

String fileTypeName(const IdList& absolute)
{
    const std::optional<ShellItem> item = resolveIdList(absolute);
    if (!item)
        return {};
    // Every kind but Entry counts as a folder here, the computer, the network and mounts included.
    if (item->kind != ShellItemKind::Entry || isDirectory(item->path))
        return translate(L"Folder");
    const std::size_t slash = item->path.rfind('/');
    gchar* type = g_content_type_guess(item->path.c_str() + (slash == std::string::npos ? 0 : slash + 1), nullptr, 0,
                                       nullptr);
    if (type == nullptr)
        return {};
    String name;
    if (gchar* description = g_content_type_get_description(type)) {
        name = String::fromUtf8(description);
        g_free(description);
    }
    g_free(type);
    return name;
}

wxBitmap fileTypeBitmap(const String& ext, bool small)
{
    // The file need not exist: "txt" becomes "file.txt", and only the name is used for the guess.
    const std::string name = "file." + std::string(ext.utf8_str());
    return themeBitmap(contentTypeIconNames(name.c_str()), small ? 16 : 32);
}

gui::wx::Icon fileTypeIconFrom(const wxBitmap& small, const wxBitmap& large)
{
    auto source = std::make_shared<gui::wx::IconSourceBitmaps>();
    // The width check also keeps the division below from dividing by zero.
    if (small.IsOk() && small.GetWidth() > 0) {
        source->add(100, small);
        // Widths of 16 and 32 give 32 * 100 / 16 = 200. The division drops any fraction.
        if (large.IsOk())
            source->add(large.GetWidth() * 100 / small.GetWidth(), large);
    } else if (large.IsOk()) {
        source->add(100, large);
    } else {
        return {};
    }
    return gui::wx::Icon(source);
}

gui::wx::Icon fileTypeIcon(const String& ext)
{
    return fileTypeIconFrom(fileTypeBitmap(ext, true), fileTypeBitmap(ext, false));
}

} // namespace kelm
