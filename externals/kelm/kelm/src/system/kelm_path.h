// Paths and the standard folders in which the designer keeps its data. Folders the
// designer owns end in the vendor and the application folder ("KELM/ScreenMill").
//
// Path grammar. The separator is "/"; "\" counts as a second separator wherever a path
// is taken apart, because stored setups and definition files carry Windows paths, and a
// run of separators counts as one. A path is an optional root name, an optional root
// directory (the separators after the root name), then components. Root names are the
// Windows ones, recognised in text only ("C:", and "\\server" or "//server"); they name
// nothing here. "/" at the start is a root directory; "\" at the start without a root
// name is not (a Windows rooted path without drive). A file name holding "\" is not
// supported. Every function returns a new String and leaves its arguments alone.
#pragma once

#include "base/kelm_string.h"

#include <filesystem>
#include <string>

namespace kelm {

// Process-wide names fixed by the application before start-up ("KELM", "ScreenMill").
String& VendorName();
String& ApplicationName();

// --- Crossing into system calls: UTF-8, "\" turned into "/". ---
std::string systemPath(const String& path);
std::filesystem::path fsPath(const String& path);

// The file-system status of a path (links followed); a failure other than "not found" is
// thrown as a file-system error naming the operation ("status", "exists").
std::filesystem::file_status statusOrThrow(const std::filesystem::path& path, const char* operation);
String pathFromSystem(const std::string& utf8);
String pathFromFs(const std::filesystem::path& path);

// --- Taking paths apart. The last component is the file name; a trailing separator
// leaves it empty, as the standard file-system library has it. ---
String FileNameOf(const String& path);
// The file name without its last extension; "." and ".." are their own stems, and a
// leading dot alone (".profile") starts no extension.
String FileStem(const String& path);
String FileExtensionWithDot(const String& path);   // ".gz", or empty
String FileExtension(const String& path);          // "gz", or empty
String LowerFileExtension(const String& path);
// The extension is given without its dot, compared regardless of case.
bool HasExtension(const String& path, const String& extension);
// JoinPath(ParentFolder(path), FileStem(path)).
String StripExtension(const String& path);
// FileStem until nothing more comes off; the folder is dropped ("/a/b.tar.gz" gives "b").
String StripAllExtensions(const String& path);
// The path without its last component (and the separators before it, unless they are
// the root directory): "/a/b" gives "/a", "/a" gives "/", "a" gives "".
String ParentFolder(const String& path);
// The path itself when it names an existing folder, else ParentFolder. A status failure
// other than not-found throws std::filesystem::filesystem_error ("status").
String FolderOfPath(const String& path);
// b appended to a with "/" between; an absolute b replaces a, a b with its own root
// directory keeps only a's root name.
String JoinPath(const String& a, const String& b);
// The last component of a name from elsewhere (after the last "/" or "\\"), without the drive
// prefixes ("C:") JoinPath would take for a root: joined to a folder, it stays inside it. "."
// and ".." are answered as they are, for the caller to refuse.
String LeafName(const String& path);
// True for "/x", "C:\x", "C:/x" and "\\srv\share\x"; false for "C:x", "\x" and "x".
bool IsAbsolutePath(const String& path);
// True for "/", "C:\" and "\\srv\"; false for "C:", "/usr" and relative paths.
bool IsRootPath(const String& path);
// True when the path's root (root name and root directory) names an existing folder.
// A status failure other than not-found throws std::filesystem::filesystem_error.
bool RootIsDirectory(const String& path);
// std::filesystem::absolute, lexically normalised (links are not resolved); empty stays
// empty; failure throws std::filesystem::filesystem_error ("absolute").
String AbsolutePath(const String& path);
// Every "\" turned into "/".
String NativeSeparators(const String& path);

// --- File URLs. ---
// "file://" in exact case, or any "file:" scheme regardless of case.
bool IsFileUrl(const String& text);
// "file:///p", "file:/p" and "file://localhost/p" give "/p", percent-decoded as UTF-8;
// a Windows drive path ("file:///C:/a") gives "C:/a". Any other host, or a URL that
// does not decode to a path, gives the empty text.
String PathFromFileUrl(const String& url);
// NativeSeparators of PathFromFileUrl for a file URL, else of the text itself.
String LocalPathFromText(const String& text);

// --- Standard folders. Kinds: 0 program folder, 1 roaming data ($XDG_CONFIG_HOME,
// else ~/.config), 2 local data and 3 common data ($XDG_DATA_HOME, else
// ~/.local/share), 4 documents and 5 common documents, 6 the Windows folder (none
// here), 7 downloads, 8 program folder (x86). ---

// The Windows shell folder number of kinds 0-6; any other kind throws kelm::Exception
// "GetCSIDL(): Invalid path constant %1".
int GetCSIDL(int kind);
// The folder of a shell folder number (as GetCSIDL gives them); empty for a number this
// system has no folder for. owner, token and flags are accepted for the callers' sake.
String ShellFolderPath(int owner, int csidl, int token, int flags);
// Kinds 0 and 8 the program folder, 7 downloads, others ShellFolderPath(GetCSIDL(kind)),
// so kinds outside 0-8 throw.
String KnownFolderPath(int kind);
String DownloadsFolder();
// A user folder of user-dirs.dirs: $key ("XDG_MUSIC_DIR"), else the file's last line for
// the key, else the home sub-folder named by fallback.
String XdgUserFolder(const char* key, const wchar_t* fallback);
String ProgramFilesFolder();
// KnownFolderPath(kind) (or the override of kind 1 or 4, created), the program folder
// when that is empty, joined with VendorName()/ApplicationName(); the folder is created
// with its parents when create is set (failures are ignored).
String StandardFolder(int kind, bool create);
String AppDataFolder();                                        // StandardFolder(1, true)
// The named sub-folder of StandardFolder(1, true), created.
String AppDataPath(const String& name);
String DocumentsFolder(bool create);                           // StandardFolder(4, create)
// The named sub-folder of StandardFolder(4, create), created when create is set.
String DocumentsPath(const String& name, bool create);
// The named sub-folder of StandardFolder(3, true), created when create is set.
String CommonAppDataPath(const String& name, bool create);
// Empty unless the help-generation mode sets them; a non-empty one replaces kind 1 or 4.
String& AppDataFolderOverride();
String& DocumentsFolderOverride();

// --- Program and temporary folders. ---
// The running executable (/proc/self/exe); empty on failure.
String ModulePath();
// The program folder becomes the executable's folder, or the working folder when the
// executable cannot be named. Until then DefaultFolder() answers the same way.
void initProgramFolder();
void setDefaultFolder(const String& folder);
String DefaultFolder();
// $TMPDIR (when absolute), else "/tmp"; always ending in "/".
String TempFolder();

// --- The runtime folder: where this user's sockets and lock files live. ---
// $XDG_RUNTIME_DIR when it is absolute, else the temporary folder's "KELM-ScreenMill-<euid>",
// made private with EnsurePrivateFolder (a shared /tmp could hold a planted folder or link of
// that name). Empty when that folder is refused.
String RuntimeFolder();
// The named folder in RuntimeFolder(), made private with EnsurePrivateFolder; empty when
// either folder is refused, and for a name that is empty, ".", ".." or holds a separator.
String PrivateRuntimeFolder(const String& name);

} // namespace kelm
