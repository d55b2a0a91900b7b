// Saving through a verified temporary copy: the round trip, each way a save can fail (the
// old file always survives and the copy is always left and named), the rules on names, and
// the backup copy of the fatal path.
#include "setup_companions.h"
#include "setup_save.h"
#include "setup_setupfactory.h"
#include "setup_setupmodel.h"
#include "setup_tempfolder.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_mounttable.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>

namespace fs = std::filesystem;
using ::testing::StartsWith;

namespace {

// Stands in for the real rule conversion: it ignores the setup it is given and answers the
// constructor's number, so a test chooses the format a save meets, including numbers that the save
// must refuse.
class LedRules : public SetupLedSetup
{
public:
    explicit LedRules(int format) : m_format(format) {}
    int convertLedRulesForSave(const std::shared_ptr<SetupModel>&) override { return m_format; }

private:
    int m_format;
};

class SetupSaveTest : public ::testing::Test
{
protected:
    // The old base folder is read before it is replaced, because TearDown puts it back. With the
    // base pointing into a folder of this test, the temporary folder holds no copies but its own,
    // and a check that the folder is empty means something.
    void SetUp() override
    {
        m_savedBase = configuredTempBaseFolderSetting();
        setConfiguredTempBaseFolderSetting(kelm::String(m_temp.path().string()));
    }
    // The file operations, the companion factories and the base folder are shared state outside
    // the fixture. A hook left in place, such as a move that answers false, would make later tests
    // fail for a reason that is not theirs.
    void TearDown() override
    {
        saveFileOps() = SaveFileOps::system();
        setupCompanionFactories() = m_savedFactories;
        setConfiguredTempBaseFolderSetting(m_savedBase);
    }

    kelm::String target(const std::string& name) const { return kelm::String((m_files / name).string()); }
    fs::path tempFolder() const { return fs::path(tempFolderPath().ToStdString()); }

    // What a failed save must leave as it was.
    struct State
    {
        kelm::String path;
        std::int64_t saved;
        bool mustRename;
        // Compares the path, the saved revision and the rename mark together, so one EXPECT_EQ on
        // two states catches a change in any of the three.
        friend bool operator==(const State&, const State&) = default;
    };
    static State stateOf(const SetupModel& model)
    {
        return {model.filePath(), model.savedRevision(), model.mustRename()};
    }

    // The message of what fn throws; empty when it throws nothing.
    template <class Fn>
    static std::string messageOf(Fn fn)
    {
        // Only exceptions derived from std::exception become text; another type leaves the
        // function and fails the test. An empty result means success here because the expected
        // errors all have a message.
        try {
            fn();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    // Two separate folders: temporary copies go below the first and target files into the second,
    // so a saved target never shows up among the entries of the temporary folder.
    testsupport::TempDir m_temp;
    testsupport::TempDir m_files;
    kelm::String m_savedBase;
    // Copied when the fixture is constructed, which is before SetUp and the test body run, so it
    // holds the factories as they were before a test replaced one.
    SetupCompanionFactories m_savedFactories = setupCompanionFactories();
};

// Reads the value straight from the storage item instead of through the model. The start value of
// -1 is one that no successful save in these tests writes, so a read that stores nothing stands
// out.
std::int32_t compatibilityOf(const SetupModel& model)
{
    std::int32_t version = -1;
    Obsidia5::getValueExact(model.setupItem()->storageItem(), VID_COMPATIBILITY_VERSION, &version, sizeof version);
    return version;
}

TEST_F(SetupSaveTest, SaveAsWritesAFileThatOpensEqualAndMarksTheSetupSaved)
{
    auto model = newSetupModel(1);
    kelm::CommandHistory history;
    // Attached before the save, so that the save itself becomes an entry; the newest entry is then
    // the last row, rowCount() - 1.
    model->setUndoHandler(&history);
    const kelm::String path = target("a.px76.ksm");

    ASSERT_TRUE(model->saveAs(path));

    EXPECT_THAT(testsupport::readFile(m_files / "a.px76.ksm"), StartsWith("OBSIDIA v"));
    EXPECT_EQ(history.displayText(kelm::ModelIndex(history.rowCount() - 1, 0), kelm::ValueRole::DisplayText),
              kelm::String(L"Save Setup As ") + path);
    EXPECT_FALSE(model->isModified());
    EXPECT_TRUE(model->hasFile());
    EXPECT_EQ(model->filePath(), path);
    EXPECT_EQ(compatibilityOf(*model), 1);
    // The copy was moved, not left behind.
    EXPECT_TRUE(testsupport::folderEntries(tempFolder()).empty());
    // The history was declared after the model and is therefore destroyed first. Without this call
    // the model would still point to it while it is itself being torn down.
    model->setUndoHandler(nullptr);

    auto opened = openSetupModel(path);
    // The comparison is made in both directions, so an item or value that exists in only one of
    // the two trees is found even if the function looks only at what its first argument holds.
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(model->storageRoot(), opened->storageRoot()));
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(opened->storageRoot(), model->storageRoot()));
    EXPECT_TRUE(model->setupItem()->areValuesEqual(*opened->setupItem()));
    EXPECT_FALSE(opened->isModified());

    // A second save goes over the file just written.
    EXPECT_TRUE(opened->save());
    EXPECT_FALSE(opened->isModified());
}

// The two accepted rows store the format plus one: 0 gives 1 and 3 gives 4. Formats 4 and -1 lie
// just outside the accepted range on either side and make the save throw.
TEST_F(SetupSaveTest, CompatibilityVersionFollowsTheLedRuleFormat)
{
    struct Case
    {
        int format;
        std::int32_t compatibility;
        std::string error;
    };
    for (const Case& c : {Case{0, 1, ""}, Case{3, 4, ""}, Case{4, -1, "Unexpected LED rule condition format version"},
                          Case{-1, -1, "Unexpected LED rule condition format version"}}) {
        SCOPED_TRACE(c.format);
        // Installed before the model is made, so the test holds whether the factory runs at the
        // model's creation or at the save. The format is captured by value and does not depend on
        // the loop variable.
        setupCompanionFactories().ledSetup = [format = c.format](SetupModel&) {
            return std::make_unique<LedRules>(format);
        };
        auto model = newSetupModel(1);
        // A refused save must leave the stored version alone, so the refused rows are checked
        // against this value; the -1 in their compatibility column is never compared.
        const std::int32_t before = compatibilityOf(*model);
        const std::string error = messageOf([&] { model->saveAs(target("a.px76.ksm")); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(compatibilityOf(*model), c.error.empty() ? c.compatibility : before);
        // The model reports the converter's number even when the save refused it: the row with
        // format 4 throws, has no file and still answers 4 here.
        EXPECT_EQ(model->ledRuleFormat(), c.format);
        EXPECT_EQ(model->hasFile(), c.error.empty());
    }
}

TEST_F(SetupSaveTest, AFailedReadBackKeepsTheTargetAndNamesTheCopy)
{
    const kelm::String path = target("a.px76.ksm");
    testsupport::writeFile(m_files / "a.px76.ksm", "the old file");
    auto model = newSetupModel(1);
    // Gives the model a target without a first save, so save() runs against the old file that is
    // already there.
    model->setFilePath(path);
    const State before = stateOf(*model);
    // The hook gets the finished copy before it is read back and damages it there. XOR with a
    // nonzero number changes a byte whatever it was. The size check keeps both positions inside
    // the file and apart: 65 bytes would give positions 32 and 57.
    saveFileOps().beforeReadBack = [](const kelm::String& copy) {
        const fs::path file(copy.ToStdString());
        std::string bytes = testsupport::readFile(file);
        ASSERT_GT(bytes.size(), 64u);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
        bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x5a);
        testsupport::writeFile(file, bytes);
    };

    const std::string message = messageOf([&] { model->save(); });

    const std::string prefix = "An error occurred saving the file (verification failed)\nExisting file not "
                               "overwritten, a copy of the corrupt file is at:\n";
    ASSERT_THAT(message, StartsWith(prefix));
    const std::string copy = message.substr(prefix.size());
    // The folder is put in as literal text: each character with a meaning in a regular expression
    // gets a backslash first. The file name is "setup-", a UUID and ".tmp", with the target's own
    // name directly after it. Since regex_match needs the whole string to fit, the message must
    // end with the path.
    const std::regex form(std::regex_replace(tempFolder().string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "/setup-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.tmpa\\.px76\\.ksm");
    EXPECT_TRUE(std::regex_match(copy, form)) << copy;
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(testsupport::readFile(m_files / "a.px76.ksm"), "the old file");
    EXPECT_EQ(stateOf(*model), before);
}

TEST_F(SetupSaveTest, ATargetThatCannotBeReplacedKeepsItsContentAndNamesTheCopy)
{
    const std::string overwrite = "Overwrite failure - is the file read-only or open in another program?\n\nA "
                                  "copy of the saved file is at:\n";
    struct Case
    {
        const char* what;
        bool injectMoveFailure;
        bool readOnlyTarget;
    };
    // The first row replaces the move with one that answers false; the second leaves the system's
    // move in place and makes the target read-only. Both must end in the same message and the same
    // untouched model.
    for (const Case& c : {Case{"move fails", true, false}, Case{"read-only target", false, true}}) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(m_files / "a.px76.ksm", "the old file");
        if (c.readOnlyTarget)
            fs::permissions(m_files / "a.px76.ksm", fs::perms::owner_read | fs::perms::group_read);
        if (c.injectMoveFailure)
            saveFileOps().moveFile = [](const kelm::String&, const kelm::String&) { return false; };
        auto model = newSetupModel(1);
        const State before = stateOf(*model);

        const std::string message = messageOf([&] { model->saveAs(target("a.px76.ksm")); });

        ASSERT_THAT(message, StartsWith(overwrite));
        const std::string copy = message.substr(overwrite.size());
        EXPECT_EQ(fs::path(copy).parent_path(), tempFolder());
        // Unlike after a failed verification, the copy named here is a complete setup file,
        // because only the last step, the move over the target, failed.
        EXPECT_THAT(testsupport::readFile(copy), StartsWith("OBSIDIA v"));
        EXPECT_EQ(testsupport::readFile(m_files / "a.px76.ksm"), "the old file");
        EXPECT_EQ(stateOf(*model), before);
        EXPECT_FALSE(model->hasFile());
        // Reset within the loop, as TearDown runs only after both rows. With the hook still set,
        // the read-only row would fail through the injected move and show nothing about
        // permissions.
        saveFileOps() = SaveFileOps::system();
        fs::permissions(m_files / "a.px76.ksm", fs::perms::owner_all);
    }
}

TEST_F(SetupSaveTest, AnEngineThatCannotWriteTheCopyAnswersFalseAndLeavesTheTarget)
{
    // The copy's name is the target's name with a prefix, so a target name near the limit
    // gives a copy the file system refuses.
    const std::string name = std::string(240, 'n') + ".px76.ksm";
    testsupport::writeFile(m_files / name, "the old file");
    auto model = newSetupModel(1);
    const State before = stateOf(*model);

    // This failure comes back as false and not as an exception, unlike the failed verification and
    // the failed move, so callers have to handle both.
    EXPECT_FALSE(model->saveAs(target(name)));

    EXPECT_EQ(testsupport::readFile(m_files / name), "the old file");
    EXPECT_EQ(stateOf(*model), before);
}

TEST_F(SetupSaveTest, NamesAreCheckedBeforeAnythingIsWritten)
{
    auto model = newSetupModel(1);
    // "x.ksm" has the last part of the extension but not all of it. The upper-case name below is
    // accepted, so the comparison ignores case.
    EXPECT_EQ(messageOf([&] { model->saveAs(target("x.ksm")); }), "File must be given the extension .px76.ksm.");
    EXPECT_FALSE(fs::exists(m_files / "x.ksm"));
    EXPECT_TRUE(model->saveAs(target("X.PX76.KSM")));
    EXPECT_TRUE(fs::exists(m_files / "X.PX76.KSM"));

    // A copy under a name that does not suit its display type opens as one to rename.
    ASSERT_TRUE(model->saveCopyAs(target("b.ksm")));
    // A copy does not change which file the model belongs to. saveCopyAs also takes the name
    // "b.ksm", which saveAs would refuse; the mismatch shows only when that copy is opened.
    EXPECT_EQ(model->filePath(), target("X.PX76.KSM"));
    auto renamed = openSetupModel(target("b.ksm"));
    ASSERT_TRUE(renamed->mustRename());
    EXPECT_FALSE(renamed->hasFile());
    EXPECT_EQ(messageOf([&] { renamed->save(); }), "File must be renamed.");
}

TEST_F(SetupSaveTest, SaveCopyAsLeavesAModifiedSetupAsItWas)
{
    auto model = newSetupModel(1);
    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    model->setNotes(L"changed");
    ASSERT_TRUE(model->isModified());
    // Taken after the change to the notes, so the saved revision in it is that of the earlier
    // saveAs; the copy must not move it forward, or the change would count as saved.
    const State before = stateOf(*model);

    ASSERT_TRUE(model->saveCopyAs(target("copy.px76.ksm")));

    EXPECT_TRUE(model->isModified());
    EXPECT_EQ(stateOf(*model), before);
    EXPECT_EQ(openSetupModel(target("copy.px76.ksm"))->notes(), L"changed");
}

TEST_F(SetupSaveTest, AHostileEntryAtTheTemporaryFolderStopsTheSave)
{
    testsupport::TempDir elsewhere;
    // The link sits under the very name the temporary subfolder would have. The folder path then
    // comes back empty and the save stops before writing, so nothing reaches the folder behind the
    // link.
    fs::create_directory_symlink(elsewhere.path(), m_temp.path() / tempSubFolderName().ToStdString());
    EXPECT_TRUE(tempFolderPath().empty());

    auto model = newSetupModel(1);
    EXPECT_EQ(messageOf([&] { model->saveAs(target("a.px76.ksm")); }), "Failed to generate temporary file name");
    EXPECT_FALSE(fs::exists(m_files / "a.px76.ksm"));
    EXPECT_TRUE(testsupport::folderEntries(elsewhere.path()).empty());
}

TEST_F(SetupSaveTest, BackupsGoBesideAFileOnAFixedDiskElseToTheUserDataFolder)
{
    testsupport::TempDir config;
    // Set before AppDataFolder() is asked, so the user data folder lies within a folder of this
    // test and not in the real user's home.
    const testsupport::ScopedEnv home("XDG_CONFIG_HOME", config.path().string());
    const fs::path userData(kelm::AppDataFolder().ToStdString());
    struct Case
    {
        const char* file;
        int driveType;
        fs::path expected;
    };
    // Only the last ".ksm" is taken off before the backup's ending is added: "a.px76.ksm" gives
    // "a.px76" and then "a.px76.backup.px76.ksm". A model without a path gives plain
    // "backup.px76.ksm", in the user data folder even when the disk counts as fixed.
    for (const Case& c : {Case{"a.px76.ksm", kelm::DriveType::Fixed, m_files / "a.px76.backup.px76.ksm"},
                          Case{"a.px76.ksm", kelm::DriveType::Removable, userData / "a.px76.backup.px76.ksm"},
                          Case{"", kelm::DriveType::Fixed, userData / "backup.px76.ksm"}}) {
        SCOPED_TRACE(c.expected.string());
        saveFileOps().driveType = [type = c.driveType](const kelm::String&) { return type; };
        auto model = newSetupModel(1);
        if (*c.file)
            model->setFilePath(target(c.file));

        const kelm::String backup = model->saveBackup();

        // Both sides are normalised, so a doubled separator or a "." part in one spelling does not
        // count as a different place.
        EXPECT_EQ(fs::path(backup.ToStdString()).lexically_normal(), c.expected.lexically_normal());
        EXPECT_THAT(testsupport::readFile(c.expected), StartsWith("OBSIDIA v"));
        // Making a backup must not turn the backup into the model's file: the model either has no
        // file or still has the path it was given.
        EXPECT_FALSE(model->hasFile() && model->filePath() != target(c.file));
        fs::remove(c.expected);
    }

    // No backup written: the empty path, never a path to nothing.
    saveFileOps().moveFile = [](const kelm::String&, const kelm::String&) { return false; };
    auto model = newSetupModel(1);
    // The drive type hook of the last row is still set and answers Fixed, so the backup is meant
    // to go beside this file and fails at the move alone.
    model->setFilePath(target("a.px76.ksm"));
    EXPECT_TRUE(model->saveBackup().empty());
}

TEST_F(SetupSaveTest, CloseForgetsThePathAndCountsAsSaved)
{
    auto model = newSetupModel(1);
    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    model->setNotes(L"changed");
    // Closing with a change that was never saved clears the modified mark as well, so a caller who
    // wants to keep the change has to ask isModified() before this call.
    model->close();
    EXPECT_TRUE(model->filePath().empty());
    EXPECT_FALSE(model->isModified());
    EXPECT_FALSE(model->hasFile());
}

} // namespace
