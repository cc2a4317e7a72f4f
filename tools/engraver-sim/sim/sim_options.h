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
  bool help = false;
};

// Reads the arguments (without the program name). Gives the options, or the reason they are wrong.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString& error);

// The text of --help: every switch with its default.
QString simOptionsHelp();

}  // namespace orbel::sim
