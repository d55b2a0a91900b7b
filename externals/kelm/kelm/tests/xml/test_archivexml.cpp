/*
 * Drives kelm::ArchiveXml through files, strings and streams and compares exact output, values
 * read back and the errors raised. Many tests push a Record through its one serialize method,
 * which writes or reads according to the archive's mode; savedText and loadedRecord wrap that for
 * text in memory. Other tests call the begin and end operations by hand to pin down how the
 * current position moves. For files the order matters: constructing a saving archive leaves the
 * target as it was, and only close, or the destructor in its place, puts the new content there.
 */
#include "xml/kelm_archivexml.h"

#include "data/kelm_archiveexception.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexmldoc.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::String;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

using Names = std::vector<std::string>;

// The text's UTF-16 bytes (characters of the Basic Multilingual Plane only).
std::string utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (const wchar_t c : text) {
        // Splits the low 16 bits into two bytes: 0x4E2D gives 2D and 4E, stored as 2D 4E for
        // little endian and 4E 2D for big endian.
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>((c >> 8) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

String pathOf(const fs::path& path)
{
    return kelm::pathFromFs(path);
}

// A settings-like record: an element with an attribute, a text child and a list.
struct Record
{
    int number = 0;
    String name;
    std::vector<String> items;

    // Serves both directions: the archive passed in decides whether the fields are written or
    // filled. The order of the calls is the order of the elements in the saved text.
    void serialize(Archive& archive)
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"record"));
        archive.serializeAttribute(L"number", number);
        archive.serializeChild(L"name", name);
        // Declared after the outer scope and so destroyed before it, which ends "items" before
        // "record".
        kelm::ArchiveElementScope list(archive, archive.beginElement(L"items"));
        archive.serializeSequence(items);
    }
};

// Takes the record by value because serialize is not const and binds the fields by reference;
// callers can then pass a braced temporary. The text comes without line breaks, so tests can
// search for runs of elements.
String savedText(Record record)
{
    ArchiveXml archive(Archive::Save);
    record.serialize(archive);
    String text;
    archive.toString(text, false);
    return text;
}

Record loadedRecord(const String& text)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(text);
    Record record;
    // A number that a stored record would not hold by default, so a missing attribute (-1 stays)
    // can be told from a stored 0.
    record.number = -1;
    record.serialize(archive);
    return record;
}

} // namespace

TEST(ArchiveXml, SavesOverAFileOnlyWhenClosed)
{
    const testsupport::TempDir dir;
    writeFile(dir / "settings.xml", "old and complete");
    // Owner-only access differs from the 0644 a new file gets under the usual umask, so a
    // replacement that lost the old mode would show below.
    ASSERT_EQ(::chmod((dir / "settings.xml").c_str(), 0600), 0);
    {
        ArchiveXml archive(pathOf(dir / "settings.xml"), Archive::Save);
        Record record{5, L"n", {L"a"}};
        record.serialize(archive);
        // The whole record has been serialized by now, yet the target must still hold its old
        // bytes.
        EXPECT_EQ(readFile(dir / "settings.xml"), "old and complete");
        archive.close();
        EXPECT_EQ(readFile(dir / "settings.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><record number=\"5\"><name>n</name>"
                  "<items length=\"1\"><item>a</item></items></record>");
        // Any temporary file used for the save must be gone once close returns.
        EXPECT_EQ(folderEntries(dir.path()), Names{"settings.xml"});
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "settings.xml").c_str(), &st), 0);
    // The mask drops the file type bits that stat reports next to the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Without close the destructor writes.
    {
        ArchiveXml archive(pathOf(dir / "settings.xml"), Archive::Save);
        Record{6, L"m", {}}.serialize(archive);
    }
    // The block's end ran the destructor, so the file now holds the second record; the 5 from the
    // first save would mean that nothing was written.
    EXPECT_EQ(loadedRecord(String::fromUtf8(readFile(dir / "settings.xml"))).number, 6);
}

// An exception that leaves the archive's scope half-way through a save writes nothing: the
// target keeps its old content and no temporary file stays behind. An archive made while
// another exception is already in flight still writes when its own scope ends normally.
TEST(ArchiveXml, AnExceptionLeavingTheScopeWritesNothing)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f.xml", "old");
    try {
        ArchiveXml archive(pathOf(dir / "f.xml"), Archive::Save);
        // Left open on purpose: the throw finds the archive with an unfinished element.
        archive.beginElement(L"record");
        throw std::runtime_error("half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(dir / "f.xml"), "old");
    EXPECT_EQ(folderEntries(dir.path()), Names{"f.xml"});

    // Its destructor saves while the runtime_error is unwinding the stack. An archive that asked
    // only whether any exception is in flight would skip this save; what counts is an exception
    // raised after the archive was made.
    struct SavesWhileUnwinding
    {
        fs::path target;
        ~SavesWhileUnwinding()
        {
            ArchiveXml archive(pathOf(target), Archive::Save);
            Record{3, L"u", {}}.serialize(archive);
        }
    };
    try {
        const SavesWhileUnwinding saver{dir / "f.xml"};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(loadedRecord(String::fromUtf8(readFile(dir / "f.xml"))).number, 3);
}

TEST(ArchiveXml, AFailedRenameThrowsAndKeepsTheOldFile)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f.xml", "old");
    // The temporary file must exist from construction on, because the loop below looks for it
    // before close is called.
    ArchiveXml archive(pathOf(dir / "f.xml"), Archive::Save);
    Record{1, L"x", {}}.serialize(archive);
    // The temporary file vanishes under the archive, so only the final rename can fail.
    for (const std::string& name : folderEntries(dir.path()))
        if (name != "f.xml")
            fs::remove(dir / name);
    try {
        archive.close();
        ADD_FAILURE() << "no exception";
    } catch (const kelm::ArchiveWriteFailException& e) {
        // The message has to name the target the caller asked for, not the temporary file.
        EXPECT_NE(e.message().find(pathOf(dir / "f.xml")), String::npos) << e.message();
    }
    EXPECT_EQ(readFile(dir / "f.xml"), "old");
    EXPECT_EQ(folderEntries(dir.path()), Names{"f.xml"});
    archive.close();   // a second close does nothing
}

TEST(ArchiveXml, DestructorReportsAFailedSaveThroughTheWarningSignal)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f.xml", "old");
    // Declared outside the block so that it outlives the archive, whose destructor calls the
    // listener that appends to it.
    std::vector<String> warnings;
    {
        ArchiveXml archive(pathOf(dir / "f.xml"), Archive::Save);
        archive.warningSignal().connect([&warnings](const String& text) { warnings.push_back(text); });
        // Removing the temporary file makes the save in the destructor fail. A destructor cannot
        // usefully throw, so the warning signal is the only way the failure shows here.
        for (const std::string& name : folderEntries(dir.path()))
            if (name != "f.xml")
                fs::remove(dir / name);
    }
    EXPECT_EQ(warnings, std::vector<String>{L"Failed to write to \"" + pathOf(dir / "f.xml") + L"\")"});
    EXPECT_EQ(readFile(dir / "f.xml"), "old");
}

TEST(ArchiveXml, OpeningFailuresNameThePathAndCreateNothing)
{
    const testsupport::TempDir dir;
    // The parent folder does not exist, so opening fails for writing and for reading alike.
    const String target = pathOf(dir / "missing" / "f.xml");
    EXPECT_EQ(testsupport::thrownMessage([&] { ArchiveXml archive(target, Archive::Save); }),
              L"Failed to open \"" + target + L"\" for writing. Win32 last error: No such file or directory");
    // Shows that the missing parent folder is not created as a side effect either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_THROW(ArchiveXml(target, Archive::Save), kelm::ArchiveInvalidFileException);
    EXPECT_THROW(ArchiveXml(target, Archive::Load), kelm::ArchiveInvalidFileException);
    EXPECT_EQ(testsupport::thrownMessage([&] { ArchiveXml archive(target, Archive::Load); }),
              L"Failed to open \"" + target + L"\" for reading");
}

TEST(ArchiveXml, LoadsByMarkAndDeclaration)
{
    const testsupport::TempDir dir;
    // The expected name is the same whatever the encoding. Without a mark or declaration C3 A9 is
    // read as UTF-8; the ISO-8859-1 declaration makes the single byte E9 the same letter. The
    // marks EF BB BF, FF FE and FE FF select UTF-8, UTF-16 little endian and UTF-16 big endian. In
    // the last case the external DTD is not loaded, so the reference stays as text.
    struct Case
    {
        std::string bytes;
        const wchar_t* name;
    } cases[] = {
        {"<record><name>caf\xC3\xA9</name></record>", L"caf\u00E9"},
        {"\xEF\xBB\xBF<record><name>caf\xC3\xA9</name></record>", L"caf\u00E9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><record><name>caf\xE9</name></record>", L"caf\u00E9"},
        {"\xFF\xFE" + utf16(L"<record><name>\u00E9\u4E2D</name></record>", false), L"\u00E9\u4E2D"},
        {"\xFE\xFF" + utf16(L"<record><name>\u00E9\u4E2D</name></record>", true), L"\u00E9\u4E2D"},
        {"<!DOCTYPE record SYSTEM \"file:///etc/passwd\"><record><name>&xxe;</name></record>", L"&xxe;"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "in.xml", c.bytes);
        ArchiveXml archive(pathOf(dir / "in.xml"), Archive::Load);
        Record record;
        record.serialize(archive);
        EXPECT_EQ(record.name, c.name) << c.bytes;
    }
}

TEST(ArchiveXml, MalformedFilesGiveTypedErrorsWithThePath)
{
    const testsupport::TempDir dir;
    const String path = pathOf(dir / "bad.xml");
    // The case with NUL bytes gives its length of 8, since a plain literal would end at the first
    // NUL. Its FF FE 00 00 is the UTF-32 little endian mark, which begins with the UTF-16 one, so
    // the longer mark has to be recognized first.
    struct Case
    {
        std::string bytes;
        const wchar_t* start;
        // True when the error must be an ArchiveCorruptedException, false when it must be some
        // other ArchiveException.
        bool corrupted;
    } cases[] = {
        {"<record><name></record>", L"Corrupted XML Archive:\n\n\"", true},
        {"<record><name>", L"Corrupted XML Archive:\n\n\"", true},
        {"junk", L"Corrupted XML Archive:\n\n\"", true},
        {std::string("\xFF\xFE\0\0<\0\0\0", 8), L"Unhandled codepage\n", false},
        {"<!DOCTYPE r [<!ENTITY x \"y\">]><r/>", L"Corrupted XML Archive:\n\n\"", true},
    };
    for (const Case& c : cases) {
        writeFile(dir / "bad.xml", c.bytes);
        try {
            // The constructor already parses the file, so the error is due here and not at the
            // first read.
            ArchiveXml archive(path, Archive::Load);
            ADD_FAILURE() << "no exception for " << c.bytes;
        } catch (const kelm::ArchiveException& e) {
            EXPECT_TRUE(e.message().startsWith(c.start)) << e.message();
            EXPECT_NE(e.message().find(path), String::npos) << e.message();
            // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, which
            // lets one comparison cover both kinds of error.
            EXPECT_EQ(dynamic_cast<const kelm::ArchiveCorruptedException*>(&e) != nullptr, c.corrupted) << c.bytes;
        }
    }
    // Text parsed from memory has no path to name but raises the same type.
    EXPECT_THROW(loadedRecord(L"<record>"), kelm::ArchiveCorruptedException);
}

TEST(ArchiveXml, MissingElementsLeaveValuesAndPairWithTheirEnds)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(L"<r><a>1</a><c><d>4</d></c><a>2</a></r>");
    ASSERT_TRUE(archive.beginElement(L"r"));
    int value = 7;
    // A failed serializeChild needs no endElement, unlike the failed beginElement calls below.
    EXPECT_FALSE(archive.serializeChild(L"b", value));
    EXPECT_EQ(value, 7);
    // Inside a missing element every element is missing, and the ends restore the position.
    EXPECT_FALSE(archive.beginElement(L"b"));
    // "r" does have an "a", but the search starts inside the missing "b" and so finds nothing.
    EXPECT_FALSE(archive.beginElement(L"a"));
    String kept = L"kept";
    archive.read(kept);
    EXPECT_EQ(kept, L"kept");
    // One end for each beginElement, found or not. With one too few the archive would still be
    // inside the missing "b" and the next read of "a" would fail.
    archive.endElement();
    archive.endElement();
    EXPECT_TRUE(archive.serializeChild(L"a", value));
    EXPECT_EQ(value, 1);
    int inner = 0;
    ASSERT_TRUE(archive.beginElement(L"c"));
    EXPECT_TRUE(archive.serializeChild(L"d", inner));
    archive.endElement();
    EXPECT_EQ(inner, 4);
    // Entering "c" in between does not disturb the place kept for "a": the first read took 1, this
    // one takes the later 2, and a third finds none.
    EXPECT_TRUE(archive.serializeChild(L"a", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(archive.serializeChild(L"a", value));
    // Asks only whether such an element is present, so it is true although "c" was already
    // entered.
    EXPECT_TRUE(archive.hasElement(L"c"));
    EXPECT_EQ(archive.currentElementName(), L"r");
    archive.endElement();
}

TEST(ArchiveXml, WalksChildNodesOfAnyKind)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(L"<r><a/>text<b/></r>");
    ASSERT_TRUE(archive.beginElement(L"r"));
    std::vector<String> seen;
    // Each entered child is ended before the step to its sibling. The enterNextChild that fails at
    // the end opens nothing, so the loop leaves the archive in "r".
    for (bool entered = archive.enterFirstChild(); entered; entered = archive.enterNextChild()) {
        seen.push_back(archive.currentElementName());
        archive.endElement();
    }
    // The text node between the elements is visited too and has an empty name.
    EXPECT_EQ(seen, (std::vector<String>{L"a", L"", L"b"}));
    // The walk above has already entered this element, yet it is still found by name.
    ASSERT_TRUE(archive.beginElement(L"a"));
    EXPECT_FALSE(archive.enterFirstChild());
    // Ends the missing child that the failed enterFirstChild opened; the next call ends "a"
    // itself.
    archive.endElement();
    archive.endElement();
    EXPECT_EQ(archive.currentElementName(), L"r");
}

TEST(ArchiveXml, StructureRulesWhenSaving)
{
    ArchiveXml archive(Archive::Save);
    ASSERT_TRUE(archive.beginElement(L"r"));
    ASSERT_TRUE(archive.beginAttribute(L"at"));
    EXPECT_EQ(testsupport::thrownMessage([&] { archive.beginElement(L"child"); }),
              L"Attribute 'at' may not have children");
    // The refused child opened nothing, so a single call closes the attribute. The refused nested
    // CDATA section below works the same way.
    archive.endAttribute();
    ASSERT_TRUE(archive.beginCData());
    EXPECT_EQ(testsupport::thrownMessage([&] { archive.beginCData(); }), L"CDATA sections may not be nested.");
    // A CDATA section cannot contain its own end marker, so the marker is split: the first section
    // ends after "x]]" and a second begins with ">", where the next write continues.
    archive.write(String(L"x]]>"));
    archive.write(String(L"y"));
    archive.endCData();
    // Two writes make two text nodes. They run together as "t1t2" without line breaks and stand on
    // separate lines with them.
    archive.write(String(L"t1"));
    archive.write(String(L"t2"));
    archive.endElement();
    String text;
    archive.toString(text, false);
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
                    L"<r><![CDATA[x]]]]><![CDATA[>y]]>t1t2</r>");
    archive.setNewlines(true);
    // The false argument wins over the setting made just before, so the text stays on one line.
    archive.toString(text, false);
    EXPECT_EQ(text.find(L'\n'), String::npos);
    archive.toString(text, true);
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<r>\n"
                    L"<![CDATA[x]]]]><![CDATA[>y]]>\n\tt1\n\tt2\n</r>\n");
}

TEST(ArchiveXml, ContainerRule)
{
    const String three = savedText({1, L"n", {L"a", L"b", L"c"}});
    EXPECT_NE(three.find(L"<items length=\"3\"><item>a</item><item>b</item><item>c</item></items>"), String::npos)
        << three;
    EXPECT_EQ(loadedRecord(three).items, (std::vector<String>{L"a", L"b", L"c"}));

    // An empty list is written without a length attribute, and reading it back gives an empty
    // list.
    const String none = savedText({1, L"n", {}});
    EXPECT_NE(none.find(L"<items/>"), String::npos) << none;
    EXPECT_TRUE(loadedRecord(none).items.empty());

    // The length claims four billion items, more than a signed 32-bit number holds, while two are
    // present. The result has to follow the elements found; reserving room by the attribute could
    // exhaust memory.
    const Record hostile =
        loadedRecord(L"<record><items length=\"4000000000\"><item>x</item><item>y</item></items></record>");
    EXPECT_EQ(hostile.items, (std::vector<String>{L"x", L"y"}));
}

TEST(ArchiveXml, BlanksAndLinesSurviveARoundTrip)
{
    // Leading, trailing and repeated blanks, line breaks and tabs are what a parser may trim or
    // collapse; the last name holds the characters that must be escaped.
    for (const String& name : {String(L" lead"), String(L"a   b "), String(L"two\nlines\twith tab"), String(L"<&\"'>")}) {
        EXPECT_EQ(loadedRecord(savedText({1, name, {}})).name, name);
    }
}

TEST(ArchiveXml, MementosReadTheSameElementAgain)
{
    // Declared before the mementos and the archive because the connected listener holds a
    // reference to it and is called again after the archive is gone.
    std::vector<String> warnings;
    kelm::RCPtr<kelm::ArchiveMemento> first;
    kelm::RCPtr<kelm::ArchiveMemento> second;
    kelm::RCPtr<kelm::ArchiveMemento> pristine;
    {
        ArchiveXml archive(Archive::Load);
        archive.warningSignal().connect([&warnings](const String& text) { warnings.push_back(text); });
        archive.parse(L"<r><record number=\"3\"><name>x</name></record><after>9</after></r>");
        ASSERT_TRUE(archive.beginElement(L"r"));
        ASSERT_TRUE(archive.beginElement(L"record"));
        first = archive.createMemento();
        second = archive.createMemento();
        pristine = archive.createMemento();
        // Both mementos were taken at the same element and each keeps its own position, so the
        // second reads 3 and "x" again after the first has done so.
        for (const auto& memento : {first, second}) {
            int number = 0;
            String name;
            memento->serializeAttribute(L"number", number);
            memento->serializeChild(L"name", name);
            EXPECT_EQ(number, 3);
            EXPECT_EQ(name, L"x");
        }
        archive.endElement();
        int after = 0;
        // Reading through the mementos did not move the archive, which goes on behind "record".
        EXPECT_TRUE(archive.serializeChild(L"after", after));
        EXPECT_EQ(after, 9);
        // A memento makes no memento of itself and returns an empty pointer; clone is the way to
        // copy one.
        EXPECT_FALSE(first->createMemento());
    }
    // The memento outlives its archive and still hears the archive's listeners.
    const kelm::RCPtr<kelm::ArchiveMemento> copy = pristine->clone();
    String name;
    EXPECT_TRUE(copy->serializeChild(L"name", name));
    EXPECT_EQ(name, L"x");
    copy->warning(L"heard");
    EXPECT_EQ(warnings, std::vector<String>{L"heard"});

    ArchiveXml target(Archive::Save);
    target.beginElement(L"copy");
    // Replays the attributes and children of the remembered element, not the element itself, so
    // they land in "copy". The earlier reads from this memento take nothing away from the replay.
    second->replayInto(target);
    target.endElement();
    String text;
    target.toString(text, false);
    EXPECT_NE(text.find(L"<copy number=\"3\"><name>x</name></copy>"), String::npos) << text;
    // Unlike the replay, this text includes the "record" element itself, indented by one level.
    EXPECT_NE(second->toXmlString().find(L"\n\t<record number=\"3\">"), String::npos);
}

TEST(ArchiveXml, StreamConstructorsReadAndWrite)
{
    std::ostringstream out;
    {
        // The inner block matters: the record reaches the stream when the archive is destroyed, so
        // out.str() may be taken only afterwards.
        ArchiveXml archive(out, Archive::Save);
        Record{2, L"s", {}}.serialize(archive);
    }
    std::istringstream in(out.str());
    ArchiveXml archive(in, Archive::Load);
    Record record;
    record.serialize(archive);
    EXPECT_EQ(record.number, 2);
    EXPECT_EQ(record.name, L"s");
}

TEST(ArchiveXml, SavingKeepsTheModeFollowsLinksAndRefusesFolders)
{
    const testsupport::TempDir dir;
    writeFile(dir / "real.xml", "old");
    ASSERT_EQ(::chmod((dir / "real.xml").c_str(), 0640), 0);
    // The link's target is relative and is resolved against the folder that holds the link.
    fs::create_symlink("real.xml", dir / "link.xml");
    {
        ArchiveXml archive(pathOf(dir / "link.xml"), Archive::Save);
        Record{4, L"l", {}}.serialize(archive);
        archive.close();
    }
    // A rename onto the link's own path would have replaced it by a regular file and left real.xml
    // with the old content.
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(loadedRecord(String::fromUtf8(readFile(dir / "real.xml"))).number, 4);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "real.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    fs::create_directory(dir / "folder.xml");
    // Saving to a folder is refused on construction, before anything is serialized.
    EXPECT_THROW(ArchiveXml(pathOf(dir / "folder.xml"), Archive::Save), kelm::ArchiveInvalidFileException);
    // A folder opens as a stream but cannot be read.
    EXPECT_THROW(ArchiveXml(pathOf(dir / "folder.xml"), Archive::Load), kelm::ArchiveReadFailException);
    EXPECT_THROW(kelm::ArchiveXmlDoc(pathOf(dir / "folder.xml"), Archive::Load), kelm::ArchiveException);
    // The refused saves must leave no temporary file beside the three entries made here.
    EXPECT_EQ(folderEntries(dir.path()), (Names{"folder.xml", "link.xml", "real.xml"}));
}

TEST(ArchiveXml, HostileFilesGiveTypedErrorsWithThePath)
{
    const testsupport::TempDir dir;
    // A hundred thousand open tags without an end: a parser that recursed once per level could run
    // out of stack.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    // The last text passes its length of 8 because it starts with NUL bytes: 00 00 FE FF is the
    // UTF-32 big endian mark.
    const std::string texts[] = {
        nested,
        "<!DOCTYPE r [<!ENTITY x \"y\">]><r/>",
        "<r><a>",
        "<r>\xFF\xFE</r>",
        std::string("\x00\x00\xFE\xFF\x00\x00\x00<", 8),
    };
    for (const std::string& text : texts) {
        writeFile(dir / "f.xml", text);
        // A text that loads without an error passes as well. If one does throw, it must be an
        // ArchiveException that names the file; any other type escapes the handler and fails the
        // test.
        try {
            ArchiveXml archive(pathOf(dir / "f.xml"), Archive::Load);
            String value;
            // Inside the try block, so an error that surfaces only when a value is read is held to
            // the same rule.
            archive.serializeChild(L"r", value);
        } catch (const kelm::ArchiveException& e) {
            EXPECT_NE(e.message().find(pathOf(dir / "f.xml")), String::npos) << e.message();
        }
    }
    // An external entity is neither declared nor fetched: its reference stays as written.
    writeFile(dir / "f.xml", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&xxe;</r>");
    ArchiveXml archive(pathOf(dir / "f.xml"), Archive::Load);
    String value;
    EXPECT_TRUE(archive.serializeChild(L"r", value));
    EXPECT_EQ(value, L"&xxe;");
}

TEST(ArchiveXml, ValuesOfElementsWithoutTextAreLeftAlone)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(L"<r><e><c/></e><f/><g><!--k--></g></r>");
    ASSERT_TRUE(archive.beginElement(L"r"));
    // In turn an element with only a child element, an empty one, one with only a comment, and one
    // that is absent. None has text of its own, so the values set before the calls must stay.
    for (const wchar_t* name : {L"e", L"f", L"g", L"missing"}) {
        String text = L"kept";
        int number = 7;
        archive.serializeChild(name, text);
        archive.serializeChild(name, number);
        EXPECT_EQ(text, L"kept") << name;
        EXPECT_EQ(number, 7) << name;
    }
}
