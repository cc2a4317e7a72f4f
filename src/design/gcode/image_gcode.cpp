/*
 * Turns a grid of power levels into raster G-code. RasterWriter first builds the text it reuses:
 * one S value per level, one overscan line per direction, and cached move heads and whole run
 * lines. write() then emits a header, the laser mode, the feed and each scan line. Each scan line
 * is an absolute start move, a switch to relative mode, then runs of equal level. generate
 * collects the lines as a list. write appends them to program text, reserving room from textBound
 * beforehand so the text grows at most once.
 */
#include "design/gcode/image_gcode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "design/gcode/image_line_sink.h"
#include "design/gcode/image_number_writer.h"

namespace orbel {

namespace {

// The shortest decimal that reads back as the same double, always with a point ("0.1", "1.0",
// "0.15000000000000002"); exponent form below 1e-6 and from 1e21 on ("1e-7", "1e+21").
std::string shortestDecimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Zero keeps its sign, so -0.0 is written "-0.0" rather than "0.0".
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  std::array<char, 64> buffer;
  const double magnitude = std::fabs(value);
  // Within this range, to_chars in fixed form with no precision gives the shortest text that reads
  // back exactly; a whole value such as 1.0 comes out "1" and gets ".0".
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  std::string text(buffer.data(), result.ptr);
  // The scientific form pads the exponent ("1e-07"); it is parsed and rewritten without the
  // padding, so "1e-07" becomes "1e-7" and "1e+21" stays as it is.
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  return text.substr(0, e) + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
}

const char* directionName(ScanDirection dir) {
  switch (dir) {
    case ScanDirection::topDown:
      return "topDown";
    case ScanDirection::bottomUp:
      return "bottomUp";
    case ScanDirection::leftRight:
      return "leftRight";
    case ScanDirection::rightLeft:
      return "rightLeft";
  }
  // Reached only for a value outside the four enumerators.
  return "topDown";
}

constexpr int kClusterMinRun = 3;  // shorter runs go into the S list
// Once this many short-run values are pending, they are written as one S-list move and a new list
// starts.
constexpr int kClusterMaxValues = 8;
constexpr std::size_t kCachedRuns = 16;  // runs shorter than this have their lines kept whole

class RasterWriter {
 public:
  RasterWriter(ImageLineSink& out, bool clustering, bool constantPower, bool constantSpeed,
               const ProcessedImage& image, int s, double feed, double pitch, double x0, double yTop,
               double overscan, ScanDirection dir)
      : out_(out),
        clustering_(clustering),
        constantPower_(constantPower),
        constantSpeed_(constantSpeed),
        image_(image),
        feed_(feed),
        pitch_(pitch),
        x0_(x0),
        yTop_(yTop),
        overscan_(overscan),
        dir_(dir),
        horizontal_(dir == ScanDirection::topDown || dir == ScanDirection::bottomUp),
        axis_(horizontal_ ? 'X' : 'Y') {
    // Each level maps to a rounded share of s: with s = 1000, level 128 gives llround(501.96) =
    // 502, and level 255 gives 1000.
    for (int level = 0; level < 256; ++level) {
      const long long value = std::llround(static_cast<double>(level) / 255.0 * s);
      sText_[level].clear();
      ImageNumberWriter::appendInt(sText_[level], value);
    }
    // Side 0 runs on in the positive direction and side 1 in the negative; with overscan 2 on X
    // they read "G1 X2 S0" and "G1 X-2 S0".
    for (int side = 0; side < 2; ++side) {
      const int d = side == 0 ? 1 : -1;
      std::string& text = overscanLine_[side];
      text = std::string("G1 ") + axis_;
      ImageNumberWriter::appendGnum(text, overscan_ * d);
      text += " S0";
    }
  }

  void write() {
    const int w = std::max(image_.width, 0);
    const int h = std::max(image_.height, 0);
    std::string& head = out_.text();
    head += "; --- 图像栅格 ";
    ImageNumberWriter::appendInt(head, w);
    head += 'x';
    ImageNumberWriter::appendInt(head, h);
    head += ", 间隔=";
    head += shortestDecimal(pitch_);
    head += " mm, 方向=ScanDirection.";
    head += directionName(dir_);
    head += " ---";
    out_.endLine();
    // M3 is used for constant power, M4 otherwise.
    out_.line(constantPower_ ? "M3" : "M4");
    out_.text() += "G1 F";
    ImageNumberWriter::appendWhole(out_.text(), feed_);
    out_.endLine();

    // Scan lines are written only when levels holds all w × h values; otherwise the output is just
    // the header, mode and feed lines, G90 and M5.
    const bool complete = image_.levels.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (complete) {
      const int count = horizontal_ ? h : w;
      pixels_.resize(static_cast<std::size_t>(horizontal_ ? w : h));
      for (int k = 0; k < count; ++k) {
        // Horizontal lines start forward and alternate. Vertical lines start with d = -1, which
        // reads the column from the top down from yTop.
        const int d = horizontal_ ? (k % 2 == 0 ? 1 : -1) : (k % 2 == 0 ? -1 : 1);
        if (horizontal_) {
          // topDown scans rows from row 0; bottomUp scans from row h - 1 upward.
          const int r = dir_ == ScanDirection::topDown ? k : h - 1 - k;
          horizontalLine(r, d, w);
        } else {
          const int c = dir_ == ScanDirection::leftRight ? k : w - 1 - k;
          verticalLine(c, d, w, h);
        }
      }
    }
    out_.line("G90");
    out_.line("M5");
  }

 private:
  void horizontalLine(int r, int d, int w) {
    // A backward line is copied reversed, so pixels_ always runs in travel order and body() never
    // needs to know the direction.
    const std::span<const uint8_t> row = image_.row(r);
    if (d > 0) {
      std::copy(row.begin(), row.end(), pixels_.begin());
    } else {
      std::reverse_copy(row.begin(), row.end(), pixels_.begin());
    }
    // A backward line starts at the right edge: with x0 = 5, w = 100 and pitch = 0.1, it starts at
    // X15.
    const double x = d > 0 ? x0_ : x0_ + w * pitch_;
    start(x, yTop_ - r * pitch_);
    body(d);
  }

  void verticalLine(int c, int d, int w, int h) {
    const uint8_t* column = image_.levels.data() + c;
    const std::size_t stride = static_cast<std::size_t>(w);
    // With d < 0 the column is read from the top (r = i) starting at yTop; with d > 0 it is read
    // from the bottom starting h pitches lower.
    for (int i = 0; i < h; ++i) {
      const int r = d < 0 ? i : h - 1 - i;
      pixels_[static_cast<std::size_t>(i)] = column[static_cast<std::size_t>(r) * stride];
    }
    const double y = d < 0 ? yTop_ : yTop_ - h * pitch_;
    start(x0_ + c * pitch_, y);
    body(d);
  }

  void start(double x, double y) {
    // The start is an absolute move; the G91 after it makes every move of body() a distance from
    // the previous point.
    out_.line("G90");
    std::string& text = out_.text();
    // With constant speed the positioning moves are G1 with S0, so no rapid moves are written;
    // otherwise G0.
    text += constantSpeed_ ? "G1 X" : "G0 X";
    ImageNumberWriter::appendGnum(text, x);
    text += " Y";
    ImageNumberWriter::appendGnum(text, y);
    if (constantSpeed_) text += " S0";
    out_.endLine();
    out_.line("G91");
  }

  void body(int d) {
    const std::size_t n = pixels_.size();
    // Blank pixels at both ends are trimmed. An all-blank line writes only its start and no
    // overscan. The backward search for last stops at first, which is nonzero.
    std::size_t first = 0;
    while (first < n && pixels_[first] == 0) ++first;
    if (first == n) return;
    std::size_t last = n - 1;
    while (pixels_[last] == 0) --last;

    // Leading blank pixels are crossed by one unburnt move of first × pitch × d.
    if (first > 0) travel(static_cast<double>(first) * pitch_ * d);
    const uint8_t* px = pixels_.data();
    for (std::size_t i = first; i <= last;) {
      const uint8_t level = px[i];
      std::size_t j = i + 1;
      while (j <= last && px[j] == level) ++j;
      const std::size_t run = j - i;
      // With clustering, runs of one or two pixels go into the pending S list one value per pixel.
      // A longer run first flushes that list, so moves keep pixel order. For example,
      // 10,10,20,30,30,30 gives one move of three pitches "S…:…:…" and then one run line for the
      // three 30s.
      if (clustering_ && run < kClusterMinRun) {
        for (std::size_t p = 0; p < run; ++p) {
          pending_.push_back(level);
          if (pending_.size() == kClusterMaxValues) flush(d);
        }
      } else {
        flush(d);
        out_.fedLine(runLine(run, level, d));
      }
      i = j;
    }
    flush(d);
    // The overscan continues in the direction of travel past the last burnt pixel.
    if (overscan_ > 0) out_.line(overscanLine_[d > 0 ? 0 : 1]);
  }

  void travel(double distance) {
    std::string& text = out_.text();
    text += constantSpeed_ ? "G1 " : "G0 ";
    text += axis_;
    ImageNumberWriter::appendGnum(text, distance);
    if (constantSpeed_) text += " S0";
    out_.endLine();
  }

  void flush(int d) {
    if (pending_.empty()) return;
    // The list's move covers one pitch per pending value, and scratch_ is reused so each flush
    // allocates nothing new.
    scratch_ = moveHead(pending_.size(), d);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (i > 0) scratch_ += ':';
      scratch_ += sText_[pending_[i]];
    }
    scratch_ += '\n';
    out_.fedLine(scratch_);
    pending_.clear();
  }

  // "G1 X<run × pitch × d> S<level's S>" with its line feed; short runs (the common ones in a
  // dithered picture) are kept whole per level.
  std::string_view runLine(std::size_t run, uint8_t level, int d) {
    // Runs of 16 or more are built in scratch_ each time; fedLine takes the line before scratch_
    // is written again.
    if (run >= kCachedRuns) {
      scratch_ = moveHead(run, d);
      scratch_ += sText_[level];
      scratch_ += '\n';
      return scratch_;
    }
    // Shorter lines are cached per direction at run × 256 + level: run 3 at level 200 is entry 968
    // of the 4096.
    std::string& line = runLines_[d > 0 ? 0 : 1][run * 256 + level];
    if (line.empty()) {
      line = moveHead(run, d);
      line += sText_[level];
      line += '\n';
    }
    return line;
  }

  // "G1 X<run × pitch × d> S", made once per run length and direction.
  const std::string& moveHead(std::size_t run, int d) {
    // Heads are cached per direction and run length, growing as longer runs appear; a built head
    // is never empty, so empty marks one not yet made.
    std::vector<std::string>& heads = heads_[d > 0 ? 0 : 1];
    if (heads.size() <= run) heads.resize(run + 1);
    std::string& head = heads[run];
    if (head.empty()) {
      head = std::string("G1 ") + axis_;
      ImageNumberWriter::appendGnum(head, static_cast<double>(run) * pitch_ * d);
      head += " S";
    }
    return head;
  }

  ImageLineSink& out_;
  const bool clustering_;
  const bool constantPower_;
  const bool constantSpeed_;
  const ProcessedImage& image_;
  const double feed_;
  const double pitch_;
  const double x0_;
  const double yTop_;
  const double overscan_;
  const ScanDirection dir_;
  const bool horizontal_;
  const char axis_;
  std::array<std::string, 256> sText_;
  std::array<std::string, 2> overscanLine_;
  // Index 0 holds forward (d > 0) text and index 1 holds backward text, as in overscanLine_.
  std::array<std::vector<std::string>, 2> heads_;
  std::array<std::vector<std::string>, 2> runLines_{std::vector<std::string>(kCachedRuns * 256),
                                                    std::vector<std::string>(kCachedRuns * 256)};
  std::string scratch_;
  std::vector<uint8_t> pixels_;  // the current line in travel order
  // Levels of short runs waiting for one S-list move, in travel order.
  std::vector<uint8_t> pending_;
};

// An upper bound of the text a raster writes, from one quick pass over the levels: each run of
// equal levels is at most one move line, or, packed into an S list, one value per pixel.
std::size_t textBound(const ProcessedImage& image, int s, double pitch, double x0, double yTop,
                      double overscan, ScanDirection dir) {
  const int w = std::max(image.width, 0);
  const int h = std::max(image.height, 0);
  const bool horizontal = dir == ScanDirection::topDown || dir == ScanDirection::bottomUp;
  // Characters of a distance or coordinate up to `value` in size: sign, digits, point, three decimals.
  const auto number = [](double value) {
    std::string text;
    ImageNumberWriter::appendGnum(text, std::floor(value));
    return text.size() + 5;
  };
  // With s = 1000: 4 digits + 5 - 3 = 6, enough for a sign, four digits and the separator.
  const std::size_t sMax = number(std::fabs(s)) - 3;  // sign, digits and ":" or line feed
  const double longest = static_cast<double>(horizontal ? w : h) * std::fabs(pitch);
  const double farthest = std::max(std::fabs(x0), std::fabs(yTop)) + (w + h) * std::fabs(pitch);
  const std::size_t head = 4 + number(longest) + 2;                    // "G1 X" distance " S"
  const std::size_t start = 4 + 4 + 2 * number(farthest) + 2 + 4 + 4;  // "G90", move, "G91"
  const std::size_t ends = 4 + number(longest) + 4 + 4 + number(std::fabs(overscan)) + 4;  // travel, overscan
  // Each scan line gets room for its start block, its end moves and two more head-and-S moves, on
  // top of what its runs count.
  const std::size_t perLine = start + ends + 2 * (head + sMax);
  std::size_t total = 256;
  const std::size_t lines = static_cast<std::size_t>(horizontal ? h : w);
  // With incomplete levels write() emits no scan lines, so only the fixed 256 is counted.
  if (image.levels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return total;
  total += lines * perLine;
  const auto runs = [&](const uint8_t* px, std::size_t n, std::size_t stride) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < n;) {
      const uint8_t level = px[i * stride];
      std::size_t j = i + 1;
      while (j < n && px[j * stride] == level) ++j;
      // A run of three or more counts one head and one S value. A shorter run counts a head plus
      // one value per pixel, more than a packed S list uses.
      sum += head + (j - i < 3 ? (j - i) : 1) * sMax;
      i = j;
    }
    return sum;
  };
  if (horizontal) {
    for (int r = 0; r < h; ++r) total += runs(image.levels.data() + static_cast<std::size_t>(r) * w, w, 1);
  } else {
    // Columns are walked with a stride of w through the row-major levels.
    for (int c = 0; c < w; ++c) total += runs(image.levels.data() + c, h, static_cast<std::size_t>(w));
  }
  return total;
}

}  // namespace

GcodeLines ImageGcode::generate(bool clustering, bool constantPower, bool constantSpeed,
                                const ProcessedImage& image, int s, double feed, double pitch, double x0,
                                double yTop, double overscan, ScanDirection scanDir) {
  GcodeLines lines;
  // The list form of the sink has no character limit.
  ImageLineSink sink(lines);
  RasterWriter(sink, clustering, constantPower, constantSpeed, image, s, feed, pitch, x0, yTop, overscan,
               scanDir)
      .write();
  return lines;
}

void ImageGcode::write(std::string& program, bool clustering, bool constantPower, bool constantSpeed,
                       const ProcessedImage& image, int s, double feed, double pitch, double x0, double yTop,
                       double overscan, ScanDirection scanDir, std::size_t maxChars) {
  // Room for the whole raster at once, so the text does not double its way there (which briefly
  // holds three times the text).
  ImageLineSink sink(program, maxChars);
  // The text form ignores the line count, and reserve caps the room at maxChars. GcodeTextFull
  // thrown while writing leaves the call.
  sink.reserve(0, textBound(image, s, pitch, x0, yTop, overscan, scanDir));
  RasterWriter(sink, clustering, constantPower, constantSpeed, image, s, feed, pitch, x0, yTop, overscan,
               scanDir)
      .write();
}

}  // namespace orbel
