// The firmware managers whose own work comes later, each reduced to what the boot, the tick
// and the update pass already touch. Each is replaced by the real manager in its own files.
#pragma once

// The managers already built in their own files, for the users of this file.
#include "channels/vzve9_channelsystem.h"
#include "system/vzve9_canbusmanager.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_laptimer.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_serialsources.h"
#include "text/vzve9_fontmanager.h"
#include "text/vzve9_graphicscontext.h"

#include <array>
#include <cstdint>

namespace vzve9 {

}   // namespace vzve9
