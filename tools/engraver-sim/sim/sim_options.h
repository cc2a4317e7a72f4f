#pragma once

#include "sim/sim_config.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orbel::sim {

// The command line of the engraver-sim program.
struct SimOptions {
  SimConfig config;
  bool verbose = false;  // echo every line the engraver takes to standard error
  // Where to keep a record of what the engraver did (lines taken, burns, state), for tests that
  // drive it as a separate program; empty for none.
  QString recordPath;
  bool help = false;
};

// Reads the arguments (without the program name). Gives the options, or the reason they are wrong.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString& error);

// The text of --help: every switch with its default.
QString simOptionsHelp();

}  // namespace orbel::sim
