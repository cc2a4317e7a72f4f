// engraver-sim: a simulated Ruva engraver on a pseudo-terminal, for trying the program without a
// machine and for end-to-end tests. See README.md beside this file.
#include "pty_server.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  QString error;
  const auto options = orbel::sim::parseSimOptions(arguments, error);
  if (!options) {
    std::fprintf(stderr, "engraver-sim: %s\n\n%s", qPrintable(error),
                 qPrintable(orbel::sim::simOptionsHelp()));
    return 2;
  }
  if (options->help) {
    std::printf("%s", qPrintable(orbel::sim::simOptionsHelp()));
    return 0;
  }
  return orbel::sim::servePty(*options);
}
