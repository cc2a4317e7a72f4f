/*
 * Wires the simulated board together and runs it on a simulated clock. Host bytes enter the link,
 * and pump hands whatever has arrived to the frame splitter (binary protocol) or straight to GRBL.
 * It then runs due timers, services flow and GRBL, and passes bytes that reached the host to the
 * sink or the output buffer. advance walks time forward from event to event, lets GRBL motion use
 * up each gap, and pumps after every step so zero-time work settles before time moves on.
 * Components reach each other only through the callbacks built in Impl's constructor, and all
 * delayed work goes into one timer list.
 */
#include "sim/engraver_sim.h"

#include "sim/flash_device.h"
#include "sim/flow_device.h"
#include "sim/frame_splitter.h"
#include "sim/grbl_machine.h"
#include "sim/maker_endpoint.h"
#include "sim/sim_link.h"

#include <algorithm>

namespace orbel::sim {

namespace {

// How long the board takes to answer a binary request.
constexpr SimDuration kReplyLatency = std::chrono::milliseconds(2);

}  // namespace

// Members are built in declaration order, so maker, which takes grbl and flow, finds both already
// built; the lambdas only capture this and run later.
struct EngraverSim::Impl {
  struct Timer {
    SimTime at;
    // Taken from `order`, it breaks ties between timers due at the same instant so they run in the
    // order they were scheduled.
    std::uint64_t order;
    std::function<void()> action;
  };

  // GRBL lines gain CRLF before going on the wire; binary replies from maker and flash are encoded
  // at once but written kReplyLatency later through a timer.
  explicit Impl(SimConfig c)
      : config(std::move(c)),
        link(config),
        grbl(config,
             {[this](const QByteArray& line) { link.engraverWrite(QByteArray(line + "\r\n"), now); },
              [this](const QString& text) { violate(text); }, [this] { return maker.startStoredJob(); }}),
        flow(config, [this](const QString& text) { violate(text); }),
        maker(config, grbl, flow,
              {[this](const RuvaFrame& frame) {
                 // The timer captures the encoded bytes by value, so the frame need not outlive
                 // this call.
                 const QByteArray bytes = frame.encode();
                 later(kReplyLatency, [this, bytes] { link.engraverWrite(bytes, now); });
               },
               [this](SimDuration delay, std::function<void()> action) { later(delay, std::move(action)); },
               [this](const QString& text) { violate(text); }, [this] { return now; }}),
        splitter({[this](std::uint8_t byte) {
                    // Bytes outside frames reach GRBL only while the GRBL application runs;
                    // otherwise they go nowhere.
                    if (maker.app() == app_code::grbl) grbl.receiveByte(byte);
                  },
                  [this](const RuvaFrame& frame, bool intact) { maker.handle(frame, intact); },
                  [this](const QString& text) { violate(text); }}),
        flash(config,
              {[this](const RuvaFrame& frame) {
                 const QByteArray bytes = frame.encode();
                 later(kReplyLatency, [this, bytes] { link.engraverWrite(bytes, now); });
               },
               [this](SimDuration delay, std::function<void()> action) { later(delay, std::move(action)); },
               [this](const QString& text) { violate(text); }, [this] { return maker.app(); },
               [this](int code, int major, int minor, int patch, std::uint32_t info) {
                 maker.setAppEntry({code, major, minor, patch, info});
               },
               [this] { maker.restart(); }}) {
    // Frames maker classifies as flash requests go to flash, which is the last member built.
    maker.setFlashHandler([this](const RuvaFrame& frame) { flash.handle(frame); });
  }

  // Each violation is stamped with the simulated time it was seen.
  void violate(const QString& text) { violations.push_back({now, text}); }

  void later(SimDuration delay, std::function<void()> action) {
    // The pre-increment gives every timer a unique, rising sequence number; the first one gets 1.
    timers.push_back({now + delay, ++order, std::move(action)});
  }

  std::optional<SimTime> earliestTimer() const {
    std::optional<SimTime> at;
    // A linear scan; with no timers the result stays empty.
    for (const Timer& t : timers) at = at ? std::min(*at, t.at) : t.at;
    return at;
  }

  // Every due timer is removed before any runs, so a timer an action schedules, even with zero
  // delay, waits for the next pump round. The return value tells pump whether to loop again.
  bool runDueTimers() {
    std::vector<Timer> due;
    for (auto it = timers.begin(); it != timers.end();) {
      if (it->at <= now) {
        due.push_back(std::move(*it));
        it = timers.erase(it);
      } else {
        ++it;
      }
    }
    // Orders by due time, then by scheduling order: a timer due at 4 ms with order 7 runs before
    // one due at 5 ms with order 3.
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
    for (Timer& t : due) t.action();
    return !due.empty();
  }

  // Moves everything that is due at this instant: arrived bytes, timers, flash writes, GRBL lines,
  // and the bytes that reach the host.
  void pump() {
    // A re-entrancy guard: if a sink or timer action reaches write() during a pump, the inner call
    // returns at once and the outer loop picks up the new bytes.
    if (pumping) return;
    pumping = true;
    // Rounds repeat at the same instant until one moves nothing, capped at 100000 rounds.
    for (int guard = 0; guard < 100000; ++guard) {
      bool changed = false;
      const QByteArray in = link.arrived(now);
      for (const char c : in) {
        if (config.makerProtocol()) {
          splitter.feed(static_cast<std::uint8_t>(c), now);
        } else {
          grbl.receiveByte(static_cast<std::uint8_t>(c));
        }
      }
      changed = !in.isEmpty();
      splitter.expire(now);
      changed = runDueTimers() || changed;
      flow.advance(now);
      grbl.service();
      const QByteArray out = link.delivered(now);
      if (!out.isEmpty()) {
        changed = true;
        if (sink) {
          sink(out);
        } else {
          output += out;
        }
      }
      // A round that changed nothing still repeats if the link has an event due at or before now.
      if (!changed && !(link.nextEvent() && *link.nextEvent() <= now)) break;
    }
    pumping = false;
  }

  // The earliest time any component wants attention; GRBL motion reports a remaining duration,
  // which is turned into an absolute time here.
  std::optional<SimTime> nextEvent() const {
    std::optional<SimTime> next;
    const auto consider = [&](std::optional<SimTime> t) {
      if (t) next = next ? std::min(*next, *t) : *t;
    };
    consider(link.nextEvent());
    consider(earliestTimer());
    consider(flow.nextEvent());
    consider(splitter.deadline());
    if (const auto motion = grbl.nextEventIn()) consider(now + *motion);
    return next;
  }

  // Each round jumps to the next event clamped into [now, target], lets GRBL run for that span and
  // adds the time it reports, then pumps. For example, with now 0, target 5 ms and an event at 2
  // ms, GRBL advances 2 ms, pump runs and the loop resumes from 2 ms.
  void advance(SimDuration dt) {
    const SimTime target = now + dt;
    pump();
    for (long guard = 0; guard < 100'000'000; ++guard) {
      const auto next = nextEvent();
      // Work due at or before now keeps the loop going even once target is reached, so a call
      // never returns with zero-delay work pending.
      const bool zeroTimeWork = next && *next <= now;
      if (now >= target && !zeroTimeWork) break;
      // An event already in the past clamps to now, giving a zero-length step that only pumps;
      // with no event at all, time goes straight to target.
      const SimTime until = next ? std::clamp(*next, now, target) : target;
      now += grbl.advance(until - now);
      pump();
    }
  }

  SimConfig config;
  SimTime now{0};
  std::vector<SimViolation> violations;
  std::vector<Timer> timers;
  std::uint64_t order = 0;
  SimLink link;
  GrblMachine grbl;
  FlowDevice flow;
  MakerEndpoint maker;
  FrameSplitter splitter;
  FlashDevice flash;
  std::function<void(const QByteArray&)> sink;
  QByteArray output;
  bool pumping = false;
};

// Pumping right after power-up settles anything power-up emitted at time zero.
EngraverSim::EngraverSim(SimConfig config) : d_(std::make_unique<Impl>(std::move(config))) {
  d_->maker.powerUp();
  d_->pump();
}

EngraverSim::~EngraverSim() = default;

void EngraverSim::write(QByteArrayView bytes) {
  d_->link.hostWrite(bytes, d_->now);
  d_->pump();
}

QByteArray EngraverSim::takeOutput() {
  return std::exchange(d_->output, {});
}

void EngraverSim::setOutputSink(std::function<void(const QByteArray&)> sink) {
  d_->sink = std::move(sink);
  // Bytes buffered before the sink was set are handed over at once as one chunk.
  if (d_->sink && !d_->output.isEmpty()) d_->sink(std::exchange(d_->output, {}));
}

void EngraverSim::advance(SimDuration dt) {
  d_->advance(dt);
}

// done is checked before each step, and the last step shrinks to fit the limit. With limit 10 ms
// and step 3 ms, the steps are 3, 3, 3 and 1 ms.
bool EngraverSim::advanceUntil(const std::function<bool()>& done, SimDuration limit, SimDuration step) {
  SimDuration spent{0};
  while (!done() && spent < limit) {
    const SimDuration dt = std::min(step, limit - spent);
    d_->advance(dt);
    spent += dt;
  }
  return done();
}

SimTime EngraverSim::now() const {
  return d_->now;
}

std::optional<SimDuration> EngraverSim::nextEventIn() const {
  const auto next = d_->nextEvent();
  if (!next) return std::nullopt;
  // An event already due gives zero, not a negative wait.
  return std::max(SimDuration(0), *next - d_->now);
}

const SimConfig& EngraverSim::config() const {
  return d_->config;
}
SimGrblState EngraverSim::state() const {
  return d_->grbl.state();
}
SimPoint EngraverSim::position() const {
  return d_->grbl.position();
}
const std::vector<BurnSegment>& EngraverSim::burnMap() const {
  return d_->grbl.executor().burns();
}
const std::vector<SimViolation>& EngraverSim::violations() const {
  return d_->violations;
}
const QList<QByteArray>& EngraverSim::receivedLines() const {
  return d_->grbl.receivedLines();
}
const QList<QByteArray>& EngraverSim::jobLines() const {
  return d_->grbl.jobLines();
}
double EngraverSim::laserPower() const {
  return d_->grbl.executor().currentPower();
}
int EngraverSim::app() const {
  return d_->maker.app();
}
bool EngraverSim::poweredOn() const {
  return d_->maker.poweredOn();
}
bool EngraverSim::hungUp() const {
  return d_->link.hungUp();
}
flow::StatusRecord EngraverSim::flowStatus() const {
  return d_->maker.flowRecord();
}
std::uint64_t EngraverSim::injectedDataDrops() const {
  return d_->maker.droppedDataFrames();
}
void EngraverSim::setPins(const QByteArray& pins) {
  d_->grbl.setPins(pins);
}
GrblMachine& EngraverSim::grbl() {
  return d_->grbl;
}
const FlashDevice& EngraverSim::flash() const {
  return d_->flash;
}

int EngraverSim::restarts() const {
  return d_->flash.counts().restarts;
}

MakerEndpoint& EngraverSim::maker() {
  return d_->maker;
}

QByteArray EngraverSim::storage(std::int64_t start, std::int64_t length) const {
  // QByteArray::mid cuts a range that runs past the end of storage.
  return d_->flow.storage().mid(static_cast<qsizetype>(start), static_cast<qsizetype>(length));
}

}  // namespace orbel::sim
