#pragma once

#include <QMetaType>
#include <QString>
#include <variant>

#include "connection/protocol/ruva/ruva_frame.h"

namespace orbel {

// One text line from the device, without carriage returns or line feeds, never empty.
struct GrblLineEvent {
  QString line;
  bool operator==(const GrblLineEvent&) const = default;
};

// One decoded maker frame.
struct RuvaFrameEvent {
  RuvaFrame frame;
  bool operator==(const RuvaFrameEvent&) const = default;
};

// What the demultiplexer emits: a text line or a frame.
using ProtocolEvent = std::variant<GrblLineEvent, RuvaFrameEvent>;

}  // namespace orbel

Q_DECLARE_METATYPE(orbel::ProtocolEvent)
