// Opening, cloning and creating setups: validation of the display type, the upgrade of older
// stores, failures of every kind, and the companions a setup makes while it initialises.
#include "channels/setup_unitpreferences.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_undohandler.h"

#include "testsupport.h"
#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

using StoreBuilder = std::function<void(OB5_Item root)>;

// A setup item of the type id, with a display type when one is given, and the compatibility
// version of a current setup unless the test takes it away.
StoreBuilder setupItem(std::uint16_t typeId, std::optional<std::uint16_t> displayType,
                       std::optional<std::int32_t> compatibility = 1)
{
    // The builder runs later, inside write(), when the parameters of setupItem are gone, so the
    // lambda captures copies and passes the engine pointers into those copies.
    return [=](OB5_Item root) {
        OB5_Item setup = setuptest::addChild(root, typeId);
        // No display type means that no value is written, which differs from a stored 0: a missing
        // one can be taken from the file name, a stored 0 in zero.ksm is refused as unknown.
        if (displayType)
            OB5_setValue(setup, VID_DISPLAY_TYPE, &*displayType, sizeof *displayType);
        if (compatibility)
            OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &*compatibility, sizeof *compatibility);
    };
}

// Gives the text behind the level marker of each matching log line, in log order. For level "Info"
// the marker is "<Info> :", and whatever precedes it on the line is dropped, so tests can compare
// whole messages.
std::vector<std::string> messages(const testsupport::RecordedLog& log, const char* level)
{
    const std::string marker = std::string("<") + level + "> :";
    std::vector<std::string> found;
    for (const std::string& line : log.lines) {
        const auto at = line.find(marker);
        if (at != std::string::npos)
            found.push_back(line.substr(at + marker.size()));
    }
    return found;
}

// Texts of the infos collected while the model was opened. The list stays empty when the model's
// check model is not a PassiveSetupCheckModel.
std::vector<kelm::String> infoTexts(SetupModel& model)
{
    std::vector<kelm::String> texts;
    if (auto* passive = dynamic_cast<PassiveSetupCheckModel*>(&model.setupCheckModel()))
        for (const auto& info : passive->infos())
            texts.push_back(info.text);
    return texts;
}

// Reads the type from the store rather than from the display definition, so a test can check that
// the two agree. 0 is the fallback value.
std::uint16_t storedDisplayType(const SetupModel& model)
{
    return Obsidia5::getU16Or(model.setupItem()->storageItem(), VID_DISPLAY_TYPE, 0);
}

// Puts the process-wide companion factories back as they were.
class ScopedFactories
{
public:
    // The copy is taken before the test body runs, so whatever the test then assigns to the
    // factories is undone by the destructor.
    ScopedFactories() : m_saved(setupCompanionFactories()) {}
    ~ScopedFactories() { setupCompanionFactories() = m_saved; }
    // Not copyable: a second object would write the saved factories back at a time of its own.
    ScopedFactories(const ScopedFactories&) = delete;
    ScopedFactories& operator=(const ScopedFactories&) = delete;

private:
    SetupCompanionFactories m_saved;
};

// Shared ground for the tests that open files. GoogleTest builds a new fixture for each test, so
// the log, the folder and the saved factories do not carry over from one test to the next.
class SetupOpenTest : public ::testing::Test
{
protected:
    // Builds a store in a session of its own, saves it in the test's folder and returns the full
    // path. The session ends on return, before the caller opens the file. A repeated name leads to
    // the same path, as with x.px76.ksm in the first test.
    kelm::String write(const std::string& name, const StoreBuilder& build)
    {
        Obsidia5::Session session;
        build(OB5_getRoot(session.handle()));
        const auto path = m_dir / name;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot stand in a function that returns a string.
        EXPECT_EQ(session.saveToFile(path.wstring()), OB5_OK);
        return kelm::String(path.wstring());
    }

    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    // Must stay declared after m_log: members are initialised in order of declaration, and the
    // recording logger is built from that pointer.
    testsupport::ScopedLogger m_logger{testsupport::recordingLogger(m_log)};
    testsupport::TempDir m_dir;
    ScopedFactories m_factories;
};

} // namespace

// The first row traced: the name x.px76.ksm stands for type 1 and the store holds 2, so the model
// ends with 1 in store and definition, one info text, and the log line "Changed VID_DISPLAY_TYPE
// from 2 to 1".
TEST_F(SetupOpenTest, TheFileNameDecidesTheDisplayTypeUnlessItNamesNoneOrTheMultiModelType)
{
    const kelm::String fixMessage = L"File extension did not match the display type; changed the display type ID.";
    struct Case
    {
        const char* file;
        std::optional<std::uint16_t> stored;
        std::uint16_t expected;
        // True when a correction is reported, not whenever the store is written: the row without a
        // stored type ends with 2 in the store, yet reports nothing.
        bool changed;
    } cases[] = {
        {"x.px76.ksm", 2, 1, true},
        {"x.px76.ksm", 1, 1, false},
        {"x.qmb3.ksm", 3, 3, false},    // a file named for type 6 holds any type
        {"x.ksm", 3, 3, false},         // no model word: the stored type stays
        {"x.px70.ksm", std::nullopt, 2, false},
        {"x.px70", 5, 2, true},         // the earlier editors' extension
    };
    for (const Case& c : cases) {
        // Without this, a message logged for an earlier row could satisfy or spoil the check of
        // the present one.
        m_log->lines.clear();
        auto model = openSetupModel(write(c.file, setupItem(23, c.stored)));
        EXPECT_EQ(storedDisplayType(*model), c.expected) << c.file;
        EXPECT_EQ(model->displayDefinition().displayTypeId, c.expected) << c.file;
        const auto infos = infoTexts(*model);
        EXPECT_EQ(std::count(infos.begin(), infos.end(), fixMessage), c.changed ? 1 : 0) << c.file;
        const auto lines = messages(*m_log, "Info");
        // For the row without a stored type the text searched for is "from 0 to 2", and it must be
        // absent.
        const bool logged = std::find(lines.begin(), lines.end(),
                                      "Changed VID_DISPLAY_TYPE from " + std::to_string(c.stored.value_or(0)) +
                                          " to " + std::to_string(c.expected)) != lines.end();
        EXPECT_EQ(logged, c.changed) << c.file;
        // The validation writes go past the undo records: the setup opens unmodified.
        EXPECT_EQ(model->revision(), model->savedRevision()) << c.file;
    }
}

TEST_F(SetupOpenTest, AFileNotNamedForItsDisplayTypeMustBeSavedUnderAnotherName)
{
    // The upper-case name fits type 1 as well, so the comparison ignores case.
    EXPECT_FALSE(openSetupModel(write("good.PX76.KSM", setupItem(23, 1)))->mustRename());
    EXPECT_TRUE(openSetupModel(write("plain.ksm", setupItem(23, 1)))->mustRename());

    // One model of type 1 serves for all the paths below; extensionMismatch judges the path it is
    // given, not the one the model was opened from.
    auto model = openSetupModel(write("good.px76.ksm", setupItem(23, 1)));
    const struct
    {
        // The bare .px76 ending counts as a mismatch even though opening accepts an ending of that
        // form, and so does an empty path.
        const wchar_t* path;
        bool mismatch;
    } cases[] = {
        {L"/a/Test.PX76.KSM", false}, {L"/a/test.px76.ksm", false}, {L"/a/test.ksm", true},
        {L"/a/test.px76", true},      {L"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->extensionMismatch(c.path), c.mismatch) << kelm::String(c.path).toUtf8();
}

TEST_F(SetupOpenTest, ACloneKeepsItsSourcesDisplayTypeAndHasNoPath)
{
    // The name stands for type 6 while the store holds 3. A clone that took its type from the name
    // would give itself away here.
    auto source = openSetupModel(write("x.qmb3.ksm", setupItem(23, 3)));
    auto clone = newClone(*source);
    EXPECT_EQ(storedDisplayType(*clone), 3);
    EXPECT_TRUE(clone->filePath().empty());
    EXPECT_EQ(clone->loadMode(), LoadMode::Opened);
    // Compares the complete saved bytes, so a lost or added item or value in the clone shows up,
    // not only a different display type.
    EXPECT_EQ(setuptest::memorySave(clone->session().handle()), setuptest::memorySave(source->session().handle()));
}

TEST_F(SetupOpenTest, UnusableFilesGiveTheirExceptionAndNoModel)
{
    const kelm::String app = applicationName();
    DisplayDefinition type11;
    type11.setDisplayType(11);
    // Neither the name nor the store gives a type here, which is what leads to the file extension
    // message.
    const kelm::String noExtension = write("x.txt", setupItem(23, std::nullopt));
    // The plain .ksm name leaves the stored 11 in place, so the refusal comes from the type itself
    // and not from a mismatch with the name.
    const kelm::String type11Path = write("x.ksm", setupItem(23, 11));
    // The store is readable but holds only an item of type 24 and none of type 23, so the failure
    // concerns the content and not the file format.
    const kelm::String noSetup = write("empty.ksm", [](OB5_Item root) { setuptest::addChild(root, 24); });
    const kelm::String typeZero = write("zero.ksm", setupItem(23, 0));
    const kelm::String missing(L"/nonexistent/folder/missing.ksm");

    // Turns the outcome into a kind and a text so that both can be compared at once. The first
    // matching handler wins, so the two specific types stand before kelm::Exception, and
    // "exception" means that neither of them was thrown.
    const auto failure = [](const kelm::String& path) -> std::pair<std::string, std::string> {
        try {
            openSetupModel(path);
        } catch (const InvalidSetupFileException& e) {
            return {"invalid", e.message().toUtf8()};
        } catch (const UnknownSetupFileTypeException& e) {
            return {"unknown", e.message().toUtf8()};
        } catch (const kelm::Exception& e) {
            return {"exception", e.message().toUtf8()};
        }
        return {"none", ""};
    };
    EXPECT_EQ(failure(noExtension), std::make_pair(std::string("unknown"), std::string("Unknown file extension.")));
    EXPECT_EQ(failure(typeZero), std::make_pair(std::string("unknown"), std::string("Unknown display type.")));
    EXPECT_EQ(failure(type11Path), std::make_pair(std::string("exception"),
                                                  type11.name + " setups are not supported by " + app.toUtf8()));
    EXPECT_EQ(failure(noSetup), std::make_pair(std::string("invalid"),
                                               "empty.ksm does not contain a valid " + app.toUtf8() + " setup."));

    // The end of this text is the reason for the failure, whose wording the test leaves open. It
    // checks the fixed beginning and then that something follows the blank line.
    const auto [kind, text] = failure(missing);
    EXPECT_EQ(kind, "invalid");
    EXPECT_THAT(text, HasSubstr("Could not open setup file\n" + missing.toUtf8() + "\n\n"));
    EXPECT_GT(text.size(), ("Could not open setup file\n" + missing.toUtf8() + "\n\n").size());
}

TEST_F(SetupOpenTest, AStoreOfTheWindowsProgramIsRefusedWithTheEnginesWord)
{
    const auto path = m_dir / "old.px76.ksm";
    testsupport::writeFile(path, std::string("OBSIDIA") + std::string(64, '\x01'));
    // Both functions decay to the same pointer type, which the braced list needs; an entry with
    // another signature would not compile.
    for (const auto& open : {openSetupModel, openPreview}) {
        m_log->lines.clear();
        try {
            open(kelm::String(path.wstring()));
            // Records the failure and carries on, so the log check below still runs.
            ADD_FAILURE() << "opened";
        } catch (const InvalidSetupFileException& e) {
            EXPECT_THAT(e.message().toUtf8(), HasSubstr("files of the Windows version cannot be read"));
        }
        const auto errors = messages(*m_log, "Error");
        // The exception carries the readable text, while the numeric engine code is expected in
        // the error log.
        EXPECT_NE(std::find(errors.begin(), errors.end(), "last error: " + std::to_string(OB5_E_FOREIGN_FORMAT)),
                  errors.end());
    }
}

TEST_F(SetupOpenTest, DamagedFilesAreRefusedWithTheEnginesTextAndNoModel)
{
    const kelm::String good = write("good.px76.ksm", setupItem(23, 1));
    const std::string bytes = testsupport::readFile(m_dir / "good.px76.ksm");
    // Stops the test if the good file is too small for the cuts below: the 16-byte header case
    // must be a real truncation, and size() - 1 would wrap round on an empty string.
    ASSERT_GT(bytes.size(), 32u);
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"first half", bytes.substr(0, bytes.size() / 2)},
        {"all but the last byte", bytes.substr(0, bytes.size() - 1)},
        {"header only", bytes.substr(0, 16)},
        {"text", "<setup><item/></setup>"},
        {"zeros", std::string(bytes.size(), '\0')},
    };
    for (const auto& c : cases) {
        // Each damaged file keeps the valid .px76.ksm ending, so the name gives no ground for the
        // refusal and the content has to.
        const auto file = m_dir / (std::string(c.name) + ".px76.ksm");
        testsupport::writeFile(file, c.content);
        const kelm::String path(file.wstring());
        for (const auto& open : {openSetupModel, openPreview}) {
            try {
                open(path);
                ADD_FAILURE() << c.name << " opened";
            } catch (const InvalidSetupFileException& e) {
                const std::string prefix = "Could not open setup file\n" + path.toUtf8() + "\n\n";
                EXPECT_THAT(e.message().toUtf8(), ::testing::StartsWith(prefix)) << c.name;
                // The prefix alone is not enough: a reason must follow it, whatever its wording.
                EXPECT_GT(e.message().toUtf8().size(), prefix.size()) << c.name;
            }
        }
    }
    // A folder is no file either.
    EXPECT_THROW(openSetupModel(kelm::String(m_dir.path().wstring())), InvalidSetupFileException);
}

// Whatever a damaged store holds, opening it gives a setup or one of the program's exceptions.
TEST_F(SetupOpenTest, NoSingleDamagedByteEscapesTheProgramsExceptions)
{
    // The nested channel with a name puts child items and string data into the bytes, so the
    // damage below can hit more than the setup item itself.
    write("source.px76.ksm", [](OB5_Item root) {
        setupItem(23, 1)(root);
        OB5_Item channel = setuptest::addChild(OB5_getItem(root, 23, 0), TID_OUTPUT);
        OB5_setUtf8(channel, VID_NAME, "RPM");
    });
    const std::string bytes = testsupport::readFile(m_dir / "source.px76.ksm");
    const auto file = m_dir / "damaged.px76.ksm";
    // Damages one byte per pass, at offsets 0, 3, 6 and so on, each time starting from an intact
    // copy so that changes do not add up.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::string damaged = bytes;
        // XOR with a value other than zero changes the byte whatever it held: 0x00 becomes 0x5A,
        // and 0x5A becomes 0x00.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        testsupport::writeFile(file, damaged);
        try {
            // Opening without an exception is a valid outcome too, since a changed byte may still
            // leave a readable store.
            openSetupModel(kelm::String(file.wstring()));
        } catch (const kelm::Exception&) {
        } catch (...) {
            ADD_FAILURE() << "byte " << at << ": an exception of another kind";
        }
    }
}

TEST_F(SetupOpenTest, ANewSetupIsCurrentUnmodifiedAndRecordsThisProgram)
{
    for (const auto& make : {newSetupModel, newForImport}) {
        const std::shared_ptr<SetupModel> model = make(1);
        // A new setup starts at level 1, not at the highest level the program accepts.
        EXPECT_EQ(model->compatibilityVersion(), 1u);
        EXPECT_FALSE(model->mustRename());
        EXPECT_FALSE(model->autoFixesApplied());
        EXPECT_EQ(model->revision(), model->savedRevision());
        EXPECT_TRUE(model->filePath().empty());
        EXPECT_EQ(storedDisplayType(*model), 1);
        EXPECT_EQ(model->displayDefinition().displayTypeId, 1);
        // Starts with four zeros, so fields that sscanf does not reach stay 0.
        std::array<int, 4> version{};
        std::sscanf(applicationVersion().toUtf8().c_str(), "%d.%d.%d.%d", &version[0], &version[1], &version[2],
                    &version[3]);
        EXPECT_EQ(model->editorVersion(), version);
        EXPECT_TRUE(model->isInitialized());
    }
    EXPECT_EQ(newSetupModel(1)->loadMode(), LoadMode::New);
    EXPECT_EQ(newForImport(1)->loadMode(), LoadMode::Import);
    // Display types this program does not edit never reach the builder.
    DisplayDefinition type11;
    type11.setDisplayType(11);
    const std::string unsupported = type11.name + " setups are not supported by " + applicationName().toUtf8();
    for (const auto& make : {newSetupModel, newForImport}) {
        // The call is made twice because thrownMessage checks the text and EXPECT_THROW the
        // exception type.
        EXPECT_EQ(testsupport::thrownMessage([&] { make(0); }), L"Unknown display type.");
        EXPECT_THROW(make(0), UnknownSetupFileTypeException);
        EXPECT_EQ(testsupport::thrownMessage([&] { make(11); }).toUtf8(), unsupported);
        EXPECT_THROW(make(29), kelm::Exception);
    }
}

TEST_F(SetupOpenTest, ASetupWithoutCompatibilityVersionIsConvertedToUtf8Once)
{
    const kelm::String path = write("old.px76.ksm", [](OB5_Item root) {
        // Leaves the compatibility version out, which the model reads as 0 and which sets off the
        // upgrade.
        setupItem(23, 1, std::nullopt)(root);
        OB5_Item channel = setuptest::addChild(OB5_getItem(root, 23, 0), TID_OUTPUT);
        OB5_Item deep = setuptest::addChild(setuptest::addChild(channel, TID_GROUP), TID_GROUP);
        // The literal is split because a hex escape takes in every hex digit that follows: "\xB0C"
        // would be read as a single escape. The "\xB5s" below needs no split, as s is not a hex
        // digit.
        OB5_setValue(channel, VID_NAME, "Temp \xB0" "C", 0);   // code page 1252
        OB5_setValue(deep, VID_UNITS, "\xB5s", 0);
        // Stored unit preferences, so that opening records no edit of its own.
        for (const wchar_t* entry : UnitPreferences::PresetSI)
            OB5_setUtf16(setuptest::addChild(root, TID_UNIT_PREFERENCES), VID_UNITS, entry);
        const std::uint8_t autoApply = 0;
        OB5_setValue(root, VID_AUTO, &autoApply, sizeof autoApply);
    });
    auto model = openSetupModel(path);
    OB5_Item channel = OB5_getItem(model->setupItem()->storageItem(), TID_OUTPUT, 0);
    EXPECT_EQ(Obsidia5::getUtf8(channel, VID_NAME), "Temp \u00B0C");
    // The single byte 0xB0 has become the pair C2 B0, so the value grows from 8 to 9 bytes, the
    // terminating zero included.
    EXPECT_EQ(Obsidia5::getBytes(channel, VID_NAME), (std::vector<std::uint8_t>{'T', 'e', 'm', 'p', ' ', 0xC2, 0xB0, 'C', 0}));
    OB5_Item deep = OB5_getItem(OB5_getItem(channel, TID_GROUP, 0), TID_GROUP, 0);
    EXPECT_EQ(Obsidia5::getBytes(deep, VID_UNITS), (std::vector<std::uint8_t>{0xC2, 0xB5, 's', 0}));
    // The upgrade goes to level 1 and not to the maximum of 4 that the log line names.
    EXPECT_EQ(model->compatibilityVersion(), 1u);
    // The name old.px76.ksm fits type 1, so here it is the upgrade and not the extension that asks
    // for another name.
    EXPECT_TRUE(model->mustRename());
    EXPECT_TRUE(model->autoFixesApplied());
    EXPECT_THAT(infoTexts(*model), ::testing::IsSupersetOf({kelm::String(L"Converted strings to UTF-8"),
                                                            kelm::String(L"Setup compatibility version changed.")}));
    const auto lines = messages(*m_log, "Info");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetupModel: compatibility version changed.  Was 0, maximum: 4"),
              lines.end());
    // Direct writes: the conversion leaves the setup unmodified.
    EXPECT_EQ(model->revision(), 1);

    // Nothing converts twice, and never once the nodes exist.
    EXPECT_THROW(
        {
            try {
                // The model is already open and its nodes exist, so the call must throw. The inner
                // handler checks the message and rethrows, because EXPECT_THROW has to see the
                // exception itself.
                model->convertStringsToUtf8();
            } catch (const kelm::Exception& e) {
                EXPECT_EQ(e.message(), L"utf8 conversion must be done before loading setup item structure");
                throw;
            }
        },
        kelm::Exception);
}

TEST_F(SetupOpenTest, TheConversionReachesEveryDepth)
{
    const kelm::String path = write("deep.px76.ksm", [](OB5_Item root) {
        setupItem(23, 1, std::nullopt)(root);
        OB5_Item item = OB5_getItem(root, 23, 0);
        // Each new group becomes the parent of the next, which gives a single chain 2000 levels
        // deep below the setup item.
        for (int depth = 0; depth < 2000; ++depth)
            item = setuptest::addChild(item, TID_GROUP);
        OB5_setValue(item, VID_VARSTR, "\xE9t\xE9", 0);
    });
    auto model = openSetupModel(path);
    OB5_Item item = model->setupItem()->storageItem();
    // Walks down the chain until a group has no group below it, which is the item that holds the
    // string.
    while (OB5_Item next = OB5_getItem(item, TID_GROUP, 0))
        item = next;
    // Each 0xE9 becomes C3 A9 while the plain t stays, so three characters fill five bytes before
    // the terminating zero.
    EXPECT_EQ(Obsidia5::getBytes(item, VID_VARSTR), (std::vector<std::uint8_t>{0xC3, 0xA9, 't', 0xC3, 0xA9, 0}));
}

// The stored editor version is text from the file: fields are read up to the first that is
// not a number, and numbers beyond the int range saturate rather than overflow.
TEST_F(SetupOpenTest, TheStoredEditorVersionIsReadFieldByField)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    const struct {
        const char* stored;
        // Blanks and signs before a number are accepted, so " 4. 5.+6.-7" gives 4, 5, 6, -7. A
        // field without a number ends the reading and leaves the rest 0: "1.x.2.3" gives 1, 0, 0,
        // 0. A number out of range does not end it: 99999999999 becomes the int maximum and the 1
        // after it is still read.
        std::array<int, 4> read;
    } cases[] = {
        {"2.19.9.9", {2, 19, 9, 9}},
        {"3.1", {3, 1, 0, 0}},
        {" 4. 5.+6.-7", {4, 5, 6, -7}},
        {"99999999999.1.0.0", {Max, 1, 0, 0}},
        {"1.-99999999999999999999.2.3", {1, Min, 2, 3}},
        {"1.x.2.3", {1, 0, 0, 0}},
        {"1..2", {1, 0, 0, 0}},
        {"v2", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter supplies the file names v0, v1 and so on, as the version texts include an
        // empty one. Capturing c by reference is sound because write runs the builder before it
        // returns.
        const kelm::String path = write("v" + std::to_string(n++) + ".px76.ksm", [&c](OB5_Item root) {
            setupItem(23, 1, 1)(root);
            OB5_setUtf8(OB5_getItem(root, 23, 0), VID_EDITOR_VERSION, c.stored);
        });
        EXPECT_EQ(openSetupModel(path)->editorVersion(), c.read) << '"' << c.stored << '"';
    }
}

TEST_F(SetupOpenTest, ASetupOfANewerProgramIsRefused)
{
    // The level is an unsigned 32-bit value: the levels from 2^31 on are the highest, not
    // negative ones.
    const std::uint32_t levels[] = {4, 5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const kelm::String app = applicationName();
    for (const std::uint32_t level : levels) {
        SCOPED_TRACE(level);
        const kelm::String path = write("new" + std::to_string(level) + ".px76.ksm", [level](OB5_Item root) {
            // The level is written separately below because setupItem takes a signed 32-bit value,
            // which cannot hold 0x80000000 and above.
            setupItem(23, 1, std::nullopt)(root);
            const OB5_Item setup = OB5_getItem(root, 23, 0);
            OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &level, sizeof level);
            OB5_setUtf8(setup, VID_EDITOR_VERSION, "9.1.0.3");
        });
        // With a maximum of 4 only the first level opens. Compared as a signed number, 0xFFFFFFFF
        // would be -1 and would pass as an old setup.
        if (level <= SetupModel::MaxCompatibilityVersion) {
            const std::shared_ptr<SetupModel> edited = openSetupModel(path);
            EXPECT_EQ(edited->compatibilityVersion(), level);
            // A level above 1 that is still accepted is left as it is, so no upgrade asks for
            // another name.
            EXPECT_FALSE(edited->mustRename());
            EXPECT_EQ(openPreview(path)->compatibilityVersion(), level);
            continue;
        }
        try {
            openSetupModel(path);
            ADD_FAILURE() << "opened for editing";
        } catch (const kelm::Exception& e) {
            // The refusal for editing quotes the editor version stored in the file, here 9.1.0.3.
            EXPECT_EQ(e.message(), kelm::String(L"Upgrade of ") + app + L" is required\n\nSetup is not compatible with "
                                       L"this version of " + app + L".\n\nSetup was previously edited with version 9.1.0.3");
        }
        try {
            openPreview(path);
            ADD_FAILURE() << "opened as preview";
        } catch (const IncompatibleSetupFileException& e) {
            // A preview is refused with an exception type of its own and a shorter text that
            // leaves out the stored editor version.
            EXPECT_EQ(e.message(), kelm::String(L"Setup not compatible with this version of ") + app);
        }
    }
}

TEST(SetupSupport, DisplayTypesSupported)
{
    const struct
    {
        // Several rows sit on both sides of a limit: 9 is supported and 10 is not, 28 is and 29 is
        // not. 65535 is supported although 65534 is not, so it counts as a value of its own.
        std::uint16_t id;
        bool supported;
    } cases[] = {{0, false},  {1, true},  {9, true},      {10, false},    {11, false}, {14, false},
                 {25, true},  {28, true}, {29, false},    {65534, false}, {65535, true}};
    auto model = newSetupModel(1);
    // The answer reads the definition's type id only.
    auto& definition = const_cast<DisplayDefinition&>(model->displayDefinition());
    for (const auto& c : cases) {
        // Only the id is replaced; the other fields remain those of type 1, so one model can stand
        // in for types that newSetupModel would refuse to create.
        definition.displayTypeId = c.id;
        EXPECT_EQ(model->isDisplayTypeSupported(), c.supported) << c.id;
    }
}
