/*
 * Measures how deeply a JSON text nests without building any value. DepthCounter takes the
 * parser's events, accepts every scalar and key, and counts only open arrays and objects.
 * isTooDeep feeds it the text and reads its flag once the parse stops.
 */
#include "core/json/json_depth_guard.h"

#include <nlohmann/json.hpp>
#include <string>

namespace orbel {

namespace {

// Counts nesting only; every value is looked at and dropped.
class DepthCounter : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DepthCounter(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  bool tooDeep() const { return tooDeep_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  // A syntax fault also ends the parse, so tooDeep_ keeps only what the part before the fault set.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool open() {
    // With maxDepth 32, the 33rd array or object opened inside the others takes depth_ to 33, so
    // tooDeep_ is set and the parse stops.
    if (++depth_ > maxDepth_) {
      tooDeep_ = true;
      return false;  // stops the parse here
    }
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

bool JsonDepthGuard::isTooDeep(std::string_view text, std::size_t maxDepth) {
  DepthCounter counter(maxDepth);
  // Not strict: trailing bytes are the real parser's business, depth is ours.
  nlohmann::json::sax_parse(text.begin(), text.end(), &counter, nlohmann::json::input_format_t::json, false);
  return counter.tooDeep();
}

const char* JsonDepthGuard::refusal() {
  // Built once, on the first call, so the pointer handed out stays valid until the program ends.
  static const std::string text = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
  return text.c_str();
}

}  // namespace orbel
