/*
 * Builds one G-code program from a design document. write first sorts each output group's elements
 * into those it can engrave and those it leaves out, then runs GcodeJobCheck. Only after that does
 * it append the preamble, one block per group from writeGroup and the trailer to a single growing
 * string. writeGroup sends each element to the matching generator, or sends a fill group's closed
 * outlines through one sweep, and checks the size as it goes. build wraps write, checks every line
 * of the finished text with GcodeProgramCheck and turns memory and length failures into
 * GcodeBuildError.
 */
#include "design/gcode/gcode_builder.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_job_check.h"
#include "design/gcode/gcode_labels.h"
#include "design/gcode/gcode_program_check.h"
#include "design/gcode/gnum.h"
#include "design/gcode/image_gcode.h"
#include "design/gcode/image_line_sink.h"
#include "design/gcode/path_gcode.h"
#include "design/gcode/text_fill_gcode.h"
#include "design/gcode/vector_gcode.h"
#include "design/geometry/curve_tolerance.h"
#include "design/geometry/polyline_clean.h"
#include "design/image/image_preview_builder.h"
#include "design/model/design_document.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace orbel {

namespace {

// Every line is followed by a line feed while the program grows; the last one is dropped at the
// end, so the text is written once and never reformatted.
void line(std::string& out, std::string_view text) {
  // The feed is written even for empty text, so `line(out, "")` is how the blank separator lines
  // between blocks are made.
  out.append(text);
  out.push_back('\n');
}

void lines(std::string& out, const GcodeLines& block) {
  for (const std::string& l : block) line(out, l);
}

// Custom start and end blocks: trimmed lines, empty ones dropped, otherwise as the user wrote them.
void customBlock(std::string& out, const QString& block) {
  // A block of whitespace only adds nothing. Lines are split on '\n' alone; trimmed() then removes
  // a '\r' left from Windows line ends along with the spaces.
  if (block.trimmed().isEmpty()) return;
  for (const QString& raw : block.split(QLatin1Char('\n'))) {
    const QString trimmed = raw.trimmed();
    if (!trimmed.isEmpty()) line(out, trimmed.toStdString());
  }
}

void auxiliaryOn(std::string& out, const char* word, const MxControl& mx) {
  if (!mx.enabled) return;
  line(out, word);
  // The dwell after switching on is written only for a positive time, formatted to one decimal.
  if (mx.advanceOpen > 0) line(out, "G4 P" + gcodeOneDecimal(mx.advanceOpen));
}

void auxiliaryOff(std::string& out, const MxControl& mx) {
  if (!mx.enabled) return;
  line(out, "M9");
  if (mx.delayClose > 0) line(out, "G4 P" + gcodeOneDecimal(mx.delayClose));
}

struct Laser {
  bool constantPower;
  int s;
  double feed;
};

int gridSide(double outputMm, double interval) {
  // The grid is sized from the picture's output size before scale: for example, 50 mm at 0.1 mm
  // gives 500 columns. An interval of 0 gives infinity, which is clamped to kMaxSide, and 0/0
  // gives NaN, which becomes a single column.
  const double n = std::round(outputMm / interval);
  if (std::isnan(n)) return 1;
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(ImagePreviewBuilder::kMaxSide)));
}

void imageLines(std::string& out, const ImageElement& image, const GroupSettings& settings,
                const Laser& laser, std::size_t maxChars) {
  const double interval = settings.scanInterval;
  const int columns = gridSide(image.outputWidth(), interval);
  const int rows = gridSide(image.outputHeight(), interval);
  const ProcessedImage grid =
      ImagePreviewBuilder::processAt(image.image(), image.adjustments(), columns, rows);
  const bool horizontal =
      settings.scanDir == ScanDirection::topDown || settings.scanDir == ScanDirection::bottomUp;
  // The pitch scales the interval by the element's X scale for top-down or bottom-up sweeps and by
  // its Y scale otherwise; an interval of 0.1 with a scale of 2 gives 0.2 mm.
  const double pitch = (horizontal ? image.scaleX() : image.scaleY()) * interval;
  // The picture is centred on its position: at (50, 40), 20 × 10 mm output and scale 1, the left
  // edge x0 is 40 and the top yTop is 45.
  const double x0 = image.position().x - image.outputWidth() * image.scaleX() / 2;
  const double yTop = image.position().y + image.outputHeight() * image.scaleY() / 2;
  ImageGcode::write(out, settings.clustering, laser.constantPower, settings.constantSpeed, grid, laser.s,
                    laser.feed, pitch, x0, yTop, settings.overscan, settings.scanDir, maxChars);
}

void elementLines(std::string& out, const DesignElement& element, const GroupSettings& settings,
                  const Laser& laser, double tolerance, std::size_t maxChars) {
  const Point origin = element.position();
  if (const auto* text = element.as<TextElement>()) {
    // Text supplies polylines that are already in world coordinates, so, unlike shapes and
    // drawings, it is given no origin, scale or tolerance.
    lines(out, VectorGcode::generate(text->worldPolylines(), laser.constantPower, laser.s, laser.feed));
  } else if (const auto* shape = element.as<ShapeElement>()) {
    lines(out, PathGcode::generate(std::vector{shape->localPath()}, laser.constantPower, origin, laser.s,
                                   laser.feed, element.scaleX(), element.scaleY(), tolerance));
  } else if (const auto* drawing = element.as<DxfElement>()) {
    lines(out, PathGcode::generate(drawing->paths(), laser.constantPower, origin, laser.s, laser.feed,
                                   element.scaleX(), element.scaleY(), tolerance));
  } else if (const auto* image = element.as<ImageElement>()) {
    imageLines(out, *image, settings, laser, maxChars);
  }
}

template <typename Numbered>
void groupFill(std::string& out, const std::vector<Numbered>& elements, const GroupSettings& settings,
               const Laser& laser, std::size_t maxChars) {
  std::vector<Polyline> fill;
  std::vector<Polyline> open;
  for (const Numbered& numbered : elements) {
    for (Polyline& polyline : numbered.element->worldPolylines()) {
      (polyline.closed ? fill : open).push_back(std::move(polyline));
    }
  }
  if (!open.empty()) {
    line(out, std::string("; --- ") + GcodeLabels::kOpenContours + " ---");
    lines(out, VectorGcode::generate(open, laser.constantPower, laser.s, laser.feed));
  }
  if (!fill.empty()) {
    // Only the closed outlines are cleaned, and the sweep is given the cleaned copies.
    const std::vector<Polyline> cleaned = PolylineClean::cleanAll(fill);
    TextFillGcode::write(out, laser.constantPower, settings.constantSpeed, cleaned, laser.s, settings.scanDir,
                         laser.feed, settings.overscan, settings.scanInterval, maxChars);
  }
}

const char* kindName(ElementKind kind) {
  switch (kind) {
    case ElementKind::text:
      return "text";
    case ElementKind::shape:
      return "shape";
    case ElementKind::image:
      return "image";
    case ElementKind::dxf:
      return "dxf";
  }
  // Reached only for a value outside the listed kinds, which gets an empty name.
  return "";
}

// Why the element cannot be engraved in its group, if it cannot.
std::optional<LeftOutReason> leftOutReason(const DesignElement& element, const DesignGroup& group) {
  const auto* image = element.as<ImageElement>();
  // The two sides differ when an image sits outside an image group or a non-image sits inside one;
  // either case is the wrong kind.
  if ((image != nullptr) != (group.type == GroupType::image)) return LeftOutReason::wrongKind;
  if (image != nullptr && image->image().isNull()) return LeftOutReason::unreadableData;
  return std::nullopt;
}

}  // namespace

GcodeBuilder::GcodeBuilder(Point parkPosition, std::optional<QSizeF> workArea,
                           std::optional<double> tolerance, int maxS, double travelFeed, GcodeLimits limits)
    : parkPosition_(clampToArea(parkPosition, workArea)),
      limits_(limits),
      tolerance_(tolerance.value_or(CurveTolerance::mm())),
      maxS_(maxS),
      travelFeed_(travelFeed) {}

int GcodeBuilder::sValue(double powerPercent, int maxS) {
  // Worked through: 55.5 % of 1000 gives 555. 0.05 % gives 0.5, which rounds to 1. 150 % gives
  // 1500, which is clamped to 1000. A NaN or infinite power yields 0.
  const double s = std::round(powerPercent / 100.0 * maxS);
  if (!std::isfinite(s)) return 0;
  return static_cast<int>(std::clamp(s, 0.0, static_cast<double>(maxS)));
}

Point GcodeBuilder::clampToArea(Point p, const std::optional<QSizeF>& area) {
  // Bad coordinates are zeroed before the area is looked at, so even without an area the result is
  // finite.
  if (!std::isfinite(p.x)) p.x = 0;
  if (!std::isfinite(p.y)) p.y = 0;
  if (!area) return p;
  const double w = area->width();
  const double h = area->height();
  // Each axis is clamped only against a positive finite extent; a zero or non-finite width leaves
  // x unclamped.
  if (std::isfinite(w) && w > 0) p.x = std::clamp(p.x, 0.0, w);
  if (std::isfinite(h) && h > 0) p.y = std::clamp(p.y, 0.0, h);
  return p;
}

std::string GcodeBuilder::build(const DesignDocument& document, std::vector<LeftOutElement>* leftOut) const {
  try {
    std::string out = write(document, leftOut);
    // The line check runs on the whole finished text, after the size limit has already been
    // enforced in write.
    GcodeProgramCheck::requireSendable(out);
    return out;
  } catch (const std::bad_alloc&) {
    throw GcodeBuildError(GcodeRefusal::outOfMemory, {});
  } catch (const std::length_error&) {
    // A string growing past its maximum size throws length_error, which is reported as too large
    // with no subject and the configured byte limit.
    throw GcodeBuildError(GcodeRefusal::programTooLarge, {}, 0, limits_.maxProgramBytes);
  }
}

std::string GcodeBuilder::write(const DesignDocument& document, std::vector<LeftOutElement>* leftOut) const {
  // The elements each output group engraves, numbered as the document lists them.
  std::vector<std::pair<const DesignGroup*, std::vector<Numbered>>> work;
  const std::vector<ElementPtr>& all = document.elements();
  bool anything = false;
  for (const DesignGroup& group : document.groups()) {
    // Groups not set to output are skipped entirely, so their elements are neither engraved nor
    // listed as left out.
    if (!group.settings.output) continue;
    std::vector<Numbered> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i]->groupIndex() != group.index) continue;
      // Element numbers are document positions from 1, across all groups, so they match what the
      // screens show.
      const int number = static_cast<int>(i + 1);
      if (const auto reason = leftOutReason(*all[i], group)) {
        if (leftOut != nullptr) {
          leftOut->push_back(LeftOutElement{.number = number,
                                            .reason = *reason,
                                            .kindName = QString::fromLatin1(kindName(all[i]->kind())),
                                            .groupIndex = group.index});
        }
        continue;
      }
      kept.push_back({number, all[i]});
    }
    anything = anything || !kept.empty();
    // A group whose elements were all left out is still listed; writeGroup returns at once for it.
    work.emplace_back(&group, std::move(kept));
  }
  // With nothing to engrave, the program is one comment line and no limits are checked.
  if (!anything) return std::string("; ") + GcodeLabels::kNoExportableElements;
  // The limits are checked before any text is written. The check walks every element of each
  // output group, including those left out above.
  GcodeJobCheck::require(document, parkPosition_, limits_);

  std::string out;
  line(out, "; ===== RUVA Gcode =====");
  line(out, "G21");
  line(out, "G90");
  line(out, "G17");
  line(out, "M5");
  // Sets the modal feed used by later rapid moves from the travel feed.
  line(out, "G0 F" + gcodeWhole(travelFeed_));
  line(out, "");
  for (const auto& [group, elements] : work) writeGroup(out, *group, elements);
  line(out, std::string("; --- ") + GcodeLabels::kEnd + " ---");
  line(out, "M5");
  line(out, "G0 X" + gnum(parkPosition_.x) + " Y" + gnum(parkPosition_.y));
  // The last line is appended without a feed, which keeps the promise of no line feed after the
  // last line.
  out.append("M5");
  // A final size check covers the trailer and the preamble, which the per-group checks do not see.
  if (out.size() > static_cast<std::size_t>(limits_.maxProgramBytes))
    throw GcodeBuildError(GcodeRefusal::programTooLarge, {}, 0, limits_.maxProgramBytes);
  return out;
}

std::vector<int> GcodeBuilder::groupsLosingAuxiliary(const DesignDocument& document) const {
  std::vector<int> losing;
  for (const DesignGroup& group : document.groups()) {
    // elementsOfGroup counts every element in the group, including any that write would leave out
    // as the wrong kind.
    if (!group.settings.output || document.elementsOfGroup(group.index).empty()) continue;
    if ((!mist_ && group.settings.m7.enabled) || (!flood_ && group.settings.m8.enabled))
      losing.push_back(group.index);
  }
  return losing;
}

void GcodeBuilder::writeGroup(std::string& out, const DesignGroup& group,
                              const std::vector<Numbered>& elements) const {
  if (elements.empty()) return;
  const GroupSettings& settings = group.settings;
  // The power is converted to S once per group, and the same value goes to the header and to every
  // generator.
  const Laser laser{settings.constantPower, sValue(settings.power, maxS_), settings.feedRate};
  const std::string feedText = gcodeWhole(settings.feedRate);
  // Fill applies only to vector groups; an image group with fill set still engraves each element
  // on its own.
  const bool fillMode = group.type == GroupType::vector && settings.fill;
  const double tolerance = tolerance_;
  const auto maxChars = static_cast<std::size_t>(limits_.maxProgramBytes);
  const auto tooLarge = [&](const GcodeSubject& subject) {
    return GcodeBuildError(GcodeRefusal::programTooLarge, subject, 0, limits_.maxProgramBytes);
  };

  line(out, "; === " + GcodeLabels::groupHeader(group, feedText, laser.s, laserWord(laser.constantPower)) +
                " ===");
  customBlock(out, settings.startGcode);
  if (settings.z.enabled) {
    line(out, "G90");
    line(out, "G0 Z" + gnum(settings.z.startPos));
  }
  // An output the controller does not have is left out, on and off alike.
  const MxControl m7 = mist_ ? settings.m7 : MxControl{}.copyWith(false);
  const MxControl m8 = flood_ ? settings.m8 : MxControl{}.copyWith(false);
  auxiliaryOn(out, "M7", m7);
  auxiliaryOn(out, "M8", m8);

  const std::string loops = std::to_string(settings.loopCount);
  for (int pass = 1; pass <= settings.loopCount; ++pass) {
    const std::size_t passStart = out.size();
    // A loop comment is written only when there is more than one pass.
    if (settings.loopCount > 1) line(out, "; --- Loop " + std::to_string(pass) + "/" + loops + " ---");
    // The per-pass Z step is relative (G91) and is followed by a switch back to G90, so later XY
    // coordinates are read as absolute again. It starts with pass 2, so pass n sits (n − 1) ×
    // perLoopMove from startPos.
    if (settings.z.enabled && pass > 1 && settings.z.perLoopMove != 0) {
      line(out, "G91");
      line(out, "G1 Z" + gnum(settings.z.perLoopMove) + " F" + feedText);
      line(out, "G90");
    }
    if (fillMode) {
      try {
        groupFill(out, elements, settings, laser, maxChars);
      } catch (const GcodeTextFull&) {
        // A generator that stops because the text is full is reported against the whole group,
        // since the fill has no single element to name.
        throw tooLarge(GcodeSubject::ofGroup(group));
      }
      if (out.size() > maxChars) throw tooLarge(GcodeSubject::ofGroup(group));
    } else {
      for (const Numbered& numbered : elements) {
        const GcodeSubject subject = GcodeSubject::ofElement(numbered.number, numbered.element, group);
        try {
          elementLines(out, *numbered.element, settings, laser, tolerance, maxChars);
        } catch (const GcodeTextFull&) {
          throw tooLarge(subject);
        }
        line(out, "");
        // The size is checked after each element, so the refusal names the element whose lines
        // crossed the limit.
        if (out.size() > maxChars) throw tooLarge(subject);
      }
    }
    // Every pass writes about as much as the first: a group whose passes cannot fit is refused
    // before it fills the memory on the way there.
    const double passBytes = static_cast<double>(out.size() - passStart);
    // For example, if the first pass adds 3 MB and the text is then 3.1 MB, 1000 loops project to
    // about 3 GB. That is over a 2 GB limit, so the group is refused before pass 2 is written.
    if (pass == 1 && static_cast<double>(out.size()) + passBytes * (settings.loopCount - 1) >
                         static_cast<double>(maxChars)) {
      throw tooLarge(GcodeSubject::ofGroup(group));
    }
  }

  // M9 is written once for each enabled output, so with both enabled it appears twice, each with
  // its own close delay.
  auxiliaryOff(out, m7);
  auxiliaryOff(out, m8);
  customBlock(out, settings.endGcode);
  line(out, "");
}

}  // namespace orbel
