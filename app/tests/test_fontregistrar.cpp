// The registrar that offers the fonts setups embed to the toolkit and the native fonts: only
// font bytes are written, each registration keeps its file and face names, and an embedded
// face resolves as a native font where the configuration knows no font at all.
#include "app_fontregistrar.h"

#include "document/setup_tempfolder.h"
#include "fonts/setup_nativefont.h"

#include "data/kelm_gaugefont.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string SansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::size_t filesIn(const fs::path& folder)
{
    std::size_t count = 0;
    for (std::error_code error; const auto& entry : fs::directory_iterator(folder, error)) {
        (void)entry;
        ++count;
    }
    return count;
}

// A fontconfig configuration of no font folder: only application fonts can be found.
class NoFontsConfig
{
public:
    NoFontsConfig()
    {
        testsupport::writeFile(m_folder / "fonts.conf",
                               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                               "  <cachedir>" + (m_folder / "cache").string() + "</cachedir>\n</fontconfig>\n");
        m_env = std::make_unique<testsupport::ScopedEnv>("FONTCONFIG_FILE", (m_folder / "fonts.conf").string());
    }

private:
    testsupport::TempDir m_folder;
    std::unique_ptr<testsupport::ScopedEnv> m_env;
};

} // namespace

TEST(ToolkitFontRegistrar, OnlyFontBytesAreWrittenAndOfferedEachWithItsFaces)
{
    std::vector<std::string> offered;
    app::ToolkitFontRegistrar registrar([&](const kelm::String& path) { offered.push_back(path.toUtf8()); });
    const fs::path folder(tempFolderPath().toStdWString());
    const std::size_t before = filesIn(folder);

    for (const std::string& junk : {std::string(), std::string("not a font"), std::string("\0\1\0\0\0\0\0\0", 8)}) {
        const std::vector<std::uint8_t> bytes = bytesOf(junk);
        const FontRegistration none = registrar.registerFont(bytes);
        EXPECT_EQ(none.handle, 0u);
        EXPECT_EQ(none.fontCount, 0u);
    }
    EXPECT_EQ(filesIn(folder), before) << "nothing written for bytes that hold no font";
    EXPECT_TRUE(offered.empty());

    const std::vector<std::uint8_t> sans = bytesOf(testsupport::readFile(SansPath));
    const FontRegistration first = registrar.registerFont(sans);
    const FontRegistration second = registrar.registerFont(sans);
    EXPECT_EQ(first.fontCount, 1u);
    EXPECT_NE(first.handle, 0u);
    EXPECT_NE(second.handle, first.handle);
    const auto files = registrar.liveFiles();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], files.at(first.handle).toUtf8());
    // A file of our own naming in the temporary folder, holding the bytes.
    const fs::path written(files.at(first.handle).toStdWString());
    EXPECT_EQ(written.parent_path(), folder);
    EXPECT_EQ(written.filename().string().rfind("embeddedfont", 0), 0u);
    EXPECT_EQ(bytesOf(testsupport::readFile(written)), sans);
    EXPECT_EQ(registrar.faceNames(), std::vector<kelm::String>{kelm::String(L"DejaVu Sans")}) << "each name once";

    registrar.unregisterFont(first.handle);
    EXPECT_EQ(registrar.faceNames().size(), 1u) << "the other registration still offers it";
    registrar.unregisterFont(second.handle);
    registrar.unregisterFont(second.handle);
    registrar.unregisterFont(12345);
    EXPECT_TRUE(registrar.liveFiles().empty());
    EXPECT_TRUE(registrar.faceNames().empty());
    // The file stays for the face the toolkit keeps until the process ends.
    EXPECT_TRUE(fs::exists(written));
}

TEST(ToolkitFontRegistrar, AnEmbeddedFaceResolvesAsANativeFont)
{
    const NoFontsConfig config;
    {
        NativeFontResolver resolver;
        EXPECT_FALSE(resolver.match(makeLogFont(kelm::String(L"DejaVu Sans"), 20, 0, NONANTIALIASED_QUALITY)))
            << "the configuration holds no font";
    }
    app::ToolkitFontRegistrar registrar([](const kelm::String& path) {
        NativeFontResolver::addApplicationFontFile(path.toUtf8());
    });
    const FontRegistration registered = registrar.registerFont(bytesOf(testsupport::readFile(SansPath)));
    ASSERT_NE(registered.handle, 0u);
    const std::string file = registrar.liveFiles().at(registered.handle).toUtf8();

    NativeFontResolver resolver;
    const std::optional<FontFileMatch> match =
        resolver.match(makeLogFont(kelm::String(L"DejaVu Sans"), 20, 0, NONANTIALIASED_QUALITY));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->path, file);
    EXPECT_TRUE(match->familyMatched);

    // A resolver that matched before the file came takes it at its next match.
    NativeFontResolver early;
    EXPECT_TRUE(early.match(makeLogFont(kelm::String(L"DejaVu Sans"), 12, 0, NONANTIALIASED_QUALITY)));
    const std::vector<std::uint8_t> second = bytesOf(testsupport::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    const FontRegistration bold = registrar.registerFont(second);
    ASSERT_NE(bold.handle, 0u);
    const std::optional<FontFileMatch> boldMatch =
        early.match(makeLogFont(kelm::String(L"DejaVu Sans"), 12, kelm::GaugeFont::Bold, NONANTIALIASED_QUALITY));
    ASSERT_TRUE(boldMatch);
    EXPECT_EQ(boldMatch->path, registrar.liveFiles().at(bold.handle).toUtf8());
}
