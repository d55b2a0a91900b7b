// What the track database dialog needs of the user's track library: the tracks as a list
// with a check mark each, the checked tracks written to and read from a display, and the
// library's background loading. The library itself lives with the track files; the dialog
// and its tests only see this.
#pragma once

#include "tasks/display_trackdatabase.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelm {
class Model;
}

namespace displaytasks {

class TrackLibrary : public Display::TrackDatabase
{
public:
    // The check state over every track.
    enum SelectionState : std::int32_t
    {
        NoneSelected = 0,   // also when there are no tracks
        AllSelected = 1,
        SomeSelected = 2,
    };

    ~TrackLibrary() override;

    // The rows the dialog's grid shows, one per track, in the library's own order.
    virtual kelm::Model& listModel() = 0;
    virtual SelectionState selectionState() const = 0;
    virtual void setAllSelected(bool selected) = 0;
    // The names of the checked tracks that conflict with another by name or by place.
    virtual std::vector<kelm::String> findConflicts() const = 0;
    // Takes in the tracks of other (read from a display), by track name.
    virtual void mergeFrom(const TrackLibrary& other) = 0;
    // Starts reading the track files in the background; the rows follow as they load.
    virtual void startLoader() = 0;
    // The file of the track at a row of listModel; empty for a row out of range or a track
    // without a file (one read from a display).
    virtual kelm::String filePath(int row) const = 0;

    // Any change of the rows or their check marks.
    kelm::Signal<> changed;

protected:
    TrackLibrary() = default;
    TrackLibrary(const TrackLibrary&) = delete;
    TrackLibrary& operator=(const TrackLibrary&) = delete;
};

using TrackLibraryPtr = std::shared_ptr<TrackLibrary>;
// Makes an empty library: the dialog's own (which then loads the files) and the one a
// display's tracks are read into.
using TrackLibraryFactory = std::function<TrackLibraryPtr()>;

// "Tracks" in the documents folder, made when missing: where the library keeps its track
// files and what the dialog's "Explore" opens.
kelm::String tracksFolder();

// The program's factory, installed once at start-up; empty until then. GUI thread.
void setTrackLibraryFactory(TrackLibraryFactory factory);
const TrackLibraryFactory& trackLibraryFactory();

} // namespace displaytasks
