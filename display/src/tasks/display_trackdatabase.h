// What the track-database tasks need of the track library model: reading the tracks from the
// display's file and writing them in the display's version. The track library model
// implements it; each operation throws kelm::Exception with the model's own text.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_stream.h"

#include <memory>

namespace Display {

class TrackDatabase
{
public:
    virtual ~TrackDatabase();

    // Replaces the tracks with those of the stream; the version text the stream carried.
    // "Track database version not supported: %0" for a version the model does not read.
    virtual kelm::String readTrackDb(kelm::TStream& stream) = 0;
    // The tracks in the track-database version given ("01V00"). "Unsupported track database
    // version: %0" for one the model cannot write.
    virtual void writeTrackDb(const kelm::String& versionText, kelm::TStream& stream) = 0;

protected:
    TrackDatabase() = default;
    TrackDatabase(const TrackDatabase&) = default;
    TrackDatabase& operator=(const TrackDatabase&) = default;
};

using TrackDatabasePtr = std::shared_ptr<TrackDatabase>;

} // namespace Display
