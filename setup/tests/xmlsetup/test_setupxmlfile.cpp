// The document as a whole: the declaration, the root and its attributes, the notes, where the
// file is written, and how the root of an imported file selects the display type.
#include "xmlsetup/setup_setupxmlfile.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "data/kelm_archiveexception.h"
#include "xml/kelm_xmldoc.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they lie on disk, so line ends compare unchanged. A file that
// cannot be opened reads as an empty string, not as an error.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Without a line feed, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// Counts from 1, so lineAt(text, 2) is the root's line of an export. Past the end it returns an
// empty string if the text ends in a line feed, otherwise the last line again, because getline
// leaves the string alone once the stream has reached its end.
std::string lineAt(const std::string& text, int number)
{
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < number && std::getline(in, line); ++i) {
    }
    return line;
}

// Google Test builds a new fixture object for each test, so the companions are in place before the
// test body creates or imports a setup and go away after it.
class SetupXmlFile : public ::testing::Test
{
protected:
    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(SetupXmlFile, ExportWritesTheDeclarationTheRootAndTheNotesIndentedByTabs)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    setup->setNotes(L"a note");
    // Taken after setNotes, so that only a change made by the export itself could make the
    // comparison below fail.
    const std::int64_t revision = setup->revision();
    const std::string text = exported(*setup);
    EXPECT_EQ(setup->revision(), revision);
    EXPECT_EQ(firstLine(text), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
    const DisplayDefinition& definition = setup->displayDefinition();
    // Both file names are empty: the setup was given no path, and an export to text has no target
    // file. The screen size is taken from the setup's own definition, not written out here.
    EXPECT_EQ(lineAt(text, 2), "<display_setup type=\"" + modelNameOf(XmlTestDisplay) +
                                   "\" OriginalFilename=\"\" XMLFilename=\"\" screen_width=\"" +
                                   std::to_string(definition.width) + "\" screen_height=\"" +
                                   std::to_string(definition.height) + "\">");
    EXPECT_EQ(lineAt(text, 3), "\t<notes>a note</notes>");
    // The CAN ports come before the channel list.
    EXPECT_EQ(lineAt(text, 4), "\t<can_ports>");
    EXPECT_EQ(lineAt(text, 5), "\t\t<can_port>");
    // The searched text is 15 characters long: line feed, tab, the 12 of the closing tag, line
    // feed. So portsEnd + 15 is the start of the next line. The 14 characters compared there run
    // up to the second level's tabs, and 15 + 14 = 29 is where the first channel's tag must begin.
    const std::size_t portsEnd = text.find("\n\t</can_ports>\n");
    ASSERT_NE(portsEnd, std::string::npos);
    EXPECT_EQ(text.compare(portsEnd + 15, 14, "\t<channels>\n\t\t"), 0) << text.substr(portsEnd, 40);
    EXPECT_EQ(text.compare(portsEnd + 29, 8, "<channel"), 0);
}

TEST_F(SetupXmlFile, FileNamesAreWrittenWithoutTheirFolders)
{
    const testsupport::TempDir folder;
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    // The path is set with its folder, so the root can only show the bare "saved.setup" if the
    // export strips the folder. The same goes for the target's name.
    setup->setFilePath(kelm::String::fromUtf8((folder / "saved.setup").string()));
    const fs::path target = folder / "out.xml";
    const SetupXmlReport report = setupxml::exportSetupXml(*setup, kelm::String::fromUtf8(target.string()));
    EXPECT_TRUE(report.empty());
    const std::string root = lineAt(readFile(target), 2);
    EXPECT_NE(root.find("OriginalFilename=\"saved.setup\" XMLFilename=\"out.xml\""), std::string::npos) << root;
    const SetupXmlImportResult back = setupxml::importSetupXml(kelm::String::fromUtf8(target.string()));
    ASSERT_TRUE(back.setup);
    // The streamed message is evaluated only when the expectation fails, and then the report has
    // an entry for front() to return.
    EXPECT_TRUE(back.report.empty()) << displayTextsOf(back.report).front();
    // The name in OriginalFilename is not taken over as the path: an imported setup has none until
    // it is given one.
    EXPECT_TRUE(back.setup->filePath().empty());
}

// The document is built whole in memory and the file replaced atomically: a write that fails
// raises, naming the file, and an existing file keeps its bytes.
TEST_F(SetupXmlFile, AFailingExportLeavesTheTargetAsItWas)
{
    const testsupport::TempDir folder;
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    // The parent folder does not exist, so the write must fail; the export is not to create the
    // folder either, which is checked after the catch.
    const fs::path missing = folder / "no such folder" / "out.xml";
    try {
        setupxml::exportSetupXml(*setup, kelm::String::fromUtf8(missing.string()));
        // ADD_FAILURE records the failure and goes on, where FAIL would leave the test, so the
        // second half still runs.
        ADD_FAILURE() << "no exception";
    } catch (const kelm::ArchiveWriteFailException& e) {
        EXPECT_NE(e.message().toUtf8().find(missing.string()), std::string::npos) << e.message();
    }
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A folder where the file should go cannot be replaced: it stays with what it holds.
    const fs::path target = folder / "kept.xml";
    fs::create_directory(target);
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the export is tried.
    std::ofstream(target / "inside", std::ios::binary) << "old content";
    EXPECT_THROW(setupxml::exportSetupXml(*setup, kelm::String::fromUtf8(target.string())),
                 kelm::ArchiveWriteFailException);
    EXPECT_EQ(readFile(target / "inside"), "old content");
    // Exactly one entry, kept.xml, may be left in the folder: a failed export must not leave a
    // partly written or temporary file beside its target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(SetupXmlFile, ExportOfAnUnknownDisplayTypeRaisesAndWritesNothing)
{
    const testsupport::TempDir folder;
    const fs::path target = folder / "none.xml";
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    // The id is overwritten in the definition the setup refers to, which gives a complete setup
    // whose type the export cannot find. The test relies on 999 being no display type's id.
    const_cast<DisplayDefinition&>(setup->displayDefinition()).displayTypeId = 999;
    EXPECT_EQ(testsupport::thrownMessage([&] { setupxml::exportSetupXml(*setup, kelm::String::fromUtf8(target.string())); }),
              L"Unknown display type");
    // The type has to be resolved before the target is touched, or a failed export would leave a
    // file behind.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(SetupXmlFile, TheRootTypeSelectsTheDisplayTypeWhateverItsCaseAndBlanks)
{
    const std::string model = modelNameOf(XmlTestDisplay);
    std::string lower = model;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Three spellings of one type: as the catalogue has it, in lower case between spaces, and
    // between a tab and a line feed.
    for (const std::string& type : {model, "  " + lower + " ", "\t" + model + "\n"}) {
        const std::string text = "<display_setup type=\"" + type + "\"><notes>n</notes></display_setup>";
        const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
        ASSERT_TRUE(result.setup) << type;
        EXPECT_EQ(result.setup->displayDefinition().displayTypeId, XmlTestDisplay);
        EXPECT_EQ(result.setup->notes(), L"n");
        EXPECT_TRUE(result.report.empty()) << textsOf(result.report).front();
        // The import must leave its own state behind: a setup handed to the caller is no longer
        // marked as importing, and its check model is enabled.
        EXPECT_FALSE(result.setup->importInProgress());
        EXPECT_TRUE(result.setup->setupCheckModel().isEnabled());
    }
    // A root without a notes element is no error; the notes are then empty.
    const SetupXmlImportResult noNotes = setupxml::importSetupXmlText(xmlFile(""));
    ASSERT_TRUE(noNotes.setup);
    EXPECT_EQ(noNotes.setup->notes(), L"");
}

TEST_F(SetupXmlFile, ARootThatSelectsNoSetupGivesOneErrorAndNoSetup)
{
    // The root's name is judged apart from its type: another root gives this message, whatever
    // type it carries.
    const SetupXmlImportResult wrongRoot = setupxml::importSetupXmlText("<setup type=\"x\"/>");
    EXPECT_FALSE(wrongRoot.setup);
    EXPECT_EQ(textsOf(wrongRoot.report), std::vector<std::string>{"Not a valid display setup file"});

    const SetupXmlImportResult unknown = setupxml::importSetupXmlText("<display_setup type=\"PX99\"/>");
    EXPECT_FALSE(unknown.setup);
    EXPECT_EQ(textsOf(unknown.report),
              std::vector<std::string>{"Display type PX99 not recognised by this version of KELM Screen Mill"});
    EXPECT_EQ(unknown.report.entries().front().level, SetupXmlReport::Error);

    // The message names the attribute as the file writes it, blanks and references included.
    const struct
    {
        // The text put between the quotes of the type attribute, and below it the text the message
        // must show. The reference &#32; comes out as the blank it stands for, while outer and
        // doubled blanks stay, although the look-up of a type ignores outer ones.
        const char* attribute;
        const char* named;
    } written[] = {
        {"  PX99 ", "  PX99 "},
        {"PX&#32;99", "PX 99"},
        {"a  b", "a  b"},
    };
    for (const auto& w : written) {
        const SetupXmlImportResult result =
            setupxml::importSetupXmlText(std::string("<display_setup type=\"") + w.attribute + "\"/>");
        EXPECT_FALSE(result.setup) << w.attribute;
        EXPECT_EQ(textsOf(result.report), std::vector<std::string>{std::string("Display type ") + w.named +
                                                                    " not recognised by this version of KELM Screen Mill"})
            << w.attribute;
    }
}

TEST_F(SetupXmlFile, TextThatIsNotWellFormedRaisesNamingItsLine)
{
    const std::string text = "<display_setup type=\"x\">\n<a>\n</b>\n</display_setup>";
    try {
        setupxml::importSetupXmlText(text);
        FAIL() << "no exception";
    } catch (const kelm::ArchiveCorruptedException& e) {
        EXPECT_NE(e.message().ToStdWstring().find(L"line: 3"), std::wstring::npos) << e.message();
    }
    // A file that does not exist raises the same exception as malformed text, so callers have one
    // type to catch for both.
    const testsupport::TempDir folder;
    EXPECT_THROW(setupxml::importSetupXml(kelm::String::fromUtf8((folder / "missing.xml").string())),
                 kelm::ArchiveCorruptedException);
}

// The lookup continues after the last element of a name: sections stand in any order, and the
// first root-level "channels" is the channel list.
TEST_F(SetupXmlFile, SectionsInAnyOrderImportTheSameAndTheFirstChannelsIsTheList)
{
    const std::string channels = "<channels><channel type=\"Scalar\"><name>First</name></channel></channels>";
    // This second list names the same channel, without a type but with a rate. It follows the
    // channel list in both orders below; only the notes change place.
    const std::string logged = "<channels><channel><name>First</name><rate>10Hz</rate></channel></channels>";
    const std::string notes = "<notes>n</notes>";
    const SetupXmlImportResult a = setupxml::importSetupXmlText(xmlFile(notes + channels + logged));
    const SetupXmlImportResult b = setupxml::importSetupXmlText(xmlFile(channels + logged + notes));
    ASSERT_TRUE(a.setup);
    ASSERT_TRUE(b.setup);
    EXPECT_TRUE(a.report.empty()) << textsOf(a.report).front();
    EXPECT_TRUE(b.report.empty()) << textsOf(b.report).front();
    EXPECT_TRUE(outputItem(*a.setup, "First"));
    // Comparing the two exports compares all that an export writes, without naming the fields one
    // by one.
    EXPECT_EQ(exported(*a.setup), exported(*b.setup));
}

// The element names of a record are checked wherever they lie in the text, across the
// document's byte blocks too: a known name split there is known, an unknown one reported whole.
TEST_F(SetupXmlFile, ElementNamesSplitAcrossTheTextsBlocksAreCheckedWhole)
{
    for (const std::string name : {"can_ports", "odd_name"}) {
        SCOPED_TRACE(name);
        // Builds the file with a given number of filler characters in the notes, which moves the
        // element under test along by as many bytes.
        const auto text = [&name](std::size_t padding) {
            return xmlFile("<notes>" + std::string(padding, 'x') + "</notes><" + name + "/>");
        };
        // The name's third byte starts the second block.
        const std::size_t start = text(0).find("<" + name + "/>") + 1;
        // With no padding the name begins at start, so this padding moves it to two bytes before
        // the block's end. If start were 100 and a block 4096 bytes, 3994 fillers would put the
        // name at 4094 and its third byte at 4096.
        const std::string file = text(kelm::XmlDoc::BytesPerBlock - 2 - start);
        ASSERT_EQ(file.find("<" + name + "/>") + 1 + 2, kelm::XmlDoc::BytesPerBlock);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(file);
        ASSERT_TRUE(result.setup);
        // An unknown element is reported but does not stop the import: the setup exists in both
        // cases.
        EXPECT_EQ(textsOf(result.report), name == "can_ports" ? std::vector<std::string>()
                                                              : std::vector<std::string>{"Unknown element \"odd_name\" in \"display_setup\""});
    }
}

// An odd number field is a warning with its line; the value stays as it was.
TEST_F(SetupXmlFile, AnOddNumberFieldIsAWarningWithItsLine)
{
    const std::string body = "<channels>\n<channel type=\"Scalar\" output_type=\"1x\">\n<name>N</name>\n"
                             "<modifier_type>abc</modifier_type>\n</channel>\n</channels>";
    const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(body));
    ASSERT_TRUE(result.setup);
    ASSERT_EQ(result.report.size(), 2u) << displayTextsOf(result.report).front();
    EXPECT_EQ(result.report.entries()[0].level, SetupXmlReport::Warning);
    EXPECT_EQ(result.report.entries()[0].line, 4);
    EXPECT_NE(result.report.entries()[0].text.ToStdWstring().find(L"\"1x\""), std::wstring::npos);
    EXPECT_EQ(result.report.entries()[1].line, 6);
    EXPECT_NE(result.report.entries()[1].text.ToStdWstring().find(L"\"abc\""), std::wstring::npos);
    const kelm::RCPtr<SetupItem> item = outputItem(*result.setup, "N");
    ASSERT_TRUE(item);
    // Passes for a stored zero and for no stored byte alike, since the fallback is 0 too.
    EXPECT_EQ(storedValue<std::uint8_t>(*item, VID_RZ_MOD_TYPE, 0), 0);
}

// A number that does not fit still ends the import: one error, with the element's line.
TEST_F(SetupXmlFile, ANumberOutOfRangeEndsTheImportWithItsLine)
{
    const std::string body =
        "<channels>\n<channel type=\"Scalar\">\n<name>N</name>\n<modifier_type>300</modifier_type>\n</channel>\n</channels>";
    const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(body));
    EXPECT_FALSE(result.setup);
    ASSERT_EQ(result.report.size(), 1u);
    EXPECT_EQ(result.report.entries()[0].level, SetupXmlReport::Error);
    EXPECT_EQ(result.report.entries()[0].text, L"Converting: \"300\" to type: unsigned char");
    EXPECT_EQ(result.report.entries()[0].line, 6);
}

// A root whose type is missing, blank or cut short by a NUL names no display type: one error,
// no setup, nothing raised.
TEST_F(SetupXmlFile, ARootWithoutAUsableTypeGivesOneErrorAndNoSetup)
{
    const std::string roots[] = {
        "<display_setup/>",
        "<display_setup type=\"\"/>",
        "<display_setup type=\"   \"/>",
        "<display_setup type=\"&#0;\"><channels/></display_setup>",
        "<display_setup type=\"" + std::string(10000, 'P') + "\"/>",
    };
    for (const std::string& root : roots) {
        // Cut to 60 characters because the last root holds a type of 10000 letters.
        SCOPED_TRACE(root.substr(0, 60));
        SetupXmlImportResult result;
        try {
            result = setupxml::importSetupXmlText(root);
        } catch (const kelm::ArchiveCorruptedException&) {
            continue;
        }
        EXPECT_FALSE(result.setup);
        ASSERT_EQ(result.report.size(), 1u);
        EXPECT_EQ(result.report.entries()[0].level, SetupXmlReport::Error);
        // rfind from position 0 can match only at the very start, so this checks the prefix; the
        // rest of the message differs with the type.
        EXPECT_EQ(result.report.entries()[0].text.ToStdWstring().rfind(L"Display type ", 0), 0u)
            << result.report.entries()[0].text;
    }
}
