// One item of the file browser's namespace: the folder holding it (by its list), its list
// relative to that folder and its absolute list; with the names, attributes and file-type
// helpers the browser shows.
#pragma once

#include "filebrowser_idlist.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <string>

namespace kelm {

// Display name forms.
namespace ShellNameForm {
constexpr unsigned Normal = 0;
constexpr unsigned InFolder = 1;
constexpr unsigned ForEditing = 0x1000;
constexpr unsigned ForAddressBar = 0x4000;
constexpr unsigned ForParsing = 0x8000;
} // namespace ShellNameForm

// Attribute bits, with their long-standing values so stored masks keep their meaning.
namespace ShellAttribute {
constexpr std::uint32_t Stream = 0x00400000;
constexpr std::uint32_t FileSysAncestor = 0x10000000;
constexpr std::uint32_t Folder = 0x20000000;
constexpr std::uint32_t FileSystem = 0x40000000;
constexpr std::uint32_t HasSubfolder = 0x80000000;
} // namespace ShellAttribute

class ShellNode
{
public:
    struct DesktopRelative {};

    ShellNode() = default;
    // The parse of a typed or stored path; empty when it does not parse.
    explicit ShellNode(const String& parsingName);
    // An absolute list held relative to the root.
    ShellNode(DesktopRelative, const IdList& absolute);
    // The child of a folder node named by text ("name" or "a/b"); empty on any failure.
    ShellNode(const ShellNode& folder, const String& name);
    ShellNode(const ShellNode& other) = default;
    ShellNode& operator=(const ShellNode& other) = default;
    virtual ~ShellNode() = default;

    void assign(const ShellNode& other) { *this = other; }
    // Binds to the list's real parent folder; false (and empty) when the list names nothing.
    bool setFromIdList(const IdList& absolute);
    bool setDesktop();
    void clear();

    bool isValid() const { return m_folder.has_value(); }
    const IdList& getParentIdList() const { return m_folder; }
    const IdList& getRelativeIdList() const { return m_relative; }
    const IdList& getAbsoluteIdList() const { return m_absolute; }
    // 0 for the same item; used only for equality.
    int compare(const ShellNode& other) const;
    bool isDesktop() const;
    bool isFile() const;
    std::uint32_t getAttributes() const;

    String getDisplayName() const;
    String getInFolderName() const;
    String getEditingName() const;
    String getAddressBarName() const;
    // As text, names that are not UTF-8 show U+FFFD and lead nowhere; the bytes open the item.
    String getFileSystemPath() const;
    std::string getFileSystemPathBytes() const;

private:
    String nameIn(unsigned form) const;   // a ShellNameForm
    IdList m_folder;     // the absolute list of the folder holding the item
    IdList m_relative;
    // Set by every construction, never later: paths shared with worker threads are read
    // there while the GUI thread reads them too, so no query may write.
    IdList m_absolute;
};

// The root's parse of the text (normalised first); null for an empty text or no such item.
IdList parseShellName(const String& text);
bool getItemDisplayName(const IdList& folder, const IdList& relative, unsigned flags, String& name);
IdList getFolderItemIdList(const IdList& folder, const IdList& relative);
// The attribute bits of the item an absolute list names; 0 when it names nothing.
std::uint32_t getItemAttributes(const IdList& absolute);

} // namespace kelm
