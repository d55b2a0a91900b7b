#include "test_ob5_child.h"
#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ob5test;

namespace {

struct ChildReport
{
    int32_t status = -1;
    std::string text;
};

// Saves in a child process that may write no file beyond 4 KiB, the way a full disk
// stops a write half way; the child reports the status and the error text.
ChildReport saveUnderFileSizeLimit(OB5_Session session, const std::wstring& path)
{
    const std::optional<std::string> child = ob5test::runUnderFileSizeLimit(4096, [&] {
        const OB5_Location to = fileLocation(path);
        const int32_t status = OB5_save(session, &to, nullptr, 0);
        return std::to_string(status) + "\n" + OB5_lastErrorString(session);
    });
    if (!child)
        return {};
    const std::string& report = *child;
    const size_t newline = report.find('\n');
    if (newline == std::string::npos)
        return {};
    return {std::stoi(report.substr(0, newline)), report.substr(newline + 1)};
}

} // namespace

TEST(Ob5PersistAtomicSave, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile)
{
    const testsupport::TempDir dir;
    const fs::path file = dir / "setup.ob5";
    const std::wstring path = file.wstring();
    const Store store;
    appendNamed(store.root(), kTidGauge, "saved before");
    const OB5_Location to = fileLocation(path);
    ASSERT_EQ(OB5_save(store.session(), &to, nullptr, 0), 0) << store.error();
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const Bytes before = fileBytes(file);

    const Bytes large = patterned(64 * 1024, 1);
    OB5_setValue(appendNamed(store.root(), kTidGauge, "too large"), kVidData, large.data(), large.size());
    const ChildReport report = saveUnderFileSizeLimit(store.session(), path);
    EXPECT_EQ(report.status, OB5_E_FILE);
    EXPECT_NE(report.text.find("OB5_save: could not save \"" + file.string() + "\""), std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find("File too large"), std::string::npos) << report.text;
    EXPECT_TRUE(fileBytes(file) == before) << "the old file is untouched";
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"setup.ob5"}) << "no temporary file is left";

    ASSERT_EQ(OB5_save(store.session(), &to, nullptr, 0), 0) << store.error();
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640)) << "the new file keeps the mode";
    const Store reopened;
    ASSERT_EQ(OB5_open(reopened.session(), &to, nullptr, 0), 0) << reopened.error();
    EXPECT_TRUE(dump(reopened.root()) == dump(store.root()));
}
