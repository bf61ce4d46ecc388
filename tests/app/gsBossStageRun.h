// The runner of the boss stages' whole-game tests: the game, wired as the
// program wires it, boots a stage with --stage in a child process, loads it
// from its files and is driven by pad input alone. A task of the test's sets
// the headless pad each frame from what a player sees (a plan), a watch
// records the milestones, and the child's events and debug output come back
// through a file. A run ends on the event it waits for, a budget of frames
// of play or a generous bound of wall time.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyRand.h"
#include "framework/kyTask.h"
#include "framework/kyTrace.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "platform/plSaveFile.h"
#include "platform/plWindow.h"
#include "app/gsGameWiring.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysInit.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

// ---- what the run saw, passed back from the child ----

inline std::vector<std::string> gBossEvents;
inline std::string gBossCloseOn;
inline constexpr const char* kBossOutputMark = "--- output ---";

inline void bossRecord(const std::string& event) {
  gBossEvents.push_back(event);
  if (!gBossCloseOn.empty() && event == gBossCloseOn) gsAppCloseRequest();
}
inline void bossRecordOnce(const std::string& event) {
  for (const std::string& e : gBossEvents)
    if (e == event) return;
  bossRecord(event);
}

// ---- looking at the stage as a player does ----

// The first live placed object of the type (none: null).
inline GM_OBJ_WORK* bossFind(uint16_t type) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // Placed objects are of the enemy or the other kind.
    if ((o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) || (o->flags & kGmObjKill)) continue;
    const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    if (so->rec && so->rec->type == type) return o;
  }
  return nullptr;
}

// Whether two boxes, placed in the world, come within `margin` of each other
// (edges count as touching; a box's owner may be dying: a block shatters as
// it strikes).
inline bool bossBoxesMeet(const GM_HIT_BOX& a, const GM_HIT_BOX& b, int32_t margin = 0) {
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  uint16_t aw = 0, ah = 0, bw = 0, bh = 0;
  gmHitBoxGetMin(&a, &ax, &ay, nullptr);
  gmHitBoxGetSize(&a, &aw, &ah, nullptr);
  gmHitBoxGetMin(&b, &bx, &by, nullptr);
  gmHitBoxGetSize(&b, &bw, &bh, nullptr);
  return ax - margin <= bx + bw && bx <= ax + aw + margin && ay - margin <= by + bh && by <= ay + ah + margin;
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

inline BossPad gBossPad;
inline KY_TCB* gBossDriver = nullptr;
inline std::function<void(BossPad&, GM_PLY_WORK*)> gBossPlay;  // the player's plan, each frame
inline uint64_t gBossFrame = 0;
// What the test watches each frame (records the boss's milestones), and a
// line of where things are every 120 frames for a failure to show.
inline std::function<void()> gBossWatch;
inline std::function<std::string()> gBossTrace;
// A run that never reaches its end stops after this many frames of play.
// Only frames with a stage running count: loads take wall time, and however
// many frames a slow machine steps while it waits on them, none of them is
// taken from the play (the wall-time bound covers a load that never ends).
inline uint64_t gBossPlayBudget = 0;
inline uint64_t gBossPlayFrames = 0;
// The stage events of --trace in the run's output from the game's start on
// (the run's own scene observer stands in for the option's, which would
// take the scene changes from it).
inline bool gBossTraceEvents = false;

// ---- what the fights' plans and watches share ----

// Whether an object's attack box is on and overlaps the lead's body box
// (within a unit or two of a frame's motion).
inline bool bossTouchesLead(const GM_OBJ_WORK* o, const GM_HIT_BOX& box, const GM_PLY_WORK* p) {
  if (!(box.flags & kGmHitActive) || (box.flags & kGmHitDisabled)) return false;
  const GM_HIT_BOX& l = p->box[kGmPlyBoxBody];
  const float bx = o->pos.x + box.offset[0], by = o->pos.y + box.offset[1];
  const float lx = p->obj.pos.x, ly = p->obj.pos.y;
  return bx + float(box.xMax) >= lx + float(l.xMin) - 2.0f && bx + float(box.xMin) <= lx + float(l.xMax) + 2.0f &&
         by + float(box.yMax) >= ly + float(l.yMin) - 2.0f && by + float(box.yMin) <= ly + float(l.yMax) + 2.0f;
}

// On to the capsule at x and up onto its switch.
inline void bossPadToCapsule(BossPad& pad, GM_PLY_WORK* p, float capsuleX) {
  const float x = p->obj.pos.x;
  if (!gmPlyOnGround(p)) pad.toward(x, capsuleX, 2.0f);
  else if (pad.toward(x, capsuleX - 70.0f, 10.0f) || std::fabs(x - capsuleX) < 40.0f) pad.jump();
}

// How the lead goes for a boss that a jump reaches: it jumps from `reach`
// away, comes up to `approach` from it, and keeps `clear` from it while it
// may not be hit.
struct BossAttackReach {
  float reach, approach, clear;
};

// Toward the boss at bx and a jump into it while it may be hit; clear of it,
// on whichever side lies within lo..hi, while it may not (`shy`).
inline void bossPadAttack(BossPad& pad, GM_PLY_WORK* p, float bx, bool shy, float lo, float hi,
                          const BossAttackReach& r) {
  const float x = p->obj.pos.x;
  const float side = x < bx ? -1.0f : 1.0f;
  if (shy) {
    float to = bx + side * r.clear;
    if (to < lo || to > hi) to = bx - side * r.clear;
    pad.toward(x, to, 8.0f);
    return;
  }
  if (!gmPlyOnGround(p)) {
    pad.toward(x, bx, 2.0f);
  } else if (std::fabs(x - bx) <= r.reach) {
    pad.toward(x, bx, 2.0f);
    pad.jump();
  } else {
    pad.toward(x, bx + side * r.approach, 4.0f);
  }
}

// Each hit as the boss's hits left (-1: no boss) fall.
inline void bossWatchHits(int32_t left) {
  static int32_t last = -1;
  if (gBossPlayFrames == 1) last = -1;
  if (left >= 0 && last >= 0 && left < last) bossRecord("hit, " + std::to_string(left) + " left");
  if (left >= 0) last = left;
}

// For a failure: where things were (`trace`) as the lead was hurt or went
// down.
inline void bossWatchLeadHurt(std::string (*trace)()) {
  static int32_t last = -1;
  if (gBossPlayFrames == 1) last = -1;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state != last && (p->state == 22 || p->state == 23))
    gBossEvents.push_back("  lead " + std::string(p->state == 22 ? "hurt: " : "down: ") + trace());
  last = p->state;
}

// Each life lost.
inline void bossWatchLives() {
  static int32_t last = -1;
  if (gBossPlayFrames == 1) last = -1;
  if (last >= 0 && gmMainState.lives < last) bossRecord("a life lost");
  last = gmMainState.lives;
}

inline int bossDriverMain(KY_TCB*) {
  ++gBossFrame;
  // Only a running stage is looked at (between stages its objects are gone).
  GM_PLY_WORK* p = gmMainState.mainPost ? gmPlyOfSlot(0) : nullptr;
  if (p && ++gBossPlayFrames == gBossPlayBudget) {
    bossRecord("no end after " + std::to_string(gBossPlayBudget) + " frames of play");
    gsAppCloseRequest();
  }
  if (p && gBossPlay) gBossPlay(gBossPad, p);
  gBossPad.send();
  if (p && gBossWatch) gBossWatch();
  if (p && gBossTrace && gBossFrame % 120 == 0) gBossEvents.push_back("  " + gBossTrace());
  if (gmStageFlags & kGmStCleared) bossRecordOnce("act cleared");
  if (gmStageFlags & kGmStResultStarted) bossRecordOnce("result screen started");
  // Out of lives the game goes on to the world map, where no stage runs and
  // no frame of play is counted: the run ends at the game over.
  if (gmStageFlags & kGmStGameOver) {
    bossRecordOnce("game over");
    gsAppCloseRequest();
  }
  return 0;
}

inline void bossOnScene(int from, int to, int exitCode) {
  bossRecord("scene " + std::to_string(to) + " " + gsSeqEntryName(to) + " (from " + std::to_string(from) +
             ", exit code " + std::to_string(exitCode) + ")");
  if (to == 6 && !gBossDriver) {
    if (gBossTraceEvents) kyTraceSet(kKyTraceEvents);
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
    // The game's random numbers start from one seed in every run (the child
    // inherits it), whatever the cases before this one drew; a case that
    // plays other seeds sets its own after this.
    keptSeed = kyRandSeed();
    kySrand(1);
    // Each test sets its own plan and watch; none is left from the last.
    gBossPlay = nullptr;
    gBossWatch = nullptr;
    gBossTrace = nullptr;
    gBossTraceEvents = false;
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
    kySrand(keptSeed);
  }

  // Stage `stage` played in a child process until `closeOn` is recorded,
  // `playFrames` frames of play or `seconds` of wall time; the child's events
  // and debug output come back through a file. The exit code of the child.
  // The program itself is given no frame limit: the boot's frames, which
  // grow with the machine's load, would count against it.
  int run(int stage, const std::string& closeOn, int seconds, uint64_t playFrames = 200000) {
    options.startStage = stage;
    options.frameLimit = 0;
    const std::string file = cwd.path() + "/run.txt";
    gBossEvents.clear();
    const pid_t child = fork();
    if (child == 0) {
      gBossCloseOn = closeOn;
      gBossPlayBudget = playFrames;
      gBossPlayFrames = 0;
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
    int status = 0;
    testwait::childEnded(child, &status, std::chrono::seconds(seconds), "the run");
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
  uint32_t keptSeed = 0;
};
