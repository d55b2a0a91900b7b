// Reading the display's track database into the track library model, and programming the
// model into the display. Both read the boot-code version and the device information first
// and refuse a model without a track database before any file is made. The transfer goes
// through a temporary file ("trackdb-<uuid>.tmp"), which stays in the temporary folder.
#pragma once

#include "tasks/display_task.h"
#include "tasks/display_trackdatabase.h"

namespace Display {

class GetTrackDbTask : public Task
{
public:
    GetTrackDbTask(const TaskParams& params, TrackDatabasePtr trackDb);

    void start() override;
    void afterGetBootCodeVersion() override;

protected:
    void beginDownload();

private:
    void afterDeviceInfo();

    TrackDatabasePtr m_trackDb;
    kelm::String m_trackDbFile;
    StreamPtr m_trackDbStream;
};

class ProgramTrackDbTask : public Task
{
public:
    ProgramTrackDbTask(const TaskParams& params, TrackDatabasePtr trackDb);

    void start() override;
    void afterGetBootCodeVersion() override;

protected:
    void exportTrackDb();
    void afterProgramTrackDb();

private:
    TrackDatabasePtr m_trackDb;
    kelm::String m_trackDbFile;
    StreamPtr m_trackDbStream;
};

// The open driver's model's track-database version for the device; an empty one (letter 0)
// when the display takes none or no driver is open.
FirmwareVersion trackDbVersionOf(const DriverPtr& driver, const DeviceInfo& device);

} // namespace Display
