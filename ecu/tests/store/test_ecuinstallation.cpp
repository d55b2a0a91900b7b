// The store of installed definitions: the manifest as written by hand into the sandbox's
// roaming data folder, its rereading, its failures, and the look-up of installed files.
#include "store/kelmcom_ecuinstallation.h"

#include "base/kelmcom_failures.h"

#include "data/kelm_archive.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexmldoc.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using kelmcom::EcuIdentity;
using kelmcom::EcuInstallation;
using kelmcom::EcuInstallHandler;
namespace fs = std::filesystem;

namespace {

EcuIdentity parsed(const std::string& json)
{
    EcuIdentity identity;
    EXPECT_TRUE(identity.parse(json)) << json;
    return identity;
}

std::string entry(const std::string& name, const std::string& version, const std::string& filename,
                  const std::string& origpath = "")
{
    return "<ecu name=\"" + name + "\" version=\"" + version + "\" filename=\"" + filename + "\" origpath=\"" +
           origpath + "\" check_updates=\"1\"/>";
}

std::string manifest(const std::string& entries, const std::string& revision = "00112233445566778899AABBCCDDEEFF")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<installations revision=\"" + revision + "\">" + entries +
           "</installations>\n";
}

// JSON as an attribute value.
std::string escaped(const std::string& json)
{
    std::string out;
    for (const char c : json)
        out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

class EcuInstallationStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(config, nullptr);
        ASSERT_NE(data, nullptr);
        m_manifestFolder = fs::path(config) / "KELM" / "v4_00";
        m_definitions = fs::path(data) / "KELM" / "KYN";
        fs::remove_all(m_manifestFolder);
        fs::remove_all(m_definitions);
        fs::create_directories(m_manifestFolder);
        fs::create_directories(m_definitions);
    }

    fs::path manifestPath() const { return m_manifestFolder / "ecu_installations.xml"; }

    void writeManifest(const std::string& text) const
    {
        // By rename, as a writer that others read while it writes must.
        const fs::path temporary = m_manifestFolder / "manifest.tmp";
        testsupport::writeFile(temporary, text);
        fs::rename(temporary, manifestPath());
    }

    // An installed file with a last-write time in seconds after a fixed moment.
    fs::path install(const std::string& name, int age) const
    {
        const fs::path path = m_definitions / name;
        testsupport::writeFile(path, "KELM INI File V4.00");
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24) + std::chrono::seconds(age));
        return path;
    }

    EcuInstallHandler handler() const { return EcuInstallHandler(kelm::String(manifestPath().wstring())); }

    fs::path m_manifestFolder;
    fs::path m_definitions;
};

} // namespace

TEST_F(EcuInstallationStore, TheFirstLookUpCreatesAnEmptyManifest)
{
    EXPECT_EQ(kelm::String(manifestPath().wstring()),
              kelm::JoinPath(kelmcom::installerDataFolder(), EcuInstallHandler::ManifestName));
    fs::remove_all(m_manifestFolder);
    EcuInstallHandler& store = EcuInstallHandler::instance();
    EXPECT_TRUE(fs::exists(manifestPath()));
    EXPECT_FALSE(store.findInstallation(parsed(R"({"Name":"ECU","Version":"1"})")));
    EXPECT_TRUE(store.list().entries.empty());
    EXPECT_EQ(&EcuInstallHandler::instance(), &store);
    EXPECT_FALSE(kelmcom::isDefinitionInstalled(parsed(R"({"Name":"ECU"})")));
}

TEST_F(EcuInstallationStore, ReadsEntriesAliasesAndIdentities)
{
    const std::string identity =
        escaped(R"({"Name":"M","Version":"2","OriginalPath":"/src/m.kyn","FileSha1":"ab","EPK":"e"})");
    writeManifest(manifest(entry(" BXQ16 ", "1.0", "bxq.kyn", "/legacy/bxq16.kyn") + entry("M", "2", "/abs/m.kyn", identity) +
                           entry("M", "2", "/abs/m2.kyn", identity) + entry("E", "3", "e.kyn") +
                           "<ecu version=\"4\" filename=\"n.kyn\"/>" + "<other name=\"X\"/>"));
    const EcuInstallHandler store = handler();
    const kelmcom::EcuInstallationList list = store.list();
    EXPECT_EQ(list.revision.toPacked(), "00112233445566778899AABBCCDDEEFF");
    ASSERT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(list.aliases.at(L"BXQ16"), L" BXQ16 ");

    const EcuInstallation& legacy = list.entries.at(L" BXQ16 ").at(L"1.0");
    EXPECT_EQ(legacy.original_path, L"/legacy/bxq16.kyn");
    EXPECT_EQ(legacy.identity.toText(),
              R"({"Name":" BXQ16 ","Version":"1.0","DefinitionType":"kyn","OriginalPath":"/legacy/bxq16.kyn"})");
    EXPECT_TRUE(legacy.check_updates);

    const EcuInstallation& current = list.entries.at(L"M").at(L"2");
    EXPECT_EQ(current.filename, L"/abs/m2.kyn") << "the later element replaces the earlier";
    EXPECT_EQ(current.original_path, L"/src/m.kyn");
    EXPECT_EQ(current.identity.text("EPK"), "e");
    EXPECT_EQ(current.installedPath(), L"/abs/m2.kyn");

    const EcuInstallation& bare = list.entries.at(L"E").at(L"3");
    EXPECT_EQ(bare.identity.toText(), R"({"Name":"E","Version":"3","DefinitionType":"kyn"})");
    EXPECT_TRUE(bare.original_path.empty());
    EXPECT_EQ(bare.installedPath(), kelm::String((m_definitions / "e.kyn").wstring()));

    // An element without "name" does not take the one before it.
    ASSERT_EQ(list.entries.count(L""), 1u);
    EXPECT_EQ(list.entries.at(L"").at(L"4").filename, L"n.kyn");
}

TEST_F(EcuInstallationStore, RootsAndRevisions)
{
    writeManifest("<?xml version=\"1.0\"?><installs><ecu name=\"A\" version=\"1\" filename=\"a\"/></installs>");
    EXPECT_TRUE(handler().list().entries.empty()) << "another root is an empty list, no error";

    for (const char* revision : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        const std::string text =
            revision == nullptr ? "<installations>" + entry("A", "1", "a") + "</installations>"
                                : manifest(entry("A", "1", "a"), revision);
        writeManifest(text);
        const kelm::Uuid first = handler().list().revision;
        const kelm::Uuid second = handler().list().revision;
        EXPECT_FALSE(first.isNull());
        EXPECT_NE(first, second) << "a new UUID each time";
    }
    writeManifest(manifest("", "00112233445566778899aabbccddeeff"));
    EXPECT_EQ(handler().list().revision.toPacked(), "00112233445566778899AABBCCDDEEFF") << "either case";
}

TEST_F(EcuInstallationStore, CorruptedManifestsAreMovedAside)
{
    struct Case
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"short revision", manifest(entry("A", "1", "a"), "0011")},
        {"not XML", "<installations revision=\"\"><ecu"},
        {"bad boolean", manifest("<ecu name=\"A\" version=\"1\" check_updates=\"maybe\"/>")},
    };
    for (const Case& c : cases) {
        fs::remove(manifestPath().string() + ".corrupted");
        writeManifest(manifest(entry("Kept", "1", "k")));
        EcuInstallHandler store = handler();
        writeManifest(c.text);
        try {
            store.findInstallation(parsed(R"({"Name":"Kept","Version":"1"})"));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const kelmcom::SetupFailure& failure) {
            EXPECT_STREQ(failure.what(), "Corrupted ECU Installation Manifest") << c.name;
            const std::string corrupted = manifestPath().string() + ".corrupted";
            EXPECT_EQ(failure.detail().toUtf8(), "ECU installation manifest file appears to be corrupted.\n"
                                                 "The file has been moved to:\n\"" +
                                                     corrupted + "\".\n\nThis will clear your ECU installation list.")
                << c.name;
            EXPECT_EQ(testsupport::readFile(corrupted), c.text) << c.name;
        }
        EXPECT_FALSE(fs::exists(manifestPath())) << c.name;
        EXPECT_EQ(store.list().entries.size(), 1u) << c.name << ": the list keeps what it had";
        // The next look-up starts a new, empty manifest.
        EXPECT_FALSE(store.findInstallation(parsed(R"({"Name":"Kept","Version":"1"})"))) << c.name;
        EXPECT_TRUE(fs::exists(manifestPath())) << c.name;
    }
    // A handler whose creation fails throws from its constructor.
    writeManifest(manifest("", "0011"));
    EXPECT_THROW(handler(), kelmcom::SetupFailure);
}

TEST_F(EcuInstallationStore, FindsByNameAliasAndScan)
{
    install("bxq.kyn", 0);
    install("other.kyn", 0);
    writeManifest(manifest(entry(" BXQ16 ", "1.0", "bxq.kyn") + entry("Other", "7", "other.kyn",
                                                                         escaped(R"({"FileName":"f.a2l","Name":"Other"})"))));
    EcuInstallHandler store = handler();
    EcuInstallation found;
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":"BXQ16","Version":"1.0"})"), &found));
    EXPECT_EQ(found.filename, L"bxq.kyn");
    // No version map for the name: the scan of all names finds a matching identity.
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":"Renamed","FileName":"f.a2l"})"), &found));
    EXPECT_EQ(found.filename, L"other.kyn");
    EXPECT_FALSE(store.findInstallation(parsed(R"({"Name":"BXQ16","Version":"2.0"})")));
    EXPECT_EQ(store.installedDefinitionPath(parsed(R"({"Name":" BXQ16 ","Version":"1.0"})")),
              kelm::String((m_definitions / "bxq.kyn").wstring()));
    EXPECT_TRUE(store.isDefinitionInstalled(parsed(R"({"Name":"BXQ16","Version":"1.0"})")));
    fs::remove(m_definitions / "bxq.kyn");
    EXPECT_FALSE(store.isDefinitionInstalled(parsed(R"({"Name":"BXQ16","Version":"1.0"})"))) << "the file is gone";
}

TEST_F(EcuInstallationStore, SelectionAmongVersions)
{
    const fs::path older = install("older.kyn", 10);
    const fs::path newer = install("newer.kyn", 20);
    install("third.kyn", 5);
    const std::string olderIdentity = escaped(R"({"Name":"P","ProjectName":"P","EPK":"old"})");
    const std::string newerIdentity = escaped(R"({"Name":"P","ProjectName":"P"})");
    const std::string thirdIdentity = escaped(R"({"Name":"P","ProjectName":"Q"})");
    writeManifest(manifest(entry("P", "a", "older.kyn", olderIdentity) + entry("P", "b", "newer.kyn", newerIdentity) +
                           entry("P", "c", "third.kyn", thirdIdentity)));
    EcuInstallHandler store = handler();
    EcuInstallation found;
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":"P","ProjectName":"P"})"), &found));
    EXPECT_EQ(found.filename, L"newer.kyn") << "the file written last";
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":"P","ProjectName":"P","EPK":"old"})"), &found));
    EXPECT_EQ(found.filename, L"older.kyn") << "the query's EPK picks it";
    // An install path naming the file selects its entry whatever the identities say.
    const std::string query = R"({"Name":"P","ProjectName":"Z","InstallPath":")" + (m_definitions / "third.kyn").string() + "\"}";
    ASSERT_TRUE(store.findInstallation(parsed(query), &found));
    EXPECT_EQ(found.filename, L"third.kyn");
    EXPECT_GT(found.file_time, 0u);
}

// The search falls back to every name when the queried name's versions select nothing, and
// when the query has no name at all.
TEST_F(EcuInstallationStore, TheScanOfAllNamesFollowsAFailedName)
{
    install("a.kyn", 0);
    install("b.kyn", 0);
    writeManifest(manifest(entry("A", "1", "a.kyn") +
                           entry("B", "x", "b.kyn", escaped(R"({"Name":"B","ProjectName":"P","EPK":"e"})"))));
    EcuInstallHandler store = handler();
    EcuInstallation found;
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":"A","ProjectName":"P","EPK":"e"})"), &found));
    EXPECT_EQ(found.filename, L"b.kyn") << "A's versions select nothing";
    ASSERT_TRUE(store.findInstallation(parsed(R"({"ProjectName":"P"})"), &found));
    EXPECT_EQ(found.filename, L"b.kyn");
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Version":"1","DefinitionType":"kyn","Name":""})"), &found) ==
                false);
    // An alias leads only where the exact name leads nowhere.
    writeManifest(manifest(entry("C", "1", "c1.kyn") + entry(" C", "1", "c2.kyn")));
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":"C","Version":"1"})"), &found));
    EXPECT_EQ(found.filename, L"c1.kyn");
    ASSERT_TRUE(store.findInstallation(parsed(R"({"Name":" C","Version":"1"})"), &found));
    EXPECT_EQ(found.filename, L"c2.kyn");
    // A folder at the installed path counts as installed.
    fs::create_directories(m_definitions / "c1.kyn");
    EXPECT_TRUE(store.isDefinitionInstalled(parsed(R"({"Name":"C","Version":"1"})")));
    EXPECT_FALSE(store.isDefinitionInstalled(parsed(R"({"Name":" C","Version":"1"})")));
}

// A corrupted manifest replaces an earlier one moved aside, and touches nothing else of the
// folder; the handler's list and the user's definitions stay.
TEST_F(EcuInstallationStore, ACorruptedManifestReplacesTheOneMovedBefore)
{
    const fs::path installed = install("k.kyn", 0);
    writeManifest(manifest(entry("Kept", "1", "k.kyn")));
    EcuInstallHandler store = handler();
    const std::string corrupted = manifestPath().string() + ".corrupted";
    testsupport::writeFile(corrupted, "older");
    testsupport::writeFile(m_manifestFolder / "other.xml", "other");
    const std::string broken = manifest("<ecu", "");
    writeManifest(broken);
    EXPECT_THROW(store.findInstallation(parsed(R"({"Name":"Kept","Version":"1"})")), kelmcom::SetupFailure);
    EXPECT_EQ(testsupport::readFile(corrupted), broken);
    EXPECT_EQ(testsupport::readFile(m_manifestFolder / "other.xml"), "other");
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_EQ(store.list().entries.count(L"Kept"), 1u);
    // A manifest folder path: the folder is moved aside like a file, and a new manifest made.
    fs::remove(corrupted);
    fs::remove(manifestPath());
    fs::create_directories(manifestPath() / "inner");
    EXPECT_THROW(store.findInstallation(parsed(R"({"Name":"Kept","Version":"1"})")), kelmcom::SetupFailure);
    EXPECT_FALSE(store.findInstallation(parsed(R"({"Name":"Kept","Version":"1"})")));
    EXPECT_TRUE(fs::is_regular_file(manifestPath()));
}

TEST_F(EcuInstallationStore, UnchangedBytesAreNotReadAgain)
{
    const std::string text = manifest(entry("A", "1", "a.kyn"));
    writeManifest(text);
    EcuInstallHandler store = handler();
    EXPECT_EQ(store.readCount(), 1u);
    writeManifest(text);
    store.findInstallation(parsed(R"({"Name":"A","Version":"1"})"));
    EXPECT_EQ(store.readCount(), 1u);
    writeManifest(manifest(entry("A", "1", "a.kyn") + entry("B", "1", "b.kyn")));
    EXPECT_TRUE(store.findInstallation(parsed(R"({"Name":"B","Version":"1"})")));
    EXPECT_EQ(store.readCount(), 2u);
}

TEST_F(EcuInstallationStore, WrittenManifestsReadBack)
{
    const std::string identity = escaped(R"({"Name":"M","Version":"2","OriginalPath":"/src/m.kyn"})");
    writeManifest(manifest(entry("Zed", "1", "z.kyn", "/legacy path/z.kyn") + entry("M", "2", "/abs/m.kyn", identity) +
                           "<ecu name=\"M\" version=\"10\" filename=\"q&amp;.kyn\" check_updates=\"0\"/>" +
                           entry("\xC3\x84", "1", "a.kyn") + entry("a", "1", "a.kyn") + entry("B", "1", "b.kyn") +
                           entry(" sp  aced ", "1", "s.kyn", escaped(R"({"Name":" two  blanks "})"))));
    const kelmcom::EcuInstallationList read = handler().list();
    EXPECT_EQ(read.aliases.at(L"sp  aced"), L" sp  aced ");

    kelm::ArchiveXmlDoc out(kelm::Archive::Save);
    kelmcom::EcuInstallationList written = read;
    written.serializeManifest(out);
    std::string text;
    out.toUtf8(text);
    // Entries in ordinal order, attributes in their fixed order, no file times.
    EXPECT_LT(text.find("name=\"B\""), text.find("name=\"M\""));
    EXPECT_LT(text.find("name=\"M\""), text.find("name=\"Zed\""));
    EXPECT_LT(text.find("name=\"Zed\""), text.find("name=\"a\""));
    EXPECT_LT(text.find("name=\"a\""), text.find("name=\"\xC3\x84\""));
    EXPECT_LT(text.find("version=\"10\""), text.find("version=\"2\""));
    EXPECT_NE(text.find("<ecu name=\"Zed\" version=\"1\" filename=\"z.kyn\" origpath=\"/legacy path/z.kyn\" "
                        "check_updates=\"1\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("check_updates=\"0\""), std::string::npos);
    EXPECT_NE(text.find("revision=\"00112233445566778899AABBCCDDEEFF\""), std::string::npos);
    EXPECT_EQ(text.find("file_time"), std::string::npos);

    writeManifest(text);
    const kelmcom::EcuInstallationList again = handler().list();
    EXPECT_EQ(again.revision, read.revision);
    ASSERT_EQ(again.entries.size(), read.entries.size());
    for (const auto& [name, versions] : read.entries)
        for (const auto& [version, installation] : versions) {
            const EcuInstallation& back = again.entries.at(name).at(version);
            EXPECT_EQ(back.filename, installation.filename);
            EXPECT_EQ(back.origpath_text, installation.origpath_text);
            EXPECT_EQ(back.identity, installation.identity);
            EXPECT_EQ(back.check_updates, installation.check_updates);
        }
}

// Reading is the whole of the manifest read: nothing of the list read before stays, and a
// manifest without a revision gives a new one.
TEST(EcuInstallationListRead, ReplacesWhatTheListHeld)
{
    const std::string first = manifest(entry(" Old ", "1", "old.kyn") + entry("Both", "1", "first.kyn"));
    const std::string second =
        "<installations>" + entry("Both", "2", "second.kyn") + entry("New", "1", "new.kyn") + "</installations>";
    kelmcom::EcuInstallationList list;
    for (const std::string* text : {&first, &second}) {
        kelm::ArchiveXmlDoc in(kelm::Archive::Load);
        in.parse(text->data(), text->data() + text->size());
        list.serializeManifest(in, L"/nowhere");
    }
    EXPECT_NE(list.revision.toPacked(), "00112233445566778899AABBCCDDEEFF") << "no revision: a new one";
    EXPECT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries.count(L" Old "), 0u);
    ASSERT_EQ(list.entries.count(L"Both"), 1u);
    EXPECT_EQ(list.entries.at(L"Both").size(), 1u);
    EXPECT_EQ(list.entries.at(L"Both").count(L"2"), 1u);
    EXPECT_TRUE(list.aliases.empty());
}

// Texts that XML must escape, or would change in an attribute, survive writing and reading.
TEST(EcuInstallationListRead, EscapedTextsReadBackUnchanged)
{
    const std::string text = manifest(
        "<ecu name=\"A&#9;B&#10;C&#13;\" version=\" &lt;1&gt; \" filename=\"x&amp;y &apos;q&apos;.kyn\" "
        "origpath=\"{&quot;Name&quot;:&quot;A\\tB&quot;,&quot;Path&quot;:&#10;&quot;a\\nb&quot;}\" check_updates=\"0\"/>");
    kelm::ArchiveXmlDoc in(kelm::Archive::Load);
    in.parse(text.data(), text.data() + text.size());
    kelmcom::EcuInstallationList read;
    read.serializeManifest(in, L"/nowhere");
    ASSERT_EQ(read.entries.size(), 1u);
    const auto& [name, versions] = *read.entries.begin();
    EXPECT_EQ(name, L"A\tB\nC\r");
    ASSERT_EQ(versions.count(L" <1> "), 1u);
    const EcuInstallation& installation = versions.at(L" <1> ");
    EXPECT_EQ(installation.filename, L"x&y 'q'.kyn");
    EXPECT_EQ(installation.identity.text("Path"), "a\nb");
    EXPECT_NE(installation.origpath_text.find(":\n\""), std::string::npos) << "the line break between tokens stays";

    kelm::ArchiveXmlDoc out(kelm::Archive::Save);
    read.serializeManifest(out);
    std::string written;
    out.toUtf8(written);
    kelm::ArchiveXmlDoc again(kelm::Archive::Load);
    again.parse(written.data(), written.data() + written.size());
    kelmcom::EcuInstallationList back;
    back.serializeManifest(again, L"/nowhere");
    ASSERT_EQ(back.entries.size(), 1u) << written;
    EXPECT_EQ(back.entries.begin()->first, name) << written;
    ASSERT_EQ(back.entries.begin()->second.count(L" <1> "), 1u) << written;
    const EcuInstallation& other = back.entries.begin()->second.at(L" <1> ");
    EXPECT_EQ(other.filename, installation.filename);
    EXPECT_EQ(other.origpath_text, installation.origpath_text);
    EXPECT_FALSE(other.check_updates);
}

TEST(EcuInstallationOrder, OrdinalCodeUnits)
{
    const kelmcom::OrdinalLess less;
    EXPECT_TRUE(less(L"B", L"a"));
    EXPECT_TRUE(less(L"ab", L"abc")) << "shorter first";
    EXPECT_FALSE(less(L"abc", L"ab"));
    EXPECT_FALSE(less(L"a", L"a"));
    // U+10000 is written as a surrogate pair, below U+E000 in code units.
    EXPECT_TRUE(less(L"\U00010000", L"\uE000"));
    EXPECT_TRUE(less(L"\uD7FF", L"\U00010000"));
}

TEST_F(EcuInstallationStore, LookUpThreadsSeeEitherListWhole)
{
    std::string first;
    std::string second;
    for (int i = 0; i < 20; ++i) {
        first += entry("A" + std::to_string(i), "1", "a.kyn");
        second += entry("B" + std::to_string(i), "1", "b.kyn");
    }
    const std::string texts[] = {manifest(first), manifest(second)};
    writeManifest(texts[0]);
    EcuInstallHandler store = handler();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done) {
                const bool a = store.findInstallation(parsed(R"({"Name":"A0","Version":"1"})"));
                const kelmcom::EcuInstallationList list = store.list();
                const bool whole = list.entries.size() == 20 &&
                                   (list.entries.count(L"A0") + list.entries.count(L"B0") == 1) &&
                                   (list.entries.count(L"A19") + list.entries.count(L"B19") == 1) &&
                                   list.entries.count(L"A0") == list.entries.count(L"A19");
                if (!whole)
                    ++torn;
                (void)a;
            }
        });
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) {
            const fs::path temporary = m_manifestFolder / "writer.tmp";
            testsupport::writeFile(temporary, texts[(i + 1) % 2]);
            fs::rename(temporary, manifestPath());
        }
        done = true;
    });
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(store.readCount(), 1u);
}

// The process-wide handler is one, whichever thread asks first, and serves look-ups from all.
TEST_F(EcuInstallationStore, InstanceFromManyThreadsIsOne)
{
    install("t.kyn", 0);
    writeManifest(manifest(entry("T", "1", "t.kyn")));
    std::vector<EcuInstallHandler*> seen(6, nullptr);
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            seen[t] = &EcuInstallHandler::instance();
            for (int i = 0; i < 20; ++i)
                if (kelmcom::isDefinitionInstalled(parsed(R"({"Name":"T","Version":"1"})")))
                    ++found;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (EcuInstallHandler* handler : seen)
        EXPECT_EQ(handler, seen.front());
    EXPECT_EQ(found.load(), 120);
    EXPECT_EQ(kelmcom::installedDefinitionPath(parsed(R"({"Name":"T","Version":"1"})")),
              kelm::String((m_definitions / "t.kyn").wstring()));
}

// The manifest's folder follows the application-data override; the definitions folder never
// does. Both are made with their parents.
TEST(EcuInstallationFolders, TheOverrideMovesOnlyTheManifest)
{
    const testsupport::TempDir temp;
    const fs::path common = temp.path() / "common" / "deep";
    const testsupport::ScopedEnv data("XDG_DATA_HOME", common.string());
    kelm::String& override = kelm::AppDataFolderOverride();
    const kelm::String saved = override;
    override = kelm::String((temp.path() / "over" / "ride").wstring());
    const kelm::String installer = kelmcom::installerDataFolder();
    const kelm::String definitions = kelmcom::definitionsFolder();
    override = saved;
    EXPECT_EQ(installer, kelm::String((temp.path() / "over" / "ride" / "KELM" / "v4_00").wstring()));
    EXPECT_TRUE(fs::is_directory(temp.path() / "over" / "ride" / "KELM" / "v4_00"));
    EXPECT_EQ(definitions, kelm::String((common / "KELM" / "KYN").wstring()));
    EXPECT_TRUE(fs::is_directory(common / "KELM" / "KYN"));
    // A bare file name lies in the folder as it is when the path is formed.
    EcuInstallation installation;
    installation.filename = L"x.kyn";
    EXPECT_EQ(installation.installedPath(), kelm::String((common / "KELM" / "KYN" / "x.kyn").wstring()));
    installation.filename = L"";
    EXPECT_TRUE(installation.installedPath().empty());
}
