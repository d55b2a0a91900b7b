#include "system/kelm_path.h"

#include "base/kelm_exception.h"
#include "system/kelm_fileops.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelm {

namespace {

// Windows shell folder numbers, kept because callers pass them around.
namespace Csidl {
constexpr int Personal = 5;
constexpr int AppData = 26;
constexpr int LocalAppData = 28;
constexpr int CommonAppData = 35;
constexpr int Windows = 36;
constexpr int ProgramFiles = 38;
constexpr int CommonDocuments = 46;
} // namespace Csidl

namespace Kind {
constexpr int ProgramFiles = 0;
constexpr int AppData = 1;
constexpr int CommonAppData = 3;
constexpr int Documents = 4;
constexpr int Downloads = 7;
constexpr int ProgramFilesX86 = 8;
} // namespace Kind

bool isSeparator(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}

bool isAsciiLetter(wchar_t ch)
{
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

// Where the root name and the root directory end: the root name is [0, nameEnd), the
// root directory [nameEnd, rootEnd).
struct RootSplit
{
    std::size_t nameEnd = 0;
    std::size_t rootEnd = 0;
};

std::size_t rootNameLength(const std::wstring& p)
{
    if (p.size() >= 2 && isAsciiLetter(p[0]) && p[1] == L':')
        return 2;
    if (p.size() >= 3 && isSeparator(p[0]) && isSeparator(p[1]) && !isSeparator(p[2])) {
        std::size_t end = 2;
        while (end < p.size() && !isSeparator(p[end]))
            ++end;
        return end;
    }
    return 0;
}

RootSplit splitRoot(const std::wstring& p)
{
    RootSplit split;
    split.nameEnd = rootNameLength(p);
    split.rootEnd = split.nameEnd;
    while (split.rootEnd < p.size() && isSeparator(p[split.rootEnd]))
        ++split.rootEnd;
    return split;
}

bool hasNetworkRootName(const std::wstring& p, const RootSplit& split)
{
    return split.nameEnd > 0 && isSeparator(p[0]);
}

// A root that names a place: a root name with a root directory, or a leading "/".
bool hasFullRoot(const std::wstring& p, const RootSplit& split)
{
    if (split.nameEnd > 0)
        return split.rootEnd > split.nameEnd;
    return !p.empty() && p[0] == L'/';
}

std::wstring fileNameOf(const std::wstring& p)
{
    const RootSplit split = splitRoot(p);
    std::size_t start = p.size();
    while (start > split.rootEnd && !isSeparator(p[start - 1]))
        --start;
    return p.substr(start);
}

bool isDotName(const std::wstring& name)
{
    return name == L"." || name == L"..";
}

// The position of the dot that starts the extension, or npos. A leading dot starts none.
std::size_t extensionDot(const std::wstring& name)
{
    if (isDotName(name))
        return std::wstring::npos;
    const std::size_t dot = name.rfind(L'.');
    return dot == 0 ? std::wstring::npos : dot;
}

std::wstring stemOf(const std::wstring& name)
{
    const std::size_t dot = extensionDot(name);
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring lowerAscii(std::wstring text)
{
    for (wchar_t& ch : text)
        if (ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
    return text;
}

// --- Folders from the environment. ---

// Only absolute values count, as the base directory convention asks.
String absoluteEnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return pathFromSystem(value);
}

String homeFolder()
{
    String home = absoluteEnvFolder("HOME");
    if (!home.empty())
        return home;
    passwd entry{};
    passwd* found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 1024, '\0');
    int rc = 0;
    while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (rc == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
        return pathFromSystem(found->pw_dir);
    return {};
}

String homeSubFolder(const wchar_t* sub)
{
    const String home = homeFolder();
    return home.empty() ? String() : JoinPath(home, sub);
}

String configHome()
{
    const String folder = absoluteEnvFolder("XDG_CONFIG_HOME");
    return folder.empty() ? homeSubFolder(L".config") : folder;
}

String dataHome()
{
    const String folder = absoluteEnvFolder("XDG_DATA_HOME");
    return folder.empty() ? homeSubFolder(L".local/share") : folder;
}

// The value of one line of user-dirs.dirs, written as KEY="$HOME/sub" or KEY="/abs".
// Inside the quotes a backslash takes the next character literally.
std::optional<std::string> userDirsValue(const std::string& line, const std::string& key)
{
    std::size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || line.compare(pos, key.size(), key) != 0)
        return std::nullopt;
    pos = line.find_first_not_of(" \t", pos + key.size());
    if (pos == std::string::npos || line[pos] != '=')
        return std::nullopt;
    pos = line.find_first_not_of(" \t", pos + 1);
    if (pos == std::string::npos || line[pos] != '"')
        return std::nullopt;
    ++pos;
    std::string prefix;
    if (line.compare(pos, 5, "$HOME") == 0) {
        const String home = homeFolder();
        if (home.empty())
            return std::nullopt;
        prefix = home.toUtf8();
        pos += 5;
    } else if (pos >= line.size() || line[pos] != '/') {
        return std::nullopt;
    }
    std::string value;
    for (; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size())
            ++pos;
        value += line[pos];
    }
    if (pos >= line.size())
        return std::nullopt;
    return prefix + value;
}

String userDir(const char* envName, const wchar_t* fallback)
{
    const String fromEnv = absoluteEnvFolder(envName);
    if (!fromEnv.empty())
        return fromEnv;
    const String config = configHome();
    if (!config.empty()) {
        std::ifstream file(fsPath(JoinPath(config, L"user-dirs.dirs")));
        std::optional<std::string> found;
        std::string line;
        while (std::getline(file, line))
            if (auto value = userDirsValue(line, envName))
                found = std::move(value);
        if (found)
            return pathFromSystem(*found);
    }
    return homeSubFolder(fallback);
}

String documentsFolder()
{
    return userDir("XDG_DOCUMENTS_DIR", L"Documents");
}

String currentFolder()
{
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    return ec ? String() : pathFromFs(folder);
}

String computeProgramFolder()
{
    const String exe = ModulePath();
    if (exe.empty())
        return currentFolder();
    try {
        return FolderOfPath(exe);
    } catch (const fs::filesystem_error&) {
        return currentFolder();
    }
}

struct ProgramFolder
{
    std::mutex mutex;
    std::optional<String> folder;
};

ProgramFolder& programFolder()
{
    static ProgramFolder state;
    return state;
}

void createFolderIgnoringFailure(const String& folder)
{
    std::error_code ignored;
    fs::create_directories(fsPath(folder), ignored);
}

// --- File URLs. ---

int hexValue(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return -1;
}

// Percent escapes become bytes, other characters their UTF-8; nullopt when the bytes
// hold a NUL or are not UTF-8, as no path could be named by them.
std::optional<String> percentDecode(const std::wstring& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
            continue;
        }
        bytes += String(std::wstring(1, text[i])).toUtf8();
    }
    if (bytes.find('\0') != std::string::npos)
        return std::nullopt;
    String decoded = String::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes)
        return std::nullopt;
    return decoded;
}

} // namespace

String XdgUserFolder(const char* key, const wchar_t* fallback)
{
    return userDir(key, fallback);
}

String& VendorName()
{
    static String name(L"KELM");
    return name;
}

String& ApplicationName()
{
    static String name(L"ScreenMill");
    return name;
}

std::string systemPath(const String& path)
{
    return NativeSeparators(path).toUtf8();
}

fs::path fsPath(const String& path)
{
    return fs::path(systemPath(path));
}

String pathFromSystem(const std::string& utf8)
{
    return String::fromUtf8(utf8);
}

String pathFromFs(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

String FileNameOf(const String& path)
{
    return String(fileNameOf(path.toStdWString()));
}

String FileStem(const String& path)
{
    return String(stemOf(fileNameOf(path.toStdWString())));
}

String FileExtensionWithDot(const String& path)
{
    const std::wstring name = fileNameOf(path.toStdWString());
    const std::size_t dot = extensionDot(name);
    return dot == std::wstring::npos ? String() : String(name.substr(dot));
}

String FileExtension(const String& path)
{
    const String withDot = FileExtensionWithDot(path);
    return withDot.empty() ? withDot : withDot.mid(1);
}

String LowerFileExtension(const String& path)
{
    return FileExtension(path).toLower();
}

bool HasExtension(const String& path, const String& extension)
{
    return LowerFileExtension(path) == extension.toLower();
}

String StripExtension(const String& path)
{
    return JoinPath(ParentFolder(path), FileStem(path));
}

String StripAllExtensions(const String& path)
{
    std::wstring stem = stemOf(fileNameOf(path.toStdWString()));
    for (;;) {
        std::wstring next = stemOf(stem);
        if (next.size() == stem.size())
            return String(stem);
        stem = std::move(next);
    }
}

String ParentFolder(const String& path)
{
    const std::wstring p = path.toStdWString();
    const RootSplit split = splitRoot(p);
    std::size_t end = p.size();
    while (end > split.rootEnd && !isSeparator(p[end - 1]))
        --end;
    while (end > split.rootEnd && isSeparator(p[end - 1]))
        --end;
    return String(p.substr(0, end));
}

fs::file_status statusOrThrow(const fs::path& path, const char* operation)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found)
        throw fs::filesystem_error(operation, path, ec);
    return status;
}

String FolderOfPath(const String& path)
{
    std::error_code ec;
    const fs::path native = fsPath(path);
    const fs::file_status status = fs::status(native, ec);
    if (ec && status.type() != fs::file_type::not_found
        && status.type() != fs::file_type::unknown)
        throw fs::filesystem_error("status", native, ec);
    return fs::is_directory(status) ? path : ParentFolder(path);
}

String LeafName(const String& path)
{
    std::wstring name = path.toStdWString();
    const std::size_t cut = name.find_last_of(L"/\\");
    if (cut != std::wstring::npos)
        name.erase(0, cut + 1);
    // Every prefix goes: "C:D:name" would leave "D:name" after the first.
    const auto driveLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    while (name.size() >= 2 && name[1] == L':' && driveLetter(name[0]))
        name.erase(0, 2);
    return String(name);
}

String JoinPath(const String& a, const String& b)
{
    const std::wstring left = a.toStdWString();
    const std::wstring right = b.toStdWString();
    if (IsAbsolutePath(b))
        return b;
    const RootSplit leftRoot = splitRoot(left);
    const RootSplit rightRoot = splitRoot(right);
    const std::wstring leftName = left.substr(0, leftRoot.nameEnd);
    const std::wstring rightName = right.substr(0, rightRoot.nameEnd);
    if (!rightName.empty() && rightName != leftName)
        return b;
    const std::wstring rightRest = right.substr(rightRoot.nameEnd);
    if (rightRoot.rootEnd > rightRoot.nameEnd)
        return String(leftName + rightRest);
    const bool leftHasFileName = !left.empty() && left.size() > leftRoot.rootEnd
                                 && !isSeparator(left.back());
    const bool leftIsBareNetworkName = leftRoot.rootEnd == left.size()
                                       && leftRoot.rootEnd == leftRoot.nameEnd
                                       && hasNetworkRootName(left, leftRoot);
    std::wstring joined = left;
    if (leftHasFileName || leftIsBareNetworkName)
        joined += L'/';
    return String(joined + rightRest);
}

bool IsAbsolutePath(const String& path)
{
    const std::wstring p = path.toStdWString();
    if (p.size() >= 2 && isAsciiLetter(p[0]) && p[1] == L':')
        return p.size() >= 3 && isSeparator(p[2]);
    const RootSplit split = splitRoot(p);
    if (hasNetworkRootName(p, split))
        return true;
    return !p.empty() && p[0] == L'/';
}

bool IsRootPath(const String& path)
{
    const std::wstring p = path.toStdWString();
    const RootSplit split = splitRoot(p);
    return split.rootEnd == p.size() && split.rootEnd > split.nameEnd && hasFullRoot(p, split);
}

bool RootIsDirectory(const String& path)
{
    const std::wstring p = path.toStdWString();
    const RootSplit split = splitRoot(p);
    if (!hasFullRoot(p, split))
        return false;
    return fs::is_directory(statusOrThrow(fsPath(String(p.substr(0, split.rootEnd))), "status"));
}

String AbsolutePath(const String& path)
{
    if (path.empty())
        return {};
    const fs::path native = fsPath(path);
    std::error_code ec;
    const fs::path absolute = fs::absolute(native, ec);
    if (ec)
        throw fs::filesystem_error("absolute", native, ec);
    return pathFromFs(absolute.lexically_normal());
}

String NativeSeparators(const String& path)
{
    std::wstring p = path.toStdWString();
    for (wchar_t& ch : p)
        if (ch == L'\\')
            ch = L'/';
    return String(p);
}

bool IsFileUrl(const String& text)
{
    const std::wstring t = text.toStdWString();
    return t.rfind(L"file://", 0) == 0 || lowerAscii(t.substr(0, 5)) == L"file:";
}

String PathFromFileUrl(const String& url)
{
    if (!IsFileUrl(url))
        return {};
    std::wstring rest = url.toStdWString().substr(5);
    if (rest.rfind(L"//", 0) == 0) {
        const std::size_t hostEnd = rest.find(L'/', 2);
        if (hostEnd == std::wstring::npos)
            return {};
        const std::wstring host = lowerAscii(rest.substr(2, hostEnd - 2));
        if (!host.empty() && host != L"localhost")
            return {};
        rest.erase(0, hostEnd);
    }
    if (rest.empty() || rest[0] != L'/')
        return {};
    const std::optional<String> decoded = percentDecode(rest);
    if (!decoded)
        return {};
    // "file:///C:/a" names a Windows drive path; keep it a drive path in text.
    const std::wstring p = decoded->toStdWString();
    if (p.size() >= 3 && isAsciiLetter(p[1]) && p[2] == L':'
        && (p.size() == 3 || isSeparator(p[3])))
        return String(p.substr(1));
    return *decoded;
}

String LocalPathFromText(const String& text)
{
    return NativeSeparators(IsFileUrl(text) ? PathFromFileUrl(text) : text);
}

int GetCSIDL(int kind)
{
    static constexpr int Numbers[] = {
        Csidl::ProgramFiles, Csidl::AppData, Csidl::LocalAppData, Csidl::CommonAppData,
        Csidl::Personal, Csidl::CommonDocuments, Csidl::Windows,
    };
    if (kind < 0 || kind >= static_cast<int>(std::size(Numbers)))
        throw Exception(translate(L"GetCSIDL(): Invalid path constant %1").arg(kind));
    return Numbers[kind];
}

String ShellFolderPath(int /*owner*/, int csidl, int /*token*/, int /*flags*/)
{
    switch (csidl) {
    case Csidl::ProgramFiles:
        return DefaultFolder();
    case Csidl::AppData:
        return configHome();
    case Csidl::LocalAppData:
    case Csidl::CommonAppData:
        return dataHome();
    case Csidl::Personal:
    case Csidl::CommonDocuments:
        return documentsFolder();
    default:
        return {};
    }
}

String KnownFolderPath(int kind)
{
    switch (kind) {
    case Kind::ProgramFiles:
    case Kind::ProgramFilesX86:
        return DefaultFolder();
    case Kind::Downloads:
        return userDir("XDG_DOWNLOAD_DIR", L"Downloads");
    default:
        return ShellFolderPath(0, GetCSIDL(kind), 0, 0);
    }
}

String DownloadsFolder()
{
    return KnownFolderPath(Kind::Downloads);
}

String ProgramFilesFolder()
{
    return ShellFolderPath(0, Csidl::ProgramFiles, 0, 0);
}

String StandardFolder(int kind, bool create)
{
    String folder = KnownFolderPath(kind);
    const String* override = kind == Kind::AppData     ? &AppDataFolderOverride()
                             : kind == Kind::Documents ? &DocumentsFolderOverride()
                                                       : nullptr;
    if (override && !override->empty()) {
        createFolderIgnoringFailure(*override);
        folder = *override;
    }
    if (folder.empty())
        folder = DefaultFolder();
    folder = JoinPath(folder, VendorName() + L"/" + ApplicationName());
    if (create)
        createFolderIgnoringFailure(folder);
    return folder;
}

String AppDataFolder()
{
    return StandardFolder(Kind::AppData, true);
}

String AppDataPath(const String& name)
{
    const String path = JoinPath(StandardFolder(Kind::AppData, true), name);
    createFolderIgnoringFailure(path);
    return path;
}

String DocumentsFolder(bool create)
{
    return StandardFolder(Kind::Documents, create);
}

String DocumentsPath(const String& name, bool create)
{
    const String path = JoinPath(StandardFolder(Kind::Documents, create), name);
    if (create)
        createFolderIgnoringFailure(path);
    return path;
}

String CommonAppDataPath(const String& name, bool create)
{
    const String path = JoinPath(StandardFolder(Kind::CommonAppData, true), name);
    if (create)
        createFolderIgnoringFailure(path);
    return path;
}

String& AppDataFolderOverride()
{
    static String folder;
    return folder;
}

String& DocumentsFolderOverride()
{
    static String folder;
    return folder;
}

String ModulePath()
{
    // read_symlink grows its buffer until the link fits.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? String() : pathFromFs(exe);
}

void initProgramFolder()
{
    setDefaultFolder(computeProgramFolder());
}

void setDefaultFolder(const String& folder)
{
    ProgramFolder& state = programFolder();
    const std::lock_guard lock(state.mutex);
    state.folder = folder;
}

String DefaultFolder()
{
    ProgramFolder& state = programFolder();
    const std::lock_guard lock(state.mutex);
    if (!state.folder)
        state.folder = computeProgramFolder();
    return *state.folder;
}

String TempFolder()
{
    String folder = absoluteEnvFolder("TMPDIR");
    if (folder.empty())
        folder = L"/tmp";
    if (!folder.endsWith(L"/"))
        folder += L'/';
    return folder;
}

String RuntimeFolder()
{
    const String runtime = absoluteEnvFolder("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime;
    const String folder = TempFolder() + String::fromUtf8("KELM-ScreenMill-" + std::to_string(::geteuid()));
    return EnsurePrivateFolder(folder) ? folder : String();
}

String PrivateRuntimeFolder(const String& name)
{
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != String::npos)
        return String();
    const String runtime = RuntimeFolder();
    if (runtime.empty())
        return String();
    const String folder = JoinPath(runtime, name);
    return EnsurePrivateFolder(folder) ? folder : String();
}

} // namespace kelm
