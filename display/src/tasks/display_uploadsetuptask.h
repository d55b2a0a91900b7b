// Puts a setup onto a display: the binary the display runs, optionally the setup document
// itself (the original setup, which the display keeps to give back later) and the logger
// setup. Before the binary is built the task checks the device against the setup: display
// type, firmware (updated when the user agrees or the options say so) and memory.
//
// The open setup is never changed: the task exports a temporary copy of it, and the user's
// file is only read. The copy and a binary taken out of a raw store file stay in the
// temporary folder, which the next start empties.
#pragma once

#include "tasks/display_task.h"

#include "export/setup_exportpipeline.h"
#include "export/setup_exporttypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Display {

struct UploadSetupOptions
{
    // Also send the setup document.
    bool uploadOriginalSetup = false;
    // Empty: the setup open in the designer (the task parameters' setup).
    kelm::String setupFile;
    // setupFile is a ready binary, or a store that carries one: no export, no display-type or
    // memory check.
    bool rawSetup = false;
    // The logger setup sent with a raw setup; the export supplies it for a setup document.
    kelm::String loggerSetupFile;
    bool checkFirmware = false;
    bool updateFirmwareWithoutAsking = false;
    // Erase without first looking whether the log holds data, and without asking.
    bool eraseLogWithoutAsking = false;
};

// The export as the task runs it on the service thread; tests put a recorder in its place.
using SetupExporter = std::function<ExportResult(const ExportSetupParams&)>;

class UploadSetupTask : public Task
{
public:
    UploadSetupTask(const TaskParams& params, UploadSetupOptions options);

    void start() override;
    // 1 once finished; -1 until the export has finished and while waiting for the device.
    double progress() override;
    void afterEraseLog() override;
    void afterGetBootCodeVersion() override;
    void afterUploadFirmware() override;

    void setExporter(SetupExporter exporter) { m_exporter = std::move(exporter); }

    const kelm::String& workingFile() const { return m_workingFile; }
    const kelm::String& binaryFile() const { return m_binaryFile; }
    const std::string& setupHash() const { return m_setupHash; }

protected:
    void beginUpload();
    void exportSetup();
    void uploadSetup();
    void uploadSetupImpl();
    void afterBinaryUpload();
    void afterOriginalSetupUpload();
    void afterLogSetupUpload();

private:
    // False once it has completed the task.
    bool prepareFile();
    void afterOpenDriver();
    void checkDevice();
    void programFirmware(const FirmwareImage& image);
    void readDeviceInfoAgain();
    ExportSetupParams exportParams() const;

    UploadSetupOptions m_options;
    kelm::String m_workingFile;
    kelm::String m_originalSetupFile;
    kelm::String m_binaryFile;
    kelm::String m_loggerSetupFile;
    // Binary, font tables, images: their sum is the memory the setup needs.
    std::array<std::uint64_t, 3> m_exportSizes{};
    bool m_exported = false;
    StreamPtr m_binaryStream;
    StreamPtr m_originalSetupStream;
    StreamPtr m_loggerSetupStream;
    // SHA-1 of the working file, 40 lower-case digits.
    std::string m_setupHash;
    std::uint16_t m_setupDisplayType = 0;
    SetupExporter m_exporter;
};

} // namespace Display
