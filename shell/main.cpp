// Entry point of the game. Start-up, the frame loop and shut-down come with
// the shell; until then the program checks its foundations and exits.
#include <cstdio>

#include "platform/plRegion.h"

int main() {
  if (!plRegionInit()) {
    std::fprintf(stderr, "Cannot reserve the data region.\n");
    return 1;
  }
  std::fprintf(stderr, "The game shell is not built yet: start-up ends here.\n");
  return 0;
}
