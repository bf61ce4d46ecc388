// Boss stages played as a player plays them: the whole game, wired as the
// program wires it, boots the stage with --stage (system initialisation
// straight into the game scene), loads it from its files and is driven by
// pad input alone. A task of the test's sets the headless pad each frame
// from what a player sees (where the player, the boss's parts and the
// capsule are); it never calls into the boss. A run ends on the event it
// waits for or at a generous bound of wall time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyFrame.h"
#include "framework/kyTask.h"
#include "game/bosses/gmBossZone1.h"
#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkCapsule.h"
#include "game/gimmicks/gmGmkPlayerStart.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmStageStart.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/gmPlyState.h"
#include "game/player/gmPlyWork.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "platform/plSaveFile.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "shell/gsGameWiring.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysInit.h"
#include "tests/shell/gsBossStageFixture.h"
#include "tests/shell/gsPlayFixture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/gmBossZone1Fixture.h"
#include "tests/support/userConfigWriter.h"

namespace {

// ---- what the run saw, passed back from the child ----

std::vector<std::string> gBossEvents;
std::string gBossCloseOn;
constexpr const char* kBossOutputMark = "--- output ---";

void bossRecord(const std::string& event) {
  gBossEvents.push_back(event);
  if (!gBossCloseOn.empty() && event == gBossCloseOn) gsAppCloseRequest();
}
void bossRecordOnce(const std::string& event) {
  for (const std::string& e : gBossEvents)
    if (e == event) return;
  bossRecord(event);
}

// ---- looking at the stage as a player does ----

// The first live placed object of the type (none: null).
GM_OBJ_WORK* bossFind(uint16_t type) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // Placed objects are of the enemy or the other kind.
    if ((o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) || (o->flags & kGmObjKill)) continue;
    const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    if (so->rec && so->rec->type == type) return o;
  }
  return nullptr;
}

// ---- the pad ----

struct BossPad {
  uint16_t buttons = 0;
  uint16_t last = 0;
  void hold(uint16_t b) { buttons |= b; }
  // Toward x, stopping within `near` of it; true once there.
  bool toward(float from, float x, float near) {
    if (from < x - near) hold(kPlPadRight);
    else if (from > x + near) hold(kPlPadLeft);
    else return true;
    return false;
  }
  // A jump: A pressed afresh (it was up last frame) and held for the whole
  // rise; true while the jump's A is held.
  int jumpFrames = 0;
  void jump() {
    if (jumpFrames == 0 && !(last & kPlPadA)) jumpFrames = 30;
  }
  void send() {
    if (jumpFrames > 0) {
      hold(kPlPadA);
      --jumpFrames;
    }
    PlPadState s{};
    s.buttons = buttons;
    plInputHeadlessSetPad(0, &s);
    last = buttons;
    buttons = 0;
  }
};

BossPad gBossPad;
KY_TCB* gBossDriver = nullptr;
std::function<void(BossPad&, GM_PLY_WORK*)> gBossPlay;  // the player's plan, each frame
uint64_t gBossFrame = 0;
// What the test watches each frame (records the boss's milestones), and a
// line of where things are every 120 frames for a failure to show.
std::function<void()> gBossWatch;
std::function<std::string()> gBossTrace;

int bossDriverMain(KY_TCB*) {
  ++gBossFrame;
  // Only a running stage is looked at (between stages its objects are gone).
  GM_PLY_WORK* p = gmMainState.mainPost ? gmPlyOfSlot(0) : nullptr;
  if (p && gBossPlay) gBossPlay(gBossPad, p);
  gBossPad.send();
  if (p && gBossWatch) gBossWatch();
  if (p && gBossTrace && gBossFrame % 120 == 0) gBossEvents.push_back("  " + gBossTrace());
  if (gmStageFlags & kGmStCleared) bossRecordOnce("act cleared");
  if (gmStageFlags & kGmStResultStarted) bossRecordOnce("result screen started");
  return 0;
}

void bossOnScene(int from, int to, int exitCode) {
  bossRecord("scene " + std::to_string(to) + " " + gsSeqEntryName(to) + " (from " + std::to_string(from) +
             ", exit code " + std::to_string(exitCode) + ")");
  if (to == 6 && !gBossDriver) {
    gBossDriver = kyTaskCreate(kyDefaultTaskManager, bossDriverMain, nullptr, 1, 0, 0, "TEST_BOSS_DRIVER");
  } else if (to != 6 && gBossDriver) {
    kyTaskEnd(gBossDriver);
    gBossDriver = nullptr;
    PlPadState idle{};
    plInputHeadlessSetPad(0, &idle);
  }
}

class BossStageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    runtimeDir.emplace(cwd.path());
    options.headless = true;
    options.noPacing = true;
    options.instanceLock = "gs_boss_stage_test";
    options.gameArgs = {"/window"};
    plExecutablePathOverride((cwd.path() + "/ky_game").c_str());
    plInputHeadlessReset();
    // Pad 0 is plugged in from the start (--stage plays player 1 on it).
    std::ofstream(cwd.path() + "/idle.txt") << "0+ 0 -\n";
    options.inputScript = cwd.path() + "/idle.txt";
  }
  void TearDown() override {
    gsSysInitReset();
    gsSeqResetCreates();
    gsSeqSetObserver(nullptr);
    gmStageStartObserver = nullptr;
    plExecutablePathOverride(nullptr);
    plWindowSystemTerm();
    runtimeDir.reset();
  }

  // Stage `stage` played in a child process until `closeOn` is recorded, the
  // frame limit or `seconds` of wall time; the child's events and debug
  // output come back through a file. The exit code of the child.
  int run(int stage, const std::string& closeOn, int seconds, uint64_t frames = 200000) {
    options.startStage = stage;
    options.frameLimit = frames;
    const std::string file = cwd.path() + "/run.txt";
    gBossEvents.clear();
    const pid_t child = fork();
    if (child == 0) {
      gBossCloseOn = closeOn;
      gsGameWire(options);
      gsSeqSetObserver(bossOnScene);
      gmStageStartObserver = [](int s) { bossRecord("stage " + std::to_string(s) + " start"); };
      plDebugCaptureBegin();
      const int code = gsMain(options);
      const std::string out = plDebugCaptureEnd();
      std::ofstream f(file, std::ios::binary);
      for (const std::string& e : gBossEvents) f << e << '\n';
      f << kBossOutputMark << '\n' << out;
      f.close();
      std::exit(code);
    }
    if (child < 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) usleep(20000);
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the run did not end within " << seconds << " s";
    }
    std::ifstream f(file, std::ios::binary);
    std::string line;
    while (std::getline(f, line) && line != kBossOutputMark) gBossEvents.push_back(line);
    output.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The events but the trace lines.
  static std::vector<std::string> milestones() {
    std::vector<std::string> out;
    for (const std::string& e : gBossEvents)
      if (e.rfind("  ", 0) != 0) out.push_back(e);
    return out;
  }
  std::string events() const {
    std::string s;
    for (const std::string& e : gBossEvents) s += e + "\n";
    return s;
  }
  bool saw(const std::string& event) const {
    for (const std::string& e : gBossEvents)
      if (e == event) return true;
    return false;
  }

  ScopedTempCwd cwd;
  std::optional<RuntimeDirScope> runtimeDir;
  GS_RUN_OPTIONS options;
  std::string output;
};

// ---- zone 1 (stage 3) ----

int32_t z1State() {
  GM_OBJ_WORK* c = bossFind(kGmBossZone1ArenaType);
  return c ? gmBossZone1(c)->state : -1;
}

// The fight as a player fights it: up to the arena and into its bounds,
// then, whenever the boss winds up or attacks, a jump from beside the core
// that drifts onto it; after the defeat on to the capsule and up onto its
// switch. The core rides the body's node 38 low enough for a jump to reach
// it from above.
void z1Play(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t s = z1State();
  const float x = p->obj.pos.x;
  if (s < 0) {
    pad.hold(kPlPadRight);
  } else if (s == 0) {
    pad.toward(x, float(kZ1ArenaX) - 160.0f, 16.0f);  // past the closing bounds
  } else if (s == 9) {
    pad.toward(x, float(kZ1ArenaX), 16.0f);  // past the arena's left trigger
  } else if (s >= 49) {
    const float cx = float(kZ1CapsuleX);
    if (!gmPlyOnGround(p)) pad.toward(x, cx, 2.0f);
    else if (pad.toward(x, cx - 70.0f, 10.0f) || std::fabs(x - cx) < 40.0f) pad.jump();
  } else if (GM_OBJ_WORK* core = bossFind(kGmBossZone1CoreType); core && s >= 36 && s <= 43) {
    if (!gmPlyOnGround(p)) pad.toward(x, core->pos.x, 4.0f);
    else if (pad.toward(x, core->pos.x - 60.0f, 12.0f)) pad.jump();
  }
}

TEST_F(BossStageRun, ZoneOneBossFoughtToItsDefeatAndTheCapsuleClearsTheAct) {
  bossStageWrite(cwd.path(), 3, zone1Map(), bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
  gBossPlay = z1Play;
  // The phases' starts, the defeat and the bounds handed back.
  gBossWatch = [] {
    const int32_t s = z1State();
    if (s == 21 || s == 25 || s == 31 || s == 35 || s == 46 || s == 50) bossRecordOnce("boss state " + std::to_string(s));
  };
  gBossTrace = [] {
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const GM_OBJ_WORK* core = bossFind(kGmBossZone1CoreType);
    char b[160];
    std::snprintf(b, sizeof b, "player %.0f,%.0f state %d rings %d, boss state %d, core %.0f,%.0f",
                  double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount), z1State(),
                  core ? double(core->pos.x) : 0.0, core ? double(core->pos.y) : 0.0);
    return std::string(b);
  };
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(3, next, 600), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 3 start",
                                         "boss state 21",
                                         "boss state 25",
                                         "boss state 31",
                                         "boss state 35",
                                         "boss state 46",
                                         "boss state 50",
                                         "act cleared",
                                         "result screen started",
                                         next};
  EXPECT_EQ(milestones(), want) << events() << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

}  // namespace
