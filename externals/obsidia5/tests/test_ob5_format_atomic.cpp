#include "ob5_atomicfile.h"
#include "test_ob5_child.h"
#include "test_ob5_format_tree.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace image = ob5::image;
using namespace ob5test;

namespace {

std::function<image::Error(image::ByteSink&)> writing(const std::string& text)
{
    return [text](image::ByteSink& sink) {
        return sink.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
}

mode_t permissions(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

} // namespace

TEST(Ob5FormatAtomicSave, NewFileModeFollowsTheReplacedFileOrTheUmask)
{
    struct Case
    {
        const char* name;
        int existingMode; // -1: no file yet
        mode_t umask;
        mode_t want;
    } cases[] = {
        {"new, umask 022", -1, 022, 0644},
        {"new, umask 027", -1, 027, 0640},
        {"new, umask 077", -1, 077, 0600},
        {"replacing 0640", 0640, 022, 0640},
        {"replacing 0604 under umask 077", 0604, 077, 0604},
        {"replacing 0755", 0755, 022, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        const fs::path path = dir / "setup.ob5";
        if (c.existingMode >= 0) {
            testsupport::writeFile(path, "old content");
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
        }
        const ScopedUmask mask(c.umask);
        const image::Error error = image::saveFileAtomically(path.string(), writing("new content"));
        ASSERT_TRUE(error.ok()) << error.text;
        EXPECT_EQ(testsupport::readFile(path), "new content");
        EXPECT_EQ(permissions(path), c.want);
        EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"setup.ob5"});
    }
}

TEST(Ob5FormatAtomicSave, FollowsASymbolicLink)
{
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "real.ob5", "old");
    fs::create_symlink("real.ob5", dir / "link.ob5");
    ASSERT_TRUE(image::saveFileAtomically((dir / "link.ob5").string(), writing("new")).ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.ob5"));
    EXPECT_EQ(testsupport::readFile(dir / "real.ob5"), "new");
}

TEST(Ob5FormatAtomicSave, FailureLeavesTheTargetAndNoTemporaryFile)
{
    const testsupport::TempDir dir;
    const fs::path target = dir / "setup.ob5";
    fs::create_directory(dir / "folder");
    struct Case
    {
        const char* name;
        fs::path path;
        std::function<image::Error(image::ByteSink&)> write;
        std::string text;
    } cases[] = {
        {"the writer fails", target,
         [](image::ByteSink& sink) {
             EXPECT_TRUE(sink.write({reinterpret_cast<const std::uint8_t*>("partial"), 7}).ok());
             return image::Error{image::ErrorCode::kCorrupt, "block checksum mismatch"};
         },
         "could not save \"" + target.string() + "\": block checksum mismatch"},
        {"missing folder", dir / "nowhere" / "setup.ob5", writing("x"), "No such file or directory"},
        {"a folder", dir / "folder", writing("x"), "it is a folder"},
        {"a path ending in a slash", dir.path().string() + "/", writing("x"), "it is a folder"},
        {"a device", "/dev/null", writing("x"), "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(target, "old content");
        const image::Error error = image::saveFileAtomically(c.path.string(), c.write);
        EXPECT_FALSE(error.ok());
        EXPECT_NE(error.text.find(c.text), std::string::npos) << error.text;
        EXPECT_NE(error.text.find(c.path.string()), std::string::npos) << error.text;
        EXPECT_EQ(testsupport::readFile(target), "old content");
        EXPECT_EQ(testsupport::folderEntries(dir.path()), (std::vector<std::string>{"folder", "setup.ob5"}));
    }
    EXPECT_EQ(image::saveFileAtomically("", writing("x")).code, image::ErrorCode::kInvalidArgument);
}

// A write that the system stops half way (here the file size limit, standing in for a full
// disk, which root would not be stopped by folder permissions to simulate). Run in a child
// process so the limit does not touch the tests.
TEST(Ob5FormatAtomicSave, WriteStoppedByTheSystemKeepsTheOldFile)
{
    const testsupport::TempDir dir;
    const fs::path target = dir / "setup.ob5";
    const std::string old(10000, 'o');
    testsupport::writeFile(target, old);

    const std::optional<std::string> child = ob5test::runUnderFileSizeLimit(4096, [&] {
        const image::Error error = image::saveFileAtomically(target.string(), writing(std::string(65536, 'n')));
        return error.ok() ? std::string("saved") : error.text;
    });
    ASSERT_TRUE(child.has_value());
    const std::string& report = *child;

    EXPECT_NE(report.find("could not save \"" + target.string() + "\""), std::string::npos) << report;
    EXPECT_NE(report.find("File too large"), std::string::npos) << report;
    EXPECT_EQ(testsupport::readFile(target), old);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"setup.ob5"});
}
