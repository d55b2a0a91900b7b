// The start-up switches: the COM words after "-" or "/", the help-generation argument, the
// help-generation variable and the help-generation lock file of the runtime folder.
#include "app_commandline.h"
#include "app_instancelock.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using app::ComSwitch;
using kelm::String;

namespace fs = std::filesystem;

namespace {

TEST(ComSwitches, WordsAfterADashOrSlashInAnyCase)
{
    // Exactly one leading dash or slash is taken off and the rest must be the whole word. So
    // "--embedding" and "-embeddings" are none, and neither is "/home/user/embedding", a path that
    // begins with a slash like a switch.
    const struct
    {
        const wchar_t* argument;
        ComSwitch want;
    } cases[] = {
        {L"/Embedding", ComSwitch::Embedding},   {L"-EMBEDDING", ComSwitch::Embedding},
        {L"-embedding", ComSwitch::Embedding},   {L"embedding", ComSwitch::None},
        {L"--embedding", ComSwitch::None},       {L"-embeddings", ComSwitch::None},
        {L"/Automated", ComSwitch::Automated},   {L"-unregister", ComSwitch::Unregister},
        {L"/REGSERVER", ComSwitch::Regserver},   {L"-", ComSwitch::None},
        {L"", ComSwitch::None},                  {L"C:/setups/a.ksm", ComSwitch::None},
        {L"/home/user/embedding", ComSwitch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::comSwitchOf(c.argument), c.want) << String(c.argument).toUtf8();
}

// The switches are words of the program, not of the user's language: a locale whose
// capital I lowers to a dotless i (Turkish) still reads them. The locale is built for the
// test from the system's locale sources.
TEST(ComSwitches, TheUsersLocaleDoesNotChangeTheWords)
{
    const testsupport::TempDir folder;
    // A name with a slash makes localedef write the locale to that path instead of the system's
    // archive, so no rights beyond the temporary folder are needed.
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + (folder / "tr_TR.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(folder / "tr_TR.UTF-8"))
        GTEST_SKIP() << "no Turkish locale to build";
    // Copied into a string, because the text setlocale returns may be overwritten by the next
    // call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    {
        // LOCPATH has to be set before the call, as the C library looks there when it loads the
        // locale.
        const testsupport::ScopedEnv path("LOCPATH", folder.path().string());
        // A failed setlocale leaves the old locale in force, so the skip has nothing to restore.
        if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr)
            GTEST_SKIP() << "the Turkish locale does not load";
        const struct
        {
            const wchar_t* argument;
            ComSwitch want;
        } cases[] = {
            {L"-EMBEDDING", ComSwitch::Embedding},
            {L"/Embedding", ComSwitch::Embedding},
            {L"-UNREGISTER", ComSwitch::Unregister},
            {L"/AUTOMATED", ComSwitch::Automated},
            {L"-REGSERVER", ComSwitch::Regserver},
            // Only the words themselves: a dotless or dotted i of the user's language is none.
            {L"-embedd\u0131ng", ComSwitch::None},
            {L"-EMBEDD\u0130NG", ComSwitch::None},
        };
        // The checks do not stop the test when they fail, so the locale is put back below in
        // either case.
        for (const auto& c : cases)
            EXPECT_EQ(app::comSwitchOf(c.argument), c.want) << String(c.argument).toUtf8();
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ComSwitches, UnregisterWinsOverRegserverAndEitherOverAutomation)
{
    // Reading the arguments keeps both flags and does not drop one in favour of the other.
    const app::ComSwitches both = app::readComSwitches({L"-regserver", L"-unregister"});
    EXPECT_TRUE(both.unregister);
    EXPECT_TRUE(both.regserver);

    const app::ComSwitches automated = app::readComSwitches({L"file.ksm", L"/automated"});
    EXPECT_TRUE(automated.startedByAutomation());
    EXPECT_FALSE(automated.unregister || automated.regserver);

    // The word without its dash is an ordinary argument, so this counts as a start by the user.
    const app::ComSwitches none = app::readComSwitches({L"embedding", L"file.ksm"});
    EXPECT_FALSE(none.startedByAutomation());
}

// An argument counts if it begins with "--helpgen", wherever it stands in the list:
// "--helpgenerate" does, "x--helpgen" only contains it. Unlike the COM words, its case matters.
TEST(HelpGeneration, ArgumentIsACaseSensitivePrefix)
{
    EXPECT_TRUE(app::hasHelpGenerationArgument({L"file.ksm", L"--helpgenerate"}));
    EXPECT_TRUE(app::hasHelpGenerationArgument({L"--helpgen"}));
    EXPECT_FALSE(app::hasHelpGenerationArgument({L"--HELPGEN"}));
    EXPECT_FALSE(app::hasHelpGenerationArgument({L"-helpgen", L"x--helpgen"}));
    EXPECT_FALSE(app::hasHelpGenerationArgument({}));
}

TEST(HelpGeneration, TheVariableReadAsABool)
{
    // The null entry leaves the variable unset. A word that is neither yes nor no, such as
    // "maybe", reads as false, as does an empty value.
    const struct
    {
        const char* value;
        bool want;
    } cases[] = {
        {nullptr, false}, {"no", false}, {"yes", true}, {"1", true}, {"0", false},
        {"true", true},   {"", false},   {"maybe", false},
    };
    for (const auto& c : cases) {
        const testsupport::ScopedEnv variable("KELM_HELPGEN_AUTOMATED", c.value);
        EXPECT_EQ(app::helpGenerationAtStart(String()), c.want) << (c.value ? c.value : "(unset)");
    }
}

// Needs a real second process, since the code under test asks whether somebody else holds the
// lock. The child lives from holdInChild until TearDown, so a test can call holdInChild once.
class LockFileTest : public testing::Test
{
protected:
    // Another process holds the lock file: a child that locks it and waits on a pipe.
    void holdInChild(const fs::path& file)
    {
        // One pipe for each direction: the child reports on ready that it has the lock, and the
        // parent tells it on m_release to go.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(m_release), 0);
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            // Opened in the child, after the fork: flock belongs to the open file, so a descriptor
            // inherited from the parent would share the parent's lock. The shared lock is enough
            // to be noticed, as it keeps out an exclusive one.
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
            ::flock(fd, LOCK_SH);
            char byte = 1;
            // Written only after flock has returned, so the byte means that the lock is taken.
            [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
            // Blocks with the lock held until TearDown writes. The child then leaves through
            // _exit, which runs none of the test program's exit handlers.
            [[maybe_unused]] const auto read = ::read(m_release[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        // Without this wait the test could look at the file before the child had locked it.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }

    void TearDown() override
    {
        // m_child stays -1 in a test that started no child. Otherwise the byte ends the child's
        // read, its exit drops the lock, and waitpid collects it before the temporary folder is
        // removed.
        if (m_child > 0) {
            char byte = 1;
            [[maybe_unused]] const auto written = ::write(m_release[1], &byte, 1);
            int status = 0;
            ::waitpid(m_child, &status, 0);
            ::close(m_release[0]);
            ::close(m_release[1]);
        }
    }

    testsupport::TempDir m_dir;
    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
};

TEST_F(LockFileTest, HeldByAnotherProcessTurnsHelpGenerationOnWhateverTheVariable)
{
    const String folder = String::fromUtf8(m_dir.path().string());
    // Set to "no", so that a true result further down can come only from the lock.
    const testsupport::ScopedEnv variable("KELM_HELPGEN_AUTOMATED", "no");
    EXPECT_FALSE(app::helpGenerationAtStart(folder));
    // A file nobody holds is not a held lock; looking never creates it.
    EXPECT_FALSE(fs::exists(m_dir / "KELM_HELPGEN_AUTOMATED"));
    testsupport::writeFile(m_dir / "KELM_HELPGEN_AUTOMATED", "");
    EXPECT_FALSE(app::helpGenerationAtStart(folder));

    holdInChild(m_dir / "KELM_HELPGEN_AUTOMATED");
    EXPECT_TRUE(app::lockFileHeldElsewhere(folder, L"KELM_HELPGEN_AUTOMATED"));
    EXPECT_TRUE(app::helpGenerationAtStart(folder));
}

TEST_F(LockFileTest, ALinkAtTheNameIsNeverFollowed)
{
    const String folder = String::fromUtf8(m_dir.path().string());
    testsupport::writeFile(m_dir / "target", "");
    // The target is truly locked, so following the link would report a held lock; false shows that
    // the link itself was refused.
    holdInChild(m_dir / "target");
    fs::create_symlink(m_dir / "target", m_dir / "KELM_HELPGEN_AUTOMATED");
    EXPECT_FALSE(app::lockFileHeldElsewhere(folder, L"KELM_HELPGEN_AUTOMATED"));

    fs::create_symlink(m_dir / "target", m_dir / "KelmScreenMillMutex");
    app::InstanceLock lock(folder);
    EXPECT_FALSE(lock.held());
    // The refusal is not silent: the lock object stays usable, says it holds nothing and gives a
    // reason.
    EXPECT_NE(lock.problem().Find(L"No instance lock taken"), wxNOT_FOUND);
}

TEST_F(LockFileTest, InstanceLockIsSharedAndAloneOnlyWithoutOthers)
{
    const String folder = String::fromUtf8(m_dir.path().string());
    app::InstanceLock lock(folder);
    ASSERT_TRUE(lock.held()) << lock.problem().toUtf8();
    // Nobody else has a lock yet. If the lock stayed exclusive afterwards, the child's shared
    // request below would block and the test would hang in holdInChild.
    EXPECT_TRUE(lock.aloneForAMoment());
    // Back to shared: another instance still takes its own shared lock.
    holdInChild(m_dir / "KelmScreenMillMutex");
    EXPECT_FALSE(lock.aloneForAMoment());
    // Changing a flock from shared to exclusive may give up the old lock first, so a failed
    // attempt could leave none; the instance must still have its own.
    EXPECT_TRUE(lock.held());

    // With no folder there is nowhere to put the lock file, so nothing is locked and the reason
    // names the folder.
    const app::InstanceLock refused{String()};
    EXPECT_FALSE(refused.held());
    EXPECT_EQ(refused.problem(), L"No instance lock taken: the runtime folder was refused");
}

} // namespace
