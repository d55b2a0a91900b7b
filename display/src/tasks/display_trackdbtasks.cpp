/*
 * Moves a track database between the display and the library model through a temporary file, one
 * task for each direction. Both open the driver, read boot code and device information, then use
 * trackDbVersionOf to decide whether the display takes a track database. The download closes its
 * file before the model reads it; the upload lets the model write the file, then opens it for the
 * driver. Failing paths return right after complete, which may be called once.
 */
#include "tasks/display_trackdbtasks.h"

#include "document/setup_tempfolder.h"

#include "system/kelm_filehandle.h"
#include "system/kelm_filestream.h"
#include "text/kelm_valuetext.h"

#include <utility>

namespace Display {

namespace {

const wchar_t TrackDbStem[] = L"trackdb";

} // namespace

FirmwareVersion trackDbVersionOf(const DriverPtr& driver, const DeviceInfo& device)
{
    // With no driver or no model the version is empty; callers see letter 0 and end the task as
    // unsupported.
    if (!driver || !driver->driverInfo())
        return FirmwareVersion();
    return driver->driverInfo()->trackDbVersion(device);
}

GetTrackDbTask::GetTrackDbTask(const TaskParams& params, TrackDatabasePtr trackDb)
    : Task(params), m_trackDb(std::move(trackDb))
{
}

void GetTrackDbTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] { getBootCodeVersion(); }));
}

void GetTrackDbTask::afterGetBootCodeVersion()
{
    getDeviceInfo([this] { afterDeviceInfo(); });
}

void GetTrackDbTask::afterDeviceInfo()
{
    if (trackDbVersionOf(m_driver, m_deviceInfo).letter() == 0) {
        complete(Error{Error::Failed, kelm::translate(L"Track database is not supported by the display")});
        return;
    }
    info(kelm::translate(L"Exporting Track Database"));
    m_trackDbFile = makeTempFileName(TrackDbStem);
    m_trackDbStream = makeFileWriteStream(m_trackDbFile);
    logFileLine(kelm::String(L"Reading trackdb to temporary file: ") + m_trackDbFile);
    info(kelm::translate(L"Reading track database"));
    beginDownload();
}

void GetTrackDbTask::beginDownload()
{
    post(onDriver(&Driver::downloadTrackDb, m_trackDbStream), wrap([this] {
             // The write stream is closed and released before the same file is opened for reading
             // below.
             m_trackDbStream->close();
             m_trackDbStream.reset();
             try {
                 kelm::TFileStream file(m_trackDbFile, kelm::FileHandle::Read | kelm::FileHandle::Share);
                 m_trackDb->readTrackDb(file);
             } catch (const kelm::Exception& e) {
                 // Caught here rather than in the wrapper, which would report the model's message
                 // without this prefix.
                 complete(Error{Error::Failed, kelm::translate(L"Error loading track database: ") + e.message()});
                 return;
             }
             complete(Error{});
         }));
}

ProgramTrackDbTask::ProgramTrackDbTask(const TaskParams& params, TrackDatabasePtr trackDb)
    : Task(params), m_trackDb(std::move(trackDb))
{
}

void ProgramTrackDbTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] { getBootCodeVersion(); }));
}

void ProgramTrackDbTask::afterGetBootCodeVersion()
{
    getDeviceInfo([this] {
        if (trackDbVersionOf(m_driver, m_deviceInfo).letter() == 0) {
            complete(Error{Error::Failed, kelm::translate(L"Track database is not supported by the display")});
            return;
        }
        exportTrackDb();
    });
}

void ProgramTrackDbTask::exportTrackDb()
{
    info(kelm::translate(L"Exporting Track Database"));
    m_trackDbFile = makeTempFileName(TrackDbStem);
    try {
        // The try block also bounds the file's life: it is closed before the read stream opens the
        // same path.
        kelm::TFileStream file(m_trackDbFile, kelm::FileHandle::Write | kelm::FileHandle::Create);
        // The connected display decides the format: the model is told to write the version its
        // driver names.
        const std::string version = trackDbVersionOf(m_driver, m_deviceInfo).text();
        m_trackDb->writeTrackDb(kelm::String(version.c_str()), file);
    } catch (const kelm::Exception& e) {
        complete(Error{Error::Failed, e.message()});
        return;
    }
    m_trackDbStream = makeFileReadStream(m_trackDbFile, kelm::translate(L"Track Database"));
    info(kelm::translate(L"Programming track database (%0)")
             .arg(kelm::formatByteSize(static_cast<std::uint64_t>(m_trackDbStream->size()))));
    post(onDriver(&Driver::uploadTrackDb, m_trackDbStream), wrap([this] { afterProgramTrackDb(); }));
}

void ProgramTrackDbTask::afterProgramTrackDb()
{
    // Success waits until the display reports ready again, not just until the transfer ends.
    waitForDeviceReady([this] { complete(Error{}); });
}

} // namespace Display
