/*
 * Checks what registering a module and its type library writes to the registry, and what
 * unregistering removes. Most tests run one or more calls against a store in a temporary folder,
 * read everything below the classes root into a map, and compare it whole with the expected rows,
 * so that an extra key fails as surely as a missing one. Tables bound to a module live apart from
 * the store: reopening the store keeps them, and resetTypeLibraryBindings() drops them. Type
 * information is found through the registered path, or directly when the running program has a
 * table bound to it.
 */
#include "system/kelm_comregistration.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"
#include "system/kelm_sqlite.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using kelm::ComModule;
using kelm::String;

namespace {

// A method member by name and dispatch id, the rest left empty.
kelm::TypeMember method(const char* name, kelm::DISPID id)
{
    return {name, id, kelm::MemberKind::Method, {}, {}, {}};
}

const String Description = "KELM Screen Mill Application object";
const String VersionIndependent = "KelmScreenMill.Application";
const String VersionDependent = "KelmScreenMill.Application.1";
// serverRows() spells out the ids in this key and the next once more as values, so a change to
// either has to be made there too.
const String ClassKey = "CLSID\\{4cf7ee02-7183-4df2-b0d9-751aee62fc25}";
const String LibraryKey = "TypeLib\\{e86ab722-6c65-4174-82c9-9d1c462ccba1}";
const kelm::IID FakeJobId{"8d1b52a4-0c39-4f0e-9a5e-3f6f0b0c1d2e"};

// Builds a new library on each call. A test that compares pointers has to keep the one it bound.
std::shared_ptr<const kelm::TypeLibrary> fakeLibrary()
{
    auto library = std::make_shared<kelm::TypeLibrary>();
    library->id = kelm::ApplicationTypeLibraryId;
    library->interfaces.push_back({FakeJobId, "IFakeJob", {method("Wait", 7), method("Cancel", 8)}});
    return library;
}

// Every key below HKEY_CLASSES_ROOT with its default value ("-" when it has none), and
// every named value as "key|name".
using Rows = std::map<std::wstring, std::wstring>;

// Walks the tree depth first. The root gets no row of its own, so an untouched store gives an
// empty map. ThreadingModel is the one named value looked up; another would need its own lookup
// here to appear in the rows.
void collect(const String& path, Rows& rows)
{
    const kelm::RegistryKey key = path.isEmpty() ? kelm::registryClassesRoot()
                                                 : kelm::RegistryKey(kelm::registryClassesRoot(), path);
    if (!path.isEmpty()) {
        bool found = true;
        const kelm::RegistryValue value = key.queryValue(String(), &found);
        // Keeps a missing default value apart from an empty one: serverRows() expects "-" for
        // TypeLib but an empty string for the library key below it.
        rows[path.ToStdWstring()] = found ? value.asString().ToStdWstring() : L"-";
        bool threading = true;
        const kelm::RegistryValue model = key.queryValue("ThreadingModel", &threading);
        if (threading)
            rows[(path + "|ThreadingModel").ToStdWstring()] = model.asString().ToStdWstring();
    }
    String name;
    // Goes by index until the enumeration reports anything but success, so the keys must not
    // change during the walk.
    for (std::size_t i = 0; key.enumSubKey(i, name) == kelm::ERROR_SUCCESS; ++i)
        collect(path.isEmpty() ? name : path + "\\" + name, rows);
}

Rows classesRoot()
{
    Rows rows;
    collect(String(), rows);
    return rows;
}

// The rows one registration writes for a module path, as the layout lists them.
Rows serverRows(const std::wstring& path, bool inProcess)
{
    const std::wstring classKey = ClassKey.ToStdWstring();
    const std::wstring libraryKey = LibraryKey.ToStdWstring();
    const std::wstring description = Description.ToStdWstring();
    const std::wstring classId = L"{4cf7ee02-7183-4df2-b0d9-751aee62fc25}";
    Rows rows = {
        {L"CLSID", L"-"},
        {classKey, description},
        {classKey + L"\\ProgID", L"KelmScreenMill.Application.1"},
        {classKey + L"\\VersionIndependentProgID", L"KelmScreenMill.Application"},
        {classKey + L"\\TypeLib", L"{e86ab722-6c65-4174-82c9-9d1c462ccba1}"},
        {L"KelmScreenMill.Application", description},
        {L"KelmScreenMill.Application\\CLSID", classId},
        {L"KelmScreenMill.Application\\CurVer", L"KelmScreenMill.Application.1"},
        {L"KelmScreenMill.Application.1", description},
        {L"KelmScreenMill.Application.1\\CLSID", classId},
        {L"TypeLib", L"-"},
        {libraryKey, L""},
        {libraryKey + L"\\1.0", description},
        {libraryKey + L"\\1.0\\0", L""},
        {libraryKey + L"\\1.0\\0\\win32", path},
    };
    if (inProcess) {
        rows[classKey + L"\\InProcServer32"] = path;
        rows[classKey + L"\\InProcServer32|ThreadingModel"] = L"Both";
    } else {
        rows[classKey + L"\\LocalServer32"] = path;
    }
    return rows;
}

kelm::HRESULT registerServer(const ComModule& module)
{
    return kelm::ComRegisterServer(module, Description, VersionIndependent, VersionDependent);
}

class ComRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelm::RegistryStore::reset(storeFile());
        kelm::resetTypeLibraryBindings();
    }

    void TearDown() override
    {
        // The store is moved off the file before m_folder is destroyed, and bindings are dropped
        // so that none reaches the next test.
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    std::string storeFile() const { return (m_folder / "registry.db").string(); }

    // Keeps what the store holds and refuses every write from now on.
    void makeStoreReadOnly()
    {
        // Written while writing still works. Tests that call this must expect the row Existing = x
        // beside whatever they registered before.
        kelm::setRegistryDefault("Existing", String(), "x");
        kelm::RegistryStore::reset(storeFile(), true);
    }

    testsupport::TempDir m_folder;
};

} // namespace

TEST_F(ComRegistration, ProgramGetsTheLayoutAsLocalServer)
{
    ASSERT_EQ(registerServer(ComModule::file("/opt/sm/ScreenMill")), kelm::S_OK);
    EXPECT_EQ(classesRoot(), serverRows(L"/opt/sm/ScreenMill", false));
}

TEST_F(ComRegistration, OnlySharedObjectsRunInProcess)
{
    // The file name must end in .so or carry a version after it, as in libmill.so.1.2. A longer
    // extension such as .socket does not count, nor does .so in a folder name.
    struct Case { const char* path; bool inProcess; } cases[] = {
        {"/opt/sm/libmill.so", true},
        {"/usr/lib/libmill.so.1.2", true},
        {"/opt/sm/SCREENMILL.EXE", false},
        {"/opt/sm/screenmill.exe", false},
        {"/opt/sm/libmill.socket", false},
        {"/opt/lib.so.d/ScreenMill", false},
    };
    for (const Case& c : cases) {
        // Takes away the rows of the previous case, so that its InProcServer32 key cannot stand
        // beside the LocalServer32 key of the next.
        kelm::ComUnregisterServer(VersionIndependent, VersionDependent);
        ASSERT_EQ(registerServer(ComModule::file(c.path)), kelm::S_OK) << c.path;
        EXPECT_EQ(classesRoot(), serverRows(String(c.path).ToStdWstring(), c.inProcess)) << c.path;
    }
}

TEST_F(ComRegistration, RelativePathIsMadeFull)
{
    ASSERT_EQ(registerServer(ComModule::file("libmill.so")), kelm::S_OK);
    // The path is completed from the current directory. The test creates no such file, so
    // registration does not depend on finding one.
    const std::wstring full = (std::filesystem::current_path() / "libmill.so").wstring();
    EXPECT_EQ(classesRoot(), serverRows(full, true));
}

TEST_F(ComRegistration, LoadedLibraryResolvesThroughItsAddress)
{
    // The address of a zlib function stands for the library that contains it. This works only
    // while the tests link zlib as a shared library; linked statically, the address would belong
    // to the test program.
    const String path = kelm::ModuleFileName(ComModule::containing(reinterpret_cast<const void*>(&::zlibVersion)));
    ASSERT_TRUE(path.startsWith("/")) << path;
    EXPECT_TRUE(kelm::isSharedObjectName(path)) << path;

    ASSERT_EQ(registerServer(ComModule::containing(reinterpret_cast<const void*>(&::zlibVersion))), kelm::S_OK);
    EXPECT_EQ(classesRoot(), serverRows(path.ToStdWstring(), true));
}

TEST_F(ComRegistration, ProgramIsTheRunningExecutable)
{
    const String path = kelm::ModuleFileName(ComModule::program());
    // On Linux this link leads to the executable of the running process, which gives a path
    // obtained independently of kelm.
    EXPECT_EQ(path, String::fromUtf8(std::filesystem::read_symlink("/proc/self/exe").native()));
    EXPECT_TRUE(path.startsWith("/"));
}

TEST_F(ComRegistration, UnresolvedModuleWritesNothing)
{
    // An address on the stack belongs to no loaded module, so it cannot be resolved to a file.
    const int onTheStack = 0;
    for (const ComModule& module : {ComModule::file(String()), ComModule::containing(&onTheStack),
                                    ComModule::containing(nullptr)}) {
        EXPECT_EQ(kelm::ModuleFileName(module), String());
        EXPECT_EQ(registerServer(module), kelm::E_UNEXPECTED);
    }
    // The module is resolved before the first write, so a failure leaves no partial registration
    // behind.
    EXPECT_TRUE(classesRoot().empty());
}

TEST_F(ComRegistration, EmptyIdentifierIsRefused)
{
    const ComModule module = ComModule::file("/opt/sm/ScreenMill");
    EXPECT_EQ(kelm::ComRegisterServer(module, Description, String(), VersionDependent), kelm::E_INVALIDARG);
    // A lone backslash counts as empty too, since it names no key.
    EXPECT_EQ(kelm::ComRegisterServer(module, Description, VersionIndependent, "\\"), kelm::E_INVALIDARG);
    EXPECT_TRUE(classesRoot().empty());

    // Unregistering with an empty identifier must not take the whole root with it.
    kelm::setRegistryDefault(".mill", String(), "ScreenMill.Setup");
    EXPECT_EQ(kelm::ComUnregisterServer(String(), String()), kelm::S_OK);
    EXPECT_EQ(classesRoot(), (Rows{{L".mill", L"ScreenMill.Setup"}}));
}

TEST_F(ComRegistration, RegisteringTwiceGivesTheSameRows)
{
    const ComModule module = ComModule::file("/opt/sm/ScreenMill");
    ASSERT_EQ(registerServer(module), kelm::S_OK);
    const Rows first = classesRoot();
    ASSERT_EQ(registerServer(module), kelm::S_OK);
    EXPECT_EQ(classesRoot(), first);
}

TEST_F(ComRegistration, UnregisterClearsTheFourTreesOnly)
{
    ASSERT_EQ(registerServer(ComModule::file("/opt/sm/libmill.so")), kelm::S_OK);
    // Neighbours that must survive: another class, another library, and a program id that differs
    // from the registered one only in its last digit.
    kelm::setRegistryDefault("CLSID\\{00000000-0000-0000-0000-000000000001}", String(), "other");
    kelm::setRegistryDefault("TypeLib\\{00000000-0000-0000-0000-000000000002}", "1.0", "other");
    kelm::setRegistryDefault("KelmScreenMill.Application.2", String(), "other");

    EXPECT_EQ(kelm::ComUnregisterServer(VersionIndependent, VersionDependent), kelm::S_OK);
    // The parents CLSID and TypeLib stay, as they hold keys of others. The second library's own
    // key has no default value because only its subkey 1.0 was given one.
    const Rows left = {
        {L"CLSID", L"-"},
        {L"CLSID\\{00000000-0000-0000-0000-000000000001}", L"other"},
        {L"TypeLib", L"-"},
        {L"TypeLib\\{00000000-0000-0000-0000-000000000002}", L"-"},
        {L"TypeLib\\{00000000-0000-0000-0000-000000000002}\\1.0", L"other"},
        {L"KelmScreenMill.Application.2", L"other"},
    };
    EXPECT_EQ(classesRoot(), left);
}

TEST_F(ComRegistration, UnregisterSucceedsOnAnEmptyOrReadOnlyStore)
{
    EXPECT_EQ(kelm::ComUnregisterServer(VersionIndependent, VersionDependent), kelm::S_OK);
    EXPECT_TRUE(classesRoot().empty());

    ASSERT_EQ(registerServer(ComModule::file("/opt/sm/ScreenMill")), kelm::S_OK);
    const Rows registered = classesRoot();
    makeStoreReadOnly();
    // Reports success although nothing could be deleted; the comparison below shows every
    // registered row still in place.
    EXPECT_EQ(kelm::ComUnregisterServer(VersionIndependent, VersionDependent), kelm::S_OK);
    Rows expected = registered;
    expected[L"Existing"] = L"x";
    EXPECT_EQ(classesRoot(), expected);
}

TEST_F(ComRegistration, ReadOnlyStoreGivesAccessDenied)
{
    makeStoreReadOnly();
    EXPECT_EQ(registerServer(ComModule::file("/opt/sm/ScreenMill")), kelm::E_ACCESSDENIED);
    EXPECT_EQ(classesRoot(), (Rows{{L"Existing", L"x"}}));
}

// The store refuses the version-independent key: the writing stops there and what was
// written before stays.
TEST_F(ComRegistration, FirstRefusedWriteStopsAndKeepsEarlierKeys)
{
    // The trigger below needs the database file and its keys table to exist already, because
    // SQLITE_OPEN_READWRITE alone does not create a file.
    kelm::setRegistryDefault("Existing", String(), "x");
    kelm::RegistryStore::reset(storeFile());
    {
        // The inner scope ends this second connection before the registration writes through the
        // store.
        kelm::SQLite::Db db(storeFile(), SQLITE_OPEN_READWRITE);
        // The trigger stays in the database file, so it also applies to the store's own
        // connection. It compares the whole path, so keys below the refused one or with a longer
        // name do not match.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON keys WHEN NEW.path = 'KelmScreenMill.Application' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    EXPECT_EQ(registerServer(ComModule::file("/opt/sm/ScreenMill")), kelm::E_ACCESSDENIED);
    Rows written;
    for (const auto& [key, value] : serverRows(L"/opt/sm/ScreenMill", false)) {
        // Pins the order of writing: the class tree is complete before the program ids are begun,
        // and nothing of the TypeLib tree has been written yet.
        if (key == L"CLSID" || key.starts_with(ClassKey.ToStdWstring()))
            written[key] = value;
    }
    written[L"Existing"] = L"x";
    EXPECT_EQ(classesRoot(), written);
}

TEST_F(ComRegistration, LoadTypeLibFindsOnlyTheModulesOwnTable)
{
    const std::filesystem::path program = m_folder / "ScreenMill";
    const ComModule module = ComModule::file(String::fromUtf8(program.string()));
    // A library file beside the program is not a fallback.
    testsupport::writeFile(m_folder / "ScreenMill.tlb", "MSFT");

    // The stale text and the non-null library below show that a failed load clears both results.
    String path = "stale";
    auto library = std::make_shared<const kelm::TypeLibrary>();
    EXPECT_EQ(kelm::loadTypeLib(module, String(), path, nullptr), kelm::E_POINTER);
    EXPECT_EQ(kelm::loadTypeLib(module, String(), path, &library), kelm::TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(path, String());

    const auto fake = fakeLibrary();
    ASSERT_TRUE(kelm::bindTypeLibrary(module, fake));
    EXPECT_EQ(kelm::loadTypeLib(module, String(), path, &library), kelm::S_OK);
    // The same object comes back, not a copy of it.
    EXPECT_EQ(library, fake);
    EXPECT_EQ(path, String::fromUtf8(program.string()));

    // With this second argument the load fails even though the module has a table bound to it.
    EXPECT_EQ(kelm::loadTypeLib(module, "\\2", path, &library), kelm::TYPE_E_CANTLOADLIBRARY);
    // A module without a path is a different error from a module without a table, and no table can
    // be bound to it.
    EXPECT_EQ(kelm::loadTypeLib(ComModule::file(String()), String(), path, &library), kelm::E_UNEXPECTED);
    EXPECT_FALSE(kelm::bindTypeLibrary(ComModule::file(String()), fake));
}

TEST_F(ComRegistration, TypeLibRegistersAndUnregisters)
{
    const ComModule module = ComModule::file("/opt/sm/ScreenMill");
    // Without a bound table both calls fail in the same way and leave the registry alone.
    EXPECT_EQ(kelm::ComRegisterTypeLib(module), kelm::TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::TYPE_E_CANTLOADLIBRARY);
    EXPECT_TRUE(classesRoot().empty());

    ASSERT_TRUE(kelm::bindTypeLibrary(module, fakeLibrary()));
    // Now the table is found but its key is not, which gives another code than the missing table
    // above.
    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::TYPE_E_LIBNOTREGISTERED);

    ASSERT_EQ(kelm::ComRegisterTypeLib(module), kelm::S_OK);
    const std::wstring library = LibraryKey.ToStdWstring();
    // The library and version keys have no default value here, whereas registering the server
    // gives them one. HELPDIR is the folder part of the module path.
    const Rows registered = {
        {L"TypeLib", L"-"},
        {library, L"-"},
        {library + L"\\1.0", L"-"},
        {library + L"\\1.0\\0", L"-"},
        {library + L"\\1.0\\0\\win32", L"/opt/sm/ScreenMill"},
        {library + L"\\1.0\\HELPDIR", L"/opt/sm"},
    };
    EXPECT_EQ(classesRoot(), registered);

    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::S_OK);
    // Removing the only version takes the library's key with it, but the TypeLib parent stays.
    EXPECT_EQ(classesRoot(), (Rows{{L"TypeLib", L"-"}}));
    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::TYPE_E_LIBNOTREGISTERED);
}

TEST_F(ComRegistration, TypeLibUnregisterKeepsOtherVersions)
{
    const ComModule module = ComModule::file("/opt/sm/ScreenMill");
    ASSERT_TRUE(kelm::bindTypeLibrary(module, fakeLibrary()));
    // A second version under the same library key, which therefore must not be removed along with
    // 1.0.
    kelm::setRegistryDefault(LibraryKey, "2.0", "newer");
    ASSERT_EQ(kelm::ComRegisterTypeLib(module), kelm::S_OK);

    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::S_OK);
    const std::wstring library = LibraryKey.ToStdWstring();
    EXPECT_EQ(classesRoot(), (Rows{{L"TypeLib", L"-"}, {library, L"-"}, {library + L"\\2.0", L"newer"}}));
}

TEST_F(ComRegistration, TypeLibOnReadOnlyStore)
{
    const ComModule module = ComModule::file("/opt/sm/ScreenMill");
    ASSERT_TRUE(kelm::bindTypeLibrary(module, fakeLibrary()));
    ASSERT_EQ(kelm::ComRegisterTypeLib(module), kelm::S_OK);
    makeStoreReadOnly();
    // Unlike ComUnregisterServer(), which reports success on a read-only store, both type library
    // calls report the refusal.
    EXPECT_EQ(kelm::ComRegisterTypeLib(ComModule::file("/opt/sm/ScreenMill")), kelm::TYPE_E_REGISTRYACCESS);
    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::TYPE_E_REGISTRYACCESS);
    EXPECT_TRUE(kelm::registryClassesRoot().exists(LibraryKey + "\\1.0\\0\\win32"));
}

// The order the application's register command runs them in.
TEST_F(ComRegistration, RegisteredLibraryGivesTypeInfo)
{
    const ComModule module = ComModule::file("/opt/sm/ScreenMill");
    ASSERT_TRUE(kelm::bindTypeLibrary(module, fakeLibrary()));
    std::shared_ptr<const kelm::TypeInfo> info;
    EXPECT_EQ(kelm::getTypeInfo(FakeJobId, info), kelm::TYPE_E_LIBNOTREGISTERED);

    // On a first run there is nothing to remove: the server call succeeds all the same, and the
    // library call says it was not registered. Neither result prevents the registration that
    // follows.
    EXPECT_EQ(kelm::ComUnregisterServer(VersionIndependent, VersionDependent), kelm::S_OK);
    EXPECT_EQ(kelm::ComUnRegisterTypeLib(module), kelm::TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(registerServer(module), kelm::S_OK);
    ASSERT_EQ(kelm::ComRegisterTypeLib(module), kelm::S_OK);

    // The library registration comes second and adds only HELPDIR; the default values written by
    // the server registration stay as they were.
    Rows expected = serverRows(L"/opt/sm/ScreenMill", false);
    expected[LibraryKey.ToStdWstring() + L"\\1.0\\HELPDIR"] = L"/opt/sm";
    EXPECT_EQ(classesRoot(), expected);

    ASSERT_EQ(kelm::getTypeInfo(FakeJobId, info), kelm::S_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, String("IFakeJob"));

    EXPECT_EQ(kelm::getTypeInfo(kelm::IID("00000000-0000-0000-0000-0000000000ff"), info),
              kelm::TYPE_E_ELEMENTNOTFOUND);
    // An unknown interface clears the result, so the information from the earlier success is not
    // left behind.
    EXPECT_EQ(info, nullptr);

    // Registered, but the path names a module that binds no table.
    kelm::resetTypeLibraryBindings();
    EXPECT_EQ(kelm::getTypeInfo(FakeJobId, info), kelm::TYPE_E_CANTLOADLIBRARY);
}

// The running program serves its own objects from the table bound to it, registered or not:
// a designer started before (or without) the registration answers every call.
TEST_F(ComRegistration, TheProgramsOwnTableNeedsNoRegistration)
{
    std::shared_ptr<const kelm::TypeInfo> info;
    ASSERT_EQ(kelm::getTypeInfo(FakeJobId, info), kelm::TYPE_E_LIBNOTREGISTERED);
    ASSERT_TRUE(kelm::bindTypeLibrary(ComModule::program(), fakeLibrary()));
    ASSERT_EQ(kelm::getTypeInfo(FakeJobId, info), kelm::S_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, String("IFakeJob"));
    // Shows that the answer came from the binding alone, without writing any key on the way.
    EXPECT_EQ(classesRoot(), Rows{}) << "nothing was registered for it";
    kelm::resetTypeLibraryBindings();
    // With the binding gone the lookup depends on the registry again, where the library has no
    // entry.
    EXPECT_EQ(kelm::getTypeInfo(FakeJobId, info), kelm::TYPE_E_LIBNOTREGISTERED);
}

TEST(ComTypeInfo, NamesMatchWithoutCase)
{
    const auto library = fakeLibrary();
    const kelm::TypeInfo& info = library->interfaces.front();
    // Names must match in full, apart from case. In the last row one unknown name fails the whole
    // call, yet Wait still gets its id 7 and only the second entry becomes -1.
    struct Case { std::vector<const wchar_t*> names; std::vector<kelm::DISPID> ids; kelm::HRESULT result; } cases[] = {
        {{L"Wait"}, {7}, kelm::S_OK},
        {{L"wAIT"}, {7}, kelm::S_OK},
        {{L"CANCEL"}, {8}, kelm::S_OK},
        {{L"Waits"}, {-1}, kelm::DISP_E_UNKNOWNNAME},
        {{L""}, {-1}, kelm::DISP_E_UNKNOWNNAME},
        {{L"Wait", L"timeout"}, {7, -1}, kelm::DISP_E_UNKNOWNNAME},
    };
    for (const Case& c : cases) {
        // Filled with a value that no case expects, so each entry is seen to be written even when
        // the call fails.
        std::vector<kelm::DISPID> ids(c.names.size(), 1234);
        EXPECT_EQ(info.idsOfNames(c.names.data(), static_cast<unsigned>(c.names.size()), ids.data()), c.result)
            << c.names[0];
        EXPECT_EQ(ids, c.ids) << c.names[0];
    }
    kelm::DISPID id = 0;
    EXPECT_EQ(info.idsOfNames(nullptr, 1, &id), kelm::E_INVALIDARG);
}
