// What the OBDII import tests share: a new setup of the OBDII display type, definitions files
// written where the program looks for them, scan logs and databases written to files, and a
// scripted identifier resolver.
#pragma once

#include "import/can_importobdii.h"
#include "import/can_importobdiimodel.h"
#include "import/test_importfixture.h"

#include "can/setup_obdiiscanlog.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

class ObdiiImportTest : public ImportTest
{
protected:
    // The display type with OBDII mode and two CAN ports.
    static constexpr std::uint16_t ObdiiDisplayType = 8;

    // Every PID a scan-log test offers: 12 and 13 plain, 32 (never offered), 28 in two
    // frame parts, then a hidden message that ends what the log can offer: 5 only after it.
    static constexpr const char* Definitions = R"(VERSION ""
BU_: Vector__XXX

BO_ 12 EngineRpm: 8 Vector__XXX
 SG_ EngineRpm : 31|16@0+ (0.25,0) [0|16383.75] "rpm" Vector__XXX

BO_ 13 VehicleSpeed: 8 Vector__XXX
 SG_ VehicleSpeed : 31|8@0+ (1,0) [0|255] "km/h" Vector__XXX

BO_ 32 Pids33To64: 8 Vector__XXX
 SG_ Supported : 31|32@0+ (1,0) [0|0] "" Vector__XXX

BO_ 28 Standard: 8 Vector__XXX
 SG_ MultiFrameMultiplexA : 31|8@0+ (1,0) [0|255] "" Vector__XXX
 SG_ MultiFrameMultiplexB : 39|8@0+ (0.5,0) [0|127.5] "" Vector__XXX

BO_ 1029 EndOfScan: 8 Vector__XXX

BO_ 5 Coolant: 8 Vector__XXX
 SG_ Coolant : 31|8@0+ (1,-40) [-40|215] "degC" Vector__XXX
)";

    ObdiiImportTest()
    {
        useDisplay(ObdiiDisplayType);
        m_definitions = std::filesystem::path(ImportObdiiModel::obdiiDefinitionsPath().ToStdWstring());
        writeDefinitions(Definitions);
    }

    ~ObdiiImportTest() override
    {
        std::error_code ignored;
        std::filesystem::remove(m_definitions, ignored);
        for (const auto& file : m_files)
            std::filesystem::remove(file, ignored);
    }

    void writeDefinitions(const std::string& text) { std::ofstream(m_definitions, std::ios::binary) << text; }

    kelm::String writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / ("obdii-" + name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        m_files.push_back(path);
        return kelm::String(path.wstring());
    }

    kelm::String writeText(const std::string& name, const std::string& text)
    {
        return writeFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    static ObdiiEcu ecu(std::uint32_t canId, std::initializer_list<int> pids)
    {
        ObdiiEcu e;
        e.canId = canId;
        for (const int pid : pids)
            e.setPidSupported(pid);
        return e;
    }

    static ObdiiPort port(std::uint16_t khz, std::vector<ObdiiEcu> ecus)
    {
        ObdiiPort p;
        p.busSpeedKhz = khz;
        p.ecus = std::move(ecus);
        return p;
    }

    std::unique_ptr<ImportObdiiModel> scanModel(std::vector<ObdiiPort> ports, int onPort = 0)
    {
        ObdiiScanLog log;
        log.version = ObdiiLogVersion2;
        log.ports = std::move(ports);
        return ImportObdiiModel::fromScanLog(writeFile("scan.obdiilog", writeObdiiScanLog(log)), onPort);
    }

    // Imports the model's ticked PIDs; the resolver answers with the identifiers in turn
    // (none left: the prompt is cancelled) and records the names it was asked for.
    void importObdii(ImportObdiiModel& model, int onPort = 0, std::vector<std::uint32_t> ids = {})
    {
        m_asked.clear();
        auto next = std::make_shared<std::size_t>(0);
        ImportObdii import(model, onPort, task(), [](const DuplicatePrompt&) {
            return DuplicateChoice{DuplicateChoice::Keep, true};
        });
        import.setCanIdResolver([this, ids, next](const kelm::String& name, kelm::CanId& id) {
            m_asked.push_back(name.toUtf8());
            if (*next >= ids.size())
                return false;
            id = kelm::CanId(ids[(*next)++]);
            return true;
        });
        import.run();
    }

    kelm::RCPtr<SetupItem> connection(int onPort = 0) { return canPortItem(*m_setup, onPort); }

    // Rows as "text/state", depth first, one level indented per step.
    static std::vector<std::string> rows(const ImportObdiiModel& model)
    {
        std::vector<std::string> out;
        const std::function<void(const ImportObdiiTreeNode&, int)> walk = [&](const ImportObdiiTreeNode& node, int depth) {
            for (const auto& child : node.children()) {
                out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + child->value().name.toUtf8() + "/" +
                              std::to_string(child->value().state));
                walk(*child, depth + 1);
            }
        };
        walk(model.root(), 0);
        return out;
    }

    std::filesystem::path m_definitions;
    std::vector<std::filesystem::path> m_files;
    std::vector<std::string> m_asked;
};
