#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "design/dxf/dxf_drawing.h"
#include "design/dxf/dxf_parse_result.h"
#include "design/geometry/affine_transform.h"

namespace orbel {

// Turns the read entities of a drawing into placed, coloured outlines: block references are
// replaced by their block's contents (recursively, arrays included), colours "by layer" and "by
// block" are resolved, entities on layers that are off or frozen are left out, and skipped types
// are counted where they would have been drawn.
class DxfBlockExpander {
 public:
  // Nesting deeper than this is no drawing's structure; such references are counted as skipped.
  static constexpr int kMaxDepth = 32;
  // Entities placed (and skipped ones counted) in one drawing; arrays of nested arrays could
  // otherwise ask for more than any machine holds.
  static constexpr int64_t kMaxPlaced = 2'000'000;

  DxfBlockExpander(const DxfDrawing& drawing, DxfParseResult& out) : drawing_(drawing), out_(out) {}

  void run(std::span<const DxfItem> items, const AffineTransform& root);

 private:
  struct Context {
    std::string_view insertLayer;  // the layer entities on layer "0" take inside a block
    int blockColor = 7;            // what "by block" means here
  };

  void expand(std::span<const DxfItem> items, const AffineTransform& m, const Context& context, int depth);
  void place(const DxfInsert& insert, const AffineTransform& m, const Context& inner, int depth);
  bool spend();
  void skip(std::string_view type);

  const DxfDrawing& drawing_;
  DxfParseResult& out_;
  std::vector<const DxfBlock*> active_;  // blocks being drawn, outermost first
  int64_t left_ = kMaxPlaced;
  bool warnedBudget_ = false;
};

}  // namespace orbel
