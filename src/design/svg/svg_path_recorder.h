#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QTransform>
#include <memory>
#include <vector>

#include "design/dxf/dxf_entity.h"

namespace orbel {

// A paint device that draws nothing: its engine records every outline it is asked to paint —
// paths, polygons, lines, rectangles, ellipses — mapped through the painter's transform at that
// moment and then by the device transform, with the colour of the stroke (or, for shapes only
// filled, of the fill) as the grouping colour. Shapes painted with neither are not recorded.
class SvgPathRecorder final : public QPaintDevice {
 public:
  // Outline segments one document may give; past it, later shapes are not recorded.
  static constexpr int64_t kMaxSegments = 20'000'000;

  explicit SvgPathRecorder(QTransform deviceToMillimetres);
  ~SvgPathRecorder() override;

  QPaintEngine* paintEngine() const override;
  std::vector<DxfEntity> takeEntities();
  bool truncated() const;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace orbel
