/*
 * Walks DXF items depth first and writes placed, coloured paths into out_, replacing each block
 * reference by its block's items under the combined transform. expand handles one list and
 * resolves visibility and colour for each item. place builds the reference's local transform and
 * calls expand for each array copy with depth + 1. active_ holds the chain of blocks being
 * expanded so that self-references are refused. left_ is one budget for the whole run: each placed
 * path and each array copy uses one unit, and a warning is logged once when it runs out.
 */
#include "design/dxf/dxf_block_expander.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/logging/app_logger.h"

namespace orbel {

namespace {

bool finiteBounds(const Rect& b) {
  return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom);
}

// By-layer takes the layer's colour, or the default when the layer is unknown; by-block takes the
// enclosing reference's colour. A marker still left after that falls back to the default. Example:
// by-block inside a reference whose colour is 3 gives 3.
int resolveColor(int raw, const DxfLayer* layer, int blockColor) {
  int c = raw;
  if (raw == DxfItem::kByLayer)
    c = layer ? layer->color : DxfEntity::kDefaultColor;
  else if (raw == DxfItem::kByBlock)
    c = blockColor;
  return c == DxfItem::kByBlock || c == DxfItem::kByLayer ? DxfEntity::kDefaultColor : c;
}

}  // namespace

void DxfBlockExpander::run(std::span<const DxfItem> items, const AffineTransform& root) {
  // At the top level there is no reference layer, and by-block means the Context default.
  expand(items, root, Context{}, 0);
}

bool DxfBlockExpander::spend() {
  if (left_ > 0) {
    --left_;
    return true;
  }
  if (!warnedBudget_) {
    warnedBudget_ = true;
    AppLogger::instance().warning(
        QStringLiteral("[DXF] 块展开后的实体超过 %1 个，其余块引用已跳过").arg(kMaxPlaced));
  }
  return false;
}

void DxfBlockExpander::skip(std::string_view type) {
  ++out_.skipped[std::string(type)];
}

void DxfBlockExpander::expand(std::span<const DxfItem> items, const AffineTransform& m,
                              const Context& context, int depth) {
  for (const DxfItem& item : items) {
    // Inside a block, layer "0" means "the layer of the reference".
    const std::string_view layerName =
        !context.insertLayer.empty() && item.layer == "0" ? context.insertLayer : item.layer;
    const DxfLayer* layer = drawing_.layer(layerName);
    const bool isInsert = std::holds_alternative<DxfInsert>(item.what);
    // A frozen layer hides everything on it; an off layer hides its own entities, while a
    // reference on it still shows the parts of its block that lie on other layers.
    if (layer && (layer->frozen || (layer->off && !isInsert))) {
      ++out_.hiddenCount;
      continue;
    }
    const int color = resolveColor(item.color, layer, context.blockColor);
    if (const auto* path = std::get_if<VectorPath>(&item.what)) {
      // Once the budget is spent the rest of this list is dropped, and callers further up also
      // stop at their next failing spend.
      if (!spend()) return;
      VectorPath placed = transformPath(*path, m);
      // Paths whose transformed bounds are not finite are dropped after they have been charged to
      // the budget.
      if (!finiteBounds(placed.bounds())) continue;
      out_.entities.push_back({std::move(placed), color});
    } else if (const auto* skipped = std::get_if<DxfSkipped>(&item.what)) {
      skip(skipped->type);
    } else {
      // The reference's resolved layer and colour become what layer "0" and by-block mean inside
      // its block.
      place(std::get<DxfInsert>(item.what), m, Context{layerName, color}, depth);
    }
  }
}

void DxfBlockExpander::place(const DxfInsert& insert, const AffineTransform& m, const Context& inner,
                             int depth) {
  const DxfBlock* block = drawing_.block(insert.block);
  // A block already in active_ is an ancestor of itself, and expanding it again would never end.
  const bool recursive = block && std::find(active_.begin(), active_.end(), block) != active_.end();
  if (!block || recursive || depth >= kMaxDepth) {
    if (recursive)
      AppLogger::instance().warning(
          QStringLiteral("[DXF] 块 %1 引用了自身，已跳过该引用")
              .arg(QString::fromUtf8(insert.block.data(), qsizetype(insert.block.size()))));
    skip("INSERT");
    return;
  }
  // Block point b lands at position + R·(S·(b − base) + (column, row) spacing).
  const AffineTransform local = AffineTransform::rotation(insert.rotationDeg * std::numbers::pi / 180) *
                                AffineTransform::scaling(insert.scaleX, insert.scaleY) *
                                AffineTransform::translation(-block->base);
  // The mirror is applied outside the reference's own placement, so position, rotation and copies
  // all lie in the mirrored plane.
  const AffineTransform plane = insert.mirrored ? m * AffineTransform::scaling(-1, 1) : m;
  active_.push_back(block);
  for (int row = 0; row < insert.rows; ++row) {
    for (int column = 0; column < insert.columns; ++column) {
      // Every copy costs, so a grid of empty blocks is bounded too.
      if (!spend()) {
        skip("INSERT");
        active_.pop_back();
        return;
      }
      // Array spacing turns with the insert, so copies follow its rotated grid. Example: at 90°
      // with column spacing 10, column 1 is offset by (0, 10).
      const Point offset = AffineTransform::rotation(insert.rotationDeg * std::numbers::pi / 180)
                               .map({column * insert.columnSpacing, row * insert.rowSpacing});
      // The local part applies first (base to origin, scale, rotate), then the shift to position
      // plus offset, then the parent transform.
      const AffineTransform placed = plane * AffineTransform::translation(insert.position + offset) * local;
      expand(block->items, placed, inner, depth + 1);
    }
  }
  // Popping after the copies lets sibling references to the same block through without being taken
  // for recursion.
  active_.pop_back();
}

}  // namespace orbel
