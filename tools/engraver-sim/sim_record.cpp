/*
 * Writes a snapshot of a simulator to a file as one compact JSON object, replacing the whole file
 * each time. A cheap hash of the simulator's counts and latest values decides whether anything
 * changed. A minimum gap keeps a busy simulator from rewriting the file on every call.
 */
#include "sim_record.h"

#include "sim/engraver_sim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <functional>

namespace orbel::sim {

namespace {

// Hashes sizes rather than contents, so a new line, stored-job line, burn or violation changes the
// result. The last burn's end point catches a segment that grows without a new entry being added.
std::size_t signatureOf(const EngraverSim& sim) {
  std::size_t h = std::hash<qsizetype>()(sim.receivedLines().size());
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<std::size_t>(sim.jobLines().size()));
  mix(sim.burnMap().size());
  if (!sim.burnMap().empty()) {
    const BurnSegment& last = sim.burnMap().back();
    mix(std::hash<double>()(last.to.x));
    mix(std::hash<double>()(last.to.y));
  }
  mix(static_cast<std::size_t>(sim.state()));
  mix(std::hash<double>()(sim.laserPower()));
  mix(sim.violations().size());
  return h;
}

// fromLatin1 maps each byte to one character, so no byte of a line is dropped on its way into
// JSON.
QJsonArray lines(const QList<QByteArray>& list) {
  QJsonArray out;
  for (const QByteArray& line : list) out.append(QString::fromLatin1(line));
  return out;
}

}  // namespace

void SimRecord::update(const EngraverSim& sim, bool force) {
  const auto now = std::chrono::steady_clock::now();
  const std::size_t signature = signatureOf(sim);
  // A change seen inside the gap is not lost: signature_ keeps its old value, so the next call
  // after the gap still differs and writes.
  if (!force && (signature == signature_ || now - lastWrite_ < kMinGap)) return;
  signature_ = signature;
  lastWrite_ = now;
  QJsonArray burns;
  for (const BurnSegment& b : sim.burnMap())
    burns.append(QJsonArray{b.from.x, b.from.y, b.to.x, b.to.y, b.power});
  QJsonArray violations;
  for (const SimViolation& v : sim.violations()) violations.append(v.text);
  const QJsonObject record{
      {QStringLiteral("state"), stateName(sim.state())},
      {QStringLiteral("laserPower"), sim.laserPower()},
      {QStringLiteral("position"), QJsonArray{sim.position().x, sim.position().y}},
      {QStringLiteral("received"), lines(sim.receivedLines())},
      {QStringLiteral("jobLines"), lines(sim.jobLines())},
      {QStringLiteral("burns"), burns},
      {QStringLiteral("violations"), violations},
  };
  QSaveFile file(path_);
  // On failure the signature and time are already stored, so this state is written again only when
  // forced or after another change.
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
  file.commit();
}

}  // namespace orbel::sim
