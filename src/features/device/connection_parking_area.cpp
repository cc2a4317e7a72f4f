#include "features/device/connection_parking_area.h"

namespace orbel {

ParkingArea parkingAreaFor(const ConnectionCubit& connection, const GrblProfileCache& cache) {
  std::optional<QSize> session;
  // Only a connected device's area counts: while connecting the travel is not read yet, and after
  // a lost link the session lingers until the shell disposes of it.
  const auto open = connection.session();
  if (connection.state().phase == ConnectionPhase::connected && open && !open->isDisposed()) {
    session = QSize(open->travelMaxX(), open->travelMaxY());
  }
  std::optional<QSizeF> cached;
  if (const auto profile = cache.current()) cached = QSizeF(profile->travelMaxX, profile->travelMaxY);
  return ParkingArea::of(session, cached);
}

}  // namespace orbel
