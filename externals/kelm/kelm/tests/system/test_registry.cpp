/*
 * Exercises the registry emulation, which keeps keys and values in an SQLite file behind one
 * process-wide store. The fixture points that store at a temporary database before a test and lets
 * go of it afterwards, so the shared root objects work on whatever store was set last. Tests write
 * through key objects and free helpers, then read back either through the same interface or
 * through a separate read-only connection that shows the stored bytes. Failures arrive as
 * exceptions from key objects and as status codes from the store and the tree deletion.
 */
#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"
#include "system/kelm_sqlite.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <optional>

#include <sys/stat.h>

using namespace kelm;

namespace {

// Points the process-wide store at a fresh file for each test.
class RegistryTest : public ::testing::Test
{
protected:
    // m_dir is built with the fixture, so the folder exists by now. TearDown runs before the
    // fixture's members are destroyed, so the store has left the file when the folder goes away.
    void SetUp() override { RegistryStore::reset(file().string()); }
    void TearDown() override { RegistryStore::reset(); }

    std::filesystem::path file() const { return m_dir / "registry.db"; }

    // The stored type and bytes of a value, read past the registry API.
    std::optional<RegistryValue> stored(const std::string& path, const std::string& name) const
    {
        // A second connection sees only what the store has committed to the file. Opened
        // read-only, it cannot create a missing database and so hide an error.
        auto db = std::make_shared<SQLite::Db>(file().string(), SQLITE_OPEN_READONLY);
        // The table name is quoted because VALUES is an SQL keyword. The join yields no row if
        // either the key or the value is gone.
        auto q = db->prepare("SELECT v.type, v.data FROM \"values\" v JOIN keys k ON k.id = v.key"
                             " WHERE k.path = ?1 AND v.name = ?2");
        // Parameters count from 1, but the columns read below count from 0: column 0 is the type,
        // column 1 the data.
        q->bind(1, path);
        q->bind(2, name);
        if (!q->step())
            return std::nullopt;
        const auto bytes = q->columnBytes(1);
        return RegistryValue{static_cast<std::uint32_t>(q->columnInt64(0)), {bytes.begin(), bytes.end()}};
    }

    // Creates the path below the current user's root and returns the key object itself, so the
    // rights given here are those the test then works with.
    static RegistryKey created(const String& path, std::uint32_t access = KEY_ALL_ACCESS)
    {
        RegistryKey key(HKEY_CURRENT_USER);
        key.create(path, access);
        return key;
    }

    // Turns a throwing call into a status that can be compared. No exception gives 0, so expecting
    // a non-zero code also proves that the call threw. Exceptions of other types pass through and
    // fail the test.
    template <typename F> static int codeOf(F&& f)
    {
        try {
            f();
        } catch (const RegistryException& e) {
            return e.code();
        }
        return 0;
    }

    testsupport::TempDir m_dir;
};

using Bytes = std::vector<std::uint8_t>;

} // namespace

TEST(RegistryPath, NormaliseAndJoin)
{
    // Both slash kinds become one backslash, runs collapse, and separators at either end go.
    // Blanks are dropped only at the front: "a b\c d " keeps its last blank, while a text of
    // nothing but blanks and separators becomes empty.
    struct Case { const wchar_t* path; const wchar_t* want; } normalise[] = {
        {L"/Software//KELM\\", L"Software\\KELM"},
        {L"  \\/Software", L"Software"},
        {L"a\\\\\\b", L"a\\b"},
        {L"a/b/c", L"a\\b\\c"},
        {L"a b\\c d ", L"a b\\c d "},
        {L"a\\\\", L"a"},
        {L"", L""},
        {L" / \\", L""},
    };
    for (const auto& c : normalise)
        EXPECT_EQ(normaliseRegistryPath(c.path), c.want) << c.path;

    // The joined text is normalised as a whole, base included: "/a//b" with "c\\d" gives
    // "a\b\c\d". An empty side adds no separator.
    struct JoinCase { const wchar_t* base; const wchar_t* sub; const wchar_t* want; } join[] = {
        {L"", L"Software", L"Software"},
        {L"Software", L"KELM", L"Software\\KELM"},
        {L"Software\\", L"/KELM/", L"Software\\KELM"},
        {L"Software", L"", L"Software"},
        {L"/a//b", L"c\\\\d", L"a\\b\\c\\d"},
    };
    for (const auto& c : join)
        EXPECT_EQ(joinRegistryPath(c.base, c.sub), c.want) << c.base << L" + " << c.sub;
}

TEST_F(RegistryTest, StringStoredAsUtf16AndReadThroughAnotherSpelling)
{
    created(L"Software\\KELM\\ScreenMill").setValue(L"Name", RegistryValue::fromString(L"abc"));

    const auto value = stored("Software\\KELM\\ScreenMill", "Name");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    // Three UTF-16 units, low byte first, and the terminator, which is stored as part of the data:
    // 4 units, 8 bytes.
    EXPECT_EQ(value->data, (Bytes{0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0x00, 0x00}));

    // Lookup ignores case, but the object keeps the caller's spelling with only the separators
    // normalised, so path() differs from the path the key was created with.
    const RegistryKey key(registryCurrentUser(), L"/software/kelm/SCREENMILL/");
    EXPECT_EQ(key.path(), L"software\\kelm\\SCREENMILL");
    EXPECT_EQ(key.stringValue(L"NAME"), L"abc");
}

TEST_F(RegistryTest, DwordIsFourBytesAndNotAString)
{
    RegistryKey key = created(L"Software\\KELM");
    key.setValue(L"run", RegistryValue::fromDword(0x01020304));
    // The lowest byte comes first: 0x01020304 is stored as 04 03 02 01.
    EXPECT_EQ(stored("Software\\KELM", "run")->data, (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(stored("Software\\KELM", "run")->type, REG_DWORD);

    try {
        key.stringValue(L"run");
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Incorrect type for conversion\r\n\r\n")) << e.message();
    }
    // Starts as true so that the false below can only come from asString. With a fallback, a wrong
    // type is signalled through the flag and does not throw.
    bool ok = true;
    EXPECT_EQ(key.queryValue(L"run").asString(L"fallback", &ok), L"fallback");
    EXPECT_FALSE(ok);
}

TEST_F(RegistryTest, StringDecoding)
{
    // The fourth case holds the units 0xD83D and 0xDE00, which combine to 0x10000 + 0x3D * 0x400 +
    // 0x200 = 0x1F600.
    struct Case { Bytes data; const wchar_t* want; } cases[] = {
        {{0x61, 0x00, 0x62, 0x00}, L"ab"},                         // no terminator: all of it
        {{0x61, 0x00, 0x00, 0x00, 0x62, 0x00}, L"a"},              // up to the first NUL
        {{0x61, 0x00, 0x62}, L"a"},                                // an odd last byte is no unit
        {{0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}, L"\U0001F600"},     // a surrogate pair
        {{}, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ((RegistryValue{REG_SZ, c.data}.asString()), c.want);

    const String text = L"\u00e9\U0001F600";
    // One unit for the accented letter, two for the surrogate pair and one for the terminator: 4
    // units of 2 bytes.
    EXPECT_EQ(RegistryValue::fromString(text).data.size(), 8u);
    EXPECT_EQ(RegistryValue::fromString(text).asString(), text);
}

TEST_F(RegistryTest, DeleteTreeRemovesNestedKeys)
{
    created(L"Top\\Mid\\Leaf").setValue(L"v", RegistryValue::fromString(L"1"));
    // An empty name addresses the key's default value.
    created(L"Top\\Mid2").setValue(String(), RegistryValue::fromString(L"2"));
    created(L"Top").setValue(L"w", RegistryValue::fromDword(3));
    // Shares the leading letters of "Top" but is a sibling, not a child. A deletion that matched
    // on the bare prefix, without a separator, would take it as well.
    created(L"Topper");

    // Deleted under another spelling than it was created with, so the match on the whole tree has
    // to ignore case too.
    EXPECT_EQ(deleteRegistryTree(registryCurrentUser(), L"top"), ERROR_SUCCESS);
    const RegistryKey& root = registryCurrentUser();
    EXPECT_FALSE(root.exists(L"Top"));
    EXPECT_FALSE(root.exists(L"Top\\Mid\\Leaf"));
    EXPECT_TRUE(root.exists(L"Topper"));
    EXPECT_FALSE(stored("Top\\Mid\\Leaf", "v"));

    EXPECT_EQ(deleteRegistryTree(registryCurrentUser(), L"Top"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(root.exists(L"Topper"));
    // A root is refused before anything below it is touched.
    EXPECT_EQ(deleteRegistryTree(registryCurrentUser(), L"/"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(root.exists(L"Topper"));
    // Another root holds its own keys.
    EXPECT_EQ(deleteRegistryTree(registryClassesRoot(), L"Topper"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, WindowsKeyRules)
{
    // Creating a deep key creates the missing parents, which is why A and A\B exist below.
    created(L"A\\B\\C");
    const RegistryKey& root = registryCurrentUser();
    EXPECT_TRUE(root.exists(L"A"));
    EXPECT_TRUE(root.exists(L"a\\b"));
    // An empty sub-path asks about the key itself.
    EXPECT_TRUE(RegistryKey(root, L"A\\B").exists(String()));

    RegistryStore& store = RegistryStore::instance();
    // Unlike the tree deletion, this removes a single key and refuses one that still has sub-keys,
    // so a tree has to be taken down from its leaves. A\B\C is a leaf and goes.
    EXPECT_EQ(store.deleteKey(HKEY_CURRENT_USER, L"A\\B"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(store.deleteKey(HKEY_CURRENT_USER, L"A\\X"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.deleteKey(HKEY_CURRENT_USER, L"A\\B\\C"), ERROR_SUCCESS);

    EXPECT_EQ(codeOf([] { RegistryKey(HKEY_CURRENT_USER).open(L"A\\Missing", KEY_READ); }), ERROR_FILE_NOT_FOUND);
    // The code check above has already shown that this open throws, so only the message is
    // examined here.
    try {
        RegistryKey(HKEY_CURRENT_USER).open(L"A\\Missing", KEY_READ);
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to open registry path: A\\Missing\r\n\r\n")) << e.message();
    }
}

TEST_F(RegistryTest, SubKeysEnumerateCaseInsensitively)
{
    // Comparing by character code would give Alpha, Gamma, beta, because capitals sort before
    // small letters. Ignoring case puts beta in the middle.
    for (const wchar_t* name : {L"beta", L"Gamma", L"Alpha"})
        created(String(L"P\\") + name);
    // Neither a grandchild nor a key under another parent may show up in the listing of P.
    created(L"P\\beta\\deeper");
    created(L"Q\\zzz");

    const RegistryKey key(registryCurrentUser(), L"P");
    String name;
    const wchar_t* want[] = {L"Alpha", L"beta", L"Gamma"};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        ASSERT_EQ(key.enumSubKey(i, name), ERROR_SUCCESS);
        EXPECT_EQ(name, want[i]);
    }
    // One past the last index ends the enumeration with its own status, which a caller's loop can
    // tell apart from a failure.
    EXPECT_EQ(key.enumSubKey(3, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegistryException(L"Enumerate", ERROR_NO_MORE_ITEMS).message(),
              L"Enumerate\r\n\r\nNo more data is available.");
}

TEST_F(RegistryTest, ValuesMissingAndNamedCaseInsensitively)
{
    RegistryKey key = created(L"Software\\KELM");
    try {
        key.queryValue(L"absent");
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_EQ(e.code(), ERROR_FILE_NOT_FOUND);
        EXPECT_TRUE(e.message().StartsWith(L"Failed to query value: Software\\KELM\\absent\r\n\r\n")) << e.message();
    }
    try {
        // With no value name to show, the message names the key alone instead of the key and the
        // value joined by a backslash.
        key.queryValue(String());
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to query value for key Software\\KELM\r\n\r\n")) << e.message();
    }
    // Passing a flag makes a missing value an ordinary result: empty data and false in the flag,
    // no exception. The flag starts as true to prove that it gets written.
    bool found = true;
    EXPECT_TRUE(key.queryValue(L"absent", &found).data.empty());
    EXPECT_FALSE(found);

    key.setValue(L"Name", RegistryValue::fromString(L"one"));
    // Both spellings name one value, so the second write replaces the data of the first and does
    // not add another value.
    key.setValue(L"NAME", RegistryValue::fromString(L"two"));
    EXPECT_EQ(key.queryValue(L"name", &found).asString(), L"two");
    EXPECT_TRUE(found);
    EXPECT_EQ(stored("Software\\KELM", "Name")->asString(), L"two");

    // A key deleted under an open object: its values are gone too.
    ASSERT_EQ(deleteRegistryTree(registryCurrentUser(), L"Software"), ERROR_SUCCESS);
    EXPECT_EQ(codeOf([&] { key.queryValue(L"Name"); }), ERROR_FILE_NOT_FOUND);
    // Writing through the stale object does not bring the key back. Copying it fails as well, so a
    // copy has to find the key in the store.
    EXPECT_EQ(codeOf([&] { key.setValue(L"Name", RegistryValue::fromDword(1)); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(codeOf([&] { RegistryKey copy(key); }), ERROR_FILE_NOT_FOUND);

    // A failed assignment leaves the target as it was.
    RegistryKey target = created(L"Kept", KEY_READ);
    EXPECT_EQ(codeOf([&] { target = key; }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(target.path(), L"Kept");
    EXPECT_EQ(target.access(), KEY_READ);
}

TEST_F(RegistryTest, KeyWithoutWriteRightsRefusesWrites)
{
    created(L"Software\\KELM");
    RegistryKey key(HKEY_CURRENT_USER);
    key.open(L"Software\\KELM", KEY_READ);
    EXPECT_EQ(key.access(), KEY_READ);
    // The rights asked for when the key was opened decide, although the store itself is writable.
    EXPECT_EQ(codeOf([&] { key.setValue(L"x", RegistryValue::fromDword(1)); }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(codeOf([&] { key.create(L"Child", KEY_ALL_ACCESS); }), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(registryCurrentUser().exists(L"Software\\KELM\\Child"));

    // A sub-key object inherits the rights.
    RegistryKey sub(registryCurrentUser(), L"Software");
    EXPECT_EQ(sub.access(), RootKeyAccess);
    // An empty sub-path opens the same key again. The new object gets the read-only rights of its
    // parent object and offers no way round them.
    RegistryKey readOnlySub(key, String());
    EXPECT_EQ(codeOf([&] { readOnlySub.setValue(L"x", RegistryValue::fromDword(1)); }), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RootObjectsAndMachines)
{
    for (const RegistryKey* key : {&registryClassesRoot(), &registryCurrentUser(), &registryLocalMachine()}) {
        // This and the root handles below are written as plain numbers, so a change to the named
        // constants would fail here.
        EXPECT_EQ(key->access(), 0x2001Fu);
        EXPECT_TRUE(key->path().empty());
    }
    EXPECT_EQ(registryClassesRoot().root(), 0x80000000u);
    EXPECT_EQ(registryCurrentUser().root(), 0x80000001u);
    EXPECT_EQ(registryLocalMachine().root(), 0x80000002u);
    try {
        // A machine name makes the constructor throw, so no key object for another machine comes
        // into being.
        RegistryKey remote(HKEY_LOCAL_MACHINE, L"server");
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to connect to the registry on machine: server\r\n\r\n"));
    }
}

TEST_F(RegistryTest, ClassesRootHelpers)
{
    // setRegistryString needs an existing key and does not create one. setRegistryDefault below
    // does create its key, so it has to come first for a new path.
    EXPECT_EQ(codeOf([] { setRegistryString(L"Missing", L"v", L"t"); }), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(registryClassesRoot().exists(L"Missing"));

    // Slashes are normalised in the key path but not in the value: the text reads back as
    // "/opt/sm/ScreenMill".
    setRegistryDefault(L"/CLSID/", L"{x}/LocalServer32", L"/opt/sm/ScreenMill");
    setRegistryDefault(L"ScreenMill.Application", String(), L"ScreenMill");
    setRegistryString(L"CLSID\\{x}\\LocalServer32", L"ThreadingModel", L"Both");

    const RegistryKey server(registryClassesRoot(), L"CLSID\\{x}\\LocalServer32");
    EXPECT_EQ(server.stringValue(String()), L"/opt/sm/ScreenMill");
    EXPECT_EQ(server.stringValue(L"threadingmodel"), L"Both");
    EXPECT_EQ(RegistryKey(registryClassesRoot(), L"ScreenMill.Application").stringValue(String()), L"ScreenMill");
    EXPECT_FALSE(registryCurrentUser().exists(L"CLSID"));
}

TEST_F(RegistryTest, SqlLookingTextIsStoredLiterally)
{
    // The backslashes split this into three levels, so the second and third each carry SQL text as
    // a key name of their own.
    const String path = L"Software\\it's; DROP TABLE keys; --\\\"quoted\" % _ *";
    const String name = L"x'); DELETE FROM \"values\"; --";
    created(path).setValue(name, RegistryValue::fromString(L"';--"));
    created(L"Software\\plain");

    const RegistryKey key(registryCurrentUser(), path);
    EXPECT_EQ(key.stringValue(name), L"';--");
    String child;
    // The odd name comes first because "i" sorts before "p" of "plain".
    ASSERT_EQ(RegistryKey(registryCurrentUser(), L"Software").enumSubKey(0, child), ERROR_SUCCESS);
    EXPECT_EQ(child, L"it's; DROP TABLE keys; --");
    // LIKE wildcards in a name match nothing else.
    EXPECT_FALSE(registryCurrentUser().exists(L"Software\\it's; DROP TABLE keys; --\\\"quoted\" x y *"));
    EXPECT_TRUE(registryCurrentUser().exists(L"Software\\plain"));
}

TEST_F(RegistryTest, CorruptStoreIsReportedAndKept)
{
    // Lets go of the database before its file is overwritten. The stream below is a temporary, so
    // it is flushed and closed before the store is pointed at the file again.
    RegistryStore::reset();
    const std::string junk(4096, 'x');
    std::ofstream(file(), std::ios::binary) << junk;
    RegistryStore::reset(file().string());

    // exists() has no way to report an error and answers false, while opening, creating and
    // deleting give the corrupt-database status.
    EXPECT_FALSE(registryCurrentUser().exists(L"Software"));
    try {
        RegistryKey(HKEY_CURRENT_USER).open(L"Software", KEY_READ);
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_EQ(e.code(), ERROR_BADDB);
        EXPECT_EQ(e.message(),
                  L"Failed to open registry path: Software\r\n\r\nThe configuration registry database is corrupt.");
    }
    EXPECT_EQ(codeOf([] { created(L"Software"); }), ERROR_BADDB);
    EXPECT_EQ(deleteRegistryTree(registryCurrentUser(), L"Software"), ERROR_BADDB);

    // Even the refused create must not have replaced or rebuilt the file, so it is compared byte
    // for byte.
    std::ifstream in(file(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(content, junk);
}

TEST_F(RegistryTest, ReadOnlyStoreRefusesWrites)
{
    created(L"Software\\KELM\\Sub").setValue(L"v", RegistryValue::fromString(L"kept"));
    // The second argument makes the store read-only, so the data has to be written before this
    // call.
    RegistryStore::reset(file().string(), true);

    // This object carries the root's write rights, so the refusals below come from the store and
    // not from the key's own access.
    RegistryKey key(registryCurrentUser(), L"Software\\KELM");
    EXPECT_EQ(RegistryKey(key, L"Sub").stringValue(L"v"), L"kept");
    EXPECT_EQ(codeOf([&] { key.setValue(L"v", RegistryValue::fromDword(1)); }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(codeOf([&] { key.create(L"New", KEY_ALL_ACCESS); }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(codeOf([] { setRegistryDefault(L"CLSID", L"{x}", L"t"); }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteRegistryTree(registryCurrentUser(), L"Software"), ERROR_ACCESS_DENIED);

    // Opened anew from the file to show that none of the refused calls left a trace.
    RegistryStore::reset(file().string());
    EXPECT_EQ(RegistryKey(registryCurrentUser(), L"Software\\KELM\\Sub").stringValue(L"v"), L"kept");
    EXPECT_FALSE(registryCurrentUser().exists(L"Software\\KELM\\New"));
}

TEST(RegistryStoreLocation, ConfigFolderWithPrivateMode)
{
    // The variable has to be set before the store is opened, since a reset without a path leaves
    // the location to the configuration folder. Creating a key then forces the folder and the
    // database into being.
    testsupport::TempDir dir;
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    RegistryStore::reset();
    RegistryKey(HKEY_CURRENT_USER).create(L"Software", KEY_ALL_ACCESS);
    // Lets go of the database while the folder and the variable are still in place.
    RegistryStore::reset();

    const auto folder = dir / "KELM";
    EXPECT_TRUE(std::filesystem::exists(folder / "registry.db"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full rights for the owner,
    // none for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Registry statuses keep Windows' numbers, which are not errno values: 2 and 5 must read as
// the registry's errors, not as "No such file" or an input/output error.
TEST(RegistryExceptionText, StatusesReadAsRegistryErrors)
{
    const struct { int code; const wchar_t* text; } cases[] = {
        {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
        {ERROR_ACCESS_DENIED, L"Access is denied."},
        {ERROR_NO_MORE_ITEMS, L"No more data is available."},
        {ERROR_BADDB, L"The configuration registry database is corrupt."},
        {ERROR_INVALID_DATATYPE, L"The specified datatype is invalid."},
    };
    for (const auto& c : cases) {
        // With a context text the message is that text, a blank line and the status text. Built
        // from the code alone, it is the status text by itself.
        const RegistryException error(L"Failed to set value: A\\b", c.code);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), String(L"Failed to set value: A\\b\r\n\r\n") + c.text) << c.code;
        EXPECT_EQ(RegistryException(c.code).message(), String(c.text)) << c.code;
    }
}
