/*
 * Checks tag handling from the bottom up: the rules for names, the semicolon-separated lists that
 * pages carry, the XML files of definitions, and the model that merges an all-users file, a
 * per-user file and the setup's own definitions. Defining or deleting through that model can touch
 * two stores, the setup with its undo history and the per-user file on disk. Undo reverts only the
 * setup, so the tests look at both. In the fixture, files a test needs are written before open()
 * builds the model on them.
 */
#include "screens/test_screenfixture.h"

#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "screens/setup_tagdefinitions.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

#include "testsupport.h"
#include "testsupport_kelm.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kelm::String;

// Spaces may lead or stand inside a name, but a name of nothing but spaces is refused like an
// empty one. The length limit is 32, counted in UTF-16 units.
TEST(TagNames, ValidNamesKeepTheCharacterAndLengthRules)
{
    const struct
    {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"Race day", true},
        {L"R2.0_final+", true},
        {std::wstring(32, L'x'), true},
        {L" lead", true},
        {std::wstring(33, L'x'), false},
        {L"a;b", false},
        {L"a,b", false},
        {L"a/b", false},
        {L"Track#", false},
        {L"   ", false},
        {L"", false},
        // A character beyond the BMP is two UTF-16 units: 31 + 2 is too long.
        {std::wstring(31, L'x') + L"\U0001D400", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidTagName(String(c.name)), c.valid) << String(c.name).toUtf8();

    // Letters are what the character type of the locale calls letters, as the program runs
    // with the user's locale.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // setlocale returns null and changes nothing where the system has no C.UTF-8, so the checks
    // are skipped there. The earlier name was copied into a string because a later setlocale call
    // may overwrite the buffer it came from.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        EXPECT_TRUE(isValidTagName(String(L"\u00e9t\u00e9")));
        // The middle dot U+00B7 is no letter, so one such character spoils a name whose letters
        // pass.
        EXPECT_FALSE(isValidTagName(String(L"\u00e9t\u00e9\u00b7")));
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

// An element must match between separators: in "ab;a" the "a" at 0 only begins "ab", so the match
// is at 3. Removal takes the first match together with the semicolon after it, never the one
// before: "a;b;c" without b is "a;c", but "a;b" without b is "a;". Later duplicates stay, and an
// empty name matches nothing, not even the empty element in "a;;b".
TEST(TagLists, ElementsAreFoundAndRemovedWhole)
{
    const struct
    {
        const wchar_t* list;
        const wchar_t* name;
        int first;   // -1: not found
        const wchar_t* removed;
    } cases[] = {
        {L"ab;a", L"a", 3, L"ab;"},
        {L"xab;yz", L"ab", -1, L"xab;yz"},
        {L"ab", L"ab", 0, L""},
        {L"a;b;c", L"b", 2, L"a;c"},
        {L"a;b", L"b", 2, L"a;"},
        {L"a", L"a", 0, L""},
        {L";;a;", L"a", 2, L";;"},
        {L"aa;a;a", L"a", 3, L"aa;a"},
        {L"", L"a", -1, L""},
        {L"a;;b", L"", -1, L"a;;b"},
    };
    for (const auto& c : cases) {
        const auto found = findTagInList(String(c.list), String(c.name));
        // first is the match's offset in the list; -1 stands for no match, as no offset can be
        // negative.
        EXPECT_EQ(found ? static_cast<int>(found->first) : -1, c.first) << String(c.list).toUtf8();
        EXPECT_EQ(listHasTag(String(c.list), String(c.name)), c.first >= 0);
        String list(c.list);
        // The result tells whether something was removed; on false the list must come back
        // unchanged.
        EXPECT_EQ(removeTagFromList(list, String(c.name)), c.first >= 0);
        EXPECT_EQ(list, String(c.removed)) << String(c.list).toUtf8();
    }
}

// Gives the names in the order the file lists them, without sorting or dropping repeats, so the
// comparisons also fix the position of an added tag.
std::vector<std::string> namesOf(const TagDefinitionsFile& file)
{
    std::vector<std::string> names;
    file.forEachTag([&names](const TagDefinitionData& tag) { names.push_back(tag.name.toUtf8()); });
    return names;
}

TEST(TagDefinitionsFiles, LoadKeepsWhatItDoesNotKnowAndRefusesOtherDocuments)
{
    const testsupport::TempDir dir;
    const String path((dir / "tags.xml").wstring());

    // A missing file is an empty document, and nothing is written.
    auto missing = TagDefinitionsFile::load(path);
    EXPECT_TRUE(namesOf(*missing).empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "tags.xml"));

    testsupport::writeFile(dir / "tags.xml", "<?xml version=\"1.0\"?><tags version=\"2\"><note>keep</note>"
                                             "<tag name=\"Track\" colour=\"red\"/><tag/><tag name=\"Track\"/>"
                                             "<tag name=\"bad;name\"/><tag name=\"x &amp; &lt;y&gt;\"/></tags>");
    auto file = TagDefinitionsFile::load(path);
    // Names are listed as written, duplicates and broken names included.
    EXPECT_EQ(namesOf(*file), (std::vector<std::string>{"Track", "", "Track", "bad;name", "x & <y>"}));
    // Track is already in the file, so this adds no third element. Race day is new and goes to the
    // end, as the names read back below show.
    file->addTag(String(L"Track"));
    file->addTag(String(L"Race day"));
    file->removeTag(String(L"bad;name"));
    file->save(path);
    const std::string saved = testsupport::readFile(dir / "tags.xml");
    EXPECT_NE(saved.find("<note>keep</note>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("version=\"2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("colour=\"red\""), std::string::npos) << saved;
    EXPECT_EQ(namesOf(*TagDefinitionsFile::load(path)), (std::vector<std::string>{"Track", "", "Track", "x & <y>", "Race day"}));

    // The first two inputs are not well-formed XML; the last two parse but have another root,
    // which gets its own message. Both messages end with the path.
    const struct
    {
        const char* bytes;
        const wchar_t* message;
    } refused[] = {
        {"<tags><tag name=\"a\"></tags>", L"Failed to load tag definitions file: "},
        {"not xml at all", L"Failed to load tag definitions file: "},
        {"<labels><tag name=\"a\"/></labels>", L"Tag definitions file does not contain a root <tags> element: "},
        {"<other/>", L"Tag definitions file does not contain a root <tags> element: "},
    };
    for (const auto& r : refused) {
        testsupport::writeFile(dir / "tags.xml", r.bytes);
        EXPECT_EQ(testsupport::thrownMessage([&] { TagDefinitionsFile::load(path); }), String(r.message) + path)
            << r.bytes;
    }
}

// Pages p1, p2, p3 with tag lists; the all-users and per-user files in a folder of the test.
class TagDefinitionsTest : public screentest::ScreenFixture
{
protected:
    void SetUp() override { build({1, 2, 3}); }
    void TearDown() override
    {
        // The model was built on *m_model, so it has to go before the base fixture takes its parts
        // down.
        m_tags.reset();
        ScreenFixture::TearDown();
    }

    String commonPath() const { return String((m_dir / "common.xml").wstring()); }
    String userPath() const { return String((m_dir / "user.xml").wstring()); }
    // Each argument is what goes inside the root element, so an empty string gives a valid file
    // without definitions.
    void writeFiles(const std::string& common, const std::string& user)
    {
        testsupport::writeFile(m_dir / "common.xml", "<tags>" + common + "</tags>");
        testsupport::writeFile(m_dir / "user.xml", "<tags>" + user + "</tags>");
    }
    void setTags(std::uint16_t page, const char* text)
    {
        edit([&] { m_screen->page(page)->setUtf8(VID_TAGS, text); });
    }
    std::string tagsOf(std::uint16_t page) { return m_screen->page(page)->getString(VID_TAGS).toUtf8(); }
    // Defines a tag in the setup alone. TagDefinitionsModel::defineTag would write the per-user
    // file too, and a name known only to the setup could not be arranged.
    void defineInSetup(const wchar_t* name)
    {
        SetupTagDefinitionsModel setupTags(m_model->rootItem()->childGroup(TID_TAG, true));
        setupTags.defineTag(String(name));
    }
    // The reference is good until the next open() or TearDown, which destroy the model it points
    // to.
    TagDefinitionsModel& open()
    {
        m_tags = std::make_unique<TagDefinitionsModel>(*m_model, commonPath(), userPath());
        return *m_tags;
    }
    std::vector<std::pair<std::string, int>> rowsOf() const
    {
        std::vector<std::pair<std::string, int>> rows;
        for (const TagDefinition& row : m_tags->rows())
            rows.emplace_back(row.name.toUtf8(), row.sources);
        return rows;
    }
    // Reads the file from disk anew, so it shows what was really saved and not what the open model
    // remembers.
    std::vector<std::string> userNames() const { return namesOf(*TagDefinitionsFile::load(userPath())); }
    // Needs at least one step before the undo position, as the index is that position minus one.
    std::string lastStep() const { return m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(); }

    testsupport::TempDir m_dir;
    std::unique_ptr<TagDefinitionsModel> m_tags;
};

TEST_F(TagDefinitionsTest, TheThreeSourcesMergeAndDeletionsTouchOnlyTheirOwn)
{
    writeFiles("<tag name=\"A\"/>", "<tag name=\"B\"/>");
    defineInSetup(L"B");
    defineInSetup(L"C");
    setTags(1, "B;C");
    setTags(2, "xB;B");
    setTags(3, "C");
    TagDefinitionsModel& tags = open();
    using Rows = std::vector<std::pair<std::string, int>>;
    // The number is a mask of sources: 1 for the per-user file, 2 for the setup. B is in both and
    // gives 3, C gives 2, and A gives 0 because the all-users file adds no bit.
    EXPECT_EQ(rowsOf(), (Rows{{"A", 0}, {"B", 3}, {"C", 2}}));
    EXPECT_TRUE(tags.isDefined(String(L"A")));
    EXPECT_FALSE(tags.isDefined(String(L"a")));
    EXPECT_EQ(tags.nameAt(1), String(L"B"));
    EXPECT_EQ(tags.nameAt(3), String());
    EXPECT_EQ(tags.nameAt(-1), String());

    std::vector<String> users;
    EXPECT_TRUE(tags.isTagUsed(String(L"B"), &users));
    // Pages 1 and 2 carry B; the "xB" on page 2 is another tag and does not count.
    EXPECT_EQ(users.size(), 2u);
    EXPECT_FALSE(tags.isTagUsed(String(L"A")));
    EXPECT_FALSE(tags.isTagUsed(String()));

    // Only the all-users file defines A: nothing changes, nothing is written.
    const std::uint32_t steps = m_history->undoPosition();
    tags.deleteTag(String(L"A"));
    EXPECT_EQ(rowsOf(), (Rows{{"A", 0}, {"B", 3}, {"C", 2}}));
    EXPECT_EQ(m_history->undoPosition(), steps);

    // B leaves the per-user file, the setup and the lists of pages 1 and 2, yet the history grows
    // by one step only, so a single undo restores all of the setup's part.
    tags.deleteTag(String(L"B"));
    EXPECT_EQ(rowsOf(), (Rows{{"A", 0}, {"C", 2}}));
    EXPECT_EQ(tagsOf(1), "C");
    EXPECT_EQ(tagsOf(2), "xB;");
    EXPECT_TRUE(userNames().empty());
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Delete tag \"B\"");

    // Undoing brings back the definition and every item's list; the per-user file stays as saved.
    m_history->undo();
    // B comes back as 2, not 3: the setup's definition is restored, while the file was already
    // saved without it.
    EXPECT_EQ(rowsOf(), (Rows{{"A", 0}, {"B", 2}, {"C", 2}}));
    EXPECT_EQ(tagsOf(1), "B;C");
    EXPECT_EQ(tagsOf(2), "xB;B");

    tags.deleteTag(String(L"C"));
    EXPECT_EQ(rowsOf(), (Rows{{"A", 0}, {"B", 2}}));
    EXPECT_EQ(tagsOf(1), "B;");
    EXPECT_EQ(tagsOf(3), "");
}

TEST_F(TagDefinitionsTest, DefiningWritesTheSetupAndTheUserFile)
{
    // No per-user file yet: the first definition creates it.
    testsupport::writeFile(m_dir / "common.xml", "<tags/>");
    TagDefinitionsModel& tags = open();
    EXPECT_TRUE(tags.rows().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "user.xml"));

    // The name is checked before anything is stored, so a refused one does not even create the
    // file.
    EXPECT_EQ(testsupport::thrownMessage([&] { tags.defineTag(String(L"Race#1")); }), L"Invalid tag name \"Race#1\"");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "user.xml"));

    const std::uint32_t steps = m_history->undoPosition();
    tags.defineTag(String(L"Race day"));
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Define Tag: Race day");
    EXPECT_EQ(userNames(), std::vector<std::string>{"Race day"});
    const std::string text = testsupport::readFile(m_dir / "user.xml");
    EXPECT_NE(text.find("<tags>"), std::string::npos) << text;
    EXPECT_EQ(tags.find(String(L"Race day"))->second, TagDefinition::FromUserFile | TagDefinition::FromSetup);

    // Undo takes the setup's definition away; the per-user file keeps the name.
    m_history->undo();
    EXPECT_EQ(tags.find(String(L"Race day"))->second, TagDefinition::FromUserFile);
    m_history->redo();
    EXPECT_EQ(tags.find(String(L"Race day"))->second, TagDefinition::FromUserFile | TagDefinition::FromSetup);
}

TEST_F(TagDefinitionsTest, UnknownContentOfTheUserFileSurvivesADefinition)
{
    writeFiles("", "<tag name=\"Old\" by=\"me\"/><group><tag name=\"Inner\"/></group>");
    TagDefinitionsModel& tags = open();
    // Only tags directly under the root are definitions; one nested in another element is ignored
    // but must survive the next save.
    EXPECT_FALSE(tags.isDefined(String(L"Inner")));
    tags.defineTag(String(L"New"));
    const std::string text = testsupport::readFile(m_dir / "user.xml");
    EXPECT_NE(text.find("by=\"me\""), std::string::npos) << text;
    EXPECT_NE(text.find("Inner"), std::string::npos) << text;
    EXPECT_EQ(userNames(), (std::vector<std::string>{"Old", "New"}));
}

TEST_F(TagDefinitionsTest, AFailedSaveRaisesAndKeepsTheOldFileAndTheSetupStep)
{
    // Root may write to a folder whatever its mode, so the save would not fail for it. When the
    // helper returns true, the rest is skipped in this process.
    if (testsupport::rerunUnprivileged())
        return;
    writeFiles("", "<tag name=\"Old\"/>");
    const std::string before = testsupport::readFile(m_dir / "user.xml");
    TagDefinitionsModel& tags = open();
    // Mode 0555 stops entries from being created or replaced in the folder. It is set after open()
    // and put back right after the call, so that the folder can be cleared later.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0555), 0);
    const std::uint32_t steps = m_history->undoPosition();
    EXPECT_THROW(tags.defineTag(String(L"New")), kelm::Exception);
    ::chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(testsupport::readFile(m_dir / "user.xml"), before);
    // The setup is changed before the file is saved, and a failed save does not take that step
    // back.
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Define Tag: New");
    // No half-written or temporary file may stay behind beside the two originals.
    EXPECT_EQ(testsupport::folderEntries(m_dir.path()), (std::vector<std::string>{"common.xml", "user.xml"}));
}

// The setup model makes the merged definitions while it initialises; a broken per-user file
// fails the opening.
TEST(TagDefinitionsCompanion, AUserFileWithAnotherRootFailsTheSetupsInitialisation)
{
    // Restores the factories from a destructor because a failed ASSERT returns early and an
    // exception may leave the test; code at the end would then be missed.
    struct Restore
    {
        SetupCompanionFactories saved = setupCompanionFactories();
        ~Restore() { setupCompanionFactories() = saved; }
    } restore;
    // The leading :: is needed: inside a test body plain Setup would find a member that
    // googletest's Test class declares to catch the misspelling of SetUp.
    setupCompanionFactories().tagDefinitions = [](::Setup& setup) { return std::make_unique<TagDefinitionsModel>(setup); };
    const testsupport::TempDir dir;
    const String path((dir / "labels.px76.ksm").wstring());
    {
        Obsidia5::Session session;
        OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
        const std::uint16_t displayType = 1;
        const std::int32_t compatibility = 1;
        OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
        OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
        ASSERT_EQ(session.saveToFile(path.toStdWString()), OB5_OK);
    }
    // This model gets no paths of its own, so the file lies at the program's per-user location and
    // not in dir; the test has to remove it itself.
    const std::filesystem::path userFile(userTagsFilePath().ToStdWstring());
    testsupport::writeFile(userFile, "<labels><tag name=\"a\"/></labels>");
    EXPECT_EQ(testsupport::thrownMessage([&] { openSetupModel(path); }),
              L"Tag definitions file does not contain a root <tags> element: " + userTagsFilePath());

    // The same setup opens once the root is right, which shows that the per-user file alone caused
    // the failure.
    testsupport::writeFile(userFile, "<tags><tag name=\"Mine\"/></tags>");
    auto model = openSetupModel(path);
    EXPECT_TRUE(tagDefinitionsOf(*model).isDefined(String(L"Mine")));
    std::filesystem::remove(userFile);
}

} // namespace
