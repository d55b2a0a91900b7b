// Saving through a verified temporary copy: the round trip, each way a save can fail (the
// old file always survives and the copy is always left and named), the rules on names, and
// the backup copy of the fatal path.
#include "document/setup_companions.h"
#include "document/setup_tempfolder.h"
#include "files/setup_save.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "document/setup_fatalerror.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_fileops.h"
#include "system/kelm_mounttable.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"
#include "testsupport_privileges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A companion whose conversion does nothing but answer the format number it was built with.
// Installed through setupCompanionFactories().ledSetup, it lets a test choose the number a save
// gets to see, including numbers the save must refuse.
class LedRules : public SetupLedSetup
{
public:
    explicit LedRules(int format) : m_format(format) {}
    int convertLedRulesForSave(const std::shared_ptr<Setup>&) override { return m_format; }

private:
    int m_format;
};

class SetupSaveTest : public ::testing::Test
{
protected:
    // Points the temporary base folder at m_temp, while targets go to m_files. With the two apart,
    // a test can list either folder and tell a leftover copy from a stray file beside the target.
    void SetUp() override
    {
        m_savedBase = configuredTempBaseFolderSetting();
        setConfiguredTempBaseFolderSetting(kelm::String(m_temp.path().string()));
    }
    void TearDown() override
    {
        // The file operations, the companion factories and the base folder setting outlive a
        // single test, so a hook left in place would change the saves of the next one. TearDown
        // also runs after a failed ASSERT, which is why tests may leave their hooks set.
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
        std::int64_t current;
        std::int64_t saved;
        bool mustRename;
        // Compares all four fields, so one EXPECT_EQ shows that a failed save changed neither the
        // path, the revisions nor the rename flag. GoogleTest finds PrintTo by argument lookup and
        // prints both states when they differ.
        friend bool operator==(const State&, const State&) = default;
        friend void PrintTo(const State& state, std::ostream* out)
        {
            *out << "{" << state.path.ToStdString() << ", current " << state.current << ", saved " << state.saved
                 << ", mustRename " << state.mustRename << "}";
        }
    };
    static State stateOf(const SetupModel& model)
    {
        return {model.filePath(), model.currentRevision(), model.savedRevision(), model.mustRename()};
    }

    // The message of what fn throws; empty when it throws nothing.
    template <class Fn>
    static std::string messageOf(Fn fn)
    {
        // The result of fn is dropped, so a save that merely answers false gives the same empty
        // string as one that succeeds. Tests that care about the difference check the result or
        // the state of the model as well.
        try {
            fn();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    testsupport::TempDir m_temp;
    testsupport::TempDir m_files;
    kelm::String m_savedBase;
    // Copied while the fixture is being constructed, before SetUp and the test body, so it holds
    // the factories as they were before a test replaces one.
    SetupCompanionFactories m_savedFactories = setupCompanionFactories();
};

std::int32_t compatibilityOf(const SetupModel& model)
{
    // Starts at -1, which no successful case expects, so a read that fills nothing in cannot pass
    // for a match.
    std::int32_t version = -1;
    Obsidia5::getValueExact(model.setupItem()->storageItem(), VID_COMPATIBILITY_VERSION, &version, sizeof version);
    return version;
}

// A setup last saved by another version of the designer: every save rewrites the version,
// so a save that then fails has an edit of its own to leave behind.
void markSavedByAnotherVersion(SetupModel& model)
{
    // An array rather than a pointer, so sizeof counts the characters and the terminating zero: 4
    // bytes for "0.9".
    constexpr char version[] = "0.9";
    // Written straight to the storage item and not through a setter of the model. The tests take
    // their State after this call and still expect isModified() to be false once a save has
    // failed.
    OB5_setValue(model.setupItem()->storageItem(), VID_EDITOR_VERSION, version, sizeof version);
}

// Replaces a byte in the middle and one near the end, so the engine's checks must fail.
void corrupt(const kelm::String& copy)
{
    const fs::path file(copy.toUtf8());
    std::string bytes = testsupport::readFile(file);
    // The two positions below must differ. In a file of 16 bytes both would be byte 8, and the
    // second XOR would undo the first. When this assertion fails it leaves only this function, and
    // the save goes on with an intact copy.
    ASSERT_GT(bytes.size(), 64u);
    // XOR with a mask that is not zero changes the byte whatever its value, which writing a fixed
    // value would not guarantee.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x5a);
    testsupport::writeFile(file, bytes);
}

mode_t modeOf(const fs::path& path)
{
    // lstat describes the entry itself and does not follow a symbolic link. The mask drops the
    // file type bits, so a regular file of mode 0100640 gives 0640. The structure starts zeroed,
    // so a failed call gives 0.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the process's umask for a scope.
class ScopedUmask
{
public:
    // umask() sets the new mask and returns the one before it, so a single call both changes and
    // remembers. The mask belongs to the whole process and applies to every file made within the
    // scope.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// Makes every file move take its way between file systems for a scope.
class ForcedMoveAcrossFileSystems
{
public:
    // The destructor turns the switch off and does not bring back an earlier state, so scopes of
    // this kind must not be nested.
    ForcedMoveAcrossFileSystems() { kelm::ForceFileMoveAcrossFileSystemsForTests(true); }
    ~ForcedMoveAcrossFileSystems() { kelm::ForceFileMoveAcrossFileSystemsForTests(false); }
    ForcedMoveAcrossFileSystems(const ForcedMoveAcrossFileSystems&) = delete;
    ForcedMoveAcrossFileSystems& operator=(const ForcedMoveAcrossFileSystems&) = delete;
};

// Runs fn as on a disk that fills after a few kilobytes: no file grows beyond them.
template <class Fn>
bool onAFullDisk(Fn fn)
{
    // Only the soft limit is lowered below; the hard limit is passed on unchanged. A process
    // without privileges may raise its soft limit again up to the hard one, but could never raise
    // a lowered hard limit.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, which is what the code under test has to
    // handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // fn has to return and not throw, because the limit and the signal handler are put back by
    // plain statements after it.
    const bool done = fn();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return done;
}

// Puts only the move under the limit. The copy has been written and read back in full by then, so
// the failure falls on the last step of the save and not on the engine's writing.
bool moveOntoAFullDisk(const kelm::String& from, const kelm::String& to)
{
    return onAFullDisk([&] { return kelm::FileMove(from, to, true); });
}

TEST_F(SetupSaveTest, SaveAsWritesAFileThatOpensEqualAndMarksTheSetupSaved)
{
    auto model = newSetupModel(1);
    kelm::CommandHistory history;
    model->setUndoHandler(&history);
    const kelm::String path = target("a.px76.ksm");

    ASSERT_TRUE(model->saveAs(path));

    EXPECT_THAT(testsupport::readFile(m_files / "a.px76.ksm"), StartsWith("OBSIDIA v"));
    // The last row of the history is the newest command. The save's own edits are recorded as one
    // undoable step, named after the target path for saveAs() and without a path for save().
    EXPECT_EQ(history.displayText(kelm::ModelIndex(history.rowCount() - 1, 0), kelm::ValueRole::DisplayText),
              kelm::String(L"Save Setup As ") + path);
    EXPECT_FALSE(model->isModified());
    EXPECT_TRUE(model->hasFile());
    EXPECT_EQ(model->filePath(), path);
    EXPECT_EQ(compatibilityOf(*model), 1);
    // The copy was moved, not left behind.
    EXPECT_TRUE(testsupport::folderEntries(tempFolder()).empty());

    // A save over the file records its version edit under its own name.
    markSavedByAnotherVersion(*model);
    // The foreign version set just above gives this save something to record. Without it the last
    // row would still be the one of the saveAs() before.
    ASSERT_TRUE(model->save());
    EXPECT_EQ(history.displayText(kelm::ModelIndex(history.rowCount() - 1, 0), kelm::ValueRole::DisplayText),
              kelm::String(L"Save Setup"));
    EXPECT_FALSE(model->isModified());
    // The history is declared after the model and so is destroyed first. Taking it off the model
    // here keeps the model from holding a pointer to a destroyed object.
    model->setUndoHandler(nullptr);

    auto opened = openSetupModel(path);
    // Compared in both directions, so the check does not depend on the comparison being symmetric:
    // an item present on one side only would be met from that side.
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(model->storageRoot(), opened->storageRoot()));
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(opened->storageRoot(), model->storageRoot()));
    EXPECT_TRUE(model->setupItem()->areValuesEqual(*opened->setupItem()));
    EXPECT_FALSE(opened->isModified());

    // A second save goes over the file just written.
    EXPECT_TRUE(opened->save());
    EXPECT_FALSE(opened->isModified());
}

// Modified means that the setup differs from the file saved last: an edit made after undoing
// back past the save differs from the file, however many steps lie between, and undoing back
// to the saved state reads unmodified again.
TEST_F(SetupSaveTest, AnEditAfterUndoingPastTheSaveReadsModified)
{
    auto model = newSetupModel(1);
    kelm::CommandHistory history;
    model->setUndoHandler(&history);
    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    model->setNotes(L"one");
    ASSERT_TRUE(model->save());   // the version is this program's already: nothing recorded
    ASSERT_FALSE(model->isModified());

    // Takes back the note "one", which the file holds, so the setup is now one step before the
    // saved state.
    history.undo();
    EXPECT_TRUE(model->isModified());
    // The edit that makes a mere count of steps fail. If the save was at step n+1, the undo went
    // to n and this edit is step n+1 again, yet the notes read "two" while the file holds "one".
    model->setNotes(L"two");
    EXPECT_TRUE(model->isModified());
    history.undo();
    EXPECT_TRUE(model->isModified());
    // Redo brings back "two" and not the saved "one", which the new edit has removed from the
    // history. No undo or redo can reach the saved state any more.
    history.redo();
    EXPECT_TRUE(model->isModified());

    // Makes "two" the saved state. The edit to "three" and its undo then end exactly there, which
    // is the one place where the setup reads unmodified.
    ASSERT_TRUE(model->save());
    model->setNotes(L"three");
    EXPECT_TRUE(model->isModified());
    history.undo();
    EXPECT_FALSE(model->isModified());
    EXPECT_EQ(model->notes(), L"two");
    model->setUndoHandler(nullptr);
}

TEST_F(SetupSaveTest, CompatibilityVersionFollowsTheLedRuleFormat)
{
    struct Case
    {
        int format;
        std::int32_t compatibility;
        std::string error;
    };
    // Formats 0 and 3 are accepted and give the versions 1 and 4, the format plus one. Formats 4
    // and -1 are refused. The -1 in the compatibility column of those two is never compared, since
    // a refused save must keep the version read before it.
    for (const Case& c : {Case{0, 1, ""}, Case{3, 4, ""}, Case{4, -1, "Unexpected LED rule condition format version"},
                          Case{-1, -1, "Unexpected LED rule condition format version"}}) {
        SCOPED_TRACE(c.format);
        // Installed before newSetupModel() so that the new model gets this companion. The format
        // is copied into the lambda, so the factory keeps no reference to the Case of the loop.
        setupCompanionFactories().ledSetup = [format = c.format](::Setup&) {
            return std::make_unique<LedRules>(format);
        };
        auto model = newSetupModel(1);
        const std::int32_t before = compatibilityOf(*model);
        const std::string error = messageOf([&] { model->saveAs(target("a.px76.ksm")); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(compatibilityOf(*model), c.error.empty() ? c.compatibility : before);
        // The model reports the format the companion answered even when the save refused it,
        // unlike the compatibility version, which stays as it was.
        EXPECT_EQ(model->ledRuleFormat(), c.format);
        EXPECT_EQ(model->hasFile(), c.error.empty());
        if (!c.error.empty()) {
            // messageOf() keeps only the text, so a second attempt checks the type of the
            // exception. It also shows that the refusal is not used up by the first try.
            EXPECT_THROW(model->saveAs(target("a.px76.ksm")), kelm::InternalException);
        }
    }
}

TEST_F(SetupSaveTest, AFailedReadBackKeepsTheTargetAndNamesTheCopy)
{
    struct Case
    {
        const char* what;
        void (*look)(const kelm::String& copy);
        bool copyLeft;
    };
    const Case cases[] = {
        {"corrupted copy", corrupt, true},
        {"vanished copy", [](const kelm::String& copy) { fs::remove(copy.ToStdString()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::String path = target("a.px76.ksm");
        testsupport::writeFile(m_files / "a.px76.ksm", "the old file");
        auto model = newSetupModel(1);
        // Gives the model its path without saving, so that save() goes to a file whose content is
        // known and differs from anything the engine writes.
        model->setFilePath(path);
        markSavedByAnotherVersion(*model);
        const State before = stateOf(*model);
        // This hook runs when the copy has been written but not yet read back, the only moment at
        // which damage to it can test the verification.
        saveFileOps().beforeReadBack = c.look;

        const std::string message = messageOf([&] { model->save(); });

        const std::string prefix = "An error occurred saving the file (verification failed)\nExisting file not "
                                   "overwritten, a copy of the corrupt file is at:\n";
        ASSERT_THAT(message, StartsWith(prefix));
        const std::string copy = message.substr(prefix.size());
        // The folder is a plain path put into a pattern, so its special characters are escaped
        // first: the replacement is a backslash followed by the match, which turns "x.y" into
        // "x\.y". The target's name follows ".tmp" with no separator, as in ".tmpa.px76.ksm".
        const std::regex form(
            std::regex_replace(tempFolder().string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            "/setup-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.tmpa\\.px76\\.ksm");
        EXPECT_TRUE(std::regex_match(copy, form)) << copy;
        // In the vanished case the message still names the path where the copy was, although
        // nothing is there any more.
        EXPECT_EQ(fs::exists(copy), c.copyLeft);
        EXPECT_EQ(testsupport::readFile(m_files / "a.px76.ksm"), "the old file");
        // The save had already rewritten the version when it failed, so equal revisions mean that
        // this edit was taken back as well.
        EXPECT_EQ(stateOf(*model), before);
        EXPECT_FALSE(model->isModified());
    }
}

// Only a caller naming that very file in the temporary folder can get here: the copy is the
// target, so there is nothing to move, and nothing else to name when it does not read back.
TEST_F(SetupSaveTest, ATargetThatIsTheCopyItselfIsNotMoved)
{
    std::vector<std::pair<kelm::String, kelm::String>> moves;
    // Answers false as well as recording, so a move that should not happen would also make the
    // save fail.
    saveFileOps().moveFile = [&moves](const kelm::String& from, const kelm::String& to) {
        moves.emplace_back(from, to);
        return false;
    };
    saveFileOps().copyPath = [](const kelm::String& target) { return target; };
    const kelm::String path = target("a.px76.ksm");
    auto model = newSetupModel(1);

    ASSERT_TRUE(model->saveAs(path));
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(model->hasFile());
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(model->storageRoot(), openSetupModel(path)->storageRoot()));

    saveFileOps().beforeReadBack = corrupt;
    markSavedByAnotherVersion(*model);
    model->setNotes(L"changed");
    const State before = stateOf(*model);
    // An exact comparison, not a prefix: the lines about the existing file and the place of the
    // copy must be missing. Here the copy was written over the target, so there is no old file to
    // speak of.
    EXPECT_EQ(messageOf([&] { model->save(); }), "An error occurred saving the file (verification failed)");
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(stateOf(*model), before);
}

// The saved file gets the default mode (0666 less the umask), not the private mode of its
// copy, also when the copy has to cross into another file system.
TEST_F(SetupSaveTest, TheSavedFileReplacesTheTargetWholeWithTheDefaultMode)
{
    // 0666 less 027 is 0640: the group loses write and the others lose everything. The result
    // differs both from a private 0600 and from the common 0644, so neither can pass for it.
    const ScopedUmask mask(027);
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "within one file system");
        // The optional turns the forced way on for the second pass only and ends it with the pass,
        // also when an ASSERT leaves the test early.
        std::optional<ForcedMoveAcrossFileSystems> forced;
        if (across)
            forced.emplace();
        testsupport::writeFile(m_files / "a.px76.ksm", "the old file");
        auto model = newSetupModel(1);
        model->setNotes(across ? L"across" : L"within");

        ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));

        EXPECT_EQ(modeOf(m_files / "a.px76.ksm"), 0640u);
        // One entry in the folder means that the move left no partial or intermediate file beside
        // the target, which matters most when the content has to be copied across.
        EXPECT_EQ(testsupport::folderEntries(m_files.path()), std::vector<std::string>{"a.px76.ksm"});
        EXPECT_TRUE(testsupport::folderEntries(tempFolder()).empty());
        auto opened = openSetupModel(target("a.px76.ksm"));
        EXPECT_TRUE(Obsidia5::itemsEqualDeep(model->storageRoot(), opened->storageRoot()));
        EXPECT_EQ(opened->notes(), across ? L"across" : L"within");
    }
}

TEST_F(SetupSaveTest, ATargetThatCannotBeReplacedKeepsItsContentAndNamesTheCopy)
{
    const std::string overwrite = "Overwrite failure - is the file read-only or open in another program?\n\nA "
                                  "copy of the saved file is at:\n";
    enum class Trouble
    {
        MoveFails,
        ReadOnlyTarget,
        TargetIsAFolder,
        MissingFolder,
        DiskFullAcrossFileSystems,
        CopyGoneBeforeTheMove,
    };
    struct Case
    {
        const char* what;
        Trouble trouble;
        const char* name;
    };
    const Case cases[] = {
        {"move fails", Trouble::MoveFails, "a.px76.ksm"},
        {"read-only target", Trouble::ReadOnlyTarget, "a.px76.ksm"},
        {"a folder at the target", Trouble::TargetIsAFolder, "a.px76.ksm"},
        {"missing folder", Trouble::MissingFolder, "missing/a.px76.ksm"},
        {"disk full across file systems", Trouble::DiskFullAcrossFileSystems, "a.px76.ksm"},
        {"copy gone before the move", Trouble::CopyGoneBeforeTheMove, "a.px76.ksm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = m_files / "a.px76.ksm";
        if (c.trouble == Trouble::TargetIsAFolder)
            fs::create_directory(file);
        else
            testsupport::writeFile(file, "the old file");
        // On POSIX a rename needs write permission on the folder, not on the file it replaces, so
        // these bits alone would not stop one. The save is expected to respect them all the same.
        if (c.trouble == Trouble::ReadOnlyTarget)
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        if (c.trouble == Trouble::MoveFails)
            saveFileOps().moveFile = [](const kelm::String&, const kelm::String&) { return false; };
        std::optional<ForcedMoveAcrossFileSystems> forced;
        // Both parts are needed. A rename within one file system writes no data and would succeed
        // under the size limit; only the forced copying runs into it.
        if (c.trouble == Trouble::DiskFullAcrossFileSystems) {
            forced.emplace();
            saveFileOps().moveFile = moveOntoAFullDisk;
        }
        if (c.trouble == Trouble::CopyGoneBeforeTheMove) {
            // Removes the verified copy and then calls the real move, so the failure comes from
            // the move itself. The message still names the copy, but there is no content left to
            // check.
            saveFileOps().moveFile = [](const kelm::String& from, const kelm::String& to) {
                fs::remove(from.ToStdString());
                return kelm::FileMove(from, to, true);
            };
        }
        auto model = newSetupModel(1);
        markSavedByAnotherVersion(*model);
        const State before = stateOf(*model);

        const std::string message = messageOf([&] { model->saveAs(target(c.name)); });

        ASSERT_THAT(message, StartsWith(overwrite));
        const std::string copy = message.substr(overwrite.size());
        EXPECT_EQ(fs::path(copy).parent_path(), tempFolder());
        if (c.trouble != Trouble::CopyGoneBeforeTheMove) {
            EXPECT_THAT(testsupport::readFile(copy), StartsWith("OBSIDIA v"));
        }
        if (c.trouble == Trouble::TargetIsAFolder) {
            EXPECT_TRUE(fs::is_empty(file));
        } else {
            EXPECT_EQ(testsupport::readFile(file), "the old file");
        }
        EXPECT_FALSE(fs::exists(m_files / "missing"));
        // saveAs() takes over the new path only after the move has succeeded, so the model still
        // has no file and its version edit is gone.
        EXPECT_EQ(stateOf(*model), before);
        EXPECT_FALSE(model->hasFile());
        EXPECT_FALSE(model->isModified());
        // TearDown runs only after the last case, so the hooks, the permissions and the file are
        // put back here. Otherwise one case's trouble would reach the next.
        saveFileOps() = SaveFileOps::system();
        fs::permissions(file, fs::perms::owner_all);
        fs::remove_all(file);
    }
}

// Permission bits do not stop root, so this runs as an ordinary user.
TEST_F(SetupSaveTest, AFolderThatMayNotBeWrittenKeepsItsFileAndTheCopyIsNamed)
{
    if (testsupport::rerunUnprivileged())
        return;
    testsupport::writeFile(m_files / "a.px76.ksm", "the old file");
    // Read and execute let the folder be listed and entered, but no entry in it can be made,
    // replaced or removed. The file itself stays writable, so the folder alone causes the failure.
    fs::permissions(m_files.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto model = newSetupModel(1);

    const std::string message = messageOf([&] { model->saveAs(target("a.px76.ksm")); });

    // Put back before the checks, so that the temporary directory can be emptied afterwards even
    // when one of them fails.
    fs::permissions(m_files.path(), fs::perms::owner_all);
    EXPECT_THAT(message, StartsWith("Overwrite failure - is the file read-only or open in another program?"));
    EXPECT_EQ(testsupport::readFile(m_files / "a.px76.ksm"), "the old file");
    EXPECT_EQ(testsupport::folderEntries(m_files.path()), std::vector<std::string>{"a.px76.ksm"});
    EXPECT_EQ(testsupport::folderEntries(tempFolder()).size(), 1u);
}

TEST_F(SetupSaveTest, AnEngineThatCannotWriteTheCopyAnswersFalseAndLeavesTheTarget)
{
    struct Case
    {
        const char* what;
        std::string name;
        bool diskFull;
    };
    // The copy goes where no file can be made, or fills the disk.
    const Case cases[] = {
        {"copy in a folder that does not exist", "a.px76.ksm", false},
        {"disk full", "a.px76.ksm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the copyPath hook of the first case, so the second one writes to the real
        // temporary folder and fails through the size limit alone.
        saveFileOps() = SaveFileOps::system();
        if (!c.diskFull) {
            saveFileOps().copyPath = [](const kelm::String& target) {
                return kelm::JoinPath(kelm::JoinPath(tempFolderPath(), L"missing"), kelm::FileNameOf(target));
            };
        }
        testsupport::writeFile(m_files / c.name, "the old file");
        auto model = newSetupModel(1);
        markSavedByAnotherVersion(*model);
        const State before = stateOf(*model);

        // Here the limit covers the whole save, so already the engine's copy cannot be written.
        // That is answered with false and no exception, unlike a failed read-back or move, since
        // there is no usable copy to name.
        EXPECT_FALSE(c.diskFull ? onAFullDisk([&] { return model->saveAs(target(c.name)); })
                                : model->saveAs(target(c.name)));

        EXPECT_EQ(testsupport::readFile(m_files / c.name), "the old file");
        EXPECT_EQ(testsupport::folderEntries(m_files.path()), std::vector<std::string>{c.name});
        EXPECT_EQ(stateOf(*model), before);
        EXPECT_FALSE(model->isModified());
        fs::remove(m_files / c.name);
    }
}

TEST_F(SetupSaveTest, NamesAreCheckedBeforeAnythingIsWritten)
{
    auto model = newSetupModel(1);
    EXPECT_EQ(messageOf([&] { model->saveAs(target("x.ksm")); }), "File must be given the extension .px76.ksm.");
    EXPECT_FALSE(fs::exists(m_files / "x.ksm"));
    // The extension is compared without regard to case, and the file gets the name exactly as
    // given.
    EXPECT_TRUE(model->saveAs(target("X.PX76.KSM")));
    EXPECT_TRUE(fs::exists(m_files / "X.PX76.KSM"));

    // A copy under a name that does not suit its display type opens as one to rename.
    ASSERT_TRUE(model->saveCopyAs(target("b.ksm")));
    EXPECT_EQ(model->filePath(), target("X.PX76.KSM"));
    auto renamed = openSetupModel(target("b.ksm"));
    ASSERT_TRUE(renamed->mustRename());
    EXPECT_FALSE(renamed->hasFile());
    EXPECT_EQ(messageOf([&] { renamed->save(); }), "File must be renamed.");
    ASSERT_TRUE(renamed->saveAs(target("b.px76.ksm")));
    EXPECT_FALSE(renamed->mustRename());
    EXPECT_TRUE(renamed->hasFile());
}

TEST_F(SetupSaveTest, SaveCopyAsLeavesAModifiedSetupAsItWas)
{
    auto model = newSetupModel(1);
    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    model->setNotes(L"changed");
    ASSERT_TRUE(model->isModified());
    const State before = stateOf(*model);

    ASSERT_TRUE(model->saveCopyAs(target("copy.px76.ksm")));

    EXPECT_TRUE(model->isModified());
    // The revisions are compared too, so the copy neither counts as the save of this setup nor
    // leaves an edit in it, although it holds the notes not yet saved.
    EXPECT_EQ(stateOf(*model), before);
    EXPECT_EQ(openSetupModel(target("copy.px76.ksm"))->notes(), L"changed");
}

TEST_F(SetupSaveTest, AHostileEntryAtTheTemporaryFolderStopsTheSave)
{
    testsupport::TempDir elsewhere;
    // The link takes the very name the temporary folder would have, so it must exist before
    // anything asks for that folder. tempFolderPath() then answers empty and does not follow the
    // link, and the save throws before it writes anything.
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
    // Set before AppDataFolder() is asked, so the user data folder lies inside the test's own
    // directory and not in that of the user running the tests.
    const testsupport::ScopedEnv home("XDG_CONFIG_HOME", config.path().string());
    const fs::path userData(kelm::AppDataFolder().ToStdString());
    struct Case
    {
        const char* file;
        int driveType;
        fs::path expected;
    };
    // The last ".ksm" gives way to ".backup.px76.ksm", so a.px76.ksm becomes
    // a.px76.backup.px76.ksm. A setup without a path has no name to extend and no folder to go
    // beside, so the drive type makes no difference to it.
    for (const Case& c : {Case{"a.px76.ksm", kelm::DriveType::Fixed, m_files / "a.px76.backup.px76.ksm"},
                          Case{"a.px76.ksm", kelm::DriveType::Removable, userData / "a.px76.backup.px76.ksm"},
                          Case{"", kelm::DriveType::Fixed, userData / "backup.px76.ksm"}}) {
        SCOPED_TRACE(c.expected.string());
        saveFileOps().driveType = [type = c.driveType](const kelm::String&) { return type; };
        auto model = newSetupModel(1);
        if (*c.file)
            model->setFilePath(target(c.file));

        const kelm::String backup = model->saveBackup();

        EXPECT_EQ(fs::path(backup.ToStdString()).lexically_normal(), c.expected.lexically_normal());
        EXPECT_THAT(testsupport::readFile(c.expected), StartsWith("OBSIDIA v"));
        // A model that has a file must still have the path given above: writing a backup does not
        // make the backup the setup's file.
        EXPECT_FALSE(model->hasFile() && model->filePath() != target(c.file));
        fs::remove(c.expected);
    }

    // No backup written: the empty path, never a path to nothing.
    saveFileOps().moveFile = [](const kelm::String&, const kelm::String&) { return false; };
    auto model = newSetupModel(1);
    model->setFilePath(target("a.px76.ksm"));
    EXPECT_TRUE(model->saveBackup().empty());
}

// A target whose name is as long as a file name may be still saves: the copy read back first
// and the backup beside it take the target's name shortened at the end of its stem, in whole
// characters, so that their own names can exist as well. Names short enough keep it whole.
TEST_F(SetupSaveTest, TargetsWithTheLongestNamesSaveAndBackUp)
{
    testsupport::TempDir config;
    const testsupport::ScopedEnv home("XDG_CONFIG_HOME", config.path().string());
    saveFileOps().driveType = [](const kelm::String&) { return kelm::DriveType::Fixed; };
    auto repeated = [](const std::string& unit, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    const std::string extension = ".px76.ksm";
    struct Case
    {
        const char* what;
        std::string name;
        bool copyKeepsTheName;
    };
    // A file name may have 255 bytes and the copy's prefix takes 46: 6 for "setup-", 36 for the
    // UUID and 4 for ".tmp". That leaves 209 for the target's name. The extension has 9 bytes, so
    // 123 two-byte characters make 246 + 9 = 255, and 61 four-byte ones 244 + 9 = 253.
    const Case cases[] = {
        {"as long as the copy's name allows", repeated("a", 209 - extension.size()) + extension, true},
        {"one byte more", repeated("a", 210 - extension.size()) + extension, false},
        {"255 bytes", repeated("a", 255 - extension.size()) + extension, false},
        {"two-byte characters", repeated("\xc3\xa4", 123) + extension, false},
        {"four-byte characters", repeated("\xf0\x9f\x9a\x97", 61) + extension, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        const kelm::String path = kelm::String::fromUtf8((m_files / c.name).string());
        auto model = newSetupModel(1);

        // The copy, as a failed read-back names it: "setup-", the UUID, ".tmp", then the name.
        saveFileOps().beforeReadBack = corrupt;
        std::string message;
        try {
            model->saveAs(path);
        } catch (const kelm::Exception& error) {
            // Taken as UTF-8 so that the path in the message has the same bytes as the name on the
            // disk, also for the names that are not ASCII.
            message = error.message().toUtf8();
        }
        // The path is the last line of the message. If nothing was thrown, rfind() gives npos,
        // adding 1 wraps to 0 and the copy is the empty path, which fails the check below.
        const std::string copy = message.substr(message.rfind('\n') + 1);
        EXPECT_TRUE(fs::exists(copy)) << message;
        const std::string copyName = fs::path(copy).filename().string();
        EXPECT_LE(copyName.size(), 255u);
        // The name must not be cut further than needed. Dropping whole characters of up to four
        // bytes wastes at most 3, so the length has to be 252 or more.
        EXPECT_GT(copyName.size(), 255u - 4);
        ASSERT_GT(copyName.size(), 46u);
        EXPECT_TRUE(std::regex_match(copyName.substr(0, 46), std::regex("setup-[0-9a-f-]{36}\\.tmp"))) << copyName;
        const std::string namePart = copyName.substr(46);
        if (c.copyKeepsTheName) {
            EXPECT_EQ(namePart, c.name);
        } else {
            ASSERT_THAT(namePart, ::testing::EndsWith(".ksm"));
            // With ".ksm" kept, at most 255 - 46 - 4 = 205 bytes remain for the head. A target of
            // 210 bytes has 206 before its ".ksm", so the cut may fall within ".px76".
            const std::string head = namePart.substr(0, namePart.size() - 4);
            EXPECT_THAT(c.name, StartsWith(head));
            // A prefix check alone would also accept a cut in the middle of a character. Such a
            // broken sequence is not expected to come back from the conversion unchanged.
            EXPECT_EQ(kelm::String::fromUtf8(head).toUtf8(), head);   // whole characters
        }
        fs::remove(copy);

        // The same model is saved again without the damage, which also shows that the failed
        // attempt did not spoil it.
        saveFileOps().beforeReadBack = nullptr;
        ASSERT_TRUE(model->saveAs(path));
        EXPECT_THAT(testsupport::readFile(m_files / c.name), StartsWith("OBSIDIA v"));
        EXPECT_EQ(model->filePath(), path);
        EXPECT_TRUE(testsupport::folderEntries(tempFolder()).empty());
        EXPECT_FALSE(model->isModified());

        const kelm::String backup = model->saveBackup();
        ASSERT_FALSE(backup.empty());
        const fs::path backupFile(backup.toUtf8());
        EXPECT_EQ(backupFile.parent_path(), m_files.path());
        const std::string backupName = backupFile.filename().string();
        EXPECT_LE(backupName.size(), 255u);
        // These 21 bytes leave 234 for the head. The target of 209 bytes has a stem of 200 and
        // keeps it whole, as checked below; a stem of 246 has to be shortened.
        const std::string suffix = ".px76.backup.px76.ksm";
        ASSERT_THAT(backupName, ::testing::EndsWith(suffix));
        const std::string head = backupName.substr(0, backupName.size() - suffix.size());
        EXPECT_THAT(c.name, StartsWith(head));
        EXPECT_EQ(kelm::String::fromUtf8(head).toUtf8(), head);
        if (c.copyKeepsTheName) {
            EXPECT_EQ(head + ".px76.ksm", c.name);
        }
        EXPECT_THAT(testsupport::readFile(backupFile), StartsWith("OBSIDIA v"));
        fs::remove(backupFile);
        fs::remove(m_files / c.name);
    }
}

TEST_F(SetupSaveTest, TheInstalledBackupWriterIsTheSetupsBackup)
{
    testsupport::TempDir config;
    const testsupport::ScopedEnv home("XDG_CONFIG_HOME", config.path().string());
    // The writer can be read only by replacing it, since the setter returns the one before. It is
    // cleared first, so that a writer found afterwards must come from the install call, and the
    // last call takes it out and puts the earlier one back.
    const SetupBackupWriter before = setSetupBackupWriter(nullptr);
    installSetupBackupWriter();
    const SetupBackupWriter installed = setSetupBackupWriter(before);
    ASSERT_TRUE(installed);

    auto model = newSetupModel(1);
    const kelm::String backup = installed(*model);
    EXPECT_EQ(fs::path(backup.ToStdString()).lexically_normal(),
              (fs::path(kelm::AppDataFolder().ToStdString()) / "backup.px76.ksm").lexically_normal());
    EXPECT_THAT(testsupport::readFile(backup.ToStdString()), StartsWith("OBSIDIA v"));
}

TEST_F(SetupSaveTest, TheScreenLearnsTheNameTheSetupIsSavedUnder)
{
    class Screen final : public SetupScreen
    {
    public:
        // The screen keeps a reference to the list, so the list is declared before the model and
        // outlives it.
        explicit Screen(std::vector<kelm::String>& names) : m_names(names) {}
        void loadPages() override {}
        kelm::RCPtr<SetupItemImpl> page(int) const override { return {}; }
        void setFileName(const kelm::String& name) override { m_names.push_back(name); }

    private:
        std::vector<kelm::String>& m_names;
    };
    std::vector<kelm::String> names;
    setupCompanionFactories().screen = [&names](::Setup&) { return std::make_unique<Screen>(names); };
    auto model = newSetupModel(1);
    // Building the model may already have reported a name; only those sent from here on count.
    names.clear();

    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    EXPECT_EQ(model->fileName(), L"a.px76.ksm");
    // The screen is told of this too, with an empty name. It gets the bare file name each time and
    // not the path.
    model->forgetFilePath();

    EXPECT_EQ(names, (std::vector<kelm::String>{L"a.px76.ksm", L""}));
    EXPECT_TRUE(model->filePath().empty());
    EXPECT_TRUE(model->fileName().empty());
    EXPECT_FALSE(model->hasFile());
}

TEST_F(SetupSaveTest, CloseForgetsThePathAndCountsAsSaved)
{
    auto model = newSetupModel(1);
    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    model->setNotes(L"changed");
    // The edit just made is not in the file, yet after closing the setup no longer reads as
    // modified.
    model->close();
    EXPECT_TRUE(model->filePath().empty());
    EXPECT_FALSE(model->isModified());
    EXPECT_FALSE(model->hasFile());
}

// Nothing is left to write once the storage session is closed: every way of saving says
// so with the engine's own refusal, and nothing reaches the disk.
TEST_F(SetupSaveTest, AClosedSetupCannotBeSaved)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    auto model = newSetupModel(1);
    ASSERT_TRUE(model->saveAs(target("a.px76.ksm")));
    model->close();
    // Closing forgot the path. It is given back so that save() has a target and is stopped by the
    // closed session, not by the missing path.
    model->setFilePath(target("a.px76.ksm"));
    const std::string saved = testsupport::readFile(m_files / "a.px76.ksm");
    // Drops what was logged while the setup was created, saved and closed, so that the lines
    // checked below come from the four refused attempts.
    log->lines.clear();

    EXPECT_FALSE(model->save());
    EXPECT_FALSE(model->saveAs(target("b.px76.ksm")));
    EXPECT_FALSE(model->saveCopyAs(target("c.px76.ksm")));
    EXPECT_TRUE(model->saveBackup().empty());

    EXPECT_EQ(testsupport::readFile(m_files / "a.px76.ksm"), saved);
    EXPECT_EQ(testsupport::folderEntries(m_files.path()), std::vector<std::string>{"a.px76.ksm"});
    EXPECT_TRUE(testsupport::folderEntries(tempFolder()).empty());
    // Checked before the loop, which would pass without a single comparison if nothing had been
    // logged.
    ASSERT_FALSE(log->lines.empty());
    for (const std::string& line : log->lines)
        EXPECT_THAT(line, HasSubstr("null session handle"));
}

} // namespace
