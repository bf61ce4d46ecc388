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
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyFrame.h"
#include "framework/kyTask.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/gmBossZone1.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRivalRaceStates.h"
#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkCapsule.h"
#include "game/gimmicks/gmGmkPlayerStart.h"
#include "game/gimmicks/gmGmkRoute.h"
#include "game/gimmicks/gmGmkShutter.h"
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
#include "tests/support/gmBossFinalFixture.h"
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

constexpr int kZ1FloorRow = 14;
constexpr int32_t kZ1FloorY = kZ1FloorRow * 64;
constexpr int32_t kZ1ArenaX = 2000;
constexpr int32_t kZ1CapsuleX = 2900;

// A flat act: the start, the bounds closing behind the players before the
// arena (its left edge waits until player 1 has passed), a few rings on the
// way, the arena and the capsule behind it.
BossStageMap zone1Map() {
  BossStageMap m;
  m.solids.push_back({0, kZ1FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 700, .y = kZ1FloorY, .flags = 0x8000},
      {.type = kGmGmkCloseWaitType2, .x = 1760, .y = kZ1FloorY, .flags = 0x10, .param = {uint8_t(-80), 0, 0, 0}},
      {.type = kGmBossZone1ArenaType, .x = kZ1ArenaX, .y = kZ1FloorY - 13},
      {.type = kGmGmkCapsuleType, .x = kZ1CapsuleX, .y = kZ1FloorY},
  };
  for (int32_t x = 900; x < 1400; x += 40) m.rings.push_back({x, kZ1FloorY - 24});
  return m;
}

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

// ---- the final zone's race (stage 16) ----

constexpr int kRaceFloorRow = 14;
constexpr int32_t kRaceFloorY = kRaceFloorRow * 64;
constexpr int32_t kRaceCtrlX = 1400;
constexpr int32_t kRaceMarkX = 7400;
constexpr int32_t kRaceStopX = kRaceMarkX + 300;
constexpr int32_t kRaceDoorX = kRaceStopX - 64;

// A long flat run: the start, the race controller with its trigger box (x
// from the controller to 200 past it, y from 40 above the floor down 64) and
// its waypoints, the race mark and, 300 past it, the stop mark. Between them
// the crushing door's frame hangs over the run, low enough for the closed
// door to reach the floor; its timer waits for the race's signal.
BossStageMap raceMap() {
  BossStageMap m;
  m.w = 144;
  m.solids.push_back({0, kRaceFloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 700, .y = kRaceFloorY, .flags = 0x8000},
      {.type = uint16_t(kGmRaceCtrlRaceType), .x = kRaceCtrlX, .y = kRaceFloorY - 40, .param = {0, 40, 200, 5}},
      {.type = uint16_t(kGmGmkRouteAType), .x = kRaceMarkX, .y = kRaceFloorY},
      {.type = uint16_t(kGmGmkRouteBType), .x = kRaceStopX, .y = kRaceFloorY},
      {.type = kGmGmkShutterTimer2Type, .x = kRaceDoorX - 64, .y = kRaceFloorY - 32},
      {.type = kGmGmkShutterBase2Type, .x = kRaceDoorX, .y = kRaceFloorY - 96},
  };
  // Run right all the way (kind 0), in order.
  uint8_t order = 1;
  for (int32_t x : {2600, 4000, 5600, 7000, 7800})
    m.objects.push_back({.type = uint16_t(kGmGmkRoutePointType), .x = x, .y = kRaceFloorY, .param = {0, 0, order++, 0}});
  return m;
}

int32_t raceAction() { return gmRaceCtrl ? gmRaceCtrl->firstAction : -1; }

// Up to the trigger and, once the race is on, to the right: plain running,
// or short hops each with a dash forward at its height (faster than the
// rival's normal pace, which is the player's own).
bool gRaceDash = false;
int gRaceAir = 0;
void racePlay(BossPad& pad, GM_PLY_WORK* p) {
  pad.hold(kPlPadRight);
  if (!gRaceDash || raceAction() != 19) return;
  gRaceAir = gmPlyOnGround(p) ? 0 : gRaceAir + 1;
  if ((gRaceAir == 0 || gRaceAir == 8) && !(pad.last & kPlPadA)) pad.hold(kPlPadA);
}

class RaceRun : public BossStageRun {
 protected:
  void SetUp() override {
    BossStageRun::SetUp();
    bossStageWrite(cwd.path(), 16, raceMap(), {});
    gBossPlay = racePlay;
    gRaceAir = 0;
    // The controller's rows, who passed the mark first, the rival against
    // the closed door, where the lead stands at the clear and where it died.
    gBossWatch = [] {
      const GM_PLY_WORK* p = gmPlyOfSlot(0);
      const GM_PLY_WORK* r = gmRaceCtrl ? gmRaceRival() : nullptr;
      const int32_t a = raceAction();
      if (a >= 19 && p->obj.pos.x > float(kRaceMarkX)) bossRecordOnce("the lead passed the mark");
      if (a >= 19 && r && r->obj.pos.x > float(kRaceMarkX)) bossRecordOnce("the rival passed the mark");
      if (a == 23) {
        const bool past = gmPlyOnGround(p) && p->obj.pos.x > float(kRaceDoorX) + 48.0f;
        bossRecordOnce(past ? "the lead stands past the door" : "the lead is not past the door");
      }
      if (a >= 16) bossRecordOnce("race action " + std::to_string(a));
      if (r && r->state == kGmRivalStFinish && r->motion == 37) bossRecordOnce("the rival hit the door");
      // Against the door: within its half width (32) and the lead's.
      const bool atDoor = std::fabs(p->obj.pos.x - float(kRaceDoorX)) < 56.0f;
      if (p->state == 23) bossRecordOnce(atDoor ? "the lead died at the door" : "the lead died elsewhere");
    };
    gBossTrace = [] {
      const GM_PLY_WORK* p = gmPlyOfSlot(0);
      const GM_PLY_WORK* r = gmRaceCtrl ? gmRaceRival() : nullptr;
      char b[200];
      std::snprintf(b, sizeof b, "lead %.0f,%.0f state %d speed %.2f, action %d, rival %.0f,%.0f state %d speed %.2f",
                    double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), double(p->obj.groundSpeed),
                    raceAction(), r ? double(r->obj.pos.x) : 0.0, r ? double(r->obj.pos.y) : 0.0,
                    r ? int(r->state) : -1, r ? double(r->obj.groundSpeed) : 0.0);
      return std::string(b);
    };
  }
  // The milestones from the boot to the race's start (the lead in the
  // trigger, gathered, the rival's run-in and start), then `rest`.
  static std::vector<std::string> started(std::initializer_list<std::string> rest) {
    std::vector<std::string> v = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                  "scene 6 gmGameStart (from 1, exit code 5)",
                                  "stage 16 start",
                                  "race action 16",
                                  "race action 17",
                                  "race action 18",
                                  "race action 19"};
    v.insert(v.end(), rest);
    return v;
  }
};

// The lead walks into the trigger, is gathered, watches the rival run in
// and, released, outruns it to the mark: brought to a halt past the door,
// which closes on the rival; the act clears and the results lead on.
TEST_F(RaceRun, WonByOutrunningTheRivalTheDoorStopsItAndTheActClears) {
  gRaceDash = true;
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(16, next, 120), 0) << events() << output;
  EXPECT_EQ(milestones(), started({"the lead passed the mark", "race action 22", "the rival passed the mark",
                                   "the rival hit the door", "the lead stands past the door", "race action 23",
                                   "act cleared", "result screen started", next}))
      << events() << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// Plain running loses: the rival passes the mark first and paces the lead,
// the door closes in front of the lead, whose run ends against it; the act
// starts again.
TEST_F(RaceRun, LostTheDoorClosesInFrontOfTheLeadAndTheActStartsAgain) {
  gRaceDash = false;
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(16, again, 120), 0) << events() << output;
  EXPECT_EQ(milestones(), started({"the rival passed the mark", "race action 20", "the lead passed the mark",
                                   "race action 21", "the lead died at the door", again}))
      << events() << output;
}

// ---- the final boss (stage 17) ----

constexpr int kFinalFloorRow = 48;
constexpr int32_t kFinalFloorY = kFinalFloorRow * 64;
constexpr int32_t kFinalSpringX = 1500;
constexpr int32_t kFinalBossX = kFinalSpringX + 150;
constexpr int32_t kFinalBossY = kFinalFloorY - 520;

// A floor that ends under the arena's edge, with the start and a spring that
// throws the players straight up, 150 beside the boss, past its trigger line
// (384 below it) and its camera line (256 below it), where the intro holds
// them: on the inner ring's circle, which the intro lights all round.
BossStageMap finalMap() {
  BossStageMap m;
  m.w = 96;
  m.h = 64;
  m.solids.push_back({0, kFinalFloorRow, 30, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 900, .y = kFinalFloorY, .flags = 0x8000},
      {.type = 480, .x = kFinalSpringX, .y = kFinalFloorY, .flags = 0x8, .param = {24, 0, 0, 0}},
      {.type = kGmBossFinalType, .x = kFinalBossX, .y = kFinalBossY, .param = {4, 6, 0, 0}},
  };
  for (int32_t x = 1000; x < 1300; x += 30) m.rings.push_back({x, kFinalFloorY - 24});
  return m;
}

gm::boss::CFinalBoss* finalBoss() {
  GM_OBJ_WORK* o = bossFind(kGmBossFinalType);
  return o ? gmBossFinalOf(o) : nullptr;
}

// The players walk onto the spring and are thrown to the boss; the intro
// holds them, lights the inner ring round the lead, drops them onto the
// rings and starts the fight. A held player cannot act, so it must come
// through unhurt, with its rings, and stand on the rings when the fight
// starts.
TEST_F(BossStageRun, FinalBossIntroHandsTheHeldLeadToTheFightUnhurt) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    if (!finalBoss() && gmPlyOnGround(p)) pad.toward(p->obj.pos.x, float(kFinalSpringX), 4.0f);
  };
  gBossWatch = [] {
    const gm::boss::CFinalBoss* b = finalBoss();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (!b) return;
    if (b->phase == gm::boss::kFinalPhaseIntro) {
      bossRecordOnce("intro");
      if (p->state == 200) bossRecordOnce("lead held");
      if (p->state == 22 || p->state == 23) bossRecordOnce("lead hurt in the intro");
    } else if (b->phase == gm::boss::kFinalPhaseAttack) {
      static int frames = 0;
      // A second into the fight the lead stands on a ring with what it had.
      if (++frames == 60) {
        bossRecord(gmPlyOnGround(p) && p->state != 23 ? "lead on the rings" : "lead not on the rings");
        bossRecord("rings " + std::to_string(gmRingCount));
        gsAppCloseRequest();
      }
    }
  };
  gBossTrace = [] {
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const gm::boss::CFinalBoss* b = finalBoss();
    char t[160];
    std::snprintf(t, sizeof t, "lead %.0f,%.0f state %d ground %d rings %d, boss phase %d row %d", double(p->obj.pos.x),
                  double(p->obj.pos.y), int(p->state), int(gmPlyOnGround(p)), int(gmRingCount), b ? b->phase : -1,
                  b ? b->row : -1);
    return std::string(t);
  };
  ASSERT_EQ(run(17, "", 120, 6000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 17 start",
                                         "intro",
                                         "lead held",
                                         "lead on the rings",
                                         "rings 10"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

}  // namespace
