#include "xml/kelm_settingsstore.h"

#include "base/kelm_exception.h"
#include "core/kelm_postsignal.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_variant.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_kelm.h"
#include "testsupport_logging.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::Settings;
using kelm::String;
using kelm::Variant;
using kelm::VariantKind;
using kelm::VariantMap;
using testsupport::runPendingEvents;

namespace {

constexpr const char* Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string settingsFile(const std::string& kvp)
{
    return std::string(Declaration) + "<settings><kvp><![CDATA[" + kvp + "]]></kvp></settings>";
}

String pathText(const std::filesystem::path& path)
{
    return String::fromUtf8(path.string());
}

int g_broadcasts = 0;

void countBroadcast()
{
    ++g_broadcasts;
}

// A per-user data folder of the test's own, the broadcast hook counted, and the store's
// flushes and saves counted.
class SettingsStore : public ::testing::Test
{
protected:
    SettingsStore()
    {
        m_previousAppData = kelm::AppDataFolderOverride();
        kelm::AppDataFolderOverride() = pathText(m_folder.path());
        m_previousBroadcast = kelm::setSettingsChangedBroadcast(&countBroadcast);
        g_broadcasts = 0;
    }
    ~SettingsStore() override
    {
        runPendingEvents();
        kelm::setSettingsChangedBroadcast(m_previousBroadcast);
        kelm::AppDataFolderOverride() = m_previousAppData;
    }

    std::filesystem::path themePath() const { return std::filesystem::path(kelm::AppDataFolder().toUtf8()) / "theme.xml"; }

    void countFlushes(Settings& store)
    {
        store.flushed.connect([this] { ++flushes; });
    }

    testsupport::TempDir m_folder;
    int flushes = 0;

private:
    String m_previousAppData;
    kelm::SettingsChangedBroadcast m_previousBroadcast = nullptr;
};

} // namespace

TEST_F(SettingsStore, TheThemeStoreWritesOnceAfterTheGuiThreadRuns)
{
    Settings store(pathText(themePath()));
    countFlushes(store);
    EXPECT_TRUE(store.setValue(L"theme/dark", true));
    EXPECT_TRUE(store.isModified());
    EXPECT_FALSE(std::filesystem::exists(themePath())) << "written at once";

    runPendingEvents();
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"theme/dark\":true}"));
    EXPECT_FALSE(store.isModified());
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(g_broadcasts, 1);

    Settings reopened(pathText(themePath()));
    EXPECT_EQ(reopened.value(L"theme/dark", false), Variant(true));
    EXPECT_FALSE(reopened.isModified());
}

TEST_F(SettingsStore, ManyChangesBeforeTheGuiThreadRunsCostOneWrite)
{
    Settings store(pathText(themePath()));
    countFlushes(store);
    for (int i = 0; i < 100; ++i)
        store.setValue(L"count", i);
    runPendingEvents();
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(g_broadcasts, 1);
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"count\":99}"));

    runPendingEvents();
    EXPECT_EQ(flushes, 1) << "a second flush without a change";
}

// Each value's text in the file, in key order, and what a store reading the file gets back.
TEST_F(SettingsStore, ValuesTravelAsTheVariantTextInKeyOrder)
{
    const struct Case { const wchar_t* key; Variant value; Variant back; } cases[] = {
        {L"t/cdata", Variant(L"x]]>y"), Variant(L"x]]>y")},
        {L"d/short", Variant(0.123456789), Variant(0.123457)},
        {L"d/whole", Variant(2.0), Variant(2.0)},
        {L"i/64", Variant(std::int64_t{5}), Variant(L"5")},   // 64-bit integers come back as texts
        {L"i/32", Variant(std::int32_t{-7}), Variant(std::int32_t{-7})},
        {L"t/accent", Variant(L"\u00E9"), Variant(L"\u00E9")},
        {L"t/\"quoted\"\\", Variant(L"a\tb\n"), Variant(L"a\tb\n")},
        {L"empty", Variant(), Variant()},
        {L"list", Variant(kelm::VariantArray{Variant(true), Variant(1)}),
         Variant(kelm::VariantArray{Variant(true), Variant(std::uint64_t{1})})},
    };
    Settings store(pathText(themePath()));
    for (const auto& c : cases)
        store.setValue(c.key, c.value);
    store.save();
    // "]]>" cannot stand inside one CDATA section: the writer splits it over two.
    EXPECT_EQ(fileText(themePath()),
              settingsFile(R"({"d/short":0.123457,"d/whole":2.0,"empty":null,"i/32":-7,"i/64":"5",)"
                           R"("list":[true,1],"t/\"quoted\"\\":"a\tb\n","t/accent":"\u00E9",)"
                           R"("t/cdata":"x]]]]><![CDATA[>y"})"));

    Settings back(pathText(themePath()));
    EXPECT_EQ(back.values().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.key).toUtf8());
        const Variant value = back.value(c.key, Variant(nullptr));
        EXPECT_EQ(value, c.back);
        EXPECT_EQ(value.kind(), c.back.kind());
    }
}

TEST_F(SettingsStore, KeysOutOfOrderInTheFileAreWrittenBackInOrder)
{
    writeFile(themePath(), settingsFile(R"({"b":true,"a":"x","c":{"z":false,"y":"\u00E9"}})"));
    Settings store(pathText(themePath()));
    EXPECT_EQ(store.value(L"c", Variant()).asMap()->at(L"y"), Variant(L"\u00E9"));
    store.save();
    EXPECT_EQ(fileText(themePath()), settingsFile(R"({"a":"x","b":true,"c":{"y":"\u00E9","z":false}})"));
}

// What each change does to the store, and whether it queues a flush.
TEST_F(SettingsStore, ChangesMarkTheStoreOnlyWhenTheyChangeSomething)
{
    const struct Case {
        const char* name;
        std::function<bool(Settings&)> change;
        bool result;
        bool modified;
        std::vector<String> keys;
    } cases[] = {
        {"equal value", [](Settings& s) { return s.setValue(L"a", std::uint64_t{1}); }, false, false, {L"a", L"b"}},
        {"new value", [](Settings& s) { return s.setValue(L"a", 2); }, true, true, {L"a", L"b"}},
        {"null on a present key", [](Settings& s) { return s.setValue(L"a", Variant(nullptr)); }, true, true, {L"b"}},
        {"null on an absent key", [](Settings& s) { return s.setValue(L"x", Variant(nullptr)); }, false, false,
         {L"a", L"b"}},
        {"empty on an absent key", [](Settings& s) { return s.setValue(L"x", Variant()); }, false, false,
         {L"a", L"b", L"x"}},
        {"remove an absent key", [](Settings& s) { s.remove(L"x"); return false; }, false, false, {L"a", L"b"}},
        {"read an absent key", [](Settings& s) { return s.value(L"x", 5) == Variant(5); }, true, false, {L"a", L"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings store;
        store.setFilePath(pathText(themePath()));
        store.setValue(L"a", 1);
        store.setValue(L"b", L"text");
        store.save();
        runPendingEvents();
        const int broadcastsBefore = g_broadcasts;

        EXPECT_EQ(c.change(store), c.result);
        EXPECT_EQ(store.isModified(), c.modified);
        std::vector<String> keys;
        for (const auto& entry : store.values())
            keys.push_back(entry.first);
        EXPECT_EQ(keys, c.keys);
        runPendingEvents();
        EXPECT_EQ(g_broadcasts - broadcastsBefore, c.modified ? 1 : 0) << "flushes queued";
    }

    // An empty value is written as null and reads back as an empty value.
    Settings store;
    store.setValue(L"x", Variant());
    store.save(pathText(themePath()));
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"x\":null}"));
}

TEST_F(SettingsStore, LoadingFilesThatHoldNoValues)
{
    const struct Case {
        const char* name;
        std::string file;
        std::vector<String> keys;   // before: "mine"
    } cases[] = {
        {"another root", std::string(Declaration) + "<user><kvp><![CDATA[{\"u\":1}]]></kvp></user>", {L"mine"}},
        {"no kvp", std::string(Declaration) + "<settings><other/></settings>", {}},
        {"kvp not an object", settingsFile("[1,2]"), {}},
        {"kvp not a value", settingsFile("{\"a\":"), {}},
        {"empty kvp", std::string(Declaration) + "<settings><kvp/></settings>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(themePath(), c.file);
        Settings store;
        store.setValue(L"mine", 1);
        store.load(pathText(themePath()));
        std::vector<String> keys;
        for (const auto& entry : store.values())
            keys.push_back(entry.first);
        EXPECT_EQ(keys, c.keys);
        EXPECT_FALSE(store.isModified());
        EXPECT_EQ(store.filePath(), pathText(themePath()));
    }
}

// A derived store keeps the value section under a root of its own and merges into its map.
TEST_F(SettingsStore, ADerivedStoreMergesTheValueSectionKeepingItsOwnValues)
{
    class UserStore : public Settings
    {
    public:
        void serialize(kelm::Archive& archive) override
        {
            kelm::ArchiveElementScope scope(archive, true);
            if (archive.beginElement(L"user"))
                serializeValues(archive);
        }
    };
    writeFile(themePath(), std::string(Declaration) + "<user><kvp><![CDATA[{\"a\":1,\"b\":2}]]></kvp></user>");
    UserStore store;
    store.setValue(L"a", 9);
    store.load(pathText(themePath()));
    EXPECT_EQ(store.value(L"a", Variant()), Variant(9));
    EXPECT_EQ(store.value(L"b", Variant()), Variant(std::uint64_t{2}));

    Settings plain(pathText(themePath()));
    EXPECT_TRUE(plain.values().empty()) << "a plain store reads only its own root";
}

TEST_F(SettingsStore, AValueWithoutTextIsSkippedWithAWarningAndTheRestIsSaved)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Settings store;
    store.setValue(L"a", 1);
    store.setValue(L"picture", Variant(wxBitmap(2, 2)));
    store.setValue(L"nested", Variant(VariantMap{{L"ok", Variant(true)}, {L"font", Variant(wxBitmap(1, 1))}}));
    store.setValue(L"z", L"last");
    store.save(pathText(themePath()));
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":1,\"z\":\"last\"}"));
    EXPECT_FALSE(store.isModified());
    int warnings = 0;
    for (const std::string& line : log->lines)
        if (line.find("<Warning>") != std::string::npos
            && (line.find("\"picture\"") != std::string::npos || line.find("\"nested\"") != std::string::npos))
            ++warnings;
    EXPECT_EQ(warnings, 2);
}

TEST_F(SettingsStore, AFailingSaveThrowsAndKeepsTheChangesPending)
{
    const std::filesystem::path notAFolder = m_folder / "plain-file";
    writeFile(notAFolder, "x");
    Settings store;
    store.setValue(L"a", 1);
    EXPECT_THROW(store.save(pathText(notAFolder / "theme.xml")), kelm::ArchiveInvalidFileException);
    EXPECT_TRUE(store.isModified());
    EXPECT_TRUE(store.filePath().empty());
}

// A folder the store may not write in: the file that was there stays whole.
TEST_F(SettingsStore, AFailingSaveLeavesTheExistingFile)
{
    if (testsupport::rerunUnprivileged())
        return;
    const std::filesystem::path folder = m_folder / "locked";
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "theme.xml";
    writeFile(target, settingsFile("{\"old\":1}"));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    Settings store(pathText(target));
    store.setValue(L"new", 2);
    EXPECT_THROW(store.save(), kelm::ArchiveException);
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(fileText(target), settingsFile("{\"old\":1}"));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// The queued flush logs the failure and goes on; the next change queues a new flush, which
// saves once the path is good again.
TEST_F(SettingsStore, AFailingDeferredFlushIsLoggedAndTheNextChangeRetries)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    const std::filesystem::path notAFolder = m_folder / "plain-file";
    writeFile(notAFolder, "x");
    Settings store(pathText(notAFolder / "theme.xml"));
    countFlushes(store);

    store.setValue(L"a", 1);
    runPendingEvents();
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(flushes, 0);
    ASSERT_FALSE(log->lines.empty());
    EXPECT_NE(log->lines.back().find("<Error>"), std::string::npos) << log->lines.back();

    store.setFilePath(pathText(themePath()));
    store.setValue(L"b", 2);
    runPendingEvents();
    EXPECT_EQ(g_broadcasts, 2);
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(store.isModified());
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":1,\"b\":2}"));
}

TEST_F(SettingsStore, AStoreGoneBeforeItsFlushRunsIsNotSaved)
{
    auto store = std::make_unique<Settings>(pathText(themePath()));
    store->setValue(L"a", 1);
    store.reset();
    runPendingEvents();
    EXPECT_FALSE(std::filesystem::exists(themePath()));
}

TEST_F(SettingsStore, ADamagedFileOpensAsAnEmptyStoreButLoadingItThrows)
{
    writeFile(themePath(), "<settings><kvp>");
    Settings store(pathText(themePath()));
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(store.filePath(), pathText(themePath()));
    EXPECT_THROW(store.load(pathText(themePath())), kelm::ArchiveCorruptedException);
}

TEST_F(SettingsStore, TheDefaultFileIsUserSettingsInTheDataFolder)
{
    Settings::setDefaultFilePath(L"");
    Settings store;
    const String path = store.currentFilePath();
    EXPECT_EQ(path, kelm::JoinPath(kelm::AppDataFolder(), L"user_settings.xml"));
    EXPECT_FALSE(kelm::PathExists(path)) << "only the folder is created";
    store.load();   // nothing there: nothing happens
    EXPECT_TRUE(store.values().empty());

    Settings::setDefaultFilePath(pathText(themePath()));
    EXPECT_EQ(store.currentFilePath(), pathText(themePath()));
    store.setFilePath(L"/elsewhere.xml");
    EXPECT_EQ(store.currentFilePath(), L"/elsewhere.xml");
    Settings::setDefaultFilePath(L"");
}

TEST_F(SettingsStore, TheBaseKeepsNoLastFolders)
{
    Settings store;
    EXPECT_EQ(testsupport::thrownMessage([&] { store.getLastFolder(L"open"); }),
              L"Settings::getLastFolder not implemented");
    EXPECT_EQ(testsupport::thrownMessage([&] { store.setLastFolder(L"open", L"/tmp"); }),
              L"Settings::setLastFolder not implemented");
}

namespace {

// Takes the temporary file away from under the archive once the document is built, so that
// only the final replace of the target can fail.
class StoreLosingItsTemporaryFile : public Settings
{
public:
    using Settings::Settings;

    void serialize(kelm::Archive& archive) override
    {
        Settings::serialize(archive);
        if (archive.isLoading())
            return;
        const std::filesystem::path target(filePath().toUtf8());
        for (const std::string& name : testsupport::folderEntries(target.parent_path()))
            if (name != target.filename().string())
                std::filesystem::remove(target.parent_path() / name);
    }
};

} // namespace

// A replace that fails after the document was written is a failed save: it throws, the
// changes stay pending, the old file stays whole and nothing is left beside it.
TEST_F(SettingsStore, AFailedReplaceIsAFailedSave)
{
    writeFile(themePath(), settingsFile("{\"old\":1}"));
    StoreLosingItsTemporaryFile store(pathText(themePath()));
    countFlushes(store);
    store.setValue(L"new", 2);
    EXPECT_THROW(store.save(), kelm::ArchiveException);
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"old\":1}"));
    EXPECT_EQ(testsupport::folderEntries(themePath().parent_path()), std::vector<std::string>{"theme.xml"});

    // The flush that was queued by the change fails the same way, quietly.
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    runPendingEvents();
    EXPECT_EQ(flushes, 0);
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"old\":1}"));
    int errors = 0;
    for (const std::string& line : log->lines)
        if (line.find("<Error>") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1);

    // The next change queues a new flush although the store was modified already.
    const int broadcastsBefore = g_broadcasts;
    store.setValue(L"other", 3);
    runPendingEvents();
    EXPECT_EQ(g_broadcasts, broadcastsBefore + 1);
}

// An explicit save that fails while no flush is queued: the next change still queues one.
TEST_F(SettingsStore, AChangeAfterAFailedSaveQueuesAFlush)
{
    const std::filesystem::path notAFolder = m_folder / "plain-file";
    writeFile(notAFolder, "x");
    Settings store(pathText(themePath()));
    countFlushes(store);
    store.setValue(L"a", 1);
    runPendingEvents();
    ASSERT_EQ(flushes, 1);

    store.setValue(L"a", 2);
    EXPECT_THROW(store.save(pathText(notAFolder / "theme.xml")), kelm::ArchiveException);
    runPendingEvents();   // the flush the change queued saves to the store's own file
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(store.filePath(), pathText(themePath()));
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":2}"));

    store.setFilePath(pathText(notAFolder / "theme.xml"));
    store.setValue(L"a", 3);
    runPendingEvents();   // fails: nothing queued any more, still modified
    EXPECT_THROW(store.save(), kelm::ArchiveException);
    store.setFilePath(pathText(themePath()));
    store.setValue(L"b", 4);
    runPendingEvents();
    EXPECT_EQ(flushes, 3);
    EXPECT_FALSE(store.isModified());
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":3,\"b\":4}"));
}

namespace {

bool g_fileAtBroadcast = true;
std::filesystem::path g_watchedFile;

void broadcastSeeingTheFile()
{
    ++g_broadcasts;
    g_fileAtBroadcast = std::filesystem::exists(g_watchedFile);
}

} // namespace

// The windows hear of the change before the file is written, flushed comes after; an owner
// that flushes itself writes at once and the queued flush then finds nothing to do.
TEST_F(SettingsStore, AFlushBroadcastsThenSavesThenReports)
{
    g_watchedFile = themePath();
    kelm::setSettingsChangedBroadcast(&broadcastSeeingTheFile);
    Settings store(pathText(themePath()));
    bool fileAtFlushed = false;
    store.flushed.connect([&] { fileAtFlushed = std::filesystem::exists(themePath()); });
    countFlushes(store);

    store.setValue(L"theme/dark", true);
    store.flush();
    EXPECT_EQ(g_broadcasts, 1);
    EXPECT_FALSE(g_fileAtBroadcast);
    EXPECT_TRUE(fileAtFlushed);
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(store.isModified());
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"theme/dark\":true}"));

    runPendingEvents();
    EXPECT_EQ(g_broadcasts, 1);
    EXPECT_EQ(flushes, 1);
    kelm::setSettingsChangedBroadcast(&countBroadcast);
}

// The store's own steps go through the virtual operations, so a derived store's versions run.
TEST_F(SettingsStore, DerivedOperationsRunForRemoveSaveAndLoad)
{
    class Recording : public Settings
    {
    public:
        void remove(const String& key) override
        {
            calls.push_back(L"remove " + key);
            Settings::remove(key);
        }
        void save(const String& path) override
        {
            calls.push_back(L"save");
            Settings::save(path);
        }
        void load(const String& path) override
        {
            calls.push_back(L"load");
            Settings::load(path);
        }
        using Settings::load;
        using Settings::save;

        std::vector<String> calls;
    };
    Recording store;
    store.setFilePath(pathText(themePath()));
    store.setValue(L"a", 1);
    EXPECT_TRUE(store.setValue(L"a", Variant(nullptr)));
    EXPECT_FALSE(store.setValue(L"gone", Variant(nullptr)));
    runPendingEvents();
    store.load();
    EXPECT_EQ(store.calls, (std::vector<String>{L"remove a", L"remove gone", L"save", L"load"}));
}

TEST_F(SettingsStore, LoadingWithNoFileKeepsTheValues)
{
    Settings store;
    store.setFilePath(pathText(themePath()));
    store.setValue(L"a", 1);
    store.load();
    EXPECT_EQ(store.value(L"a", Variant()), Variant(1));
    EXPECT_TRUE(store.isModified());
    runPendingEvents();
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":1}"));
}

// Whatever stands at the path, the store opens empty; a change then replaces a damaged file
// with a good one.
TEST_F(SettingsStore, WhatCannotBeReadOpensAsAnEmptyStore)
{
    const struct Case { const char* name; std::string file; } cases[] = {
        {"empty file", ""},
        {"not XML", "\x01\x02{\"a\":1}"},
        {"cut short", settingsFile("{\"a\":1}").substr(0, 60)},
        {"UTF-16 without a mark", std::string("<\0s\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(themePath(), c.file);
        Settings store(pathText(themePath()));
        EXPECT_TRUE(store.values().empty());
        EXPECT_FALSE(store.isModified());
        store.setValue(L"b", 2);
        runPendingEvents();
        EXPECT_EQ(fileText(themePath()), settingsFile("{\"b\":2}"));
    }

    std::filesystem::remove(themePath());
    std::filesystem::create_directory(themePath());
    Settings store(pathText(themePath()));
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(store.filePath(), pathText(themePath()));
    store.setValue(L"b", 2);
    EXPECT_THROW(store.save(), kelm::ArchiveException);
    EXPECT_TRUE(store.isModified());
    EXPECT_TRUE(std::filesystem::is_directory(themePath()));
}

// Characters outside printable ASCII, in keys and in texts, are written as \u escapes (a
// pair for a character above U+FFFF) and read back as they were.
TEST_F(SettingsStore, KeysAndTextsWithEscapesReadBack)
{
    const struct Case { const wchar_t* text; const char* escaped; } cases[] = {
        {L"\u0001", R"(\u0001)"},
        {L"\u001F", R"(\u001F)"},
        {L"\u007F", "\x7F"},
        {L"\u0080", R"(\u0080)"},
        {L"\uFFFD", R"(\uFFFD)"},
        {L"\U0001F600", R"(\uD83D\uDE00)"},
        {L"a/b", "a/b"},
        {L"\"\\", R"(\"\\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        Settings store;
        store.setValue(c.text, Variant(String(c.text) + L"!"));
        store.save(pathText(themePath()));
        EXPECT_EQ(fileText(themePath()),
                  settingsFile(std::string("{\"") + c.escaped + "\":\"" + c.escaped + "!\"}"));
        Settings back(pathText(themePath()));
        EXPECT_EQ(back.value(c.text, Variant()), Variant(String(c.text) + L"!"));
    }
}

// A file laid out by hand or by an editor: blanks and line breaks around the elements and
// the CDATA section, and a comment, change no value.
TEST_F(SettingsStore, AnIndentedFileReadsItsValues)
{
    const struct Case { const char* name; std::string file; } cases[] = {
        {"indented", std::string(Declaration) + "\n<settings>\n  <kvp><![CDATA[{\"a\":true}]]></kvp>\n</settings>\n"},
        {"blanks around the section",
         std::string(Declaration) + "<settings><kvp>\n    <![CDATA[{\"a\":true}]]>\n  </kvp></settings>"},
        {"comment first", std::string(Declaration) + "<!-- theme --><settings><!-- x --><kvp><![CDATA[{\"a\":true}]]>"
                                                     "</kvp></settings>"},
        {"plain text", std::string(Declaration) + "<settings><kvp>{\"a\":true}</kvp></settings>"},
        {"no declaration", "<settings><kvp><![CDATA[{\"a\":true}]]></kvp></settings>"},
        {"byte-order mark", "\xEF\xBB\xBF" + settingsFile("{\"a\":true}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(themePath(), c.file);
        Settings store(pathText(themePath()));
        EXPECT_EQ(store.value(L"a", Variant()), Variant(true));
    }
}

// A value section written by hand as plain text goes through the XML text's references: one
// that names no character (0, a surrogate) stays the text it is, so no NUL cuts a
// stored path short; the others are decoded.
TEST_F(SettingsStore, ReferencesToNoCharacterInAHandWrittenFileStayAsWritten)
{
    writeFile(themePath(), std::string(Declaration) +
                               "<settings><kvp>{\"path\":\"/tmp/a&#0;b\",\"s\":\"&#xD800;&#xFFFF;\","
                               "\"ok\":\"&#65;&#x20AC;\"}</kvp></settings>");
    Settings store(pathText(themePath()));
    EXPECT_EQ(store.value(L"path", Variant()), Variant(String(L"/tmp/a&#0;b")));
    EXPECT_EQ(store.value(L"s", Variant()), Variant(String(L"&#xD800;\uFFFF")));
    EXPECT_EQ(store.value(L"ok", Variant()), Variant(String(L"A\u20AC")));
}

// A derived store whose own section cannot be written: the save fails as a whole, and the
// half-built document never replaces the file.
TEST_F(SettingsStore, ASaveThatFailsHalfWayLeavesTheFileAsItWas)
{
    class WithSection : public Settings
    {
    public:
        using Settings::Settings;
        void serialize(kelm::Archive& archive) override
        {
            kelm::ArchiveElementScope scope(archive, true);
            if (!archive.beginElement(L"user"))
                return;
            serializeValues(archive);
            archive.serializeChild(L"section", section);
        }
        Variant section;
    };
    const std::string old = std::string(Declaration) + "<user><kvp><![CDATA[{\"a\":1}]]></kvp></user>";
    writeFile(themePath(), old);
    WithSection store(pathText(themePath()));
    store.load(pathText(themePath()));
    store.setValue(L"a", 2);
    store.section = Variant(wxBitmap(1, 1));   // no text form: the section refuses it
    EXPECT_THROW(store.save(), kelm::ArchiveException);
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(fileText(themePath()), old);
    EXPECT_EQ(testsupport::folderEntries(themePath().parent_path()), std::vector<std::string>{"theme.xml"});

    runPendingEvents();   // the queued flush fails the same way
    EXPECT_EQ(fileText(themePath()), old);
    store.section = Variant(L"ok");
    store.setValue(L"a", 3);
    runPendingEvents();
    EXPECT_EQ(fileText(themePath()), std::string(Declaration)
                                         + "<user><kvp><![CDATA[{\"a\":3}]]></kvp><section>\"ok\"</section></user>");
}

namespace {

std::vector<kelm::SignalProxy<kelm::Signal<>>>& routedFlushes()
{
    static std::vector<kelm::SignalProxy<kelm::Signal<>>> queue;
    return queue;
}

void routeToTestQueue(const kelm::SignalProxy<kelm::Signal<>>& signal)
{
    routedFlushes().push_back(signal);
}

// Installs a route for one test and puts the previous one back, also when the test stops early.
class ScopedRoute
{
public:
    explicit ScopedRoute(kelm::SignalRoute route) : m_previous(kelm::setSignalRoute(route)) {}
    ~ScopedRoute()
    {
        kelm::setSignalRoute(m_previous);
        routedFlushes().clear();
    }
    ScopedRoute(const ScopedRoute&) = delete;
    ScopedRoute& operator=(const ScopedRoute&) = delete;

private:
    kelm::SignalRoute m_previous;
};

} // namespace

// The application's own queue carries the flush instead of the delegate server: one entry for
// any number of changes, and a failing flush does not escape into that queue either.
TEST_F(SettingsStore, AnotherQueueCarriesTheFlushTheSameWay)
{
    const ScopedRoute route(&routeToTestQueue);
    const std::filesystem::path notAFolder = m_folder / "plain-file";
    writeFile(notAFolder, "x");
    Settings store(pathText(notAFolder / "theme.xml"));
    countFlushes(store);
    for (int i = 0; i < 100; ++i)
        store.setValue(L"count", i);
    ASSERT_EQ(routedFlushes().size(), 1u);
    EXPECT_NO_THROW(routedFlushes()[0]());
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(flushes, 0);

    store.setFilePath(pathText(themePath()));
    store.setValue(L"count", 100);
    ASSERT_EQ(routedFlushes().size(), 2u);
    routedFlushes()[1]();
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"count\":100}"));
}

namespace {

int g_refusals = 0;

void refusingRoute(const kelm::SignalProxy<kelm::Signal<>>& signal)
{
    if (g_refusals > 0) {
        --g_refusals;
        throw std::runtime_error("queue refused");
    }
    routeToTestQueue(signal);
}

} // namespace

// A queue that refuses the hand-over: the change stands and the error reaches the caller, and
// the next change hands a flush over again instead of counting on one that never queued.
TEST_F(SettingsStore, AFlushTheQueueRefusedIsHandedOverAgain)
{
    const ScopedRoute route(&refusingRoute);
    g_refusals = 1;
    Settings store(pathText(themePath()));
    countFlushes(store);
    EXPECT_THROW(store.setValue(L"a", 1), std::runtime_error);
    EXPECT_EQ(store.value(L"a", Variant()), Variant(1));
    EXPECT_TRUE(store.isModified());
    EXPECT_TRUE(routedFlushes().empty());

    store.setValue(L"b", 2);
    ASSERT_EQ(routedFlushes().size(), 1u);
    routedFlushes()[0]();
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":1,\"b\":2}"));
}

namespace {

void immediateRoute(const kelm::SignalProxy<kelm::Signal<>>& signal)
{
    signal();
}

} // namespace

// A queue that runs the flush within the hand-over: every change is saved at once, and none
// is left waiting for a flush that already ran.
TEST_F(SettingsStore, AQueueThatRunsAtOnceSavesEveryChange)
{
    const ScopedRoute route(&immediateRoute);
    Settings store(pathText(themePath()));
    countFlushes(store);
    store.setValue(L"a", 1);
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":1}"));
    store.setValue(L"a", 2);
    EXPECT_EQ(fileText(themePath()), settingsFile("{\"a\":2}"));
    EXPECT_EQ(flushes, 2);
    EXPECT_FALSE(store.isModified());
}
