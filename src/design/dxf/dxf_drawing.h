#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design/dxf/dxf_item.h"

namespace orbel {

struct DxfLayer {
  int color = 7;  // positive colour index; a negative one in the file means "off"
  bool off = false;
  bool frozen = false;
};

struct DxfBlock {
  Point base;
  std::vector<DxfItem> items;
};

// What the sections of a drawing hold, as read: model and paper space entities in file order,
// block definitions and layers by upper-case name (names are case-blind), and the drawing's
// unit code ($INSUNITS, 0 when unitless or not given).
struct DxfDrawing {
  std::vector<DxfItem> model;
  std::vector<DxfItem> paper;
  std::unordered_map<std::string, DxfBlock> blocks;
  std::unordered_map<std::string, DxfLayer> layers;
  int insUnits = 0;

  static std::string key(std::string_view name);
  const DxfBlock* block(std::string_view name) const;
  const DxfLayer* layer(std::string_view name) const;
};

}  // namespace orbel
