#include "features/device/connection_parking_area.h"

namespace orbel {

ParkingArea parkingAreaFor(const ConnectionCubit& connection, const GrblProfileCache& cache) {
  std::optional<QSize> session;
  if (const auto open = connection.session(); open && !open->isDisposed()) {
    session = QSize(open->travelMaxX(), open->travelMaxY());
  }
  std::optional<QSizeF> cached;
  if (const auto profile = cache.current()) cached = QSizeF(profile->travelMaxX, profile->travelMaxY);
  return ParkingArea::of(session, cached);
}

}  // namespace orbel
