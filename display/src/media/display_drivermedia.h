// The driver of a display programmed through its removable drive: every operation is a file
// written to, read from or deleted in the drive's root folder, under a fixed name the display
// looks for. An upload never leaves a half-written file under its name: the bytes go to a
// temporary file beside it, which replaces the file only once every byte is on the drive, so
// an aborted or failed copy leaves the display the file it had.
#pragma once

#include "link/display_driver.h"
#include "media/display_medianfo.h"

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace Display {

namespace MediaFile {
inline constexpr const wchar_t* Setup = L"ksmsetup.bin";
inline constexpr const wchar_t* Firmware = L"ksmfirm.bin";
inline constexpr const wchar_t* OriginalSetup = L"orgsetup.ksm";
inline constexpr const wchar_t* LoggerSetup = L"logsetup.bin";
inline constexpr const wchar_t* Clock = L"ksmtime.bin";
inline constexpr const wchar_t* Log = L"ksmlog.bin";
// The log directory, laid out as the command-record answer: a 16-bit count, then that many
// 12-byte entries.
inline constexpr const wchar_t* LogDirectory = L"ksmlog.dir";
} // namespace MediaFile

class DriverMedia final : public Driver
{
public:
    static constexpr std::size_t ChunkSize = 4096;

    // The record as the drive scan read it, and the drive's root folder (its mount point).
    DriverMedia(MediaNfo nfo, kelm::String rootPath, DriverInfoPtr driverInfo);
    ~DriverMedia() override;

    // "ksmtime.bin": the six packed-BCD clock bytes of the local time now.
    Error programClock() override;
    // Deleting an absent file succeeds; any other failure is code 2 with the system's text.
    Error eraseLog() override;
    Error eraseOriginalSetup() override;
    // Code 6 with the system's text when the drive refuses a byte (full, pulled); the
    // stream's own error when it fails or is closed. The earlier file stays in every case.
    Error uploadSetup(const StreamPtr& stream) override;
    Error uploadFirmware(const StreamPtr& stream) override;
    Error uploadOriginalSetup(const StreamPtr& stream) override;
    Error uploadLoggerSetup(const StreamPtr& stream) override;
    // The whole of "orgsetup.ksm": the stream's size is set to the file's first.
    Error downloadOriginalSetup(const StreamPtr& stream) override;
    // What a drive cannot do: code 9, nothing touched.
    Error downloadAppletLog(const StreamPtr& stream, AppletLogDownload kind) override;
    Error uploadTrackDb(const StreamPtr& stream) override;
    Error downloadTrackDb(const StreamPtr& stream) override;
    Error command6(double value) override;
    Error command5() override;
    Error command13() override;
    Error command4(std::int32_t value) override;
    Error command24(std::int32_t value) override;
    Error command25() override;
    // getDeviceInfo's Error; a drive has nothing to wait for.
    Error waitForDeviceReady() override;
    // From a fresh read of the marker, which replaces the record kept. Code 2 when the marker
    // is gone or a serial number is no decimal number.
    std::tuple<Error, DeviceInfo> getDeviceInfo() override;
    // The entries of "ksmlog.dir"; none, and code 0, when the drive has no such file.
    std::tuple<Error, std::int32_t> logRunCount() override;
    std::tuple<Error, std::shared_ptr<LogRunList>> readLogDirectory() override;
    // The marker's "boot" text.
    std::tuple<Error, std::string> getBootCodeVersion() override;

    const MediaNfo& mediaNfo() const { return m_nfo; }
    const kelm::String& rootPath() const { return m_rootPath; }

private:
    kelm::String pathOf(const wchar_t* name) const;
    Error writeFile(const wchar_t* name, const StreamPtr& stream);
    Error deleteFile(const wchar_t* name);
    Error readLogRuns(LogRunList& runs);

    MediaNfo m_nfo;
    kelm::String m_rootPath;
};

} // namespace Display
