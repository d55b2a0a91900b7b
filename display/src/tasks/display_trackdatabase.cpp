/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "tasks/display_trackdatabase.h"

namespace Display {

TrackDatabase::~TrackDatabase() = default;

} // namespace Display
