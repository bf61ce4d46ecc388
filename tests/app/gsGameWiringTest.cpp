// The program's own wiring and start-up (the call main makes before it runs
// the game, then the game's start: the device, the graphics library and
// system initialisation) fill every slot of every hook table the layers
// below call up through, the framework's and the graphics library's among
// them. A slot may stay null only when docs/architecture.md lists it, with
// its reason, under "Slots left empty on purpose"; the check reads that
// list. A slot added to a table and filled by nothing fails here. The same
// run checks the sequencer's scenes: each named one is installed, each one
// installed has a name and successors, and each successor is installed. The run is a child process:
// its tables, scenes and types are for one run of a program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/gsGameWiring.h"
#include "framework/kyDevice.h"
#include "framework/kyDisplayHooks.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyFile.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyShaderCache.h"
#include "framework/kyTexList.h"
#include "frontend/dmFrontHooks.h"
#include "game/enemies/gmEneHooks.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/flow/gmGameHooks.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyHooks.h"
#include "graphics/qxDevice.h"
#include "graphics/qxObject.h"
#include "platform/plRegion.h"
#include "script/erScriptHooks.h"
#include "shell/gsApp.h"
#include "shell/gsFocus.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "special_stage/ssHooks.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/userConfigWriter.h"
#include "tests/support/wallWait.h"
#include "ui/dmKitHooks.h"

namespace {

// The slots a listed name may stand for: "TABLE.slot" to its word in the
// table. Only the catalogue's names can be listed; whether a slot may be
// null is the list's to say.
#define WIRING_SLOT(T, m) {#T "." #m, offsetof(T, m) / sizeof(void*)}
const std::map<std::string, size_t>& slotCatalogue() {
  static const std::map<std::string, size_t> slots = {
      WIRING_SLOT(GM_OBJ_SERVICES, effectFree),
      WIRING_SLOT(GM_OBJ_SERVICES, kyaFree),
      WIRING_SLOT(GM_DRAW_HOOKS, pass),
      WIRING_SLOT(QX_INIT_HOOKS, fillSphereOutline),
      WIRING_SLOT(QX_MESH_HOOKS, colorPass),
  };
  return slots;
}
#undef WIRING_SLOT

const char* const kListHeading = "**Slots left empty on purpose.**";

// Reads the list: each `TABLE.slot` or `TABLE.slot[a-b]` in backticks on
// the list's lines (up to the first blank line after the heading) as
// "TABLE slot N" words; names the catalogue lacks go to *unknown.
std::set<std::string> listedOptional(std::vector<std::string>* unknown) {
  std::ifstream doc(std::string(KY_SOURCE_ROOT) + "/docs/architecture.md");
  std::set<std::string> out;
  std::string line;
  bool in = false;
  const std::regex name(R"(`([A-Z0-9_]+)\.(\w+)(\[(\d+)(-(\d+))?\])?`)");
  while (std::getline(doc, line)) {
    if (!in) {
      in = line.rfind(kListHeading, 0) == 0;
      continue;
    }
    if (line.empty()) break;
    for (std::sregex_iterator m(line.begin(), line.end(), name), end; m != end; ++m) {
      const std::string table = (*m)[1], slot = (*m)[2];
      const auto found = slotCatalogue().find(table + "." + slot);
      if (found == slotCatalogue().end()) {
        unknown->push_back(m->str());
        continue;
      }
      size_t first = 0, last = 0;
      if ((*m)[4].matched) first = last = std::stoul((*m)[4]);
      if ((*m)[6].matched) last = std::stoul((*m)[6]);
      for (size_t i = first; i <= last; ++i) out.insert(table + " slot " + std::to_string(found->second + i));
    }
  }
  return out;
}

// Every word of a table of function pointers; the null ones as "TABLE slot N".
template <typename T>
void wiringNullSlots(const char* name, const T& table, std::vector<std::string>* out) {
  static_assert(sizeof(T) % sizeof(void*) == 0, "a hook table holds only pointers");
  constexpr size_t kWords = sizeof(T) / sizeof(void*);
  void* words[kWords];
  std::memcpy(words, &table, sizeof(T));
  for (size_t i = 0; i < kWords; ++i) {
    if (!words[i]) out->push_back(std::string(name) + " slot " + std::to_string(i));
  }
}

std::vector<std::string> wiringNull() {
  std::vector<std::string> out;
  // The program's own folders' tables, filled by the wiring.
  wiringNullSlots("GS_SYS_HOOKS", gsSysHooks(), &out);
  wiringNullSlots("GS_MUSIC_PAUSE_HOOKS", gsMusicPauseHooks(), &out);
  wiringNullSlots("DM_KIT_HOOKS", dmKitHooks(), &out);
  wiringNullSlots("DM_FRONT_HOOKS", dmFrontHooks(), &out);
  wiringNullSlots("SS_HOOKS", ssHooks(), &out);
  wiringNullSlots("GM_GAME_HOOKS", gmGameHooks(), &out);
  wiringNullSlots("GM_PLY_HOOKS", gmPlyHooks(), &out);
  wiringNullSlots("GM_GMK_HOOKS", gmGmkHooks(), &out);
  wiringNullSlots("GM_ENE_HOOKS", gmEneHooks(), &out);
  wiringNullSlots("GM_STAGE_HOOKS", gmStageHooks(), &out);
  wiringNullSlots("GM_MAP_COLL_HOOKS", gmMapCollHooks(), &out);
  wiringNullSlots("GM_OBJ_SERVICES", gmObjServices(), &out);
  wiringNullSlots("GM_DRAW_HOOKS", gmDrawHooks(), &out);
  wiringNullSlots("ER_SCRIPT_HOOKS", erScriptHooks(), &out);
  // The framework's and the graphics library's, filled as the device and
  // the library start.
  wiringNullSlots("KY_DRAW_BACKEND", kyDrawBackend(), &out);
  wiringNullSlots("KY_PRIM_STATE_HOOKS", kyDrawBackend().prim2D, &out);
  wiringNullSlots("KY_PRIM_STATE_HOOKS", kyDrawBackend().prim3D, &out);
  wiringNullSlots("KY_RENDER_HOOKS", kyRenderHooks(), &out);
  wiringNullSlots("KY_RENDER_REQUEST_HOOKS", kyRenderRequestHooks(), &out);
  wiringNullSlots("KY_DEVICE_HOOKS", kyDeviceHooks(), &out);
  wiringNullSlots("KY_DEVICE_LIBRARY_HOOKS", kyDeviceLibraryHooks(), &out);
  wiringNullSlots("KY_DISPLAY_HOOKS", kyDisplayHooks(), &out);
  wiringNullSlots("KY_TEXLIST_HOOKS", kyTexListHooks(), &out);
  wiringNullSlots("KY_MOTION_HOOKS", kyMotionHooks(), &out);
  wiringNullSlots("KY_MODEL_HOOKS", kyModelHooks(), &out);
  wiringNullSlots("KY_SHADER_CACHE_HOOKS", kyShaderCacheHooks(), &out);
  wiringNullSlots("KY_PARTICLE_QUAT_HOOKS", kyParticleQuatHooks(), &out);
  wiringNullSlots("KY_FILE_HOOKS", kyFileHooks(), &out);
  wiringNullSlots("QX_INIT_HOOKS", qxInitHooks(), &out);
  wiringNullSlots("QX_MESH_HOOKS", qxMeshHooks(), &out);
  return out;
}

// The create function every entry holds before anything is installed.
GS_SEQ_CREATE gPlaceholderScene = nullptr;

bool installed(int n) {
  return n > 0 && n < kGsSeqEntryCount && gsSeqTable[n].create && gsSeqTable[n].create != gPlaceholderScene;
}

// The scene entries the program leaves incomplete: a named entry nobody
// installed, an installed scene without a name or a successor, or a
// successor nobody installed (the run would pass through it as a
// placeholder).
std::vector<std::string> scenesIncomplete() {
  std::vector<std::string> out;
  for (int n = 1; n < kGsSeqEntryCount; ++n) {
    const std::string entry = "entry " + std::to_string(n) + " (" + gsSeqEntryName(n) + ")";
    if (!installed(n)) {
      if (*gsSeqEntryName(n)) out.push_back(entry + " is not installed");
      continue;
    }
    if (!*gsSeqEntryName(n)) out.push_back(entry + " has no name");
    if (gsSeqTable[n].next[0] == 0) out.push_back(entry + " has no successor");
    for (int16_t next : gsSeqTable[n].next) {
      if (next != 0 && !installed(next)) out.push_back(entry + " goes on to entry " + std::to_string(next) + ", not installed");
    }
  }
  return out;
}

struct WiringRun {
  bool ended = false;  // the child's run ended with 0 after system initialisation
  std::vector<std::string> nullSlots;
  std::vector<std::string> scenes;
};

std::string gNullFile, gScenesFile;

void writeLines(const std::string& file, const std::vector<std::string>& lines) {
  std::ofstream f(file);
  for (const std::string& s : lines) f << s << '\n';
}

std::vector<std::string> readLines(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream f(file);
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

// Once system initialisation has ended (the program is up: its device, the
// library, the shaders, every scene installed), the tables are walked and
// the program closed.
void wiringOnScene(int, int to, int) {
  if (to != kGsSceneMakerLogo || gNullFile.empty()) return;
  writeLines(gNullFile, wiringNull());
  writeLines(gScenesFile, scenesIncomplete());
  gNullFile.clear();
  gsAppCloseRequest();
}

// One run of the program's wiring and start-up, in a child process, for
// every check here.
const WiringRun& wiringRun() {
  static const WiringRun run = [] {
    WiringRun r;
    ScopedTempCwd cwd;
    const std::string nullFile = cwd.path() + "/null.txt", scenesFile = cwd.path() + "/scenes.txt";
    const pid_t child = fork();
    if (child == 0) {
      int code = 1;
      if (plRegionInit()) {
        RuntimeDirScope runtimeDir(cwd.path());
        GS_RUN_OPTIONS options;
        options.headless = true;
        options.noPacing = true;
        options.instanceLock = "gs_wiring_test";
        options.gameArgs = {"/window"};
        gPlaceholderScene = gsSeqTable[kGsSceneSysInit].create;
        gsGameWire(options);
        gNullFile = nullFile;
        gScenesFile = scenesFile;
        gsSeqSetObserver(wiringOnScene);
        code = gsMain(options);
      }
      _exit(code);
    }
    int status = 0;
    if (!testwait::childEnded(child, &status, testwait::kRunLimit, "the program's run")) return r;
    r.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::ifstream(nullFile) && std::ifstream(scenesFile);
    r.nullSlots = readLines(nullFile);
    r.scenes = readLines(scenesFile);
    return r;
  }();
  return run;
}

TEST(GameWiring, TheProgramsStartFillsEveryHookSlotButThoseListedAsEmptyOnPurpose) {
  std::vector<std::string> unknown;
  const std::set<std::string> optional = listedOptional(&unknown);
  EXPECT_TRUE(unknown.empty()) << "docs/architecture.md lists slots the check cannot name: " << unknown.front();
  ASSERT_FALSE(optional.empty()) << "no list under " << kListHeading << " in docs/architecture.md";

  const WiringRun& run = wiringRun();
  ASSERT_TRUE(run.ended) << "the run failed or ended before system initialisation did";
  std::string unfilled;
  std::set<std::string> seen;
  for (const std::string& line : run.nullSlots) {
    seen.insert(line);
    if (!optional.count(line)) unfilled += line + '\n';
  }
  EXPECT_EQ(unfilled, "") << "slots the program never fills:\n" << unfilled;
  std::string filled;
  for (const std::string& s : optional)
    if (!seen.count(s)) filled += s + '\n';
  EXPECT_EQ(filled, "") << "slots listed as empty on purpose that the program fills:\n" << filled;
}

// A scene added to the sequencer needs its installer call, its name and its
// successors: the program's own installers leave none of them out.
TEST(GameWiring, EveryNamedSceneIsInstalledWithANameAndInstalledSuccessors) {
  const WiringRun& run = wiringRun();
  ASSERT_TRUE(run.ended) << "the run failed or ended before system initialisation did";
  std::string faults;
  for (const std::string& line : run.scenes) faults += line + '\n';
  EXPECT_EQ(faults, "") << "scene entries left incomplete:\n" << faults;
}

}  // namespace
