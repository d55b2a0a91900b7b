// Favourite folders: each one a freedesktop link file "<uuid>.desktop" (Type=Link, Name =
// the description, URL = the target's file URI) in a folder of its own, and the list model
// of one such folder.
#pragma once

#include "filebrowser_shellpath.h"

#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

namespace kelm {

class ShellLink
{
public:
    const ShellPath& target() const { return m_target; }
    void setTarget(const ShellPath& target) { m_target = target; }
    const String& description() const { return m_description; }
    void setDescription(const String& description) { m_description = description; }
    String linkFile() const { return m_linkFile; }

    // Writes the link file (atomically); false when the target has no file-system path or
    // the write fails.
    bool save(const String& file);
    // Reads a link file, or a symbolic link (target = where it leads, description = its
    // name); true only when the target parses. On false the link is unchanged.
    bool load(const String& file);

private:
    ShellPath m_target;
    String m_description;
    String m_linkFile;
};

// A symbolic link's target, a link file's URL path, else the path itself.
String resolveShortcutPath(const String& path);

class ShellLinkTraits : public ModelTraits<ShellLink>
{
public:
    ShellLinkTraits();
    String getDisplayText(const ShellLink& link, int column) const override;
};

class FavouriteLinks : public DequeModel<ShellLink, ShellLinkTraits>
{
public:
    // The favourites folder of the open-setup dialog.
    static String setupFavouritesFolder();

    // Replaces the rows by the links of the folder (created when missing); files that do
    // not load are skipped and left where they are.
    void load(const String& folder);
    bool add(const ShellLink& link);
    bool add(const ShellPath& target, const String& description);
    const String& folder() const { return m_folder; }

private:
    void append(const ShellLink& link);

    String m_folder;
};

} // namespace kelm
