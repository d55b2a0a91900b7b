#include "kelm_path.h"

#include "kelm_exception.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelm {

namespace {

constexpr int RoamingAppDataKind = 1;

fs::path toFsPath(const String& path)
{
    return fs::path(path.toUtf8());
}

String fromFsPath(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

// Only absolute values count, as the base directory convention asks.
fs::path absoluteEnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    fs::path folder(value);
    return folder.is_absolute() ? folder : fs::path();
}

fs::path homeFolder()
{
    fs::path home = absoluteEnvFolder("HOME");
    if (!home.empty())
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return {};
}

fs::path roamingAppDataFolder()
{
    fs::path folder = absoluteEnvFolder("XDG_CONFIG_HOME");
    if (!folder.empty())
        return folder;
    const fs::path home = homeFolder();
    if (!home.empty())
        return home / ".config";
    // Like a failed shell query: fall back to the program folder.
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : program.parent_path();
}

} // namespace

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

String JoinPath(const String& a, const String& b)
{
    return fromFsPath(toFsPath(a) / toFsPath(b));
}

String StandardFolder(int kind, bool create)
{
    if (kind != RoamingAppDataKind)
        throw Exception(String(("StandardFolder(): Unsupported folder kind "
                                + std::to_string(kind)).c_str()));
    const fs::path folder =
        roamingAppDataFolder() / toFsPath(VendorName()) / toFsPath(ApplicationName());
    if (create) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }
    return fromFsPath(folder);
}

String AppDataFolder()
{
    return StandardFolder(RoamingAppDataKind, true);
}

} // namespace kelm
