// Finding the simulator's files: the host and plug-in folder beside the program, the override
// file, the plug-in file-name grammar, the version order and the choice of the default; and
// the selector that offers them for a setup's display type. The folders are temporary ones
// laid out as the program folder is.
#include "plugins/simulator_plugindiscovery.h"
#include "plugins/simulator_pluginselector.h"

#include "support/test_simsupport.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

kelm::String text(const fs::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

class SimPluginFolderTest : public testing::Test
{
protected:
    SimPluginFolderTest() { fs::create_directories(sim()); }

    fs::path program() const { return m_folder.path() / "program"; }
    fs::path sim() const { return program() / "sim"; }

    static void touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "";
    }
    void writeOverride(const std::string& xml) const { std::ofstream(program() / "simulator.override.xml") << xml; }

    SimPluginDiscovery discover() const { return SimPluginDiscovery(text(program())); }

    testsupport::TempDir m_folder;
};

TEST_F(SimPluginFolderTest, FileNamesGiveNameVersionAndGeneration)
{
    touch(sim() / "VZVE9.10x43.so");
    touch(sim() / "VZVE9.10x43.PX6X.so");
    touch(sim() / "Foo.so");
    touch(sim() / "Foo.1.so");
    touch(sim() / "Foo.1x2y.so");
    touch(sim() / "Bar.v2_7.PXX.so");
    touch(sim() / "VZVE9.10x43.dll");
    const SimPluginDiscovery discovery = discover();
    EXPECT_EQ(discovery.hostPath(), text(sim() / "RigHost"));
    ASSERT_EQ(discovery.folders().size(), 1u);

    std::map<std::string, const SimPluginInfo*> byFile;
    for (const SimPluginInfo& plugin : discovery.plugins())
        byFile[fs::path(plugin.path.toUtf8()).filename().string()] = &plugin;
    ASSERT_EQ(byFile.size(), 3u);
    const SimPluginInfo& plain = *byFile.at("VZVE9.10x43.so");
    EXPECT_EQ(plain.displayText(), kelm::String(L"VZVE9 10x43"));
    EXPECT_EQ(plain.generation, 3u);
    EXPECT_EQ(plain.version.major, 10u);
    EXPECT_EQ(plain.version.separator, 'x');
    EXPECT_EQ(plain.version.minor, 43u);
    EXPECT_TRUE(fs::path(plain.path.toUtf8()).is_absolute());
    const SimPluginInfo& marked = *byFile.at("VZVE9.10x43.PX6X.so");
    EXPECT_EQ(marked.displayText(), kelm::String(L"VZVE9 10x43"));
    EXPECT_EQ(marked.generation, 6u);
    const SimPluginInfo& empty = *byFile.at("Bar.v2_7.PXX.so");
    EXPECT_EQ(empty.generation, 0u) << "nothing between the letters";
    EXPECT_EQ(empty.name, kelm::String(L"Bar"));
    EXPECT_EQ(empty.version.text, "v2_7");
}

TEST_F(SimPluginFolderTest, AGenerationMarkWithoutANumberSkipsTheFileWithAWarning)
{
    touch(sim() / "VZVE9.10x43.PXaX.so");
    touch(sim() / "VZVE9.10x44.so");
    simtest::LogLines log;
    const SimPluginDiscovery discovery = discover();
    ASSERT_EQ(discovery.plugins().size(), 1u);
    EXPECT_EQ(discovery.plugins()[0].version.text, "10x44");
    EXPECT_TRUE(log.contains("generation mark")) << log.text();
}

TEST_F(SimPluginFolderTest, TheOverrideNamesTheHostAndAddsFolders)
{
    touch(sim() / "VZVE9.10x43.so");
    const fs::path extra = m_folder.path() / "extra";
    touch(extra / "VZVE9.10x43.so");
    touch(extra / "VZVE9B.1x0.so");
    writeOverride("<simulator><host>/opt/host/RigHost</host><firmware>" + extra.string() + "</firmware><firmware>" +
                  extra.string() + "</firmware></simulator>");
    const SimPluginDiscovery discovery = discover();
    EXPECT_EQ(discovery.hostPath(), kelm::String(L"/opt/host/RigHost"));
    ASSERT_EQ(discovery.folders().size(), 3u);
    // The same file in two folders twice, the same folder twice once.
    EXPECT_EQ(discovery.plugins().size(), 3u);
}

TEST_F(SimPluginFolderTest, ABrokenOverrideKeepsWhatWasReadBefore)
{
    touch(sim() / "VZVE9.10x43.so");
    writeOverride("<simulator><host>/elsewhere/RigHost</host><firmware>");
    SimPluginDiscovery broken = discover();
    EXPECT_EQ(broken.plugins().size(), 1u);
    writeOverride("<other><host>/elsewhere/RigHost</host></other>");
    EXPECT_EQ(discover().hostPath(), text(sim() / "RigHost"));
}

TEST(SimPluginVersionOrder, ByMajorMinorSeparatorThenText)
{
    const auto less = [](const char* a, const char* b) {
        return SimPluginVersion::parse(a) < SimPluginVersion::parse(b);
    };
    EXPECT_TRUE(less("10x9", "10x43"));
    EXPECT_TRUE(less("9x99", "10x0"));
    EXPECT_TRUE(less("10a1", "10x1"));
    EXPECT_FALSE(less("10x1", "10x1"));
    EXPECT_TRUE(less("junk", "0x0")) << "an invalid version is below every valid one";
    EXPECT_TRUE(less("ab", "abc"));
    EXPECT_TRUE(less("abc", "abd"));
    EXPECT_FALSE(SimPluginVersion::parse("1").valid);
    EXPECT_FALSE(SimPluginVersion::parse("1x").valid);
    EXPECT_FALSE(SimPluginVersion::parse("1x2y").valid);
    EXPECT_TRUE(SimPluginVersion::parse("v1x2").valid);
}

TEST(SimPluginDefault, TheHighestGenerationThenTheHighestVersionTheFirstOfEquals)
{
    auto info = [](const char* version, std::uint32_t generation, const wchar_t* path) {
        SimPluginInfo plugin;
        plugin.version = SimPluginVersion::parse(version);
        plugin.generation = generation;
        plugin.path = path;
        return plugin;
    };
    const SimPluginInfo a = info("10x9", 3, L"/a");
    const SimPluginInfo b = info("10x43", 3, L"/b");
    const SimPluginInfo c = info("1x0", 6, L"/c");
    const SimPluginInfo d = info("10x43", 3, L"/d");
    EXPECT_EQ(defaultPluginIndex({&a, &b}), 1u);
    EXPECT_EQ(defaultPluginIndex({&b, &a, &c}), 2u);
    EXPECT_EQ(defaultPluginIndex({&b, &d}), 0u);
    EXPECT_FALSE(defaultPluginIndex({}).has_value());
}

class SimPluginSelectorTest : public SimPluginFolderTest
{
protected:
    SimPluginSelectorTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"selector")) {}
    ~SimPluginSelectorTest() override { m_frame->Destroy(); }

    SimPluginSelector& selector()
    {
        if (!m_selector) {
            m_selector = new SimPluginSelector(m_frame, discover());
            m_selector->currentIndexChanged.connect([this](int) { ++changes; });
        }
        return *m_selector;
    }

    int changes = 0;

private:
    wxFrame* m_frame;
    SimPluginSelector* m_selector = nullptr;
};

TEST_F(SimPluginSelectorTest, OffersTheAcceptedPluginsAndSelectsTheBestOne)
{
    touch(sim() / "VZVE9.10x9.so");
    touch(sim() / "VZVE9.10x43.so");
    touch(sim() / "VZVE9B.20x0.so");
    SimPluginSelector& box = selector();
    EXPECT_EQ(box.count(), 0) << "empty until the first refresh";
    EXPECT_EQ(box.selectedPlugin(), nullptr);
    EXPECT_EQ(box.hint(), kelm::String(L"No Firmware Selected"));

    box.refresh(std::vector<kelm::String>{L"VZVE9"});
    ASSERT_EQ(box.count(), 2) << "VZVE9B is another display's";
    ASSERT_NE(box.selectedPlugin(), nullptr);
    EXPECT_EQ(box.selectedPlugin()->version.text, "10x43");
    EXPECT_EQ(box.itemText(box.currentRow()), kelm::String(L"VZVE9 10x43"));
    EXPECT_EQ(changes, 1) << "reported as the user's choice";

    // A newer plug-in appears; the choice made stays.
    touch(sim() / "VZVE9.10x50.so");
    box.refresh(std::vector<kelm::String>{L"VZVE9"});
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.selectedPlugin()->version.text, "10x43");

    // With no accepted names every plug-in is offered.
    box.refresh(std::vector<kelm::String>{});
    EXPECT_EQ(box.count(), 4);
}

TEST_F(SimPluginSelectorTest, TheWidthFitsTheSampleText)
{
    SimPluginSelector& box = selector();
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    EXPECT_EQ(box.GetMinSize().GetWidth(), dc.GetTextExtent(SimPluginSelector::WidthSample).GetWidth() + 8);
    box.refresh(std::vector<kelm::String>{});
    EXPECT_EQ(box.selectedPlugin(), nullptr) << "an empty folder offers nothing";
}

// The tab hands the selector its open setup: the setup's display type names the plug-ins.
class SimPluginSelectorSetupTest : public simtest::SimSetupTest
{
protected:
    SimPluginSelectorSetupTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"selector"))
    {
        for (const char* name : {"VZVE9.10x43.so", "VZVE9B.1x0.so", "Other.2x0.so"}) {
            fs::create_directories(m_folder.path() / "sim");
            std::ofstream(m_folder.path() / "sim" / name) << "";
        }
    }
    ~SimPluginSelectorSetupTest() override { m_frame->Destroy(); }

    testsupport::TempDir m_folder;
    wxFrame* m_frame;
};

TEST_F(SimPluginSelectorSetupTest, TheSetupsDisplayTypeNamesThePluginsOffered)
{
    auto* box = new SimPluginSelector(m_frame, SimPluginDiscovery(text(m_folder.path())));
    box->refresh(setupPointer());
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), kelm::String(L"VZVE9 10x43"));
    ASSERT_NE(box->selectedPlugin(), nullptr);
    EXPECT_EQ(box->selectedPlugin()->path, text(m_folder.path() / "sim" / "VZVE9.10x43.so"));

    m_frame->SetClientSize(box->GetBestSize() + wxSize(16, 16));
    box->Move(8, 8);
    m_frame->Show();
    testsupport::saveScreenshot(m_frame, "simulator_pluginselector");

    // Without a setup there is no display type to ask, and every plug-in is offered.
    box->refresh(std::shared_ptr<::Setup>());
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(box->currentRow()), kelm::String(L"VZVE9 10x43")) << "the choice is kept";
}

} // namespace
