#pragma once

#include "connection/device/grbl_profile_cache.h"
#include "core/settings/parking_area.h"
#include "features/device/connection_cubit.h"

namespace orbel {

// The work area parking resolves against, from what the program knows now: the open session's,
// else the remembered profile's travel, else the fallback.
ParkingArea parkingAreaFor(const ConnectionCubit& connection,
                           const GrblProfileCache& cache = GrblProfileCache::instance());

}  // namespace orbel
