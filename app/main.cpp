// The program's entry: reads this build's own options, connects the
// subsystems above the shell to it, then runs the game.
#include <cstdio>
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
  // The online store lies beside the save file unless an option names it.
  std::string program;
  const bool located = plExecutablePath(&program);
  if (options.onlineStore.empty() && located) options.onlineStore = gsOnlineStorePath(program);
  // So does the online account's secret.
  if (located) options.onlineSecret = gsOnlineSecretPath(program, options.onlineAccount);
  if (!plRegionInit()) {
    std::fprintf(stderr, "Cannot reserve the data region.\n");
    return 1;
  }
  gsGameWire(options);
  return gsMain(options);
}
