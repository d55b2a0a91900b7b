// Icon names and type names of the namespace's items, and the scales of file-type icons.
#include "filebrowser_fileicons.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "gui/icons/kelm_gui_wx_iconsources.h"

#include <wx/bitmap.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kelm::FileIconFlag::Open;
using kelm::FileIconFlag::Small;

class FileIconsTest : public ShellFixture
{
protected:
    kelm::IdList listOf(const std::filesystem::path& path) const
    {
        return kelm::ShellNode(text(path)).getAbsoluteIdList();
    }
    static std::string first(const kelm::IdList& list, unsigned flags = Small)
    {
        const std::vector<std::string> names = kelm::fileIconNames(list, flags);
        return names.empty() ? std::string() : names.front();
    }
};

TEST_F(FileIconsTest, ItemsAreNamedByKind)
{
    write(documents / "notes.txt");
    write(documents / "photo.png");
    EXPECT_EQ(first(kelm::placeIdList("home")), "user-home");
    EXPECT_EQ(first(kelm::placeIdList("documents")), "folder-documents");
    EXPECT_EQ(first(kelm::networkIdList()), "network-workgroup");
    EXPECT_EQ(first(listOf(home / "Music" / ".." / "Music")), "folder");   // a folder by its path
    const kelm::IdList music = kelm::ShellNode(kelm::ShellNode(text(home)), L"Music").getAbsoluteIdList();
    EXPECT_EQ(first(music, Small | Open), "folder-open");
    EXPECT_EQ(first(listOf(share)), "folder-remote");   // the nfs4 mount
    // Files by the content type guessed from the name; a generic name is always offered last.
    const std::vector<std::string> text = kelm::fileIconNames(listOf(documents / "notes.txt"), Small);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), "text-plain");
    EXPECT_EQ(text.back(), "text-x-generic");
    EXPECT_EQ(first(listOf(documents / "photo.png")), "image-png");
    // Nothing named: no names, no icon.
    EXPECT_TRUE(kelm::fileIconNames(kelm::IdList(), Small).empty());
    EXPECT_FALSE(kelm::fileIcon(kelm::IdList(), Small).IsOk());
}

TEST_F(FileIconsTest, TypeNames)
{
    write(documents / "notes.txt");
    EXPECT_EQ(kelm::fileTypeName(listOf(documents)), kelm::String(L"Folder"));
    EXPECT_EQ(kelm::fileTypeName(kelm::placeIdList("home")), kelm::String(L"Folder"));
    const kelm::String plain = kelm::fileTypeName(listOf(documents / "notes.txt"));
    EXPECT_FALSE(plain.empty());
    EXPECT_NE(plain, kelm::String(L"Folder"));
    EXPECT_TRUE(kelm::fileTypeName(kelm::IdList()).empty());
    EXPECT_TRUE(kelm::fileTypeName(listOf(documents / "gone.txt")).empty());
}

TEST_F(FileIconsTest, UnknownTypesAndOddNamesStillGetNames)
{
    namespace fs = std::filesystem;
    struct Case
    {
        std::string name;
        std::string firstIcon;   // empty: any, as long as the generic one ends the list
    };
    const std::vector<Case> cases = {
        {"unknown.zzqqxx", ""},
        {"no-extension", ""},
        {"new\nline.png", "image-png"},
        {"caf\xe9.png", "image-png"},   // not UTF-8
        {"-dash.png", "image-png"},
        {std::string(250, 'n') + ".png", "image-png"},
    };
    for (const Case& c : cases) {
        write(documents / c.name);
        const kelm::IdList list = kelm::idListForPathBytes((documents / c.name).string());
        const std::vector<std::string> names = kelm::fileIconNames(list, Small);
        ASSERT_FALSE(names.empty()) << c.name;
        EXPECT_EQ(names.back(), "text-x-generic") << c.name;
        if (!c.firstIcon.empty()) {
            EXPECT_EQ(names.front(), c.firstIcon) << c.name;
        }
        EXPECT_FALSE(kelm::fileTypeName(list).empty()) << c.name;
        EXPECT_NE(kelm::fileTypeName(list), kelm::String(L"Folder")) << c.name;
    }
    // A folder is a folder whatever its name says, and so is a link to one; a dangling link
    // is typed by its name.
    fs::create_directory(documents / "looks.txt");
    fs::create_directory_symlink(documents / "looks.txt", documents / "link");
    fs::create_symlink(documents / "nowhere", documents / "dangling.png");
    for (const char* name : {"looks.txt", "link"}) {
        const kelm::IdList list = listOf(documents / name);
        EXPECT_EQ(first(list), "folder") << name;
        EXPECT_EQ(kelm::fileTypeName(list), kelm::String(L"Folder")) << name;
    }
    const kelm::IdList dangling = kelm::idListForPathBytes((documents / "dangling.png").string());
    if (dangling) {
        EXPECT_EQ(first(dangling), "image-png");
    }
    // Extensions of any text give a bitmap or none, never an error.
    for (const kelm::String& ext : {kelm::String(L""), kelm::String(L"zzqqxx"), kelm::String(L"a/b"),
                                   kelm::String(L"."), kelm::String(300, L'x')})
        EXPECT_NO_THROW(kelm::fileTypeIcon(ext));
}

std::vector<int> scales(const kelm::gui::wx::Icon& icon)
{
    std::vector<int> result;
    if (const auto* source = dynamic_cast<const kelm::gui::wx::IconSourceBitmaps*>(icon.source().get()))
        for (const auto& entry : source->entries())
            result.push_back(entry.scale);
    return result;
}

TEST(FileTypeIcon, BitmapsGoInAtTheirScales)
{
    const wxBitmap small(16, 16);
    const wxBitmap large(32, 32);
    const wxBitmap odd(24, 24);
    struct Case
    {
        const wxBitmap* small;
        const wxBitmap* large;
        std::vector<int> scales;
    };
    const wxBitmap none;
    const std::vector<Case> cases = {
        {&small, &large, {100, 200}},
        {&small, &odd, {100, 150}},
        {&none, &large, {100}},   // only a large icon: at scale 100
        {&small, &none, {100}},
    };
    for (const Case& c : cases) {
        const kelm::gui::wx::Icon icon = kelm::fileTypeIconFrom(*c.small, *c.large);
        EXPECT_EQ(scales(icon), c.scales);
        EXPECT_TRUE(icon.name().empty());
    }
    EXPECT_TRUE(kelm::fileTypeIconFrom(none, none).isEmpty());
}

TEST(FileTypeIcon, WithoutAThemeIconsAreEmptyNotErrors)
{
    // Whatever theme the machine has, the sizes asked for are kept and nothing throws.
    for (const bool small : {true, false}) {
        const wxBitmap bitmap = kelm::fileTypeBitmap(L"txt", small);
        if (bitmap.IsOk()) {
            EXPECT_EQ(bitmap.GetWidth(), small ? 16 : 32);
        }
    }
    EXPECT_NO_THROW(kelm::fileTypeIcon(L""));
}

} // namespace
