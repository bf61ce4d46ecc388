// The program's own wiring (the one call main makes before it runs the
// game) fills every slot of every hook table the layers below call up
// through, but for the few slots listed here, each with why it may stay
// null. A slot added to a table and not wired fails here. The wiring runs in
// a child process: its tables, scenes and types are for one run of a
// program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/dmFrontHooks.h"
#include "game/enemies/gmEneHooks.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/gmGameHooks.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyHooks.h"
#include "platform/plRegion.h"
#include "script/erScriptHooks.h"
#include "shell/gsFocus.h"
#include "app/gsGameWiring.h"
#include "shell/gsMain.h"
#include "shell/gsSysHooks.h"
#include "special_stage/ssHooks.h"
#include "tests/support/userConfigWriter.h"
#include "tests/support/wallWait.h"
#include "ui/dmKitHooks.h"

namespace {

// A slot that may stay null, by its place in its table.
struct OptionalSlot {
  size_t word;
  const char* why;
};

#define WIRING_SLOT(T, m) (offsetof(T, m) / sizeof(void*))

// Every word of a table of function pointers; the null ones not listed as
// optional, as "TABLE slot N".
template <typename T>
void wiringNullSlots(const char* name, const T& table, const std::vector<OptionalSlot>& optional,
                     std::vector<std::string>* out) {
  static_assert(sizeof(T) % sizeof(void*) == 0, "a hook table holds only pointers");
  constexpr size_t kWords = sizeof(T) / sizeof(void*);
  void* words[kWords];
  std::memcpy(words, &table, sizeof(T));
  for (size_t i = 0; i < kWords; ++i) {
    if (words[i]) continue;
    bool allowed = false;
    for (const OptionalSlot& o : optional) allowed = allowed || o.word == i;
    if (!allowed) out->push_back(std::string(name) + " slot " + std::to_string(i));
  }
}

std::vector<std::string> wiringUnfilled() {
  std::vector<std::string> out;
  wiringNullSlots("GS_SYS_HOOKS", gsSysHooks(), {}, &out);
  wiringNullSlots("GS_MUSIC_PAUSE_HOOKS", gsMusicPauseHooks(), {}, &out);
  wiringNullSlots("DM_KIT_HOOKS", dmKitHooks(), {}, &out);
  wiringNullSlots("DM_FRONT_HOOKS", dmFrontHooks(), {}, &out);
  wiringNullSlots("SS_HOOKS", ssHooks(), {}, &out);
  wiringNullSlots("GM_GAME_HOOKS", gmGameHooks(), {}, &out);
  wiringNullSlots("GM_PLY_HOOKS", gmPlyHooks(), {}, &out);
  wiringNullSlots("GM_GMK_HOOKS", gmGmkHooks(), {}, &out);
  wiringNullSlots("GM_ENE_HOOKS", gmEneHooks(), {}, &out);
  wiringNullSlots("GM_STAGE_HOOKS", gmStageHooks(), {}, &out);
  wiringNullSlots("GM_MAP_COLL_HOOKS", gmMapCollHooks(), {}, &out);
  // Null frees an owned instance's record with kyHeapFree, which is how
  // every instance the program makes was allocated.
  const char* heapFree = "a null slot frees with kyHeapFree";
  wiringNullSlots("GM_OBJ_SERVICES", gmObjServices(),
                  {{WIRING_SLOT(GM_OBJ_SERVICES, effectFree), heapFree}, {WIRING_SLOT(GM_OBJ_SERVICES, kyaFree), heapFree}},
                  &out);
  // The draw executors the game manager adds are those of types 9 to 16 and
  // 18; the object layer runs its own for the other types.
  std::vector<OptionalSlot> ownTypes;
  for (size_t t = 0; t < size_t(kGmExecCount); ++t) {
    if ((t < 9 || t > 16) && t != 18) ownTypes.push_back({WIRING_SLOT(GM_DRAW_HOOKS, pass) + t, "the layer's own type"});
  }
  wiringNullSlots("GM_DRAW_HOOKS", gmDrawHooks(), ownTypes, &out);
  wiringNullSlots("ER_SCRIPT_HOOKS", erScriptHooks(), {}, &out);
  return out;
}

TEST(GameWiring, TheProgramsWiringFillsEveryHookSlot) {
  ScopedTempCwd cwd;
  const std::string file = cwd.path() + "/unfilled.txt";
  const pid_t child = fork();
  if (child == 0) {
    int code = 1;
    if (plRegionInit()) {
      GS_RUN_OPTIONS options;
      options.headless = true;
      gsGameWire(options);
      std::ofstream f(file);
      for (const std::string& s : wiringUnfilled()) f << s << '\n';
      code = f ? 0 : 1;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_TRUE(testwait::childEnded(child, &status, testwait::kAsyncLimit, "the wiring child"));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::ifstream f(file);
  const std::string unfilled((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(unfilled, "") << "slots the program never fills:\n" << unfilled;
}

}  // namespace
