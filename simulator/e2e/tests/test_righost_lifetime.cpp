// The host program's life as the designer's process launcher sees it: a start on a display
// never programmed.
#include "e2e_design.h"
#include "e2e_designer.h"
#include "e2e_frame.h"
#include "e2e_run.h"

#include "simlink_protocol.h"

#include "system/kelm_process.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RigHostLifetime : public testing::Test
{
protected:
    RigHostLifetime() : m_env("XDG_CONFIG_HOME", m_folder.path().string()) {}

    std::string pipeName(const std::string& what) const
    {
        return "righost-" + what + "-" + std::to_string(::getpid());
    }
    fs::path hostFolder() const { return m_folder.path() / "fs"; }

private:
    testsupport::TempDir m_folder;
    testsupport::ScopedEnv m_env;
};

} // namespace

// A display never programmed has erased flash: Start without an upload boots the firmware to
// its "NO SETUP FILE" screen, and the run goes on until Stop.
TEST_F(RigHostLifetime, AStartBeforeAnyUploadShowsTheScreenOfAnUnprogrammedDisplay)
{
    e2e::Run run(pipeName("unprogrammed"), e2e::HostPath, e2e::PluginPath, hostFolder());
    ASSERT_TRUE(run.startAsUploaded());
    const std::optional<SharedFrame> frame = run.frameAfter();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(run.stop());
    const e2e::Picture picture = e2e::pictureOf(*frame);
    EXPECT_TRUE(e2e::matchesGolden(picture, "e2e_unprogrammed.png", {}, 0, 1.0));
}
