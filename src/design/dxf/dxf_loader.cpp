/*
 * Turns DXF text into a parse result in two stages. SectionReader walks the pairs once, sorting
 * entities into the model, paper or current block list and collecting the header units and layer
 * table into a DxfDrawing; parseUtf8 then picks a root scaling from those units and hands the
 * chosen entity list to DxfBlockExpander. Block and layer names are matched through
 * DxfDrawing::key, so lookups ignore ASCII case. One spline work budget is shared by every entity
 * of the file, because a single DxfEntityReader lives for the whole pass.
 */
#include "design/dxf/dxf_loader.h"

#include <QByteArray>
#include <cctype>

#include "design/dxf/dxf_block_expander.h"
#include "design/dxf/dxf_drawing.h"
#include "design/dxf/dxf_entity_reader.h"
#include "design/dxf/dxf_pair_reader.h"
#include "design/dxf/dxf_units.h"

namespace orbel {

namespace {

// none is outside any section (or before the first); other is any section with an unknown or
// missing name, whose content is ignored.
enum class Section { none, header, tables, blocks, entities, other };

Section sectionNamed(std::string_view name) {
  const std::string k = DxfDrawing::key(name);
  if (k == "HEADER") return Section::header;
  if (k == "TABLES") return Section::tables;
  if (k == "BLOCKS") return Section::blocks;
  if (k == "ENTITIES") return Section::entities;
  return Section::other;
}

// Compares against an upper-case literal, ignoring the case of value only: "endsec" matches
// "ENDSEC", and a length difference fails at once.
bool is(std::string_view value, std::string_view upper) {
  if (value.size() != upper.size()) return false;
  for (size_t i = 0; i < value.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(value[i])) != upper[i]) return false;
  return true;
}

// One pass over the pairs. Before the first section (and in files without any) entities are
// read wherever they stand, so bare entity lists still load; within sections only ENTITIES gives
// drawn entities, BLOCKS gives block contents, and HEADER and TABLES give units and layers.
class SectionReader {
 public:
  // in_ and splineWork_ are declared before entities_, so they are already initialised when
  // entities_ binds references to them.
  explicit SectionReader(std::string_view text) : in_(text), entities_(in_, splineWork_) {}

  DxfDrawing run() {
    while (const auto pair = in_.next()) {
      if (!pair->isStart()) {
        // The variable name comes as a code 9 pair and its value in the code 70 pair that follows,
        // which readUnits takes; the name must be written exactly in upper case.
        if (section_ == Section::header && pair->codeNumber() == 9 && pair->value == "$INSUNITS") readUnits();
        continue;
      }
      const std::string_view v = pair->value;
      if (is(v, "SECTION")) {
        startSection();
      } else if (is(v, "ENDSEC")) {
        section_ = Section::none;
        block_ = nullptr;
      } else if (is(v, "BLOCK") && section_ != Section::entities) {
        startBlock();
      } else if (is(v, "ENDBLK")) {
        block_ = nullptr;
      } else if (section_ == Section::tables && is(v, "LAYER")) {
        readLayer();
      } else if (section_ == Section::none || section_ == Section::entities ||
                 (section_ == Section::blocks && block_)) {
        // Start pairs of other types are passed over; their fields then arrive here as non-start
        // pairs and are dropped by the check at the top of the loop.
        if (!DxfEntityReader::isEntity(v)) continue;
        std::optional<DxfItem> item = entities_.read(v);
        if (!item) continue;
        // Inside a block definition every item goes to the block, whatever its paper-space flag.
        std::vector<DxfItem>& into = block_             ? block_->items
                                     : item->paperSpace ? drawing_.paper
                                                        : drawing_.model;
        into.push_back(std::move(*item));
      }
    }
    return std::move(drawing_);
  }

 private:
  // The next field of the current group; a start pair ends the group and is pushed back so run()
  // handles it next, and the end of text also gives nothing.
  std::optional<DxfPair> field() {
    auto pair = in_.next();
    if (pair && pair->isStart()) {
      in_.unread();
      return std::nullopt;
    }
    return pair;
  }

  void startSection() {
    block_ = nullptr;
    const auto name = field();
    // A SECTION without a code 2 name becomes other, so everything up to ENDSEC is ignored.
    section_ = name && name->codeNumber() == 2 ? sectionNamed(name->value) : Section::other;
  }

  void readUnits() {
    const auto f = field();
    // An unreadable value becomes 0, which millimetresPer treats as needing no conversion.
    if (f && f->codeNumber() == 70) drawing_.insUnits = DxfPairReader::toInt(f->value, 0);
  }

  // A later definition of the same name replaces nothing: the first one is what references meet.
  void startBlock() {
    std::string_view name;
    Point base;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 2:
          name = f->value;
          break;
        case 10:
          base.x = DxfPairReader::toDouble(f->value, 0);
          break;
        case 20:
          base.y = DxfPairReader::toDouble(f->value, 0);
          break;
        default:
          break;
      }
    }
    // try_emplace keeps an existing definition; a duplicate's contents are then gathered into
    // discarded_ and never used.
    auto [it, added] = drawing_.blocks.try_emplace(DxfDrawing::key(name), DxfBlock{base, {}});
    block_ = added ? &it->second : &discarded_;
    // Cleared here so discarded_ does not pile up items from several duplicate definitions.
    discarded_.items.clear();
  }

  void readLayer() {
    std::string_view name;
    DxfLayer layer;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 2:
          name = f->value;
          break;
        case 62: {
          // A negative colour marks the layer as off and its absolute value is the colour: -7
          // gives off with colour 7.
          const int c = DxfPairReader::toInt(f->value, DxfEntity::kDefaultColor);
          layer.off = c < 0;
          layer.color = c < 0 ? -c : c;
          break;
        }
        case 70:
          // Bit 1 of the flags is the frozen bit; other bits are ignored.
          layer.frozen = (DxfPairReader::toInt(f->value, 0) & 1) != 0;
          break;
        default:
          break;
      }
    }
    // By block (0) and by layer (256) mean nothing for a layer itself, so they fall back to the
    // default colour.
    if (layer.color == 0 || layer.color == 256) layer.color = DxfEntity::kDefaultColor;
    // The first layer of a name wins; later entries are dropped.
    drawing_.layers.try_emplace(DxfDrawing::key(name), layer);
  }

  DxfPairReader in_;
  int64_t splineWork_ = DxfLoader::kSplineWorkBudget;
  DxfEntityReader entities_;
  DxfDrawing drawing_;
  Section section_ = Section::none;
  // Null while entities go to model or paper space; otherwise a block in drawing_.blocks or
  // discarded_.
  DxfBlock* block_ = nullptr;
  DxfBlock discarded_;
};

}  // namespace

// Only ASCII a–z are raised; other bytes, including UTF-8 sequences, stay as written.
std::string DxfDrawing::key(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return k;
}

const DxfBlock* DxfDrawing::block(std::string_view name) const {
  const auto it = blocks.find(key(name));
  return it == blocks.end() ? nullptr : &it->second;
}

const DxfLayer* DxfDrawing::layer(std::string_view name) const {
  // Saves building the key when the drawing has no layer table.
  if (layers.empty()) return nullptr;
  const auto it = layers.find(key(name));
  return it == layers.end() ? nullptr : &it->second;
}

DxfParseResult DxfLoader::parse(const QString& text) {
  // utf8 stays alive until parseUtf8 returns, which matters because the drawing's names are views
  // into it.
  const QByteArray utf8 = text.toUtf8();
  return parseUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

DxfParseResult DxfLoader::parseUtf8(std::string_view text) {
  const DxfDrawing drawing = SectionReader(text).run();
  DxfParseResult result;
  AffineTransform root;
  // For example insUnits 1 gives 25.4, so the root transform scales by 25.4 and unitsCode becomes
  // 1; unitless, millimetre and unknown codes keep the identity and unitsCode 0.
  if (const auto mm = DxfUnits::millimetresPer(drawing.insUnits)) {
    root = AffineTransform::scaling(*mm, *mm);
    result.unitsCode = drawing.insUnits;
    result.unitScale = *mm;
  }
  // Paper space is a sheet layout of the model; it is the drawing only when the model is empty.
  DxfBlockExpander(drawing, result).run(drawing.model.empty() ? drawing.paper : drawing.model, root);
  return result;
}

}  // namespace orbel
