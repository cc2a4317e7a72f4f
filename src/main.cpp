/*
 * Program entry: runs the application with the command-line arguments and returns its exit code.
 */
#include "app.h"

int main(int argc, char** argv) {
  return orbel::runApplication(argc, argv);
}
