/*
 * Reads and writes whole design documents as JSON. decode parses the bytes, reads the groups first
 * so their indices and types are known, then reads each element through DesignElementJson and
 * keeps it only if it fits one of those groups, counting and recording what it drops. toJson and
 * encode write the same layout back. save writes through a temporary file that replaces the target
 * only after its bytes are synced to disk, and load reads a file and passes its bytes to decode.
 */
#include "design/io/design_file.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/json/json_depth_guard.h"
#include "core/settings/json_read.h"
#include "design/io/design_element_json.h"
#include "design/io/design_file_error.h"
#include "design/io/design_value_reader.h"

namespace orbel {

using Json = nlohmann::ordered_json;

namespace {

// Group type names as stored; readGroup maps an unknown name to vector.
constexpr std::array<std::pair<GroupType, const char*>, 2> kGroupTypeNames{{
    {GroupType::vector, "vector"},
    {GroupType::image, "image"},
}};
constexpr std::array<std::pair<ScanDirection, const char*>, 4> kScanNames{{
    {ScanDirection::topDown, "topDown"},
    {ScanDirection::bottomUp, "bottomUp"},
    {ScanDirection::leftRight, "leftRight"},
    {ScanDirection::rightLeft, "rightLeft"},
}};

// Scan intervals the program can engrave at all: finer ones would ask for grids and programs
// beyond any memory, coarser ones are no hatch.
constexpr double kMinScanInterval = 0.01;
constexpr double kMaxScanInterval = 10;

// Kind name for left-out records; a value outside the enum gives an empty string.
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
  return "";
}

// A value missing from the table is written with the first entry's name.
template <typename Enum, std::size_t N>
const char* nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  for (const auto& [member, name] : names)
    if (member == value) return name;
  return names.front().second;
}

Json mxJson(const MxControl& mx) {
  return Json{{"enabled", mx.enabled}, {"advanceOpen", mx.advanceOpen}, {"delayClose", mx.delayClose}};
}

// Defaults come from a default-built MxControl, so each missing field keeps its built-in value.
MxControl readMx(const DesignValueReader& value) {
  const MxControl d;
  return {value.boolean("enabled", d.enabled), value.number("advanceOpen", d.advanceOpen),
          value.number("delayClose", d.delayClose)};
}

// Every setting is written, defaults included, with the scan direction as a name.
Json settingsJson(const GroupSettings& s) {
  return Json{
      {"feedRate", s.feedRate},
      {"power", s.power},
      {"loopCount", s.loopCount},
      {"m7", mxJson(s.m7)},
      {"m8", mxJson(s.m8)},
      {"z", Json{{"enabled", s.z.enabled}, {"startPos", s.z.startPos}, {"perLoopMove", s.z.perLoopMove}}},
      {"startGcode", s.startGcode.toStdString()},
      {"endGcode", s.endGcode.toStdString()},
      {"output", s.output},
      {"constantSpeed", s.constantSpeed},
      {"constantPower", s.constantPower},
      {"fill", s.fill},
      {"scanInterval", s.scanInterval},
      {"scanDir", nameOf(kScanNames, s.scanDir)},
      {"overscan", s.overscan},
      {"clustering", s.clustering}};
}

// An enumeration given by name: a name this version does not know keeps the default (a later
// version may add some), anything but a string is refused.
template <typename Enum, std::size_t N>
Enum readName(const DesignValueReader& value, const char* key,
              const std::array<std::pair<Enum, const char*>, N>& names, Enum fallback) {
  // The type check runs first, so a number or object is refused instead of quietly taking the
  // fallback.
  if (value.has(key) && !value.value(key).is_string()) value.refuse(key, DesignValueType::string);
  return JsonRead::enumByName(value.value(key), names, fallback);
}

// fillFallback is the fill of the group being read, so a missing "fill" keeps what newGroup gave
// that group's type.
GroupSettings readSettings(const DesignValueReader& value, bool fillFallback) {
  const GroupSettings d;
  GroupSettings s;
  const double feed = value.number("feedRate", d.feedRate);
  // A zero or negative feed rate falls back to the default.
  s.feedRate = feed > 0 ? feed : d.feedRate;
  s.power = value.number("power", d.power);
  const int loops = value.integer("loopCount", d.loopCount);
  // A negative loop count falls back to the default; 0 is kept.
  s.loopCount = loops >= 0 ? loops : d.loopCount;
  s.m7 = readMx(value.object("m7"));
  s.m8 = readMx(value.object("m8"));
  const DesignValueReader z = value.object("z");
  s.z = ZConfig{z.boolean("enabled", d.z.enabled), z.number("startPos", d.z.startPos),
                z.number("perLoopMove", d.z.perLoopMove)};
  s.startGcode = value.string("startGcode", d.startGcode);
  s.endGcode = value.string("endGcode", d.endGcode);
  s.output = value.boolean("output", d.output);
  s.constantSpeed = value.boolean("constantSpeed", d.constantSpeed);
  s.constantPower = value.boolean("constantPower", d.constantPower);
  s.fill = value.boolean("fill", fillFallback);
  const double interval = value.number("scanInterval", d.scanInterval);
  // An interval outside 0.01..10 takes the default: 0.005 or 12 are replaced, while 0.01 and 10
  // are kept as written.
  s.scanInterval = interval >= kMinScanInterval && interval <= kMaxScanInterval ? interval : d.scanInterval;
  s.scanDir = readName(value, "scanDir", kScanNames, d.scanDir);
  s.overscan = value.number("overscan", d.overscan);
  s.clustering = value.boolean("clustering", d.clustering);
  return s;
}

std::string colorText(std::uint32_t argb) {
  std::array<char, 16> text{};
  // A '#' and eight upper-case hex digits, ten bytes with the terminator: 0xFF00FF00 gives
  // "#FF00FF00".
  std::snprintf(text.data(), text.size(), "#%08X", static_cast<unsigned>(argb));
  return text.data();
}

std::optional<std::uint32_t> readColor(const Json& value) {
  if (!value.is_string()) return {};
  const std::string& text = value.get_ref<const std::string&>();
  // Only a '#' followed by exactly eight characters is considered; anything else yields no colour
  // and the caller keeps its own.
  if (text.size() != 9 || text[0] != '#') return {};
  bool ok = false;
  // The eight characters are parsed as a base-16 number; a failed parse yields no colour.
  const uint colour = QString::fromStdString(text.substr(1)).toUInt(&ok, 16);
  if (!ok) return {};
  return colour;
}

Json groupJson(const DesignGroup& g) {
  return Json{{"index", g.index},
              {"name", g.name.toStdString()},
              {"color", colorText(g.color)},
              {"type", nameOf(kGroupTypeNames, g.type)},
              {"settings", settingsJson(g.settings)}};
}

// The group, or nothing when the entry has no index or one below 0. number: its place in the list.
std::optional<DesignGroup> readGroup(const Json& entry, int number) {
  // number counts from 1 and the key from 0, so group 1 is "groups[0]".
  const DesignFilePlace place{DesignFilePlace::Kind::group, number};
  DesignValueReader::entry(entry, place, "groups[" + std::to_string(number - 1) + "]");
  const DesignValueReader value(entry, place);
  // Without an index the entry yields nothing, and decode counts it as a skipped group.
  if (!value.has("index")) return {};
  if (!value.value("index").is_number_integer()) value.refuse("index", DesignValueType::integer);
  const int i = value.integer("index", 0);
  // Negative indices and the largest int are rejected the same way.
  if (i < 0 || i == std::numeric_limits<int>::max()) return {};
  const GroupType type = readName(value, "type", kGroupTypeNames, GroupType::vector);
  // The group starts from newGroup's values for its index and type, so each field missing below
  // keeps them.
  DesignGroup g = DesignGroup::newGroup(i, type, type == GroupType::image);
  g.name = value.string("name", g.name);
  if (value.has("color") && !value.value("color").is_string()) value.refuse("color", DesignValueType::string);
  // A colour string that is not '#' plus eight hex digits keeps newGroup's colour.
  g.color = readColor(value.value("color")).value_or(g.color);
  g.settings = readSettings(value.object("settings"), g.settings.fill);
  return g;
}

}  // namespace

Json DesignFile::toJson(const DesignDocument& document) {
  Json groups = Json::array();
  for (const DesignGroup& g : document.groups()) groups.push_back(groupJson(g));
  Json elements = Json::array();
  for (const ElementPtr& e : document.elements()) elements.push_back(DesignElementJson::toJson(*e));
  return Json{
      {"schemaVersion", kSchemaVersion}, {"groups", std::move(groups)}, {"elements", std::move(elements)}};
}

QByteArray DesignFile::encode(const DesignDocument& document) {
  // Two-space indentation and a final newline.
  return QByteArray::fromStdString(toJson(document).dump(2) + "\n");
}

DesignFileRead DesignFile::decode(const QByteArray& bytes) {
  // Nesting depth is checked on the raw bytes before parsing, so deeply nested input is refused as
  // not JSON before the parser ever sees it.
  if (JsonDepthGuard::isTooDeep(
          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    throw DesignFileError(DesignFileError::Kind::notJson, QString::fromUtf8(JsonDepthGuard::refusal()));
  }
  Json root;
  try {
    root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  } catch (const nlohmann::json::exception& e) {
    throw DesignFileError(DesignFileError::Kind::notJson, QString::fromUtf8(e.what()));
  }
  // Valid JSON that is not an object, such as an array, is refused as not a design.
  if (!root.is_object())
    throw DesignFileError(DesignFileError::Kind::notADesign, QStringLiteral("top level"));

  DesignFileRead read;
  const DesignValueReader top(root, DesignFilePlace{});
  // A missing schemaVersion counts as the current one; a higher number only sets newerSchema and
  // reading goes on.
  read.newerSchema = top.integer("schemaVersion", kSchemaVersion) > kSchemaVersion;

  std::vector<DesignGroup> groups;
  QSet<int> indices;
  const Json& groupList = top.list("groups");
  for (std::size_t n = 0; n < groupList.size(); ++n) {
    auto group = readGroup(groupList[n], static_cast<int>(n + 1));
    // The first group with a given index wins: with two entries of index 2, the later one adds 1
    // to skippedGroups and is dropped.
    if (!group || indices.contains(group->index)) {
      ++read.skippedGroups;
      continue;
    }
    indices.insert(group->index);
    groups.push_back(std::move(*group));
  }

  // Elements keep the document's rules: each sits in an existing group of the matching type, and
  // ids are unique (a repeated or missing id gets a fresh one rather than losing the element).
  std::vector<ElementPtr> elements;
  QSet<QString> ids;
  const Json& elementList = top.list("elements");
  for (std::size_t n = 0; n < elementList.size(); ++n) {
    const int number = static_cast<int>(n + 1);
    DesignElementJson::Read entry = DesignElementJson::fromJson(elementList[n], number);
    ElementPtr element = std::move(entry.element);
    if (element) {
      const DesignGroup* group = nullptr;
      // Indices are unique after the loop above, so at most one group matches.
      for (const DesignGroup& g : groups)
        if (g.index == element->groupIndex()) group = &g;
      const bool isImage = element->kind() == ElementKind::image;
      // Image elements need an image group and every other kind a non-image group; a mismatch is
      // wrongKind and an unknown index is noGroup.
      if (!group || (group->type == GroupType::image) != isImage) {
        entry.leftOut = LeftOutElement{.number = number,
                                       .reason = group ? LeftOutReason::wrongKind : LeftOutReason::noGroup,
                                       .kindName = QString::fromLatin1(kindName(element->kind())),
                                       .groupIndex = element->groupIndex()};
        element = nullptr;
      }
    }
    // Every dropped entry counts as skipped, but only one with a reason is added to leftOut.
    if (!element) {
      if (entry.leftOut) read.leftOut.push_back(*entry.leftOut);
      ++read.skippedElements;
      continue;
    }
    // The first element with an id keeps it; an empty or repeated id is replaced through copyWith,
    // so the element itself is kept.
    if (element->id().isEmpty() || ids.contains(element->id())) {
      element = element->copyWith(ElementChanges{.id = newElementId()});
    }
    ids.insert(element->id());
    elements.push_back(std::move(element));
  }
  read.document = DesignDocument(std::move(groups), std::move(elements));
  return read;
}

DesignFileRead DesignFile::load(const QString& path) {
  QFile file(path);
  // Open and read failures both report the system's error text together with the path.
  if (!file.open(QIODevice::ReadOnly)) {
    throw DesignFileError(DesignFileError::Kind::unreadable, file.errorString(), path);
  }
  const QByteArray bytes = file.readAll();
  // A failed read is detected through the device's error state after readAll.
  if (file.error() != QFileDevice::NoError) {
    throw DesignFileError(DesignFileError::Kind::unreadable, file.errorString(), path);
  }
  return decode(bytes);
}

void DesignFile::save(const QString& path, const DesignDocument& document) {
  const QByteArray bytes = encode(document);
  // Writing goes to a sibling .tmp file, so an existing design file stays as it was until the
  // rename.
  const QString temporary = path + QStringLiteral(".tmp");
  // Removes the partial temporary file and throws, so no step after a failure runs.
  auto fail = [&](const QString& what) {
    QFile::remove(temporary);
    throw DesignFileError(DesignFileError::Kind::writeFailed, what);
  };
  {
    // The QFile lives in this block so it is closed before the rename.
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      fail(temporary + QStringLiteral(": ") + file.errorString());
    // A short write or failed flush counts as failure; the flush hands Qt's buffer to the system
    // before fsync.
    if (file.write(bytes) != bytes.size() || !file.flush())
      fail(temporary + QStringLiteral(": ") + file.errorString());
    // The bytes must be on disk before the rename makes them the design file.
    if (::fsync(file.handle()) != 0) fail(temporary + QStringLiteral(": fsync failed"));
  }
  std::error_code error;
  // Paths pass through UTF-16 so non-ASCII file names survive; the rename replaces any existing
  // file at path.
  std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                          std::filesystem::path(path.toStdU16String()), error);
  // A failed rename also removes the temporary file before throwing.
  if (error) fail(path + QStringLiteral(": ") + QString::fromStdString(error.message()));
}

}  // namespace orbel
