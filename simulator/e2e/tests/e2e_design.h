// What a test that designs a setup in code and runs it end to end shares: the designer's
// state as start-up makes it (settings in a private folder, the help texts, the channel and
// graphic companions of every setup), a display-type-15 setup with a 500 kbit/s CAN
// connection and its undo history, CAN receive channels, the embedded face, and the save and
// export that give the binary the display loads.
#pragma once

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "export/setup_exportpipeline.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugehelp.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "data/kelm_gaugefont.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace e2e {

inline constexpr const char* HostPath = RIGHOST_PATH;
inline constexpr const char* PluginPath = VZVE9_PLUGIN_PATH;
inline constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int DisplayType = 15;
inline constexpr std::uint8_t UnsignedSignal = 1;

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DesignedSetupTest : public testing::Test
{
protected:
    DesignedSetupTest() : m_env("XDG_CONFIG_HOME", m_folder.path().string()), m_factories(setupCompanionFactories())
    {
        static const bool helpLoaded = [] {
            kelm::loadHelpTexts(builtInHelpDocument(), kelm::String(L"/nonexistent/help-folder"));
            return true;
        }();
        static_cast<void>(helpLoaded);
        // As the designer does at start-up: setups answer their channel and graphic look-ups.
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
    }
    ~DesignedSetupTest() override
    {
        // Before the factories it was made with go.
        m_setup.reset();
        setupCompanionFactories() = m_factories;
    }

    // A pipe of this process for the page.
    static std::string pipeName(const std::string& page) { return "righost-" + page + "-" + std::to_string(::getpid()); }
    std::filesystem::path folder() const { return m_folder.path(); }
    // Where the host keeps its files.
    std::filesystem::path hostFolder() const { return m_folder.path() / "fs"; }

    // The new setup, its first connection at 500 kbit/s; edits go to the test's history.
    SetupModel& newSetup()
    {
        m_setup = newSetupModel(DisplayType);
        m_setup->setUndoHandler(&m_history);
        const kelm::RCPtr<SetupItemImpl> setupItem = m_setup->setupItem();
        EXPECT_TRUE(setupItem);
        if (setupItem && setupItem->childCount(TID_CONNECTION) >= 1)
        {
            EXPECT_TRUE(CanPortSettings(setupItem->childAt(TID_CONNECTION, 0)).setBitRateText(L"500k"));
        }
        else
        {
            ADD_FAILURE() << "a new setup without a connection";
        }
        return *m_setup;
    }

    // A CAN receive signal on port 0 that reads the whole first byte, unsigned.
    static kelm::RCPtr<SetupItem> receiveChannel(SetupModel& setup, const wchar_t* name, std::uint32_t identifier)
    {
        CanSetupSignal signal = CanSetupSignal::create(setup, 0, name);
        signal.setCanId(identifier);
        signal.setByteOrder(false);
        signal.setDataType(UnsignedSignal);
        signal.setStartBit(0);
        signal.setBitLength(8);
        EXPECT_EQ(signal.canId(), identifier);
        EXPECT_EQ(signal.startBit(), 0);
        EXPECT_EQ(signal.bitLength(), 8);
        setup.flushNodeEvents();
        kelm::RCPtr<SetupItem> item = setup.findChannelItemByName(kelm::String(name).toUtf8());
        EXPECT_TRUE(item) << kelm::String(name).toUtf8();
        return item;
    }

    // DejaVu Sans embedded in the setup, as an anti-aliased gauge font of the pixel size; none
    // when the setup cannot take the face.
    static std::optional<kelm::GaugeFont> embeddedFont(SetupModel& setup, int size)
    {
        const kelm::RCPtr<SetupItem> definition = setup.embedFont(kelm::String::fromUtf8(FontPath));
        EXPECT_TRUE(definition);
        if (!definition)
            return std::nullopt;
        kelm::GaugeFont font(definition->getString(VID_FONT), size);
        font.embedded = true;
        font.antiAliasing = kelm::GaugeFont::AntiAliasingOn;
        EXPECT_EQ(font.name.toUtf8().rfind("DejaVuSans", 0), 0u) << font.name.toUtf8();
        return font;
    }

    // A gauge of the kind drawn in the rectangle on the page, as the screen editor adds one:
    // one undo step around the page's add, which gives the gauge the rectangle's corner and
    // size and stores them. Null when the kind cannot be made.
    static std::shared_ptr<Gauge> addGauge(GaugeModel& gauges, std::uint16_t code, const GaugeRect& rectangle)
    {
        kelm::SetupUndoScope scope(gauges.setup(), kelm::translate(L"Add Gauge"));
        return gauges.addGauge(code, rectangle);
    }

    // The setup saved under the file name in the test's folder and exported; the binary, empty
    // when the export failed.
    std::vector<std::uint8_t> saveAndExport(SetupModel& setup, const std::string& fileName)
    {
        setup.flushNodeEvents();
        const std::filesystem::path saved = m_folder.path() / fileName;
        EXPECT_TRUE(setup.saveAs(kelm::String(saved.wstring())));
        Display::ExportSetupParams params;
        params.path = kelm::String(saved.wstring());
        const Display::ExportResult result = Display::exportSetup(params);
        EXPECT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
        const std::filesystem::path binaryPath(result.second.binaryPath.toStdWString());
        std::vector<std::uint8_t> binary = readBytes(binaryPath);
        std::error_code ignored;
        std::filesystem::remove(binaryPath, ignored);
        EXPECT_EQ(binary.size(), result.second.binarySize);
        return binary;
    }

private:
    testsupport::TempDir m_folder;
    testsupport::ScopedEnv m_env;
    SetupCompanionFactories m_factories;
    // Declared before the setup: the setup reaches its undo handler while it goes.
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
};

} // namespace e2e
