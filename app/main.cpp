// The program's entry: reads this build's own options, connects the
// subsystems above the shell to it, then runs the game.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plRegion.h"
#include "platform/plSaveFile.h"
#include "app/gsGameWiring.h"
#include "shell/gsMain.h"

int main(int argc, char** argv) {
  GS_RUN_OPTIONS options;
  std::string error;
  if (!gsRunOptionsParse(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), gsRunOptionsUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(gsRunOptionsUsage(), stdout);
    return 0;
  }
  // The save file lies beside the program: a program that cannot be found
  // could keep nothing, so it does not start.
  std::string program;
  if (!plExecutablePath(&program)) {
    std::fprintf(stderr, "%s: the program cannot find its own file (the system cannot name its path, which is "
                 "longer than the system takes, and it was not started by a path to it), so its save file, which "
                 "lies beside it, cannot be kept; the game ends. Start it as ./%s from its folder, or from a "
                 "shorter path.\n",
                 argv[0], std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0]);
    return 1;
  }
  // The online store lies beside the save file unless an option names it.
  if (options.onlineStore.empty()) options.onlineStore = gsOnlineStorePath(program);
  // So does the online account's secret.
  options.onlineSecret = gsOnlineSecretPath(program, options.onlineAccount);
  if (!plRegionInit()) {
    std::fprintf(stderr, "Cannot reserve the data region.\n");
    return 1;
  }
  gsGameWire(options);
  // A type row the wiring could not put in place is a kind that never
  // spawns: said at once, and a debug build stops here so that it is mended
  // before anyone plays.
  const std::string faults = gsGameWiringFaults();
  if (!faults.empty()) {
    std::fputs(faults.c_str(), stderr);
#ifndef NDEBUG
    std::fputs("The program's wiring is incomplete (the lines above); a debug build does not start.\n", stderr);
    return 1;
#endif
  }
  return gsMain(options);
}
