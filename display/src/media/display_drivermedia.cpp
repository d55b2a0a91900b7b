#include "media/display_drivermedia.h"

#include "link/display_clock.h"
#include "link/display_commandrecord.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_atomicfile.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_filestream.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Display {

namespace {

Error notSupported()
{
    return Error{Error::NotSupported, {}};
}

// What a file operation throws becomes code 2 with the exception's text.
template <typename Operation>
Error guarded(Operation&& operation)
{
    try {
        return operation();
    } catch (const kelm::Exception& e) {
        return Error{Error::Failed, e.message()};
    } catch (const std::exception& e) {
        return Error{Error::Failed, kelm::String::fromUtf8(e.what())};
    }
}

Error driveRefused(int error)
{
    return Error{Error::FileWriteError, kelm::SystemErrorText(error)};
}

// Opens the temporary file beside the target; throws the file stream's "Failed to open file".
void openWriter(kelm::AtomicFileWriter& writer, const kelm::String& path)
{
    if (const int error = writer.open(path); error != 0)
        throw kelm::WinApiException(kelm::translate(L"Failed to open file '%0'").arg(path), error);
}

// A serial number of the marker; what is no decimal number fails the operation.
std::uint32_t serialNumber(const kelm::String& text)
{
    if (const std::optional<std::uint32_t> number = markerNumber(text))
        return *number;
    throw kelm::Exception(kelm::translate(L"The serial number \"%0\" of the display's marker is no decimal number").arg(text));
}

} // namespace

DriverMedia::DriverMedia(MediaNfo nfo, kelm::String rootPath, DriverInfoPtr driverInfo)
    : Driver(std::move(driverInfo)), m_nfo(std::move(nfo)), m_rootPath(std::move(rootPath))
{
}

DriverMedia::~DriverMedia() = default;

kelm::String DriverMedia::pathOf(const wchar_t* name) const
{
    return kelm::JoinPath(m_rootPath, name);
}

Error DriverMedia::writeFile(const wchar_t* name, const StreamPtr& stream)
{
    return guarded([&] {
        kelm::AtomicFileWriter writer;
        openWriter(writer, pathOf(name));
        std::vector<std::uint8_t> chunk(ChunkSize);
        std::int64_t left = stream->size();
        while (left > 0) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize));
            if (Error error = stream->read(chunk.data(), count); !error.succeeded())
                return error;   // the writer's destructor removes the temporary file
            if (const int error = writer.write(chunk.data(), count); error != 0)
                return driveRefused(error);
            left -= static_cast<std::int64_t>(count);
        }
        if (const int error = writer.commit(); error != 0)
            return driveRefused(error);
        return Error{};
    });
}

Error DriverMedia::deleteFile(const wchar_t* name)
{
    return guarded([&] {
        const std::string path = kelm::systemPath(pathOf(name));
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Error{Error::Failed, kelm::SystemErrorText(errno)};
        return Error{};
    });
}

Error DriverMedia::programClock()
{
    return guarded([&] {
        const std::array<std::uint8_t, 6> bytes = toClockBcd(localClockFields());
        kelm::AtomicFileWriter writer;
        openWriter(writer, pathOf(MediaFile::Clock));
        if (const int error = writer.write(bytes.data(), bytes.size()); error != 0)
            return driveRefused(error);
        if (const int error = writer.commit(); error != 0)
            return driveRefused(error);
        return Error{};
    });
}

Error DriverMedia::eraseLog()
{
    return deleteFile(MediaFile::Log);
}

Error DriverMedia::eraseOriginalSetup()
{
    return deleteFile(MediaFile::OriginalSetup);
}

Error DriverMedia::uploadSetup(const StreamPtr& stream)
{
    return writeFile(MediaFile::Setup, stream);
}

Error DriverMedia::uploadFirmware(const StreamPtr& stream)
{
    return writeFile(MediaFile::Firmware, stream);
}

Error DriverMedia::uploadOriginalSetup(const StreamPtr& stream)
{
    return writeFile(MediaFile::OriginalSetup, stream);
}

Error DriverMedia::uploadLoggerSetup(const StreamPtr& stream)
{
    return writeFile(MediaFile::LoggerSetup, stream);
}

Error DriverMedia::downloadOriginalSetup(const StreamPtr& stream)
{
    return guarded([&] {
        kelm::TFileStream file(pathOf(MediaFile::OriginalSetup), kelm::FileHandle::Read);
        // The download task's stream states no size: the whole file is what it asks for.
        stream->setSize(file.size());
        std::vector<std::uint8_t> chunk(ChunkSize);
        std::int64_t left = stream->size();
        while (left > 0) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize));
            file.read(chunk.data(), count);
            if (Error error = stream->write(chunk.data(), count); !error.succeeded())
                return error;
            left -= static_cast<std::int64_t>(count);
        }
        return Error{};
    });
}

Error DriverMedia::downloadAppletLog(const StreamPtr&, AppletLogDownload)
{
    return notSupported();
}

Error DriverMedia::uploadTrackDb(const StreamPtr&)
{
    return notSupported();
}

Error DriverMedia::downloadTrackDb(const StreamPtr&)
{
    return notSupported();
}

Error DriverMedia::command6(double)
{
    return notSupported();
}

Error DriverMedia::command5()
{
    return notSupported();
}

Error DriverMedia::command13()
{
    return notSupported();
}

Error DriverMedia::command4(std::int32_t)
{
    return notSupported();
}

Error DriverMedia::command24(std::int32_t)
{
    return notSupported();
}

Error DriverMedia::command25()
{
    return notSupported();
}

Error DriverMedia::waitForDeviceReady()
{
    return std::get<0>(getDeviceInfo());
}

std::tuple<Error, DeviceInfo> DriverMedia::getDeviceInfo()
{
    DeviceInfo info;
    const Error error = guarded([&] {
        const kelm::String marker = pathOf(MediaNfoFileName);
        if (!kelm::PathExists(marker))
            return Error{Error::Failed, kelm::translate(L"Failed to open file '%0'").arg(marker)};
        m_nfo = readMediaNfo(marker);
        info.loggingVersion = m_nfo.loggingVersion;
        info.serial = serialNumber(m_nfo.serial);
        info.oemSerial = m_nfo.oemSerial.isEmpty() ? 0 : serialNumber(m_nfo.oemSerial);
        info.pageSize = m_nfo.pageSize;
        info.eccSize = m_nfo.eccSize;
        info.lifeTimer = m_nfo.lifeTimer;
        info.odometer = m_nfo.odometer;
        const std::string name = m_nfo.name.toUtf8();
        info.firmware = name + " " + m_nfo.version.toUtf8();
        // The display name has no fixed width: the version starts after it and its blank.
        info.modelNameWidth = name.size() + 1;
        info.vectorFont = m_nfo.hasVectorFont ? static_cast<std::uint16_t>(1 | (m_nfo.vectorFont ? 0x100 : 0)) : 0;
        info.driverInfo = driverInfo();
        return Error{};
    });
    return {error, info};
}

Error DriverMedia::readLogRuns(LogRunList& runs)
{
    return guarded([&] {
        const kelm::String path = pathOf(MediaFile::LogDirectory);
        if (!kelm::PathExists(path))
            return Error{};
        kelm::TFileStream file(path, kelm::FileHandle::Read);
        std::array<std::uint8_t, 2> countBytes{};
        file.read(countBytes.data(), countBytes.size());
        const std::uint16_t count = static_cast<std::uint16_t>(countBytes[0] | (countBytes[1] << 8));
        LogRunEntry entry{};
        for (std::uint16_t i = 0; i < count; ++i) {
            file.read(entry.data(), entry.size());
            runs.push_back(logRunFromEntry(entry));
        }
        return Error{};
    });
}

std::tuple<Error, std::int32_t> DriverMedia::logRunCount()
{
    LogRunList runs;
    const Error error = readLogRuns(runs);
    return {error, static_cast<std::int32_t>(runs.size())};
}

std::tuple<Error, std::shared_ptr<LogRunList>> DriverMedia::readLogDirectory()
{
    auto runs = std::make_shared<LogRunList>();
    const Error error = readLogRuns(*runs);
    return {error, runs};
}

std::tuple<Error, std::string> DriverMedia::getBootCodeVersion()
{
    return {Error{}, m_nfo.boot.toUtf8()};
}

} // namespace Display
