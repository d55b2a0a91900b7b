/*
 * Writes and removes the registry keys that publish an application class and its type library, and
 * maps module file paths to type library tables held in memory. A ComModule is turned into a path
 * on demand, and that text serves both as the registered value and as the key of the bound table.
 * Registered lookups therefore succeed only when bindTypeLibrary has run in this process for a
 * module giving the same path. Type library registration goes through loadTypeLib first and takes
 * identifier, version and locale from the table found. The bindings are shared between threads
 * under one mutex.
 */
#include "system/kelm_comregistration.h"

#include "system/kelm_registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

namespace kelm {

namespace {

const String ThreadingModelName = "ThreadingModel";
const String ThreadingModelBoth = "Both";
// The registered application library is looked up at this version and locale whatever
// the bound table says.
const String RegisteredVersionKey = "1.0";
const String RegisteredLocaleKey = "0";

String pathText(const std::filesystem::path& path)
{
    return String::fromUtf8(path.native());
}

// The error_code overload turns an unreadable link into an empty path instead of an exception;
// callers treat empty as "no file name".
String programPath()
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? String() : pathText(target);
}

// dladdr finds the loaded object whose address range holds the address, and reports the name it
// was loaded under, which may be relative.
String sharedObjectPath(const void* address)
{
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0)
        return String();
    // The program's own entry has no name.
    if (info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return programPath();
    // An absolute name is kept as it was loaded, symbolic links included. Only a relative one goes
    // through realpath, which resolves it against the current directory and fails when no such
    // file exists there.
    if (info.dli_fname[0] == '/')
        return String::fromUtf8(info.dli_fname);
    char resolved[PATH_MAX];
    return ::realpath(info.dli_fname, resolved) != nullptr ? String::fromUtf8(resolved) : String();
}

// Works on the text alone, so the file need not exist and symbolic links stay unresolved. With
// /opt/app as current directory, "lib/../a.so" becomes "/opt/app/a.so".
String givenPath(const String& path)
{
    if (path.isEmpty())
        return String();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path.toUtf8(), error);
    return error ? String() : pathText(absolute.lexically_normal());
}

// Keys are compared as exact text, so two spellings of one file are two entries.
struct Bindings
{
    std::mutex mutex;
    std::unordered_map<String, std::shared_ptr<const TypeLibrary>> byPath;
};

Bindings& bindings()
{
    static Bindings instance;
    return instance;
}

// Hands out a shared reference taken under the lock, so a table in use outlives a later rebinding
// or reset.
std::shared_ptr<const TypeLibrary> boundLibrary(const String& path)
{
    Bindings& all = bindings();
    const std::lock_guard lock(all.mutex);
    const auto found = all.byPath.find(path);
    return found == all.byPath.end() ? nullptr : found->second;
}

String braced(const Uuid& id)
{
    return id.toBracedString();
}

String typeLibraryKey(const Uuid& id)
{
    return "TypeLib\\" + braced(id);
}

// Both parts are written in hexadecimal: version 1.16 gives "1.10".
String versionKey(const TypeLibrary& library)
{
    return String::number(library.majorVersion, 16) + "." + String::number(library.minorVersion, 16);
}

String folderOf(const String& path)
{
    return pathText(std::filesystem::path(path.toUtf8()).parent_path());
}

// Asking for index 0 is enough to tell whether there is a subkey. A key that cannot be opened
// gives false, the same answer as an empty one.
bool hasSubKeys(const String& path)
{
    try {
        const RegistryKey key(registryClassesRoot(), path);
        String name;
        return key.enumSubKey(0, name) == ERROR_SUCCESS;
    } catch (const RegistryException&) {
        return false;
    }
}

// The program identifiers lead to the class through CLSID, and the class leads back through ProgID
// and VersionIndependentProgID. A RegistryException from a write passes straight through to
// ComRegisterServer, which turns it into a result code.
void writeServerKeys(const String& modulePath, const String& description, const String& versionIndependentProgId,
                     const String& versionDependentProgId)
{
    const String classId = braced(ApplicationClassId);
    const String libraryId = braced(ApplicationTypeLibraryId);
    const String classKey = "CLSID\\" + classId;
    const String libraryKey = typeLibraryKey(ApplicationTypeLibraryId);

    setRegistryDefault(classKey, String(), description);
    if (isSharedObjectName(modulePath)) {
        setRegistryDefault(classKey, "InProcServer32", modulePath);
        setRegistryString(classKey + "\\InProcServer32", ThreadingModelName, ThreadingModelBoth);
    } else {
        setRegistryDefault(classKey, "LocalServer32", modulePath);
    }
    setRegistryDefault(classKey, "ProgID", versionDependentProgId);
    setRegistryDefault(classKey, "VersionIndependentProgID", versionIndependentProgId);
    setRegistryDefault(classKey, "TypeLib", libraryId);

    setRegistryDefault(versionIndependentProgId, String(), description);
    setRegistryDefault(versionIndependentProgId, "CLSID", classId);
    setRegistryDefault(versionIndependentProgId, "CurVer", versionDependentProgId);

    setRegistryDefault(versionDependentProgId, String(), description);
    setRegistryDefault(versionDependentProgId, "CLSID", classId);

    setRegistryDefault(libraryKey, String(), String());
    setRegistryDefault(libraryKey, RegisteredVersionKey, description);
    setRegistryDefault(libraryKey, RegisteredVersionKey + "\\" + RegisteredLocaleKey, String());
    // getTypeInfo reads this value back and looks it up among the bindings, so it must be the same
    // text the table was bound under.
    setRegistryDefault(libraryKey, RegisteredVersionKey + "\\" + RegisteredLocaleKey + "\\win32", modulePath);
}

} // namespace

ComModule ComModule::program()
{
    return ComModule(Kind::Program, nullptr, String());
}

ComModule ComModule::containing(const void* address)
{
    return ComModule(Kind::Address, address, String());
}

ComModule ComModule::file(const String& path)
{
    return ComModule(Kind::File, nullptr, path);
}

// Resolved anew at each call and not cached, so a relative path given to file() follows the
// current directory of that moment.
String ComModule::fileName() const
{
    switch (m_kind) {
    case Kind::Program:
        return programPath();
    case Kind::Address:
        return sharedObjectPath(m_address);
    case Kind::File:
        return givenPath(m_path);
    }
    return String();
}

String ModuleFileName(const ComModule& module)
{
    return module.fileName();
}

// Only the last path component counts: "/opt/x.so.d/tool" is not a shared object, while
// "/opt/libx.so.2" is.
bool isSharedObjectName(const String& path)
{
    const String name = pathText(std::filesystem::path(path.toUtf8()).filename());
    return name.endsWith(".so") || name.find(".so.") != String::npos;
}

// Binding the same path again replaces the earlier table. A null library is refused too, so a
// stored entry holds a table.
bool bindTypeLibrary(const ComModule& module, std::shared_ptr<const TypeLibrary> library)
{
    const String path = module.fileName();
    if (path.isEmpty() || !library)
        return false;
    Bindings& all = bindings();
    const std::lock_guard lock(all.mutex);
    all.byPath[path] = std::move(library);
    return true;
}

void resetTypeLibraryBindings()
{
    Bindings& all = bindings();
    const std::lock_guard lock(all.mutex);
    all.byPath.clear();
}

HRESULT ComRegisterServer(const ComModule& module, const String& description, const String& versionIndependentProgId,
                          const String& versionDependentProgId)
{
    // The path and both identifiers are checked before the first write, so these early failures
    // leave the registry untouched.
    const String modulePath = module.fileName();
    if (modulePath.isEmpty())
        return E_UNEXPECTED;
    // An empty identifier would write the defaults of the root itself.
    if (normaliseRegistryPath(versionIndependentProgId).isEmpty() ||
        normaliseRegistryPath(versionDependentProgId).isEmpty())
        return E_INVALIDARG;
    try {
        writeServerKeys(modulePath, description, versionIndependentProgId, versionDependentProgId);
    } catch (const RegistryException&) {
        return E_ACCESSDENIED;
    }
    return S_OK;
}

// Results of the deletions are ignored, so one that fails does not keep the others from being
// tried. The last one takes the whole library key, including versions that ComRegisterTypeLib
// wrote under the same identifier.
HRESULT ComUnregisterServer(const String& versionIndependentProgId, const String& versionDependentProgId)
{
    const RegistryKey& root = registryClassesRoot();
    deleteRegistryTree(root, "CLSID\\" + braced(ApplicationClassId));
    // An empty identifier would name the whole root.
    for (const String& progId : {versionIndependentProgId, versionDependentProgId}) {
        if (!normaliseRegistryPath(progId).isEmpty())
            deleteRegistryTree(root, progId);
    }
    deleteRegistryTree(root, typeLibraryKey(ApplicationTypeLibraryId));
    return S_OK;
}

HRESULT loadTypeLib(const ComModule& module, const String& index, String& path,
                    std::shared_ptr<const TypeLibrary>* library)
{
    if (library == nullptr)
        return E_POINTER;
    // Both outputs are cleared before anything else can fail, so a caller does not see values from
    // an earlier call.
    library->reset();
    path.clear();

    const String modulePath = module.fileName();
    if (modulePath.isEmpty())
        return E_UNEXPECTED;
    // Only the module's own table: there is no library file beside it to fall back to.
    const String candidate = index.isEmpty() ? modulePath : modulePath + index;
    std::shared_ptr<const TypeLibrary> found = boundLibrary(candidate);
    if (!found)
        return TYPE_E_CANTLOADLIBRARY;
    *library = std::move(found);
    path = candidate;
    return S_OK;
}

HRESULT ComRegisterTypeLib(const ComModule& module)
{
    String path;
    std::shared_ptr<const TypeLibrary> library;
    const HRESULT loaded = loadTypeLib(module, String(), path, &library);
    if (FAILED(loaded))
        return loaded;

    // Version and locale come from the table here, unlike the fixed ones of ComRegisterServer.
    // Locale 1033 is written as "409"; getTypeInfo looks only below "1.0" and "0".
    const String versionPath = typeLibraryKey(library->id) + "\\" + versionKey(*library);
    try {
        setRegistryDefault(versionPath + "\\" + String::number(library->lcid, 16), "win32", path);
        setRegistryDefault(versionPath, "HELPDIR", folderOf(path));
    } catch (const RegistryException&) {
        return TYPE_E_REGISTRYACCESS;
    }
    return S_OK;
}

HRESULT ComUnRegisterTypeLib(const ComModule& module)
{
    String path;
    std::shared_ptr<const TypeLibrary> library;
    const HRESULT loaded = loadTypeLib(module, String(), path, &library);
    if (FAILED(loaded))
        return loaded;

    const RegistryKey& root = registryClassesRoot();
    const String libraryKey = typeLibraryKey(library->id);
    const String version = versionKey(*library);
    // Tested first so that an absent version gets its own result code, apart from a deletion that
    // failed.
    if (!root.exists(libraryKey + "\\" + version))
        return TYPE_E_LIBNOTREGISTERED;
    if (deleteRegistryTree(root, libraryKey + "\\" + version) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    // Other registered versions still live below the library key, so it goes only when none is
    // left.
    if (!hasSubKeys(libraryKey) && deleteRegistryTree(root, libraryKey) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    return S_OK;
}

HRESULT getTypeInfo(const IID& iid, std::shared_ptr<const TypeInfo>& field)
{
    field.reset();

    // The running program's own table is its to serve: no registration stands between its
    // objects and their type information (registration is for what a desktop needs).
    if (const std::shared_ptr<const TypeLibrary> own = boundLibrary(ComModule::program().fileName());
        own && own->id == ApplicationTypeLibraryId)
        return TypeLibrary::typeInfoOfGuid(own, iid, field);

    const String win32Key = typeLibraryKey(ApplicationTypeLibraryId) + "\\" + RegisteredVersionKey + "\\" +
                            RegisteredLocaleKey + "\\win32";
    String path;
    try {
        if (!registryClassesRoot().exists(win32Key))
            return TYPE_E_LIBNOTREGISTERED;
        path = RegistryKey(registryClassesRoot(), win32Key).stringValue(String());
    } catch (const RegistryException&) {
        return TYPE_E_LIBNOTREGISTERED;
    }

    // The registered path is only a key into this process's bindings; no file is opened. A library
    // registered elsewhere but not bound here ends in TYPE_E_CANTLOADLIBRARY, as does a table with
    // another identifier.
    const std::shared_ptr<const TypeLibrary> library = boundLibrary(path);
    if (!library || library->id != ApplicationTypeLibraryId)
        return TYPE_E_CANTLOADLIBRARY;
    return TypeLibrary::typeInfoOfGuid(library, iid, field);
}

} // namespace kelm
