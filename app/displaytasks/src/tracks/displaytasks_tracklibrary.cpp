#include "tracks/displaytasks_tracklibrary.h"

#include "system/kelm_path.h"

namespace displaytasks {

namespace {

TrackLibraryFactory& installedFactory()
{
    static TrackLibraryFactory factory;
    return factory;
}

} // namespace

TrackLibrary::~TrackLibrary() = default;

kelm::String tracksFolder()
{
    return kelm::DocumentsPath(L"Tracks", true);
}

void setTrackLibraryFactory(TrackLibraryFactory factory)
{
    installedFactory() = std::move(factory);
}

const TrackLibraryFactory& trackLibraryFactory()
{
    return installedFactory();
}

} // namespace displaytasks
