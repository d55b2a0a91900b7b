/*
 * Checks the path helpers in two groups. The first works on text: taking names apart, joining,
 * telling absolute and root paths, turning file URLs into paths. It accepts both Windows and POSIX
 * spellings. The second resolves standard, temporary and runtime folders from environment
 * variables, a user-dirs file, process-wide settings and the file system. Those tests work in
 * temporary folders, point the variables there first and only then ask for a folder. Settings
 * changed through setters or references are put back at the end, since all tests share one
 * process.
 */
#include "base/kelm_exception.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kelm::pathFromFs;

namespace {

// Restores a process-wide path setting when the test ends.
class KeepProgramFolder
{
public:
    // Takes a copy of the folder, so it has to be created before the test calls setDefaultFolder.
    KeepProgramFolder() : m_saved(kelm::DefaultFolder()) {}
    // Also runs when a failed ASSERT leaves the test early.
    ~KeepProgramFolder() { kelm::setDefaultFolder(m_saved); }
    // A copy would restore the setting a second time, at the end of its own lifetime.
    KeepProgramFolder(const KeepProgramFolder&) = delete;
    KeepProgramFolder& operator=(const KeepProgramFolder&) = delete;

private:
    kelm::String m_saved;
};

class KeepOverride
{
public:
    // Keeps both a reference to the live setting and a copy of its value; the destructor writes
    // the copy back through the reference. The setting therefore has to outlive the guard.
    explicit KeepOverride(kelm::String& setting) : m_setting(setting), m_saved(setting) {}
    ~KeepOverride() { m_setting = m_saved; }
    KeepOverride(const KeepOverride&) = delete;
    KeepOverride& operator=(const KeepOverride&) = delete;

private:
    kelm::String& m_setting;
    kelm::String m_saved;
};

// Turns the exception into its message so that the text can be compared. If nothing is thrown, the
// fixed text returned matches none of the expected messages.
kelm::String csidlMessage(int kind)
{
    try {
        kelm::GetCSIDL(kind);
    } catch (const kelm::Exception& e) {
        return e.message();
    }
    return L"no exception";
}

} // namespace

TEST(PathNames, TakesPathsApart)
{
    // One row gives every part of one path. Both kinds of slash separate, and so does the colon
    // after a drive letter. A dot at the very start of a name begins no extension, and "." and
    // ".." are names without one. A path ending in a separator has an empty name.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* stem;
        const wchar_t* dotExtension;
        const wchar_t* extension;
        const wchar_t* allStripped;
        const wchar_t* parent;
    } cases[] = {
        {L"archive.tar.gz", L"archive.tar.gz", L"archive.tar", L".gz", L"gz", L"archive", L""},
        {L"README", L"README", L"README", L"", L"", L"README", L""},
        {L"", L"", L"", L"", L"", L"", L""},
        {L"..", L"..", L"..", L"", L"", L"..", L""},
        {L".", L".", L".", L"", L"", L".", L""},
        {L"/a/..", L"..", L"..", L"", L"", L"..", L"/a"},
        {L".profile", L".profile", L".profile", L"", L"", L".profile", L""},
        {L"archive.", L"archive.", L"archive", L".", L"", L"archive", L""},
        {L"dir.d/file", L"file", L"file", L"", L"", L"file", L"dir.d"},
        {L"C:\\setups\\a.ksm", L"a.ksm", L"a", L".ksm", L"ksm", L"a", L"C:\\setups"},
        {L"C:\\a\\b.tar.gz", L"b.tar.gz", L"b.tar", L".gz", L"gz", L"b", L"C:\\a"},
        {L"C:\\", L"", L"", L"", L"", L"", L"C:\\"},
        {L"C:", L"", L"", L"", L"", L"", L"C:"},
        {L"C:x.txt", L"x.txt", L"x", L".txt", L"txt", L"x", L"C:"},
        {L"\\\\srv\\share\\x.doc", L"x.doc", L"x", L".doc", L"doc", L"x", L"\\\\srv\\share"},
        {L"//srv/share", L"share", L"share", L"", L"", L"share", L"//srv/"},
        {L"/", L"", L"", L"", L"", L"", L"/"},
        {L"/home/u/", L"", L"", L"", L"", L"", L"/home/u"},
        {L"/a", L"a", L"a", L"", L"", L"a", L"/"},
        {L"a//b.txt", L"b.txt", L"b", L".txt", L"txt", L"b", L"a"},
        {L"a\\b/c.txt", L"c.txt", L"c", L".txt", L"txt", L"c", L"a\\b"},
        // A colon is an ordinary character of a file name here (no alternate streams).
        {L"/logs/12:30.log", L"12:30.log", L"12:30", L".log", L"log", L"12:30", L"/logs"},
        {L"/m/\u00e9t\u00e9.K\u00c4", L"\u00e9t\u00e9.K\u00c4", L"\u00e9t\u00e9", L".K\u00c4",
         L"K\u00c4", L"\u00e9t\u00e9", L"/m"},
    };
    for (const auto& c : cases) {
        const kelm::String path(c.path);
        // Names the row in failure output, as six checks share it.
        SCOPED_TRACE(path.toUtf8());
        EXPECT_EQ(kelm::FileNameOf(path), c.name);
        EXPECT_EQ(kelm::FileStem(path), c.stem);
        // The two extension forms differ by more than the dot: "archive." has "." with the dot and
        // an empty text without it, so only the first tells it from "README".
        EXPECT_EQ(kelm::FileExtensionWithDot(path), c.dotExtension);
        EXPECT_EQ(kelm::FileExtension(path), c.extension);
        // Cuts at the first dot that is not the leading one, where FileStem cuts at the last:
        // "archive.tar.gz" gives "archive" here and "archive.tar" there.
        EXPECT_EQ(kelm::StripAllExtensions(path), c.allStripped);
        // Separators before the name are dropped, even a run of them, so "a//b.txt" gives "a".
        // They stay where they belong to the root: "/a" gives "/", and "//srv/share" gives
        // "//srv/".
        EXPECT_EQ(kelm::ParentFolder(path), c.parent);
    }
}

TEST(PathNames, ExtensionTestsAndStripping)
{
    // The extension is given without its dot and compared whole and regardless of case. Only the
    // part after the last dot counts, so "tar.gz" is never matched, and a dot in a folder name
    // does not count.
    struct Case { const wchar_t* path; const wchar_t* extension; bool want; } cases[] = {
        {L"Notes.TXT", L"txt", true},
        {L"Notes.TXT", L"TXT", true},
        {L"Notes.TXT", L"C:\\Notes.TXT", false},
        {L"Notes.TXT", L".txt", false},
        {L"Notes.TXT", L"tx", false},
        {L"archive.tar.gz", L"gz", true},
        {L"archive.tar.gz", L"tar.gz", false},
        {L"/a.txt/b", L"txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::HasExtension(c.path, c.extension), c.want)
            << kelm::String(c.path).toUtf8() << " " << kelm::String(c.extension).toUtf8();

    EXPECT_EQ(kelm::LowerFileExtension(L"/a/B.TxT"), L"txt");
    // Removes one extension and keeps the folder part, unlike FileStem, which returns the bare
    // name.
    EXPECT_EQ(kelm::StripExtension(L"/a/b.tar.gz"), L"/a/b.tar");
    EXPECT_EQ(kelm::StripExtension(L"b.txt"), L"b");
    EXPECT_EQ(kelm::StripExtension(L"/a/.profile"), L"/a/.profile");
}

TEST(PathJoin, AppendsAndAbsoluteReplaces)
{
    // The joining slash is "/" even after a Windows path, and is added only if the left side does
    // not already end in a separator. A bare drive gets none, since "C:" and "x" must stay the
    // drive-relative "C:x". An empty left side returns the right one alone, while an empty right
    // side still adds the slash.
    struct Case { const wchar_t* a; const wchar_t* b; const wchar_t* want; } cases[] = {
        {L"/home/u", L"log", L"/home/u/log"},
        {L"/home/u/", L"log", L"/home/u/log"},
        {L"/home/u", L"a/b.txt", L"/home/u/a/b.txt"},
        {L"/home/u", L"/etc/x", L"/etc/x"},
        {L"", L"log", L"log"},
        {L"rel", L"x", L"rel/x"},
        {L"/home/\u00fc", L"\u00e9.log", L"/home/\u00fc/\u00e9.log"},
        {L"/x", L"C:\\y", L"C:\\y"},
        {L"/x", L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"C:\\a", L"b", L"C:\\a/b"},
        {L"C:\\a\\", L"b", L"C:\\a\\b"},
        {L"C:", L"x", L"C:x"},
        {L"C:\\a", L"\\b", L"C:\\b"},        // rooted without drive: keeps the drive
        {L"D:\\a", L"C:b", L"C:b"},           // another drive replaces
        {L"\\\\srv", L"x", L"\\\\srv/x"},
        {L"a", L"", L"a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::JoinPath(c.a, c.b), c.want)
            << kelm::String(c.a).toUtf8() << " + " << kelm::String(c.b).toUtf8();
}

TEST(PathRoots, AbsoluteAndRootPaths)
{
    // A drive is absolute only with a separator after it, and a single leading backslash is not
    // absolute because it names no drive. A root is an absolute path with nothing below the root;
    // repeated separators do not change that, and a server name followed by a separator counts as
    // one.
    struct Case { const wchar_t* path; bool absolute; bool root; } cases[] = {
        {L"/x", true, false},
        {L"/", true, true},
        {L"///", true, true},
        {L"/usr", true, false},
        {L"C:\\x", true, false},
        {L"C:/x", true, false},
        {L"C:\\", true, true},
        {L"C:\\\\", true, true},
        {L"C:", false, false},
        {L"C:x", false, false},
        {L"\\x", false, false},
        {L"\\", false, false},
        {L"x", false, false},
        {L"", false, false},
        {L"\\\\srv\\share\\x", true, false},
        {L"//srv/share", true, false},
        {L"\\\\srv\\", true, true},
        {L"C:\\Windows", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::IsAbsolutePath(c.path), c.absolute) << kelm::String(c.path).toUtf8();
        EXPECT_EQ(kelm::IsRootPath(c.path), c.root) << kelm::String(c.path).toUtf8();
    }
}

TEST(PathRoots, RootIsDirectoryAndFolderOfPath)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "f.txt", "x");
    // Only the root of the path is looked up, here "/", so the missing folders below it do not
    // matter.
    EXPECT_TRUE(kelm::RootIsDirectory(L"/no/such/path"));
    EXPECT_FALSE(kelm::RootIsDirectory(L"C:\\Windows"));   // names nothing here
    EXPECT_FALSE(kelm::RootIsDirectory(L"relative"));

    // An existing folder is its own answer; for anything else the parent is returned.
    EXPECT_EQ(kelm::FolderOfPath(pathFromFs(dir.path())), pathFromFs(dir.path()));
    EXPECT_EQ(kelm::FolderOfPath(pathFromFs(dir / "f.txt")), pathFromFs(dir.path()));
    EXPECT_EQ(kelm::FolderOfPath(pathFromFs(dir / "missing.txt")), pathFromFs(dir.path()));
    // The parent is taken from the text alone: f.txt is a file, and still it is returned as the
    // folder of the path below it.
    EXPECT_EQ(kelm::FolderOfPath(pathFromFs(dir / "f.txt" / "under")), pathFromFs(dir / "f.txt"));

    // A link loop is a status failure that is neither "not found" nor "unknown".
    fs::create_symlink(dir / "loop2", dir / "loop1");
    // Closes the loop. The first link could be made while its target did not exist yet, because
    // creating a link does not check the target.
    fs::create_symlink(dir / "loop1", dir / "loop2");
    EXPECT_THROW(kelm::FolderOfPath(pathFromFs(dir / "loop1")), fs::filesystem_error);
}

TEST(PathRoots, AbsolutePathIsLexicalAndSeparatorsTurnForward)
{
    EXPECT_EQ(kelm::NativeSeparators(L"C:\\a\\b.txt"), L"C:/a/b.txt");
    // Empty input stays empty and does not turn into the current folder.
    EXPECT_EQ(kelm::AbsolutePath(L""), L"");
    EXPECT_EQ(kelm::AbsolutePath(L"/a/./b/../c"), L"/a/c");
    // A relative path is put below the current folder, and its backslash counts as a separator.
    EXPECT_EQ(kelm::AbsolutePath(L"x\\y"), pathFromFs(fs::current_path() / "x" / "y"));

    // "link/.." stays in the folder holding the link, wherever the link points.
    testsupport::TempDir dir;
    fs::create_directories(dir / "deep" / "target");
    fs::create_directory_symlink(dir / "deep" / "target", dir / "link");
    // Following the link first would give "deep/f", because ".." would then mean the parent of the
    // target. The ".." has to be removed from the text before the file system is asked.
    EXPECT_EQ(kelm::AbsolutePath(pathFromFs(dir / "link" / ".." / "f")), pathFromFs(dir / "f"));
}

TEST(FileUrl, ConvertsLocalFileUrls)
{
    struct Case
    {
        const wchar_t* text;
        // Depends on the scheme alone, in any letter case. A URL that cannot be turned into a
        // local path is still true here.
        bool isUrl;
        // Empty both for text that is no file URL and for a file URL without a usable local path,
        // such as one naming another server. isUrl tells the two apart.
        const wchar_t* path;
        // For a file URL this equals path, even when empty. Other text comes back with its
        // backslashes turned into slashes.
        const wchar_t* local;
    } cases[] = {
        {L"file:///tmp/a%20b.txt", true, L"/tmp/a b.txt", L"/tmp/a b.txt"},
        {L"file://localhost/tmp/x", true, L"/tmp/x", L"/tmp/x"},
        {L"FILE://LocalHost/tmp/x", true, L"/tmp/x", L"/tmp/x"},
        {L"File:/tmp/x", true, L"/tmp/x", L"/tmp/x"},
        {L"file:///tmp/%C3%A9t%C3%A9", true, L"/tmp/\u00e9t\u00e9", L"/tmp/\u00e9t\u00e9"},
        {L"file:///tmp/\u00e9", true, L"/tmp/\u00e9", L"/tmp/\u00e9"},
        {L"file:///tmp/100%", true, L"/tmp/100%", L"/tmp/100%"},
        {L"file:///tmp/%zz", true, L"/tmp/%zz", L"/tmp/%zz"},
        {L"file:///C:/a/b.txt", true, L"C:/a/b.txt", L"C:/a/b.txt"},
        {L"C:/a/b.txt", false, L"", L"C:/a/b.txt"},
        {L"C:\\a\\b.txt", false, L"", L"C:/a/b.txt"},
        {L"file://server/share/x", true, L"", L""},
        {L"file:///tmp/%FF", true, L"", L""},      // not UTF-8
        {L"file:///tmp/a%00b", true, L"", L""},    // no path holds a NUL
        {L"file://", true, L"", L""},
        {L"file:relative", true, L"", L""},
        {L"http://host/x", false, L"", L"http://host/x"},
        {L"filex:/a", false, L"", L"filex:/a"},
        {L"/plain\\path", false, L"", L"/plain/path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kelm::String(c.text).toUtf8());
        EXPECT_EQ(kelm::IsFileUrl(c.text), c.isUrl);
        // Valid escapes are decoded to bytes and the bytes must form UTF-8: %C3%A9 is one
        // character, %FF is refused. An incomplete or non-hex escape is kept as plain text, so
        // "100%" survives. The slash in front of a drive letter is dropped.
        EXPECT_EQ(kelm::PathFromFileUrl(c.text), c.path);
        EXPECT_EQ(kelm::LocalPathFromText(c.text), c.local);
    }
}

TEST(StandardFolder, RoamingDataFolderEndsInVendorAndApplication)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const fs::path want = dir / "cfg" / "KELM" / "ScreenMill";

    EXPECT_EQ(kelm::StandardFolder(1, false), pathFromFs(want));
    // Has to stand between the two calls: StandardFolder with false only names the folder, and
    // AppDataFolder then creates it.
    EXPECT_FALSE(fs::exists(want));
    EXPECT_EQ(kelm::AppDataFolder(), pathFromFs(want));
    EXPECT_TRUE(fs::is_directory(want));
}

TEST(StandardFolder, FallsBackToHomeConfigAndFollowsTheNames)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv home("HOME", dir.path().c_str());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const testsupport::ScopedEnv relative("XDG_CONFIG_HOME", "not/absolute");   // ignored like unset
    EXPECT_EQ(kelm::StandardFolder(1, false), pathFromFs(dir / ".config" / "KELM" / "ScreenMill"));

    // The two name functions return references to process-wide settings, so the old values are
    // copied before being overwritten. The check in between is an EXPECT, which lets a failed test
    // still reach the lines that restore them.
    const kelm::String vendor = kelm::VendorName();
    const kelm::String application = kelm::ApplicationName();
    kelm::VendorName() = L"Maker";
    kelm::ApplicationName() = L"Tool";
    EXPECT_EQ(kelm::StandardFolder(1, false), pathFromFs(dir / ".config" / "Maker" / "Tool"));
    kelm::VendorName() = vendor;
    kelm::ApplicationName() = application;
}

TEST(StandardFolder, CreationFailureIsIgnoredAndOtherKindsThrow)
{
    testsupport::TempDir dir;
    // A plain file where the base folder should be makes it impossible to create anything below
    // it. The path is returned all the same.
    testsupport::writeFile(dir / "file", "x");
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "file").c_str());
    EXPECT_EQ(kelm::StandardFolder(1, true), pathFromFs(dir / "file" / "KELM" / "ScreenMill"));

    // Valid kinds run from 0 to 8, so -1 and 9 lie just outside. 36 is the number GetCSIDL gives
    // for kind 6, and it is not accepted as a kind.
    for (const int kind : {-1, 9, 36})
        EXPECT_THROW(kelm::StandardFolder(kind, false), kelm::Exception) << kind;
}

TEST(StandardFolder, EveryKindFromTheEnvironment)
{
    testsupport::TempDir dir;
    const KeepProgramFolder keep;
    kelm::setDefaultFolder(pathFromFs(dir / "prog"));
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    const testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", (dir / "docs").c_str());
    const testsupport::ScopedEnv downloads("XDG_DOWNLOAD_DIR", (dir / "dl").c_str());

    // Indexed by kind. Kinds 2 and 3 share the data folder, 4 and 5 the documents folder. Kinds 0,
    // 6 and 8 end up in the program folder, which is why the test replaces it first.
    const char* base[] = {"prog", "cfg", "data", "data", "docs", "docs", "prog", "dl", "prog"};
    for (int kind = 0; kind <= 8; ++kind) {
        EXPECT_EQ(kelm::StandardFolder(kind, false), pathFromFs(dir / base[kind] / "KELM" / "ScreenMill"))
            << kind;
    }
    // The raw query has no answer for kind 6 and says so with an empty text; StandardFolder is
    // what falls back to the program folder in the loop above.
    EXPECT_EQ(kelm::KnownFolderPath(6), L"");
    EXPECT_EQ(kelm::DownloadsFolder(), pathFromFs(dir / "dl"));
    EXPECT_EQ(kelm::ProgramFilesFolder(), pathFromFs(dir / "prog"));
    // The short forms differ in depth: the documents folder includes vendor and application, the
    // downloads and program folders are the bare base.
    EXPECT_EQ(kelm::DocumentsFolder(false), pathFromFs(dir / "docs" / "KELM" / "ScreenMill"));
    EXPECT_THROW(kelm::KnownFolderPath(9), kelm::Exception);
}

TEST(StandardFolder, HomeDefaultsWithoutXdgVariables)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv home("HOME", dir.path().c_str());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const testsupport::ScopedEnv data("XDG_DATA_HOME", nullptr);
    const testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
    const testsupport::ScopedEnv downloads("XDG_DOWNLOAD_DIR", nullptr);

    // Kinds 0, 6 and 8 are left out, as they come from the program folder and not from the home
    // folder.
    struct Case { int kind; fs::path base; } cases[] = {
        {1, dir / ".config"}, {2, dir / ".local/share"}, {3, dir / ".local/share"},
        {4, dir / "Documents"}, {5, dir / "Documents"}, {7, dir / "Downloads"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::StandardFolder(c.kind, false), pathFromFs(c.base / "KELM" / "ScreenMill"))
            << c.kind;
}

TEST(StandardFolder, UserDirsFileNamesDocumentsAndDownloads)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv home("HOME", dir.path().c_str());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
    const testsupport::ScopedEnv downloads("XDG_DOWNLOAD_DIR", nullptr);
    // The user-dirs file is looked for in the configuration folder, so XDG_CONFIG_HOME has to
    // point here before the first query.
    fs::create_directories(dir / "cfg");
    testsupport::writeFile(dir / "cfg" / "user-dirs.dirs",
                           "# written by the desktop\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"   // the last line wins
                           "  XDG_DOWNLOAD_DIR = \"/srv/in coming\"\n"
                           "XDG_DOWNLOAD_DIR=relative/unquoted\n"           // malformed: ignored
                           "XDG_DOWNLOAD_DIR=\"relative\"\n"
                           "XDG_DOWNLOAD_DIR=\"/unterminated\n"
                           "XDG_DOCUMENTS_DIRX=\"/wrong/key\"\n");
    // The second documents line replaces "Old". In its value $HOME becomes the temporary folder
    // and each escaped quote a plain one, giving the folder name My "Docs".
    EXPECT_EQ(kelm::StandardFolder(4, false), pathFromFs(dir / "My \"Docs\"" / "KELM" / "ScreenMill"));
    // Blanks around the key and the equals sign are accepted. The three download lines after it
    // are unquoted, relative or unterminated; being ignored, they do not override this valid one.
    EXPECT_EQ(kelm::DownloadsFolder(), L"/srv/in coming");

    // The variable beats the file.
    const testsupport::ScopedEnv set("XDG_DOCUMENTS_DIR", (dir / "env").c_str());
    // Kind 5 reads the same documents setting as kind 4.
    EXPECT_EQ(kelm::StandardFolder(5, false), pathFromFs(dir / "env" / "KELM" / "ScreenMill"));
}

TEST(StandardFolder, XdgUserFolderForEveryKey)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv home("HOME", dir.path().c_str());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const testsupport::ScopedEnv music("XDG_MUSIC_DIR", nullptr);
    const testsupport::ScopedEnv pictures("XDG_PICTURES_DIR", nullptr);
    const testsupport::ScopedEnv videos("XDG_VIDEOS_DIR", (dir / "from-env").c_str());
    const testsupport::ScopedEnv desktop("XDG_DESKTOP_DIR", nullptr);
    fs::create_directories(dir / "cfg");
    testsupport::writeFile(dir / "cfg" / "user-dirs.dirs",
                           "#XDG_DESKTOP_DIR=\"/commented/out\"\n"
                           "XDG_MUSIC_DIR=\"$HOME\"\n"
                           "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
                           "XDG_VIDEOS_DIR=\"/not/used\"\n");
    // The fallback is a folder name below the home folder, used when neither the variable nor the
    // file gives a value. The variable is asked first, then the file.
    struct Case { const char* key; const wchar_t* fallback; fs::path want; } cases[] = {
        {"XDG_DESKTOP_DIR", L"Desktop", dir / "Desktop"},   // only a comment: the fallback
        {"XDG_MUSIC_DIR", L"Music", dir.path()},             // "$HOME" alone is the home folder
        {"XDG_PICTURES_DIR", L"Pictures", "/srv/pictures"},
        {"XDG_VIDEOS_DIR", L"Videos", dir / "from-env"},     // the variable beats the file
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::XdgUserFolder(c.key, c.fallback), pathFromFs(c.want)) << c.key;
}

TEST(StandardFolder, ShellFolderNumbersAndTheirErrors)
{
    // Indexed by kind. This mapping ends at 6, although StandardFolder also knows 7 and 8, so
    // those two are errors here and appear in the message with their number.
    const int want[] = {38, 26, 28, 35, 5, 46, 36};
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(kelm::GetCSIDL(kind), want[kind]) << kind;
    EXPECT_EQ(csidlMessage(7), L"GetCSIDL(): Invalid path constant 7");
    EXPECT_EQ(csidlMessage(8), L"GetCSIDL(): Invalid path constant 8");
    EXPECT_EQ(csidlMessage(-1), L"GetCSIDL(): Invalid path constant -1");

    testsupport::TempDir dir;
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    // Takes the numbers from the table above, not kinds: 26 leads to the folder of kind 1 and 35
    // to that of kind 3.
    EXPECT_EQ(kelm::ShellFolderPath(0, 26, 0, 0), pathFromFs(dir / "cfg"));
    EXPECT_EQ(kelm::ShellFolderPath(0, 35, 0, 0), pathFromFs(dir / "data"));
    EXPECT_EQ(kelm::ShellFolderPath(0, 36, 0, 0), L"");
    // An unknown number gives an empty text, the same as a known one without a folder here.
    // GetCSIDL throws for an unknown kind instead.
    EXPECT_EQ(kelm::ShellFolderPath(0, 9999, 0, 0), L"");
}

TEST(StandardFolder, OverridesReplaceRoamingAndDocumentsAndAreCreated)
{
    testsupport::TempDir dir;
    // Both guards must exist before the assignments below, or they would save the replaced values.
    const KeepOverride keepAppData(kelm::AppDataFolderOverride());
    const KeepOverride keepDocuments(kelm::DocumentsFolderOverride());
    kelm::AppDataFolderOverride() = pathFromFs(dir / "fake" / "AppData" / "Roaming");
    kelm::DocumentsFolderOverride() = pathFromFs(dir / "fake" / "Documents");

    EXPECT_EQ(kelm::StandardFolder(1, false),
              pathFromFs(dir / "fake" / "AppData" / "Roaming" / "KELM" / "ScreenMill"));
    // The override folder is created although the call passed false, unlike a base folder taken
    // from the environment.
    EXPECT_TRUE(fs::is_directory(dir / "fake" / "AppData" / "Roaming"));
    EXPECT_EQ(kelm::StandardFolder(4, false),
              pathFromFs(dir / "fake" / "Documents" / "KELM" / "ScreenMill"));
    // Only kinds 1 and 4 have an override.
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    EXPECT_EQ(kelm::StandardFolder(2, false), pathFromFs(dir / "data" / "KELM" / "ScreenMill"));
}

TEST(StandardFolder, NamedSubFoldersAreCreatedWhenAsked)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    const testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", (dir / "docs").c_str());
    const fs::path app = fs::path("KELM") / "ScreenMill";

    // AppDataPath has no flag: the named folder is always created.
    EXPECT_EQ(kelm::AppDataPath(L"log"), pathFromFs(dir / "cfg" / app / "log"));
    EXPECT_TRUE(fs::is_directory(dir / "cfg" / app / "log"));

    EXPECT_EQ(kelm::DocumentsPath(L"Setups", false), pathFromFs(dir / "docs" / app / "Setups"));
    // With false nothing at all is made, not even the documents folder itself.
    EXPECT_FALSE(fs::exists(dir / "docs"));
    EXPECT_EQ(kelm::DocumentsPath(L"OBDII", true), pathFromFs(dir / "docs" / app / "OBDII"));
    EXPECT_TRUE(fs::is_directory(dir / "docs" / app / "OBDII"));

    EXPECT_EQ(kelm::CommonAppDataPath(L"cache", false), pathFromFs(dir / "data" / app / "cache"));
    // Differs from DocumentsPath: with false the application's folder is still created, and only
    // the named folder inside it is left out.
    EXPECT_TRUE(fs::is_directory(dir / "data" / app));
    EXPECT_FALSE(fs::exists(dir / "data" / app / "cache"));
    kelm::CommonAppDataPath(L"cache", true);
    EXPECT_TRUE(fs::is_directory(dir / "data" / app / "cache"));
}

TEST(ProgramFolder, ModuleAndDefaultFolder)
{
    const kelm::String module = kelm::ModulePath();
    // The comparisons below mean nothing for an empty path, so the test ends here if the query
    // failed.
    ASSERT_FALSE(module.empty());
    // Compares the files and not the spelling, because /proc/self/exe is a link to the running
    // program.
    EXPECT_TRUE(fs::equivalent(kelm::fsPath(module), "/proc/self/exe"));
    // Ties the test to the name of its executable; renaming the test program means changing this
    // line.
    EXPECT_EQ(kelm::FileNameOf(module), L"kelm_tests");

    const KeepProgramFolder keep;
    kelm::setDefaultFolder(L"/somewhere/else");
    EXPECT_EQ(kelm::DefaultFolder(), L"/somewhere/else");
    // A failed query (here kind 6, the Windows folder) falls back to the program folder.
    EXPECT_EQ(kelm::StandardFolder(6, false), L"/somewhere/else/KELM/ScreenMill");
    // Discards the folder set by hand and takes the one holding the running program again.
    kelm::initProgramFolder();
    EXPECT_EQ(kelm::DefaultFolder(), kelm::ParentFolder(module));
}

TEST(TempFolder, FromTmpdirAlwaysEndingInSeparator)
{
    testsupport::TempDir dir;
    // Kept in a variable because the table below stores only a pointer into it.
    const std::string withSlash = dir.path().string() + "/";
    // A folder that already ends in a slash gets no second one. An unset, empty or relative
    // variable is ignored in favour of /tmp.
    struct Case { const char* tmpdir; kelm::String want; } cases[] = {
        {dir.path().c_str(), pathFromFs(dir.path()) + L"/"},
        {withSlash.c_str(), pathFromFs(dir.path()) + L"/"},
        {nullptr, L"/tmp/"},
        {"", L"/tmp/"},
        {"relative", L"/tmp/"},
    };
    for (const auto& c : cases) {
        const testsupport::ScopedEnv tmp("TMPDIR", c.tmpdir);
        EXPECT_EQ(kelm::TempFolder(), c.want) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

// --- The runtime folder ----------------------------------------------------------------------

namespace {

unsigned modeOf(const fs::path& path)
{
    // lstat looks at a link itself and not at its target, so a planted link cannot pass for the
    // folder it points to. The mask removes the file type bits and leaves the permissions with the
    // setuid, setgid and sticky bits.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The fallback runtime folder's name inside a temporary folder.
fs::path fallbackIn(const fs::path& temp)
{
    // Contains the effective user id, so users sharing one temporary folder each get a name of
    // their own. The text has to match what RuntimeFolder builds from the vendor and application
    // names.
    return temp / ("KELM-ScreenMill-" + std::to_string(::geteuid()));
}

} // namespace

TEST(RuntimeFolder, PrivateFallbackInTheTemporaryFolderUnlessTheVariableIsAbsolute)
{
    const testsupport::TempDir temp;
    const testsupport::TempDir runtime;
    const testsupport::ScopedEnv tmp("TMPDIR", temp.path().c_str());
    // With this mask a folder made with the usual mode 0777 would come out as 0755. Mode 0700 can
    // therefore only result from the function asking for it.
    const mode_t oldMask = ::umask(022);

    // The test main unsets the variable; a relative one counts as unset.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", value);
        // The temporary folder stays the same over the rounds, so the second and third find the
        // folder made by the first and must accept it.
        EXPECT_EQ(kelm::RuntimeFolder(), pathFromFs(fallbackIn(temp.path()))) << (value ? value : "(unset)");
        EXPECT_EQ(modeOf(fallbackIn(temp.path())), 0700u);
    }
    {
        const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().c_str());
        // The variable's folder is returned as it stands, with no vendor or application folder
        // added.
        EXPECT_EQ(kelm::RuntimeFolder(), pathFromFs(runtime.path()));
    }
    ::umask(oldMask);
}

TEST(RuntimeFolder, AFallbackThatIsNotOursAndPrivateIsRefused)
{
    const testsupport::TempDir elsewhere;
    // Gives the link's target acceptable permissions, so the link itself is the only reason left
    // to refuse it.
    fs::permissions(elsewhere.path(), fs::perms::owner_all, fs::perm_options::replace);
    struct Case
    {
        const char* what;
        // Puts something at the place where the fallback would be made. The second argument is the
        // folder a link may point to.
        void (*plant)(const fs::path& at, const fs::path& elsewhere);
    } cases[] = {
        {"folder of mode 0755",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             // Set separately, because the mode from create_directory depends on the process mask.
             fs::permissions(at, fs::perms(0755), fs::perm_options::replace);
         }},
        {"link to a private folder", [](const fs::path& at, const fs::path& to) { fs::create_directory_symlink(to, at); }},
        {"file", [](const fs::path& at, const fs::path&) { testsupport::writeFile(at, "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, since the fallback has a single fixed name in a temporary folder and
        // each case occupies it.
        const testsupport::TempDir temp;
        const testsupport::ScopedEnv tmp("TMPDIR", temp.path().c_str());
        c.plant(fallbackIn(temp.path()), elsewhere.path());
        // Refusal is an empty text, with no exception and no other folder tried.
        EXPECT_EQ(kelm::RuntimeFolder(), kelm::String());
        EXPECT_EQ(kelm::PrivateRuntimeFolder(L"kelm-sim"), kelm::String());
        // Joining below the refused fallback would have created this folder through the link.
        EXPECT_FALSE(fs::exists(elsewhere / "kelm-sim"));
    }
}

TEST(PrivateRuntimeFolder, MadePrivateInTheRuntimeFolder)
{
    const testsupport::TempDir temp;
    const testsupport::ScopedEnv tmp("TMPDIR", temp.path().c_str());
    const mode_t oldMask = ::umask(022);
    const fs::path folder = fallbackIn(temp.path()) / "kelm-sim";
    // The runtime folder does not exist yet, so this one call creates both levels.
    EXPECT_EQ(kelm::PrivateRuntimeFolder(L"kelm-sim"), pathFromFs(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    // Again: the existing folder is accepted as it is.
    EXPECT_EQ(kelm::PrivateRuntimeFolder(L"kelm-sim"), pathFromFs(folder));

    const testsupport::TempDir runtime;
    const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(kelm::PrivateRuntimeFolder(L"KELM-ScreenMill"), pathFromFs(runtime / "KELM-ScreenMill"));
    EXPECT_EQ(modeOf(runtime / "KELM-ScreenMill"), 0700u);
    ::umask(oldMask);
}

TEST(PrivateRuntimeFolder, RefusesFoldersOthersMayReachAndNamesOutsideTheRuntimeFolder)
{
    const testsupport::TempDir runtime;
    const testsupport::TempDir elsewhere;
    fs::permissions(elsewhere.path(), fs::perms::owner_all, fs::perm_options::replace);
    const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().c_str());

    fs::create_directory(runtime / "wide");
    fs::permissions(runtime / "wide", fs::perms(0755), fs::perm_options::replace);
    fs::create_directory_symlink(elsewhere.path(), runtime / "link");
    // The last five names would leave the runtime folder or reach deeper than one level. "link/"
    // matters on its own: with a trailing slash the system follows the link and would report the
    // target folder instead. Empty and "." would name the runtime folder itself.
    for (const wchar_t* name : {L"wide", L"link", L"", L".", L"..", L"a/b", L"a\\b", L"link/"}) {
        EXPECT_EQ(kelm::PrivateRuntimeFolder(name), kelm::String()) << kelm::String(name).toUtf8();
    }
    // Refusing changes nothing: the wide folder is not tightened and the link is not replaced.
    EXPECT_EQ(modeOf(runtime / "wide"), 0755u);
    EXPECT_TRUE(fs::is_symlink(runtime / "link"));
    // The names "a/b" and "a\b" must be turned down before any part of them is created.
    EXPECT_FALSE(fs::exists(runtime / "a"));

    // Only root can give a folder to another user; as anyone else that case cannot be made.
    if (::geteuid() == 0) {
        fs::create_directory(runtime / "theirs");
        // The mode is made acceptable, so that the owner alone decides.
        fs::permissions(runtime / "theirs", fs::perms::owner_all, fs::perm_options::replace);
        // The id only has to differ from the effective user id, which is 0 in this branch.
        ASSERT_EQ(::chown((runtime / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_EQ(kelm::PrivateRuntimeFolder(L"theirs"), kelm::String());
    }
}


TEST(RuntimeFolder, AFallbackOfAnotherUserIsRefused)
{
    // Only root can give a folder to another user; as anyone else that case cannot be made.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a folder of another user";
    const testsupport::TempDir temp;
    const testsupport::ScopedEnv tmp("TMPDIR", temp.path().c_str());
    const fs::path planted = fallbackIn(temp.path());
    fs::create_directory(planted);
    fs::permissions(planted, fs::perms::owner_all, fs::perm_options::replace);
    // The owner changes last, when the folder already has mode 0700, leaving ownership as the only
    // ground for refusal.
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(kelm::RuntimeFolder(), kelm::String());
    EXPECT_EQ(kelm::PrivateRuntimeFolder(L"kelm-sim"), kelm::String());
    // Root could write into the planted folder anyway, so its absence shows that the check came
    // before the creation.
    EXPECT_FALSE(fs::exists(planted / "kelm-sim"));
}

TEST(PrivateRuntimeFolder, ThePipeFolderInTheFallbackIsRefusedWhenWideLinkedOrTheirs)
{
    struct Case
    {
        const char* what;
        void (*plant)(const fs::path& at, const fs::path& elsewhere);
    };
    // A vector and not an array, because the last case is added only when running as root.
    std::vector<Case> cases = {
        {"folder of mode 0755",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms(0755), fs::perm_options::replace);
         }},
        {"link to a private folder", [](const fs::path& at, const fs::path& to) { fs::create_directory_symlink(to, at); }},
    };
    // Only root can give a folder to another user.
    if (::geteuid() == 0)
        cases.push_back({"folder of another user", [](const fs::path& at, const fs::path&) {
                             fs::create_directory(at);
                             fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace);
                             // Inside the lambda a failed ASSERT leaves only the lambda, and the
                             // loop carries on with its checks.
                             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
                         }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir temp;
        const testsupport::TempDir elsewhere;
        fs::permissions(elsewhere.path(), fs::perms::owner_all, fs::perm_options::replace);
        const testsupport::ScopedEnv tmp("TMPDIR", temp.path().c_str());
        // Also creates the fallback folder, without which the plant functions would have no parent
        // to work in. Here the fallback is acceptable and only the folder inside it is not.
        ASSERT_EQ(kelm::RuntimeFolder(), pathFromFs(fallbackIn(temp.path())));
        const fs::path at = fallbackIn(temp.path()) / "kelm-sim";
        c.plant(at, elsewhere.path());
        // Taken after planting and before the call, to compare with afterwards. For the link case
        // it is the mode of the link itself.
        const unsigned mode = modeOf(at);
        EXPECT_EQ(kelm::PrivateRuntimeFolder(L"kelm-sim"), kelm::String());
        // Refused as it is: nothing tightened, nothing made through the link.
        EXPECT_EQ(modeOf(at), mode);
        // A mode change made by path would have gone through the link and shown up here.
        EXPECT_EQ(modeOf(elsewhere.path()), 0700u);
    }
}

TEST(PrivateRuntimeFolder, AVariableWithATrailingSlashGivesThePlainJoin)
{
    const testsupport::TempDir runtime;
    const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().string() + "/");
    // Compared as text: joining must not double the slash that the variable already ends in.
    EXPECT_EQ(kelm::PrivateRuntimeFolder(L"kelm-sim"), pathFromFs(runtime / "kelm-sim"));
    EXPECT_EQ(modeOf(runtime / "kelm-sim"), 0700u);
}

// A name from a file or a display, reduced so that joined to a folder it stays inside it.
TEST(PathTest, LeafNameKeepsANameInsideTheFolderItIsJoinedTo)
{
    // Folders and drive prefixes are both removed, the prefixes repeatedly: "x:x:dash.ksm" loses
    // two. Otherwise the remaining "x:dash.ksm" would count as a path on another drive and replace
    // the folder when joined. A digit is no drive letter, so "1:" stays part of the name.
    const struct
    {
        const wchar_t* path;
        const wchar_t* leaf;
    } cases[] = {
        {L"/srv/setups/dash.ksm", L"dash.ksm"},
        {L"C:\\Users\\racer\\dash.ksm", L"dash.ksm"},
        {L"C:dash.ksm", L"dash.ksm"},
        {L"x:x:dash.ksm", L"dash.ksm"},
        {L"1:dash.ksm", L"1:dash.ksm"},   // no drive letter
        {L"folder/", L""},
        {L"..", L".."},
        {L"C:..", L".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.path));
        const kelm::String leaf = kelm::LeafName(kelm::String(c.path));
        EXPECT_EQ(leaf.toStdWString(), c.leaf);
        // LeafName returns "", "." and ".." unchanged, and these do not name an entry inside the
        // folder, so callers have to handle them. Any other leaf, joined to "/last", must have
        // "/last" as its parent.
        if (!leaf.empty() && leaf != kelm::String(L"..") && leaf != kelm::String(L"."))
            EXPECT_EQ(kelm::ParentFolder(kelm::JoinPath(kelm::String(L"/last"), leaf)).toStdWString(), L"/last");
    }
}
