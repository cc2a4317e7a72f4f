/*
 * Checks JsonDepthGuard::isTooDeep, which counts the nesting of arrays and objects outside string
 * literals against a maximum. It also checks that four readers of outside JSON (design files, the
 * firmware and update catalogues, and a cached device profile) throw their own error type for a
 * value nested 100,000 levels deep. The readers use the same depth limit, 32, that the refusal
 * text names.
 */
#include "core/json/json_depth_guard.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

#include "connection/device/grbl_profile.h"
#include "design/io/design_file.h"
#include "design/io/design_file_error.h"
#include "features/app_update/app_update_catalog.h"
#include "features/firmware/firmware_catalog.h"
#include "features/firmware/firmware_catalog_format_error.h"

namespace orbel {
namespace {

// Wraps inner in the given number of brackets, so nested(3) gives "[[[0]]]".
std::string nested(int levels, const std::string& inner = "0") {
  return std::string(static_cast<std::size_t>(levels), '[') + inner +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Turns a reader into a check that calling it on a text throws Error. The reader is captured by
// value, so the returned function can outlive the call.
template <typename Error, typename Read>
std::function<void(const std::string&)> refusedAs(Read read) {
  return [read](const std::string& text) { EXPECT_THROW(read(text), Error); };
}

TEST(JsonDepthGuardTest, CountsTheNestingOfArraysAndObjectsOutsideStrings) {
  struct Row {
    std::string text;
    std::size_t maxDepth;
    bool tooDeep;
  };
  // A scalar has depth 0, so a maximum of 0 still allows "1" but refuses "[]". The depth is that
  // of the deepest open bracket, so siblings do not add up. The guard does not validate: "[[
  // broken" stays within 2, while "[[[ broken" reaches 3 before the fault. Empty text and "NaN"
  // have depth 0 and are not reported as too deep.
  const std::vector<Row> rows{
      {"1", 0, false},
      {"[]", 0, true},
      {"[]", 1, false},
      {"[[]]", 1, true},
      {R"({"a": {"b": [1, {"c": null}]}})", 4, false},
      {R"({"a": {"b": [1, {"c": null}]}})", 3, true},
      {R"(["[[[[[[", "{{{{{{{"])", 1, false},  // brackets in strings do not nest
      {"[[],[],[],[]]", 2, false},             // siblings do not add up
      {nested(32), 32, false},
      {nested(33), 32, true},
      {nested(100'000), 32, true},
      {"[[[ broken", 2, true},  // the depth before the fault counts
      {"[[ broken", 2, false},
      {"", 32, false},
      {"NaN", 32, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JsonDepthGuard::isTooDeep(row.text, row.maxDepth), row.tooDeep)
        << row.text.substr(0, 40) << " max " << row.maxDepth;
  }
  EXPECT_STREQ(JsonDepthGuard::refusal(), "nested deeper than 32 levels");
}

// Every reader of JSON from outside refuses a deeply nested document as a broken one, without
// building it (a value 100,000 levels deep would overflow the stack when copied).
TEST(JsonDepthGuardTest, EveryOutsideReaderRefusesDeepNestingAsBrokenInput) {
  const std::string deepValue = nested(100'000);
  struct Row {
    const char* reader;
    std::function<void(const std::string&)> read;
    std::string document;
  };
  // Each row nests the deep value inside an otherwise plausible document, so the total depth is
  // even greater than the value's own. The readers must then throw their usual format error rather
  // than crash.
  const std::vector<Row> rows{
      {"design file", refusedAs<DesignFileError>([](const std::string& t) {
         (void)DesignFile::decode(QByteArray::fromStdString(t));
       }),
       R"({"schemaVersion": 1, "groups": [], "elements": [{"polylines": )" + deepValue + "}]}"},
      {"firmware catalogue", refusedAs<FirmwareFormatError>([](const std::string& t) {
         (void)FirmwareCatalog::parse(QString::fromStdString(t));
       }),
       R"({"firmware": {"bin": [], "bundle": [], "x": )" + deepValue + "}}"},
      {"application updates", refusedAs<FirmwareFormatError>([](const std::string& t) {
         (void)AppUpdateCatalog::parse(QString::fromStdString(t));
       }),
       R"({"updates": {"ruva_orbel_linux": )" + deepValue + "}}"},
      {"cached device profile", refusedAs<std::runtime_error>([](const std::string& t) {
         (void)GrblProfile::fromJson(QByteArray::fromStdString(t));
       }),
       R"({"travelMaxX": 400, "travelMaxY": 400, "x": )" + deepValue + "}"},
  };
  for (const Row& row : rows) {
    // Names the reader in any failure, since all rows share one loop.
    SCOPED_TRACE(row.reader);
    row.read(row.document);
  }
}

}  // namespace
}  // namespace orbel
