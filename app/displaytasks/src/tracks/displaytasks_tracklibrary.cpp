#include "tracks/displaytasks_tracklibrary.h"

namespace displaytasks {

TrackLibrary::~TrackLibrary() = default;

} // namespace displaytasks
