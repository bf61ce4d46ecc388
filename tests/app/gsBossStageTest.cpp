// Boss stages played as a player plays them (tests/app/gsBossStageRun.h):
// the zone bosses, the race and the final boss, each from its stage start
// and by pad input alone. The plans look at what a player sees (where the
// player, the boss's parts and the capsule are); they never call into the
// boss.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyFrame.h"
#include "framework/kyMotion.h"
#include "framework/kyRand.h"
#include "framework/kyTask.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/common/gmFadeObject.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRivalRaceStates.h"
#include "game/enemies/gmEneScara.h"
#include "game/enemies/gmEneShune.h"
#include "game/enemies/gmEneUri.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/machinery/gmGmkShutter.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/coop/gmPlyCoopFlight.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "platform/plSaveFile.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "app/gsGameWiring.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysInit.h"
#include "shell/gsSaveData.h"
#include "shell/gsUser.h"
#include "tests/app/gsBossPadSearch.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/app/gsZoneBossPlay.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/stages/bossZone4Writer.h"
#include "tests/support/worlds/gmBossFinalFixture.h"
#include "tests/support/worlds/gmBossZone1Fixture.h"
#include "tests/support/worlds/gmBossZone3Fixture.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/matAnimWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

// ---- zone 1 (stage 3) ----

// Into the arena as z1Play goes; then, the core out of a jump's reach, up to it
// hanging from the partner: a jump, at its top the co-operative lift (X),
// flaps (fresh A presses) whenever the pair has stopped rising, steered over
// the core; while the boss winds up or attacks the pair sinks onto it, and
// over it the lead lets go (X) and attacks it from the air (A): hanging, or
// falling from the let-go, it is not attacking, and the core hurts it.
void z1FlyOntoCore(BossPad& pad, GM_PLY_WORK* p) {
  static bool letGo = false;
  const int32_t s = z1State();
  GM_OBJ_WORK* core = bossFind(kGmBossZone1CoreType);
  if (s < 21 || !core) {
    z1Play(pad, p);
    return;
  }
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  if (p->state >= 58 && p->state <= 61) {  // hanging from the partner
    pad.toward(x, core->pos.x, 4.0f);
    const bool sink = s >= 36 && s <= 43 && std::fabs(x - core->pos.x) < 12.0f;
    if (sink && y < core->pos.y - 20.0f && y > core->pos.y - 120.0f && !(pad.last & kPlPadX)) {
      pad.hold(kPlPadX);
      letGo = true;
      return;
    }
    const GM_PLY_WORK* q = gmPlyOfSlot(1);
    if (!sink && q && q->obj.speed.y > -0.5f && y > core->pos.y - 70.0f && !(pad.last & kPlPadA)) pad.hold(kPlPadA);
    return;
  }
  if (!gmPlyOnGround(p)) {
    if (letGo) {
      if (!(pad.last & kPlPadA)) pad.hold(kPlPadA);
    } else if (p->obj.speed.y > -1.5f && !(pad.last & kPlPadX)) {
      pad.hold(kPlPadX);
    }
    return;
  }
  letGo = false;
  if (pad.toward(x, core->pos.x - 40.0f, 8.0f)) pad.jump();
}

TEST_F(BossStageRun, ZoneOneBossFoughtToItsDefeatAndTheCapsuleClearsTheAct) {
  bossStageWrite(cwd.path(), 3, zone1Map(), bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
  gBossPlay = z1Play;
  // The phases' starts, the defeat and the bounds handed back.
  gBossWatch = [] {
    const int32_t s = z1State();
    if (s == 21 || s == 25 || s == 31 || s == 35 || s == 46 || s == 50) bossRecordOnce("boss state " + std::to_string(s));
  };
  gBossTrace = z1Trace;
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

// The stage's boss archive as the load list names it.
std::string bossArchivePath(int stage) {
  const uint16_t chars[2] = {0, 1};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, 1, false, parts);
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i)
      if (l.desc[i].onLoaded == gmLoadOnBoss) return l.desc[i].path;
  return {};
}

// The number of lines of the output that hold `text`.
size_t linesWith(const std::string& output, const std::string& text) {
  size_t n = 0;
  for (size_t from = 0; from < output.size();) {
    const size_t end = std::min(output.find('\n', from), output.size());
    if (output.substr(from, end - from).find(text) != std::string::npos) ++n;
    from = end + 1;
  }
  return n;
}

// A damaged boss archive: its parts go without what was refused (no model,
// no motions bound), nothing waits on them, and the fight comes out of its
// opening into its first phase (state 21); what was refused is said in one
// line naming the boss's file.
TEST_F(BossStageRun, ZoneOneBossWithADamagedArchiveComesOutOfItsOpening) {
  using bosstest::zone1Banks;
  using bosstest::zone1Models;
  std::vector<std::vector<uint8_t>> cycle = zone1Models(46.0f), infinite = zone1Models(46.0f);
  {
    // The body's root and its first child each other's parent.
    std::vector<BossNodeDesc> nodes = bosstest::zone1BodyNodes(46.0f);
    nodes[0].parent = 8;
    cycle[2] = bossModelFile(61, nodes);
    nodes = bosstest::zone1BodyNodes(46.0f);
    nodes[31].at[1] = std::numeric_limits<float>::infinity();  // node 38
    infinite[2] = bossModelFile(61, nodes);
  }
  std::vector<uint8_t> truncated = bosstest::zone1Archive(46.0f);
  truncated.resize(truncated.size() / 2);
  std::vector<std::vector<uint8_t>> threeModels = zone1Models(46.0f);
  threeModels.resize(3);
  const struct {
    const char* damage;
    std::vector<uint8_t> archive;
    size_t lines = 1;  // refusals said, each once
  } cases[] = {
      {"truncated", truncated},
      {"no motion entries", bossArchive(bossModelArchive(zone1Models(46.0f)), {})},
      {"three models of six", bossArchive(bossModelArchive(threeModels), zone1Banks())},
      {"the body's nodes in a cycle", bossArchive(bossModelArchive(cycle), zone1Banks())},
      {"a body node not finite", bossArchive(bossModelArchive(infinite), zone1Banks())},
      // The body's motion bank (entry 4) one byte long, the arms' banks
      // missing: the bank's refusal, then each of the five motions the body
      // asks for, said once each however often it is asked.
      {"the body's motions one byte long",
       bossArchive(bossModelArchive(zone1Models(46.0f)), {zone1Banks()[0], zone1Banks()[1], {0x23}}), 6},
  };
  const std::string refused = "refused " + bossArchivePath(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    bossStageWrite(cwd.path(), 3, zone1Map(), c.archive, bosstest::zone1StageFiles());
    gBossPlay = z1Play;
    gBossWatch = [] {
      if (z1State() == 21) bossRecordOnce("boss state 21");
    };
    gBossTrace = z1Trace;
    // The valid archive's opening is over by about frame 2 070 of play.
    ASSERT_EQ(run(3, "boss state 21", 300, 8000), 0) << events() << output;
    EXPECT_TRUE(saw("boss state 21")) << events() << output;
    EXPECT_EQ(linesWith(output, refused), c.lines) << output;
    EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
  }
}

// The task pool full but for one block as the arena comes into view: the
// arena is made, its nine parts are not. It asks for them again once blocks
// are free, and the fight is fought to its defeat as with parts made at once.
TEST_F(BossStageRun, ZoneOneBossWhosePartsFoundThePoolFullIsStillBeaten) {
  bossStageWrite(cwd.path(), 3, zone1Map(), bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
  gBossPlay = z1Play;
  gBossWatch = [] {
    static std::optional<uitest::TaskPoolFill> full;
    static bool given = false;
    const GM_OBJ_WORK* arena = bossFind(kGmBossZone1ArenaType);
    if (full && arena) {
      full.reset();
      given = true;
      bossRecord("blocks given back");
    } else if (!given && !arena && gmPlyOfSlot(0)->obj.pos.x > float(kZ1ArenaX) - 900.0f) {
      if (!full) {
        full.emplace();
        bossRecord("the pool full as the arena comes into view");
      }
      full->leaveFree(1);
    }
    const int32_t s = z1State();
    if (s == 21 || s == 46 || s == 50) bossRecordOnce("boss state " + std::to_string(s));
  };
  gBossTrace = z1Trace;
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(3, next, 600), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 3 start",
                                         "the pool full as the arena comes into view",
                                         "blocks given back",
                                         "boss state 21",
                                         "boss state 46",
                                         "boss state 50",
                                         "act cleared",
                                         "result screen started",
                                         next};
  EXPECT_EQ(milestones(), want) << events() << output;
  EXPECT_EQ(linesWith(output, "could not be made"), size_t(kGmBossZone1Children)) << output;
  EXPECT_EQ(linesWith(output, "made now"), size_t(kGmBossZone1Children)) << output;
}

// Boss models without the nodes the hit boxes and attacks follow (the arm's
// striking end, the body's seat of the core): the boxes stay on the parts
// (the arm's end where its strike lands, the core where the controller puts
// it), so the fight can be lost and won. A player standing in the arena is
// hurt by an arm's strike; the core, above a jump's reach, is hit by the
// pair flying onto it.
TEST_F(BossStageRun, ZoneOneBossOfModelsWithoutTheirNodesHurtsAndCanBeHit) {
  const std::vector<uint8_t> few = bossModelFile(1);
  const std::vector<uint8_t> archive =
      bossArchive(bossModelArchive({few, few, few, few, few, few}), bosstest::zone1Banks());
  bossStageWrite(cwd.path(), 3, zone1Map(), archive, bosstest::zone1StageFiles());
  const struct {
    const char* plan;
    std::function<void(BossPad&, GM_PLY_WORK*)> play;
    std::string until;
  } cases[] = {
      {"standing in the arena",
       [](BossPad& pad, GM_PLY_WORK* p) {
         if (z1State() < 21) z1Play(pad, p);
       },
       "an arm's strike hurt the player"},
      {"flying onto the core", z1FlyOntoCore, "the core was hit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    gBossPlay = c.play;
    gBossWatch = [] {
      const GM_PLY_WORK* p = gmPlyOfSlot(0);
      for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
        const GM_STAGE_OBJ_WORK* so = (o->kind == kGmObjKindEnemy || o->kind == kGmObjKindOther) ? gmStageObj(o) : nullptr;
        const GM_BOSS_WORK* part = so && so->rec ? gmBossPartOf(o) : nullptr;
        if (!part) continue;
        if (so->rec->type == kGmBossZone1ArmType && (part->eventBits & kGmBossEventContact) && p->state == 22)
          bossRecordOnce("an arm's strike hurt the player");
        if (so->rec->type == kGmBossZone1CoreType && part->hitCount > 0) bossRecordOnce("the core was hit");
      }
    };
    gBossTrace = z1Trace;
    ASSERT_EQ(run(3, c.until, 600, 12000), 0) << events() << output;
    EXPECT_TRUE(saw(c.until)) << events() << output;
  }
}

// How far a point lies from the beam's line, and how far along it from the
// origin as a share of the beam's length (the line runs from 0 to 1).
void z1BeamLine(const GM_BOSS_ZONE1_BEAM_WORK& w, const GM_VEC3& q, float* off, float* along) {
  const float dx = w.tip.x - w.origin.x, dy = w.tip.y - w.origin.y, sx = q.x - w.origin.x, sy = q.y - w.origin.y;
  const float dd = dx * dx + dy * dy;
  *along = dd > 0.0f ? (sx * dx + sy * dy) / dd : -1.0f;
  *off = dd > 0.0f ? std::fabs(sx * dy - sy * dx) / std::sqrt(dd) : 1e9f;
}

// The body's spinning beam in a running fight: the lead plays the fight
// into its last phase, where the body spins its beam, and then stands on the
// ground where it is while the beam sweeps over it. The beam hurts the lead
// where its line passes over it (the line ends on the ground at the lead's
// feet, so its tip's box and its own meet there). The beam is culled from
// its start like any object: its origin, the body's node 49, lies in view.
TEST_F(BossStageRun, ZoneOneBossSpinningBeamHurtsTheLeadStandingOnItsLine) {
  bossStageWrite(cwd.path(), 3, zone1Map(), bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
  static bool beamOut = false;
  beamOut = false;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    if (!beamOut && z1Beam()) bossRecord("the beam is out");
    beamOut = beamOut || z1Beam() != nullptr;
    // Into the last phase (its start is state 35) as the fight is played;
    // there no more jumps at the core, which would end the fight before
    // the body spins its beam.
    static bool last = false;
    last = last || z1State() == 35;
    if (!beamOut && !last) z1Play(pad, p);
  };
  gBossWatch = [] {
    GM_OBJ_WORK* beam = z1Beam();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    static int32_t lastState = -1;
    if (beam) {
      const GM_BOSS_ZONE1_BEAM_WORK& w = *gmBossZone1Beam(beam);
      float off = 0.0f, along = 0.0f;
      z1BeamLine(w, p->obj.pos, &off, &along);
      if (p->state == 22 && lastState != 22) {
        char t[200];
        std::snprintf(t, sizeof t, "  hurt %.1f off the line, %.2f along it (origin %.0f,%.0f tip %.0f,%.0f)", double(off),
                      double(along), double(w.origin.x), double(w.origin.y), double(w.tip.x), double(w.tip.y));
        gBossEvents.push_back(t);
        bossRecordOnce(off <= 24.0f && along >= 0.0f && along <= 1.05f ? "hurt on the beam's line" : "hurt elsewhere");
      }
    } else if (beamOut) {
      bossRecordOnce("the beam ended");
      gsAppCloseRequest();
    }
    lastState = p->state;
  };
  gBossTrace = z1Trace;
  ASSERT_EQ(run(3, "hurt on the beam's line", 600, 30000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 3 start",
                                         "the beam is out", "hurt on the beam's line"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// ---- an enemy of a refused model (stage 0) ----

constexpr int32_t kUriX = 1300;

// Stage 0's flat course with a rings row and a patrolling Uri (bounds 1200
// and 1400) whose model archive holds one model whose nodes form a cycle.
BossStageMap uriMap() {
  return flatCourseWith({.type = kGmEneUriType, .x = kUriX, .y = kZ1FloorY, .param = {uint8_t(-100), 0, 200, 0}});
}

std::string uriTrace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_OBJ_WORK* u = bossFind(kGmEneUriType);
  char b[160];
  std::snprintf(b, sizeof b, "player %.0f,%.0f state %d rings %d, uri %s %.0f,%.0f", double(p->obj.pos.x),
                double(p->obj.pos.y), int(p->state), int(gmRingCount), u ? "at" : "none", u ? double(u->pos.x) : 0.0,
                u ? double(u->pos.y) : 0.0);
  return b;
}

// An enemy whose model file is refused goes without its model: it patrols,
// its boxes hurt a player in its way and a jump onto it destroys it; the
// refused file is named in one line however many sets and objects use it.
TEST_F(BossStageRun, AnEnemyWhoseModelIsRefusedStillPatrolsHurtsAndIsDestroyed) {
  std::string path;
  {
    const uint16_t chars[2] = {0, 1};
    GM_LOAD_LIST parts[kGmLoadParts];
    gmLoadListOrder(0, chars, 1, false, parts);
    for (const GM_LOAD_LIST& l : parts)
      for (int32_t i = 0; i < l.count; ++i)
        if (l.desc[i].param == kGmEneUriMotionSlot - 2) path = l.desc[i].path;
  }
  ASSERT_FALSE(path.empty());
  // Nodes 0 and 1 each other's parent.
  const std::vector<uint8_t> cycle = bossModelFile(3, {{.id = 0, .parent = 1}, {.id = 1, .parent = 0}});
  bossStageWrite(cwd.path(), 0, uriMap(), bossArchive(bossModelArchive({}), {}),
                 {{path, bossModelArchive({cycle})}});
  const struct {
    const char* plan;
    std::function<void(BossPad&, GM_PLY_WORK*)> play;
    std::string until;
  } cases[] = {
      {"standing in its way", [](BossPad& pad, GM_PLY_WORK* p) { pad.toward(p->obj.pos.x, 1240.0f, 6.0f); },
       "the Uri hurt the player"},
      {"jumping onto it",
       [](BossPad& pad, GM_PLY_WORK* p) {
         const GM_OBJ_WORK* u = bossFind(kGmEneUriType);
         if (pad.toward(p->obj.pos.x, 1130.0f, 6.0f) && u && u->pos.x - p->obj.pos.x < 90.0f) pad.jump();
       },
       "the Uri was destroyed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    gBossPlay = c.play;
    gBossWatch = [] {
      static bool seen = false;
      const GM_PLY_WORK* p = gmPlyOfSlot(0);
      const GM_OBJ_WORK* u = bossFind(kGmEneUriType);
      if (u) seen = true;
      if (u && std::fabs(u->pos.x - float(kUriX)) > 8.0f) bossRecordOnce("the Uri moved");
      if (u && p->state == 22 && std::fabs(u->pos.x - p->obj.pos.x) < 64.0f) bossRecordOnce("the Uri hurt the player");
      if (seen && (!u || (u->flags & kGmObjDefeated))) bossRecordOnce("the Uri was destroyed");
    };
    gBossTrace = uriTrace;
    ASSERT_EQ(run(0, c.until, 300, 3000), 0) << events() << output;
    EXPECT_TRUE(saw("the Uri moved")) << events() << output;
    EXPECT_TRUE(saw(c.until)) << events() << output;
    EXPECT_EQ(linesWith(output, "refused " + path), 1u) << output;
  }
}

// ---- what lies in view at the start (stage 0) ----

// The placed rings the ring task keeps.
int32_t startRingsPlaced() {
  int32_t n = 0;
  if (gmRingWork)
    for (const GM_RING* r = gmRingWork->placed.first; r; r = r->newer) ++n;
  return n;
}

// The start at 700 looks at x 512 to 1086 (the map's left bound holds the
// view): a Uri and three rings stand in that view, a second Uri and a ring
// far outside it. From the first frame of play the near Uri and rings are
// there, the far ones not; the same after the player has run into the pit
// past them and the act starts again. The player stands still until then,
// so nothing but the start's own spawn can have placed them.
TEST_F(BossStageRun, WhatLiesInViewAtTheStartIsThereFromTheFirstFrame) {
  BossStageMap m;
  m.solids.push_back({0, kZ1FloorRow, 16, m.h - 1});
  m.solids.push_back({21, kZ1FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 700, .y = kZ1FloorY, .flags = 0x8000},
      {.type = kGmEneUriType, .x = 520, .y = kZ1FloorY, .param = {uint8_t(-20), 0, 40, 0}},
      {.type = kGmEneUriType, .x = 2600, .y = kZ1FloorY, .param = {uint8_t(-40), 0, 80, 0}},
  };
  for (int32_t x = 780; x <= 860; x += 40) m.rings.push_back({x, kZ1FloorY - 24});
  m.rings.push_back({2500, kZ1FloorY - 24});
  bossStageWrite(cwd.path(), 0, m, bossArchive(bossModelArchive({}), {}));
  static int starts, frame;
  starts = frame = 0;
  auto startsSeen = [] {
    int n = 0;
    for (const std::string& e : gBossEvents) n += e == "stage 0 start";
    return n;
  };
  gBossPlay = [startsSeen](BossPad& pad, GM_PLY_WORK*) {
    if (startsSeen() == 1 && frame >= 10) pad.hold(kPlPadRight);  // into the pit
  };
  gBossWatch = [startsSeen] {
    if (startsSeen() != starts) {
      starts = startsSeen();
      frame = 0;
    }
    if (++frame > 10) return;
    int32_t near = 0, far = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->kind != kGmObjKindEnemy || (o->flags & kGmObjKill)) continue;
      const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
      if (so->rec && so->rec->type == kGmEneUriType) ++(o->pos.x < 1500.0f ? near : far);
    }
    const std::string at = " on frame " + std::to_string(frame) + " of start " + std::to_string(starts);
    if (near != 1) bossRecordOnce("the Uri in view missing" + at);
    if (far != 0) bossRecordOnce("the Uri out of view made" + at);
    if (startRingsPlaced() != 3) bossRecordOnce(std::to_string(startRingsPlaced()) + " rings placed" + at);
    if (starts == 2 && frame == 10) bossRecord("the second start watched");
  };
  gBossTrace = uriTrace;
  ASSERT_EQ(run(0, "the second start watched", 300, 3000), 0) << events() << output;
  EXPECT_TRUE(saw("the second start watched")) << events() << output;
  for (const std::string& e : milestones()) {
    EXPECT_EQ(e.find(" on frame "), std::string::npos) << e << "\n" << events() << output;
  }
}

// ---- enemies' material animations (stages 0 and 8) ----

// The file the stage's load list reads into a resource slot.
std::string stageSlotPath(int stage, int32_t slot) {
  const uint16_t chars[2] = {0, 1};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, 1, false, parts);
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i)
      if (l.desc[i].param == slot) return l.desc[i].path;
  return {};
}

// A motion archive of one clip per length (clip i lasts lengths[i] frames).
std::vector<uint8_t> clipArchive(const std::vector<float>& lengths) {
  KybArchive a;
  for (size_t i = 0; i < lengths.size(); ++i) {
    a.members.push_back({.name = "CLIP" + std::to_string(i),
                         .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = lengths[i]})}})});
  }
  return kybWrite(a);
}

// The material animation each motion of a kind comes with (-1: the motion
// keeps what was shown), by motion number.
using MatPairs = std::vector<int32_t>;

// Watches the first live object of the type as a player sees it drawn: as
// each motion the kind pairs with a material animation starts, records
// "motion M shows material animation N from its start" (or what it shows
// instead, and from which frame), and once that animation has played 10
// frames on, "motion M played its material animation on".
std::function<void()> matWatch(uint16_t type, MatPairs pairs) {
  return [type, pairs, lastMotion = int32_t(-1), startFrame = 0.0f]() mutable {
    const GM_OBJ_WORK* o = bossFind(type);
    const KY_MOTION* mo = o && o->model ? o->model->motion : nullptr;
    if (!mo) return;
    const int32_t motion = gmEneMotion(o);
    const int32_t want = motion >= 0 && motion < int32_t(pairs.size()) ? pairs[size_t(motion)] : -1;
    const int32_t shown = kyMatAnimRecord(mo) ? mo->materialSelected : -1;
    const std::string m = "motion " + std::to_string(motion);
    if (motion != lastMotion) {
      lastMotion = motion;
      startFrame = mo->materialFrame;
      if (want < 0) return;
      if (shown == want && startFrame <= 1.0f) {
        bossRecordOnce(m + " shows material animation " + std::to_string(want) + " from its start");
      } else {
        bossRecordOnce(m + " shows material animation " + std::to_string(shown) + " at frame " +
                       std::to_string(startFrame));
      }
    } else if (want >= 0 && shown == want && mo->materialFrame >= startFrame + 10.0f) {
      bossRecordOnce(m + " played its material animation on");
    }
  };
}

std::function<std::string()> matTrace(uint16_t type) {
  return [type] {
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const GM_OBJ_WORK* o = bossFind(type);
    const KY_MOTION* mo = o && o->model ? o->model->motion : nullptr;
    char b[200];
    std::snprintf(b, sizeof b, "player %.0f,%.0f state %d, enemy %s %.0f,%.0f motion %d material %d at %.1f",
                  double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), o ? gmEneStateName(o) : "none",
                  o ? double(o->pos.x) : 0.0, o ? double(o->pos.y) : 0.0, o ? int(gmEneMotion(o)) : -1,
                  kyMatAnimRecord(mo) ? int(mo->materialSelected) : -1, mo ? double(mo->materialFrame) : 0.0);
    return std::string(b);
  };
}

// The "motion ..." events, in order.
std::vector<std::string> matEvents() {
  std::vector<std::string> out;
  for (const std::string& e : gBossEvents)
    if (e.rfind("motion ", 0) == 0) out.push_back(e);
  return out;
}

constexpr int32_t kShuneX = 1600;
constexpr int32_t kShuneY = kZ1FloorY - 64;

// Stage 0's flat course with rings on the way and a Shune patrolling 60
// either side of its x, facing left.
BossStageMap shuneMap() {
  return flatCourseWith({.type = kGmEneShuneType, .x = kShuneX, .y = kShuneY, .param = {uint8_t(-60), 0, 120, 0}});
}

// A Shune shows the material animation of each motion its states start, from
// its first frame, and plays it on as the stage runs: patrolling and turning
// at either bound while the player stands off, then leaping when the player
// runs at it, falling back and diving.
TEST_F(BossStageRun, AShunesMaterialAnimationPlaysAndFollowsItsState) {
  const std::string motions = stageSlotPath(0, kGmEneShuneMotionSlot);
  const std::string mats = stageSlotPath(0, kGmEneShuneMotionSlot + 1);
  ASSERT_FALSE(motions.empty());
  ASSERT_FALSE(mats.empty());
  // Patrols loop over 40 frames, turns last 30, the leap 34 (it ends above
  // the patrol height, so the fall shows), the others 20 or 30; each
  // material animation runs 24 frames.
  const std::vector<float> clips = {40, 40, 30, 30, 34, 34, 30, 20, 30, 20, 20, 20, 20};
  bossStageWrite(cwd.path(), 0, shuneMap(), bossArchive(bossModelArchive({}), {}),
                 {{motions, clipArchive(clips)}, {mats, matAnimArchive(std::vector<float>(10, 24.0f))}});
  gBossPlay = [leapt = false](BossPad& pad, GM_PLY_WORK* p) mutable {
    // Standing 60 further off than a running player is noticed until it has
    // turned at both bounds; then a run at it, and back once it leaps.
    const GM_OBJ_WORK* s = bossFind(kGmEneShuneType);
    if (s && gmEneMotion(s) >= 4) leapt = true;
    const std::vector<std::string> seen = matEvents();
    const bool turned = std::count_if(seen.begin(), seen.end(), [](const std::string& e) {
                          return e.rfind("motion 2 ", 0) == 0 || e.rfind("motion 3 ", 0) == 0;
                        }) >= 2;
    if (turned && !leapt) pad.hold(kPlPadRight);
    else pad.toward(p->obj.pos.x, float(kShuneX) - 350.0f, 8.0f);
  };
  // Patrol 6 (right) and 7 (left), turn 3 and 4, leap 8 and 9, fall 0, dive
  // 5, splash 1.
  gBossWatch = matWatch(kGmEneShuneType, {6, 7, 3, 4, 8, 9, 0, -1, 5, -1, -1, 1, -1});
  gBossTrace = matTrace(kGmEneShuneType);
  const std::string dive = "motion 8 shows material animation 5 from its start";
  ASSERT_EQ(run(0, dive, 300, 3000), 0) << events() << output;
  std::vector<std::string> seen = matEvents();
  // Each motion the Part pairs with a material animation, in the order the
  // states start them; the leap's pair is the one of the facing it started
  // with, and a splash (motion 11) may come between the fall and the dive
  // where the stage has water.
  std::erase(seen, std::string("motion 11 shows material animation 1 from its start"));
  const std::vector<std::string> patrolAndTurns = {
      "motion 1 shows material animation 7 from its start", "motion 1 played its material animation on",
      "motion 3 shows material animation 4 from its start", "motion 3 played its material animation on",
      "motion 0 shows material animation 6 from its start", "motion 0 played its material animation on",
      "motion 2 shows material animation 3 from its start", "motion 2 played its material animation on"};
  ASSERT_GE(seen.size(), patrolAndTurns.size()) << events() << output;
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + std::ptrdiff_t(patrolAndTurns.size())),
            patrolAndTurns)
      << events() << output;
  std::vector<std::string> rest(seen.begin() + std::ptrdiff_t(patrolAndTurns.size()), seen.end());
  std::erase_if(rest, [](const std::string& e) { return e.find("played") != std::string::npos; });
  const std::string leap = rest.empty() || rest[0].rfind("motion 5", 0) == 0
                               ? "motion 5 shows material animation 9 from its start"
                               : "motion 4 shows material animation 8 from its start";
  EXPECT_EQ(rest, (std::vector<std::string>{leap, "motion 6 shows material animation 0 from its start", dive}))
      << events() << output;
}

// ---- an enemy whose motions are missing (stage 0) ----

// A Shune whose motion archive did not load, or lacks its turn motions,
// still turns at each bound of its patrol: a turn waits for its motion's
// end, and a motion that cannot be played counts as played to its end. Why
// is said once. (It used to stand in its first turn for ever.)
TEST_F(BossStageRun, AnEnemyWhoseMotionsAreMissingStillTurnsAtItsBounds) {
  const std::string motions = stageSlotPath(0, kGmEneShuneMotionSlot);
  const std::string mats = stageSlotPath(0, kGmEneShuneMotionSlot + 1);
  ASSERT_FALSE(motions.empty());
  ASSERT_FALSE(mats.empty());
  const std::string slotLine =
      "motion: refused the motion archive of resource slot " + std::to_string(kGmEneShuneMotionSlot);
  const struct {
    const char* name;
    std::optional<std::vector<uint8_t>> motionFile;  // none: the file is missing
    bool matFile;
    std::string said;
    size_t lines = 1;
  } cases[] = {
      {"motion archive missing", std::nullopt, true, slotLine},
      {"motion and material archives missing", std::nullopt, false, slotLine},
      // Patrols only: the turns (motions 2 and 3) are past its end, each
      // said once.
      {"motion archive short", clipArchive({40, 40}), true, "motion: refused " + motions, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {mats, matAnimArchive(std::vector<float>(10, 24.0f))}};
    if (c.motionFile) files.emplace_back(motions, *c.motionFile);
    bossStageWrite(cwd.path(), 0, shuneMap(), bossArchive(bossModelArchive({}), {}), files);
    if (!c.motionFile) std::filesystem::remove(cwd.path() + "/" + motions);
    if (!c.matFile) std::filesystem::remove(cwd.path() + "/" + mats);
    // The player stands well off, so the Shune only patrols and turns.
    gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) { pad.toward(p->obj.pos.x, float(kShuneX) - 350.0f, 8.0f); };
    gBossWatch = [inTurn = false, turns = 0]() mutable {
      const GM_OBJ_WORK* s = bossFind(kGmEneShuneType);
      if (!s) return;
      const bool turning = std::string(gmEneStateName(s)) == "ShuneTurn";
      if (inTurn && !turning) bossRecordOnce("turn " + std::to_string(++turns) + " ended");
      inTurn = turning;
    };
    gBossTrace = matTrace(kGmEneShuneType);
    ASSERT_EQ(run(0, "turn 2 ended", 300, 3000), 0) << events() << output;
    EXPECT_TRUE(saw("turn 2 ended")) << events() << output;
    EXPECT_EQ(linesWith(output, c.said), c.lines) << output;
  }
}

constexpr int32_t kNestX = 1500;

// A Scara nest on stage 8's flat course facing right (it opens for a player
// at or left of it), whose Scara neither runs nor waits: it blinks out where
// it emerged, out of the player's reach.
BossStageMap nestMap() {
  return flatCourseWith({.type = kGmEneScaraNestType, .x = kNestX, .y = kZ1FloorY, .param = {0, 0, 0, 0}});
}

// The nest idles, opens for the player standing behind it and closes, each
// motion with its own material animation from its start, played on.
TEST_F(BossStageRun, AScaraNestsMaterialAnimationFollowsItsOpeningAndClosing) {
  const std::string motions = stageSlotPath(8, kGmEneScaraMotionSlot);
  const std::string mats = stageSlotPath(8, kGmEneScaraMatSlot);
  ASSERT_FALSE(motions.empty());
  ASSERT_FALSE(mats.empty());
  // Emerging 10 frames, idle loops over 40, opening 20, closing 30, the run
  // 20; each material animation runs 24 frames.
  bossStageWrite(cwd.path(), 8, nestMap(), bossArchive(bossModelArchive({}), {}),
                 {{motions, clipArchive({10, 10, 40, 40, 20, 20, 30, 30, 20})},
                  {mats, matAnimArchive(std::vector<float>(6, 24.0f))}});
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) { pad.toward(p->obj.pos.x, float(kNestX) - 100.0f, 8.0f); };
  // Motions 2 to 7 (idle, opening, closing, left and right) show the
  // material animation two below them.
  gBossWatch = matWatch(kGmEneScaraNestType, {-1, -1, 0, 1, 2, 3, 4, 5});
  gBossTrace = matTrace(kGmEneScaraNestType);
  const std::string closed = "motion 7 played its material animation on";
  ASSERT_EQ(run(8, closed, 300, 3000), 0) << events() << output;
  EXPECT_EQ(matEvents(), (std::vector<std::string>{"motion 3 shows material animation 1 from its start",
                                                   "motion 3 played its material animation on",
                                                   "motion 5 shows material animation 3 from its start",
                                                   "motion 5 played its material animation on",
                                                   "motion 7 shows material animation 5 from its start", closed}))
      << events() << output;
}

// ---- the final zone's race (stage 16) ----

constexpr int kRaceFloorRow = 14;
constexpr int32_t kRaceFloorY = kRaceFloorRow * 64;
constexpr int32_t kRaceCtrlX = 1400;
constexpr int32_t kRaceMarkX = 7400;
constexpr int32_t kRaceStopX = kRaceMarkX + 300;
// The stop mark's x and the crushing door's, 64 short of it (the watch
// reads them).
int32_t gRaceStopX = kRaceStopX;
int32_t gRaceDoorX = kRaceStopX - 64;

// A long flat run: the start, the race controller with its trigger box (x
// from the controller to 200 past it, y from 40 above the floor down 64) and
// its waypoints, the race mark and, 300 past it (or at `stopX`), the stop
// mark. Between them the crushing door's frame hangs over the run, low
// enough for the closed door to reach the floor; its timer waits for the
// race's signal. With `plainTimerX` an ordinary shutter timer stands there.
BossStageMap raceMap(int32_t stopX = kRaceStopX, int32_t plainTimerX = 0) {
  gRaceStopX = stopX;
  gRaceDoorX = stopX - 64;
  BossStageMap m;
  m.w = 144;
  m.solids.push_back({0, kRaceFloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 700, .y = kRaceFloorY, .flags = 0x8000},
      {.type = uint16_t(kGmRaceCtrlRaceType), .x = kRaceCtrlX, .y = kRaceFloorY - 40, .param = {0, 40, 200, 5}},
      {.type = uint16_t(kGmGmkRouteAType), .x = kRaceMarkX, .y = kRaceFloorY},
      {.type = uint16_t(kGmGmkRouteBType), .x = stopX, .y = kRaceFloorY},
      {.type = kGmGmkShutterTimer2Type, .x = gRaceDoorX - 64, .y = kRaceFloorY - 32},
      {.type = kGmGmkShutterBase2Type, .x = gRaceDoorX, .y = kRaceFloorY - 96},
  };
  if (plainTimerX) m.objects.push_back({.type = kGmGmkShutterTimerType, .x = plainTimerX, .y = kRaceFloorY - 32});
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

// Where the lead stands once the race is won, from the stop mark: braked
// to a halt at it (by its braking distance on the ground it may run up to
// a few dozen units on), or, too fast to stop there, held by the view's
// right bound, which the won race sets 128 past it.
std::string raceStandsWhere(const GM_PLY_WORK* p) {
  const float d = p->obj.pos.x - float(gRaceStopX);
  if (!gmPlyOnGround(p)) return "in the air";
  if (d < 0.0f) return "short of the stop mark";
  if (d <= 48.0f) return "at the stop mark";
  if (d <= 128.0f) return "against the view's bound past the stop mark";
  return "beyond the view's bound";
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
      // (Each run is a child of its own: the flag starts clear in each.)
      static bool stood = false;
      if (a == 23 && !stood) {
        stood = true;
        gBossEvents.push_back("  the lead stands " + std::to_string(p->obj.pos.x - float(gRaceStopX)) +
                              " past the stop mark");
        bossRecord("the lead stands " + raceStandsWhere(p));
      }
      if (a >= 16) bossRecordOnce("race action " + std::to_string(a));
      if (r && r->state == kGmRivalStFinish && r->motion == 37) bossRecordOnce("the rival hit the door");
      // Against the door: within its half width (32) and the lead's.
      const bool atDoor = std::fabs(p->obj.pos.x - float(gRaceDoorX)) < 56.0f;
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
// and, released, outruns it to the mark, dashing at 12.4 a frame: brought to
// a halt past the door, which closes on the rival; the act clears and the
// results lead on. Its braking starts once it is on the ground and can stop
// by the stop mark: 1 000 past the race mark it halts there; 300 past it,
// landing 260 short of it, it would need some 400 to stop and is held by the
// view's bound.
TEST_F(RaceRun, WonByOutrunningTheRivalTheDoorStopsItAndTheActClears) {
  gRaceDash = true;
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  const struct {
    int32_t stopX;
    const char* stands;
  } cases[] = {{kRaceStopX, "against the view's bound past the stop mark"}, {kRaceMarkX + 1000, "at the stop mark"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopX);
    std::filesystem::remove(cwd.path() + "/ky_game_save.dat");
    bossStageWrite(cwd.path(), 16, raceMap(c.stopX), {});
    ASSERT_EQ(run(16, next, 120), 0) << events() << output;
    EXPECT_EQ(milestones(), started({"the lead passed the mark", "race action 22", "the rival passed the mark",
                                     "the rival hit the door", std::string("the lead stands ") + c.stands,
                                     "race action 23", "act cleared", "result screen started", next}))
        << events() << output;
    EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
  }
}

// Plain running loses: the rival passes the mark first and paces the lead,
// the door closes in front of the lead, whose run ends against it; the act
// starts again. With the stop mark 1 300 past the race mark the door's timer
// and frame come into view only after the race has given its signal, and an
// ordinary shutter timer just past the mark, in view and not yet passed when
// the signal comes, starts on it too; the door closes all the same (else the
// lead would stand against the scroll limit, held, until the time limit).
TEST_F(RaceRun, LostTheDoorClosesInFrontOfTheLeadAndTheActStartsAgain) {
  gRaceDash = false;
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  const struct {
    int32_t stopX, plainTimerX;
  } cases[] = {{kRaceStopX, 0}, {kRaceMarkX + 1300, 0}, {kRaceMarkX + 1300, kRaceMarkX + 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stopX) + " " + std::to_string(c.plainTimerX));
    // Each run starts with full lives: the last run's lost life is in the save.
    std::filesystem::remove(cwd.path() + "/ky_game_save.dat");
    bossStageWrite(cwd.path(), 16, raceMap(c.stopX, c.plainTimerX), {});
    ASSERT_EQ(run(16, again, 120, 20000), 0) << events() << output;
    EXPECT_EQ(milestones(), started({"the rival passed the mark", "race action 20", "the lead passed the mark",
                                     "race action 21", "the lead died at the door", again}))
        << events() << output;
  }
}

// ---- the partner beside the lead ----

// Where the partner leaves play: its death, a flight back into the view
// (state 44) and a fall below the floor the two stand on.
void partnerWatch(float floorY) {
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  if (!q) return;
  if (q->state == 23) bossRecordOnce("the partner died");
  if (q->state == 44) bossRecordOnce("the partner flew back");
  if (q->obj.pos.y > floorY) bossRecordOnce("the partner fell below the floor");
}

// The computer's partner, left behind when the lead walks into the race's
// trigger, is gathered: it flies in to the lead (the flight turns its map
// collision off) and drops onto the floor beside it (the arrival turns it
// on again), and stays in play up to the race's start.
TEST_F(BossStageRun, PartnerGatheredForTheRaceLandsBesideTheLead) {
  bossStageWrite(cwd.path(), 16, raceMap(), {});
  gRaceDash = false;
  gBossPlay = racePlay;
  gBossWatch = [] {
    partnerWatch(float(kRaceFloorY));
    const GM_PLY_WORK* q = gmPlyOfSlot(1);
    if (q && q->state == 32) bossRecordOnce("the partner flies to the lead");
    if (raceAction() == 19) bossRecordOnce("race action 19");
  };
  gBossTrace = [] {
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const GM_PLY_WORK* q = gmPlyOfSlot(1);
    char t[160];
    std::snprintf(t, sizeof t, "lead %.0f,%.0f state %d | partner %.0f,%.0f state %d", double(p->obj.pos.x),
                  double(p->obj.pos.y), int(p->state), q ? double(q->obj.pos.x) : 0.0, q ? double(q->obj.pos.y) : 0.0,
                  q ? int(q->state) : -1);
    return std::string(t);
  };
  ASSERT_EQ(run(16, "race action 19", 120, 3000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 16 start",
                                         "the partner flies to the lead", "race action 19"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// The computer's partner beside the lead in the zone 1 arena stays inside
// the view the objects live in, so it is never counted off screen and never
// flown back, for 2 000 frames of the fight played by pad in the arena.
TEST_F(BossStageRun, PartnerBesideTheLeadInTheZoneOneArenaIsNeverFlownBack) {
  bossStageWrite(cwd.path(), 3, zone1Map(), bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
  gBossPlay = z1Play;
  gBossWatch = [] {
    static int32_t inArena = 0;
    partnerWatch(float(kZ1FloorY));
    const GM_PLY_WORK* q = gmPlyOfSlot(1);
    if (q && q->state == 32) bossRecordOnce("the partner flies to the lead");
    if (z1State() < 21) return;
    bossRecordOnce("in the arena");
    if (++inArena == 2000) bossRecord("2000 frames in the arena");
  };
  gBossTrace = z1Trace;
  ASSERT_EQ(run(3, "2000 frames in the arena", 240, 6000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 3 start", "in the arena",
                                         "2000 frames in the arena"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// ---- zone 3 (stage 11) ----

// The way in, the gate falling behind the player, the opening over the pit
// and the first phase, in which a jump from the floor or the blocks lands on
// the core while its shell is open. The body rides on the top of the base
// and the core on the body's shoulders (their seats in the archive), so a
// player on the two blocks that keep it above the sink line can jump onto
// the core, and a swing brings it down over the column it strikes.
TEST_F(BossStageRun, ZoneThreeBossOpensOverThePitAndItsCoreIsHitByAJump) {
  bossStageWrite(cwd.path(), 11, zone3Map(), bosstest::zone3Archive(30.0f, 10.0f));
  gBossPlay = z3Play;
  gBossWatch = [] {
    static int32_t lastState = -1, lastPlayer = -1;
    const int32_t s = z3State();
    if (s == 12 || s == 22) bossRecordOnce("boss state " + std::to_string(s));
    if (s == 34 && lastState != 34) bossRecord("core hit, " + std::to_string(gmBossZone3(z3Ctrl())->hitsLeft) + " left");
    lastState = s;
    // Hurt (22) and down (23), for a failure to show where.
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (p->state != lastPlayer && (p->state == 22 || p->state == 23))
      gBossEvents.push_back("  player " + std::string(p->state == 22 ? "hurt: " : "down: ") + z3Trace() + z3Near(p));
    lastPlayer = p->state;
  };
  gBossTrace = z3Trace;
  const std::string hit = "core hit, 6 left";
  ASSERT_EQ(run(11, hit, 300), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 11 start",
                                         "boss state 12",
                                         "boss state 22",
                                         hit};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// The whole fight by pad. The first phase: seven core hits from the stacks,
// clear of falling blocks and above the sink line. The transition: blocks
// rain while the machine rises, the arena is lifted and the players must
// reach the ledges 2 240 above the controller: from the stack by the left
// ledge a jump, the co-operative lift at its top and the partner's flaps.
// The final phase on the ledge: clear of the stomps until one comes down
// sideways beside the lead, the co-operative spin ball rolled into its back
// stuns the machine, a jump onto the core ends it; then over the shaft to
// the capsule, hanging from the partner again. All in the first life: a
// life lost fails the run. The blocks' columns and kinds and the bombs'
// shards follow the game's random numbers, so the fight is played from a
// few seeds of the generator (each run's child starts from the one set
// here); among them those on which the plan once lost a life.
class ZoneThreeBossByPad : public BossStageRun, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ZoneThreeBossByPad, IsClimbedToAndBeatenInTheFirstLife) {
  bossStageWrite(cwd.path(), 11, zone3Map(), bosstest::zone3Archive(30.0f, 10.0f));
  gBossPlay = z3Play;
  gBossWatch = [] {
    static int32_t lastState = -1, lastPlayer = -1;
    const int32_t s = z3State();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (s != lastState) {
      if (s != 24 && s != 27) gBossEvents.push_back("  state " + std::to_string(s) + ": " + z3Trace());
      const char* mark = s == 22 && lastState == 12 ? "first phase"
                         : s == 13                  ? "transition"
                         : s == 19                  ? "climbed to the ledge"
                         : s == 21                  ? "final phase"
                         : s == 36                  ? "core hit in the stun"
                         : s == 41                  ? "way on open"
                                                    : nullptr;
      if (mark) bossRecord(mark);
      if (s == 34) bossRecord("core hit, " + std::to_string(gmBossZone3(z3Ctrl())->hitsLeft) + " left");
      if (s == 35) bossRecord(p->state >= 52 && p->state <= 57 ? "base struck by the spin ball" : "base struck");
    }
    lastState = s;
    if (p->state != lastPlayer && (p->state == 22 || p->state == 23))
      gBossEvents.push_back("  player " + std::string(p->state == 22 ? "hurt: " : "down: ") + z3Trace() + z3Near(p));
    lastPlayer = p->state;
    // While the machine stands between stomps, a base left sideways by the
    // last one takes hits from its back: its damage box is on.
    if (GM_OBJ_WORK* base = s == 32 ? gmBossZone3Child(z3Ctrl(), kZ3Base) : nullptr) {
      const uint16_t a = base->angle[1];
      const bool sideways = (a >= 0xB000 && a <= 0xD000) || (a >= 0x3000 && a <= 0x5000);
      if (sideways && !(gmStageObj(base)->box[0].flags & kGmHitActive))
        bossRecordOnce("the sideways base standing between stomps takes no hit");
    }
  };
  gBossTrace = z3Trace;
  const uint32_t kept = kyRandSeed();
  kySrand(GetParam());
  const int code = run(11, "act cleared", 240);
  kySrand(kept);
  ASSERT_EQ(code, 0) << events() << output;
  EXPECT_FALSE(saw("the sideways base standing between stomps takes no hit")) << events();
  const std::vector<std::string> want = {
      "scene 1 gsSysInitScene (from 0, exit code 0)", "scene 6 gmGameStart (from 1, exit code 5)",
      "stage 11 start",    "first phase",       "core hit, 6 left",
      "core hit, 5 left",  "core hit, 4 left",  "core hit, 3 left",
      "core hit, 2 left",  "core hit, 1 left",  "core hit, 0 left",
      "transition",        "climbed to the ledge", "final phase",
      "base struck by the spin ball", "core hit in the stun", "way on open",
      "act cleared",       "result screen started"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoneThreeBossByPad, ::testing::Values(1u, 7u, 22u, 25u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return "seed" + std::to_string(i.param); });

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

// The arena's bounds close the view round the fight, but the top one must
// not box the players in below the core: the lead, dropped onto the rings,
// jumps until it has risen to the core's height.
TEST_F(BossStageRun, FinalBossLeadJumpsFromTheRingsToTheCore) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  static float highest = 1e9f;
  highest = 1e9f;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    const gm::boss::CFinalBoss* b = finalBoss();
    if (!b && gmPlyOnGround(p)) pad.toward(p->obj.pos.x, float(kFinalSpringX), 4.0f);
    if (b && b->phase == gm::boss::kFinalPhaseAttack && gmPlyOnGround(p)) pad.jump();
  };
  gBossWatch = [] {
    const gm::boss::CFinalBoss* b = finalBoss();
    if (!b || b->phase != gm::boss::kFinalPhaseAttack) return;
    static int frames = 0;
    highest = std::min(highest, gmPlyOfSlot(0)->obj.pos.y);
    const GM_OBJ_WORK* core = b->PartObject(gm::boss::kFinalKeyCore);
    if (core && highest <= core->pos.y) bossRecordOnce("lead at the core's height");
    if (++frames == 300) gsAppCloseRequest();
  };
  gBossTrace = [] {
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const gm::boss::CFinalBoss* b = finalBoss();
    const GM_OBJ_WORK* core = b ? b->PartObject(gm::boss::kFinalKeyCore) : nullptr;
    char t[200];
    std::snprintf(t, sizeof t, "lead %.0f,%.0f state %d highest %.0f, core y %.0f, bounds top %d bottom %d",
                  double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), double(highest),
                  core ? double(core->pos.y) : -1.0, int(gmCameraBounds().top), int(gmCameraBounds().bottom));
    return std::string(t);
  };
  ASSERT_EQ(run(17, "", 120, 6000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 17 start",
                                         "lead at the core's height"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// A run's frame budget is one of play: a budget shorter than the boot (the
// system initialisation's loads and the stage's, whose frames grow with the
// machine's load) still plays the stage for that many frames, and the run
// says that it ended there.
TEST_F(BossStageRun, FrameBudgetCountsOnlyTheFramesOfPlay) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  ASSERT_EQ(run(17, "", 120, 60), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 17 start",
                                         "no end after 60 frames of play"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// ---- the final boss fought on the rings ----

// The ring a player stands in: the smallest whose circle holds it (none:
// null). Its gravity pulls the player out onto its segments, so a jump rises
// toward the ring's centre.
const gm::boss::CFinalRing* finalRingOf(const gm::boss::CFinalBoss& b, int32_t slot) {
  for (int32_t k = gm::boss::kFinalKeyRing4; k <= gm::boss::kFinalKeyRing6; ++k)
    if (const gm::boss::CFinalRing* r = b.Ring(k); r && r->object && gmBossFinalRingInside(r, slot)) return r;
  return nullptr;
}

// A world offset in the player's own frame, turned with its gravity: +x is
// where right on the pad walks it.
void finalLocal(const GM_PLY_WORK* p, float* x, float* y) { gmRotate2D(x, y, uint16_t(-int32_t(p->obj.moveAngle))); }

// An offset from the core in the body's own frame (which turns with the
// view).
void finalBodyFrame(const gm::boss::CFinalBoss& b, float* dx, float* dy) {
  if (const GM_OBJ_WORK* body = b.PartObject(gm::boss::kFinalKeyBody))
    gmRotate2D(dx, dy, uint16_t(-int32_t(body->angle[2])));
}
// The body's attack reaches a player just below the core (with room for the
// turn of the ring it stands on) ...
bool finalInAttack(const gm::boss::CFinalBoss& b, float dx, float dy) {
  finalBodyFrame(b, &dx, &dy);
  return std::fabs(dx) < 90.0f && dy > 50.0f && dy < 125.0f;
}
// ... so a jump from anywhere beneath the core rises into it.
bool finalUnderCore(const gm::boss::CFinalBoss& b, float dx, float dy) {
  finalBodyFrame(b, &dx, &dy);
  return std::fabs(dx) < 95.0f && dy > 25.0f;
}

// How far in from its segments a player stands on a ring (about).
constexpr float kFinalStandIn = 20.0f;

// A lit segment hurts a player within its half width along it and from a
// little outside its face to a jump's height inside; `margin` widens that.
bool finalInReach(const GM_OBJ_WORK* seg, const GM_VEC3& q, float margin) {
  float x = q.x - seg->pos.x, y = q.y - seg->pos.y;
  gmRotate2D(&x, &y, uint16_t(-int32_t(seg->angle[2])));
  return std::fabs(x) <= 66.0f + margin && y >= -72.0f - margin && y <= 24.0f + margin;
}

// Up the spring to the boss; in the fight from ring to ring inward, where
// the next ring comes within a jump, and on the inner ring to beside or
// above the core and a jump onto it. A lit segment (of any ring: the rings
// pass close) or the body's attack is never walked through nor landed on:
// the player waits for the rings' turn instead, steps off when one comes
// near, and in the air drifts to a safe landing.
void finalPlay(BossPad& pad, GM_PLY_WORK* p) {
  const gm::boss::CFinalBoss* b = finalBoss();
  if (!b) {
    if (gmPlyOnGround(p)) pad.toward(p->obj.pos.x, float(kFinalSpringX), 4.0f);
    return;
  }
  if (b->phase != gm::boss::kFinalPhaseAttack) return;
  const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
  if (!r) return;
  const float px = p->obj.pos.x, py = p->obj.pos.y;
  const GM_VEC3 c = r->object->pos;
  const GM_VEC3 k = gmBossFinalCorePlace(*b);
  const gm::boss::CFinalRing* inner = r->id != gm::boss::kFinalKeyRing4 ? b->Ring(r->id - 1) : nullptr;
  // The ring's circle in steps of about 20 units.
  const int32_t steps = int32_t(r->radius * 6.2831853f / 20.0f);
  auto point = [&](int32_t i) {
    const float a = float(((i % steps) + steps) % steps) * 6.2831853f / float(steps);
    return GM_VEC3{c.x + std::cos(a) * r->radius, c.y + std::sin(a) * r->radius, 0.0f};
  };
  // A lit or breaking segment hurts a player within its half width (and a
  // little more) of its middle; one whose warning has a while to run yet
  // is harmless for now.
  std::vector<const GM_OBJ_WORK*> lit, litOwn, litSoon;
  for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key) {
    const gm::boss::CFinalRing* ring = b->Ring(key);
    for (int32_t i = 0; ring && i < ring->segmentCount; ++i)
      if (const GM_OBJ_WORK* o = ring->SegmentObject(i);
          o && (o->word[0].u & (kGmBossFinalSegPattern | kGmBossFinalSegBreak))) {
        lit.push_back(o);
        if (ring == r) litOwn.push_back(o);
        const gm::boss::CFinalSegment* sg = ring->Segment(i);
        if (!sg || sg->state != 2 || sg->stage != 0 || sg->counter >= sg->warningTime - 40) litSoon.push_back(o);
      }
  }
  auto nearAny = [&](const std::vector<const GM_OBJ_WORK*>& segs, const GM_VEC3& q) {
    for (const GM_OBJ_WORK* o : segs)
      if (std::hypot(o->pos.x - q.x, o->pos.y - q.y) < 115.0f) return true;
    return finalInAttack(*b, q.x - k.x, q.y - k.y);
  };
  auto unsafe = [&](const GM_VEC3& q) { return nearAny(lit, q); };
  // From 5 hits left an inner ring is lit all round but for one segment in
  // four: a landing on it needs only to miss each lit segment's width, and
  // a lit segment of an inner ring passing above is no cause for a hop,
  // which would rise into it.
  const bool gaps = b->hitsLeft <= 5;
  auto landsHurt = [&](const GM_VEC3& q) {
    if (!gaps) return unsafe(q);
    for (const GM_OBJ_WORK* o : litSoon) {
      float x = q.x - o->pos.x, y = q.y - o->pos.y;
      if (std::hypot(x, y) > 200.0f) continue;
      gmRotate2D(&x, &y, uint16_t(-int32_t(o->angle[2])));
      if (std::fabs(x) <= 66.0f + 25.0f && y >= -110.0f && y <= 45.0f) return true;
    }
    // Well wide of the body's attack: the way there passes beside it too.
    float dx = q.x - k.x, dy = q.y - k.y;
    finalBodyFrame(*b, &dx, &dy);
    return std::fabs(dx) < 150.0f && dy > 0.0f && dy < 200.0f;
  };
  auto hopOff = [&](const GM_VEC3& q) { return gaps ? nearAny(litOwn, q) : true; };
  // The ring the lead last stood on. A jump into the inner ring goes on
  // for the core, but while that ring is lit nearly all round, one from
  // further out lands in its gap first.
  static int32_t stoodOn = -1;
  if (gmPlyOnGround(p)) stoodOn = r->id;
  const gm::boss::CFinalRing* r4 = b->Ring(gm::boss::kFinalKeyRing4);
  int32_t innerLit = 0;
  for (int32_t i = 0; r4 && i < r4->segmentCount; ++i)
    if (const GM_OBJ_WORK* o = r4->SegmentObject(i); o && (o->word[0].u & kGmBossFinalSegPattern)) ++innerLit;
  const bool innerBarred = r4 && innerLit * 2 > r4->segmentCount;
  if (!gmPlyOnGround(p)) {
    float lx = 0.0f, ly = 0.0f;
    if (r->id == gm::boss::kFinalKeyRing4 && (stoodOn == gm::boss::kFinalKeyRing4 || !innerBarred)) {
      lx = k.x - px;
      ly = k.y - py;
    } else {
      // It lands on the circle nearest it.
      const gm::boss::CFinalRing* to = r;
      auto off = [&](const gm::boss::CFinalRing* ring) {
        return std::fabs(std::hypot(px - ring->object->pos.x, py - ring->object->pos.y) - ring->radius);
      };
      for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key)
        if (const gm::boss::CFinalRing* ring = b->Ring(key); ring && ring->object && off(ring) < off(to)) to = ring;
      const GM_VEC3 tc = to->object->pos;
      const float a = std::atan2(py - tc.y, px - tc.x);
      auto onTo = [&](int32_t n) {
        const float t = a + float(n) * 20.0f / to->radius;
        return GM_VEC3{tc.x + std::cos(t) * to->radius, tc.y + std::sin(t) * to->radius, 0.0f};
      };
      if (!landsHurt(onTo(0))) return;
      for (int32_t n = 1; n < 20; ++n) {
        const GM_VEC3 q = !landsHurt(onTo(n)) ? onTo(n) : onTo(-n);
        if (!landsHurt(q)) {
          lx = q.x - px;
          ly = q.y - py;
          break;
        }
      }
    }
    finalLocal(p, &lx, &ly);
    if (lx > 8.0f) pad.hold(kPlPadRight);
    else if (lx < -8.0f) pad.hold(kPlPadLeft);
    return;
  }
  // Where to jump from: on an outer ring, where the next ring in comes
  // within a jump and the landing on it is safe; on the inner ring, beside
  // or above the core within a jump of it.
  auto jumpFrom = [&](const GM_VEC3& q) {
    if (!inner) return std::hypot(q.x - k.x, q.y - k.y) < 150.0f && !finalUnderCore(*b, q.x - k.x, q.y - k.y);
    const GM_VEC3 ic = inner->object->pos;
    const float d = std::hypot(q.x - ic.x, q.y - ic.y);
    if (d - inner->radius > 60.0f || d <= 0.0f) return false;
    return !landsHurt(GM_VEC3{ic.x + (q.x - ic.x) / d * inner->radius, ic.y + (q.y - ic.y) / d * inner->radius, 0.0f});
  };
  const GM_VEC3 here{px, py, 0.0f};
  if (gaps && (litOwn.size() * 2 > size_t(r->segmentCount) || !inner || (innerBarred && !litOwn.empty()))) {
    // On a ring lit but for gaps, on the inner ring, or on any ring with lit
    // segments while the inner ring is lit nearly all round: keep to the nearest
    // spot (a segment's middle or between two) a whole segment from every
    // lit one (when rows take turns, the next row's warning leaves time to
    // walk there) until the next ring in, or the core, comes within a jump.
    std::vector<GM_VEC3> hot, spots;
    for (int32_t i = 0; i < r->segmentCount; ++i) {
      const GM_OBJ_WORK* o = r->SegmentObject(i);
      const GM_OBJ_WORK* o2 = r->SegmentObject((i + 1) % r->segmentCount);
      if (!o || !o2) continue;
      if (o->word[0].u & kGmBossFinalSegPattern) hot.push_back(o->pos);
      spots.push_back(o->pos);
      spots.push_back(GM_VEC3{(o->pos.x + o2->pos.x) / 2.0f, (o->pos.y + o2->pos.y) / 2.0f, 0.0f});
    }
    const float spacing = 6.2831853f * r->radius / float(r->segmentCount);
    // Where a player stands on a spot: a little in from the segments.
    auto stand = [&](const GM_VEC3& q) {
      const float d = std::hypot(q.x - c.x, q.y - c.y), f = d > 0.0f ? kFinalStandIn / d : 0.0f;
      return GM_VEC3{q.x + (c.x - q.x) * f, q.y + (c.y - q.y) * f, 0.0f};
    };
    // A segment of the next ring in that hurts now or soon: where the
    // rings come near, its reach passes just inside where a lead stands
    // (measured round that ring, with room for its turn).
    auto otherHurts = [&](const GM_VEC3& at, float margin) {
      if (!inner) return false;
      const GM_VEC3 ic = inner->object->pos;
      const float out = std::hypot(at.x - ic.x, at.y - ic.y) - inner->radius;
      if (out > 36.0f + margin) return false;
      const float a = std::atan2(at.y - ic.y, at.x - ic.x);
      for (int32_t i = 0; i < inner->segmentCount; ++i) {
        const GM_OBJ_WORK* o = inner->SegmentObject(i);
        if (!o || std::find(litSoon.begin(), litSoon.end(), o) == litSoon.end()) continue;
        const float turn = std::remainder(std::atan2(o->pos.y - ic.y, o->pos.x - ic.x) - a, 6.2831853f);
        if (std::fabs(turn) * inner->radius <= 96.0f + margin) return true;
      }
      return false;
    };
    auto clearSpot = [&](const GM_VEC3& q, bool others) {
      for (const GM_VEC3& h : hot)
        if (std::hypot(h.x - q.x, h.y - q.y) < 0.95f * spacing) return false;
      return !others || !otherHurts(stand(q), 12.0f);
    };
    // The walk round the ring to a spot passes no segment that hurts or
    // will before the lead is past.
    auto passable = [&](const GM_VEC3& q) {
      const float a0 = std::atan2(py - c.y, px - c.x);
      const float turn = std::remainder(std::atan2(q.y - c.y, q.x - c.x) - a0, 6.2831853f);
      const int32_t n = int32_t(std::fabs(turn) * r->radius / 10.0f);
      for (int32_t i = 1; i < n; ++i) {
        const float a = a0 + turn * float(i) / float(n);
        const GM_VEC3 on = stand(GM_VEC3{c.x + std::cos(a) * r->radius, c.y + std::sin(a) * r->radius, 0.0f});
        for (const GM_OBJ_WORK* o : litOwn) {
          const gm::boss::CFinalSegment* sg = r->Segment(int32_t(o->owner.id & 0xFF));
          const bool soon = !sg || sg->state != 2 || sg->stage != 0 || sg->counter >= sg->warningTime - 15;
          if (soon && finalInReach(o, on, 8.0f)) return false;
        }
        if (otherHurts(on, 4.0f)) return false;
      }
      return true;
    };
    // The nearest spot clear of this ring's lit segments. While the inner
    // ring is lit nearly all round, the nearest within reach, first clear
    // of every ring's and to jump from, then clear of every ring's, then of
    // this ring's; the lead keeps to the spot chosen last (when the rows
    // change over it goes one way and holds to it).
    static GM_VEC3 chosen{};
    const GM_VEC3* best = nullptr;
    auto cost = [&](const GM_VEC3& q) {
      const bool kept = innerBarred && std::hypot(q.x - chosen.x, q.y - chosen.y) < 20.0f;
      return std::hypot(q.x - px, q.y - py) - (kept ? 80.0f : 0.0f);
    };
    for (int32_t tier = innerBarred ? 0 : 3; tier < 4 && !best; ++tier) {
      for (const GM_VEC3& q : spots) {
        if (!clearSpot(q, tier < 2) || (tier < 3 && !passable(q)) || (tier == 0 && !jumpFrom(stand(q)))) continue;
        if (!best || cost(q) < cost(*best)) best = &q;
      }
    }
    if (best) chosen = *best;
    if (jumpFrom(here) && best && std::hypot(best->x - px, best->y - py) < 40.0f) {
      pad.jump();
      return;
    }
    if (!best) return;
    float lx = best->x - px, ly = best->y - py;
    finalLocal(p, &lx, &ly);
    // Where the lead's run would carry it; it brakes to stop on the spot.
    if (innerBarred) lx -= p->obj.groundSpeed * 12.0f;
    if (lx > 6.0f) pad.hold(kPlPadRight);
    else if (lx < -6.0f) pad.hold(kPlPadLeft);
    return;
  }
  const bool out = unsafe(here);
  // A lit segment come near on an outer ring: a hop inward is the quickest
  // way off it.
  if ((!out && jumpFrom(here)) || (out && inner && hopOff(here))) {
    pad.jump();
    return;
  }
  // Round the ring to the nearest point to jump from without passing what
  // hurts (a lit segment stays lit while its pattern lasts); with none, wait
  // for the rings' turn to bring one; off a hurting place by the nearer way.
  const int32_t at = int32_t(std::lround(std::atan2(py - c.y, px - c.x) / 6.2831853f * float(steps)));
  int32_t best = steps * 4, bestDir = 0;
  for (int32_t dir : {1, -1}) {
    for (int32_t n = 1; n < steps; ++n) {
      const GM_VEC3 q = point(at + dir * n);
      if (unsafe(q)) {
        if (out) continue;
        break;
      }
      if ((out || jumpFrom(q)) && n < best) {
        best = n;
        bestDir = dir;
      }
      if (out) break;
    }
  }
  if (bestDir == 0) return;
  const GM_VEC3 to = point(at + bestDir * 2);
  float lx = to.x - px, ly = to.y - py;
  finalLocal(p, &lx, &ly);
  pad.hold(lx > 0.0f ? kPlPadRight : kPlPadLeft);
}

// The hot segments (lit, of any ring) within reach of the lead: ring, index,
// whether its contact box is on, and the lead in the segment's own frame.
std::string finalNear() {
  const gm::boss::CFinalBoss* b = finalBoss();
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  std::string out;
  for (int32_t key = gm::boss::kFinalKeyRing4; b && key <= gm::boss::kFinalKeyRing6; ++key) {
    const gm::boss::CFinalRing* ring = b->Ring(key);
    for (int32_t i = 0; ring && i < ring->segmentCount; ++i) {
      const GM_OBJ_WORK* o = ring->SegmentObject(i);
      if (!o || !(o->word[0].u & (kGmBossFinalSegPattern | kGmBossFinalSegBreak))) continue;
      float x = p->obj.pos.x - o->pos.x, y = p->obj.pos.y - o->pos.y;
      if (std::hypot(x, y) > 200.0f) continue;
      gmRotate2D(&x, &y, uint16_t(-int32_t(o->angle[2])));
      const bool on = o->boxCount > 1 && (o->boxes[1].flags & kGmHitActive);
      char t[80];
      std::snprintf(t, sizeof t, " [ring %d seg %d%s at %+.0f,%+.0f]", int(key), int(i), on ? " on" : "", double(x),
                    double(y));
      out += t;
    }
  }
  return out;
}

// Where a point lies round a ring, counted in segments from segment 0 the
// way the indices run (the segments turn with the ring).
float finalRingSpot(const gm::boss::CFinalRing& r, const GM_VEC3& q) {
  const GM_OBJ_WORK* s0 = r.SegmentObject(0);
  const GM_OBJ_WORK* s1 = r.SegmentObject(1);
  if (!s0 || !s1 || !r.object) return -1.0f;
  const GM_VEC3 c = r.object->pos;
  auto turn = [&](const GM_VEC3& v) {
    return std::remainder(std::atan2(v.y - c.y, v.x - c.x) - std::atan2(s0->pos.y - c.y, s0->pos.x - c.x),
                          6.2831853f);
  };
  const float a = turn(s1->pos) < 0.0f ? -turn(q) : turn(q);
  float f = a / 6.2831853f * float(r.segmentCount);
  while (f < 0.0f) f += float(r.segmentCount);
  while (f >= float(r.segmentCount)) f -= float(r.segmentCount);
  return f;
}

std::string finalTrace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  const gm::boss::CFinalBoss* b = finalBoss();
  char t[300];
  const GM_VEC3 k = b ? gmBossFinalCorePlace(*b) : GM_VEC3{};
  const gm::boss::CFinalRing* r = b ? finalRingOf(*b, 0) : nullptr;
  std::snprintf(t, sizeof t,
                "lead %+.0f,%+.0f from the core, state %d ground %d rings %d, on ring %d | partner %+.0f,%+.0f state %d | "
                "phase %d hits left %d, at segment %.2f",
                double(p->obj.pos.x - k.x), double(p->obj.pos.y - k.y), int(p->state), int(gmPlyOnGround(p)),
                int(gmRingCount), r ? r->id : -1, q ? double(q->obj.pos.x - k.x) : 0.0,
                q ? double(q->obj.pos.y - k.y) : 0.0, q ? int(q->state) : -1, b ? b->phase : -1, b ? b->hitsLeft : -1,
                r ? double(finalRingSpot(*r, p->obj.pos)) : -1.0);
  std::string out = t;
  if (b) {
    float bx = p->obj.pos.x - k.x, by = p->obj.pos.y - k.y;
    finalBodyFrame(*b, &bx, &by);
    const GM_OBJ_WORK* body = b->PartObject(gm::boss::kFinalKeyBody);
    char u[120];
    std::snprintf(u, sizeof u, " body frame %+.0f,%+.0f angle %d", double(bx), double(by), body ? int(body->angle[2]) : -1);
    out += u;
  }
  for (int32_t key = gm::boss::kFinalKeyRing4; b && key <= gm::boss::kFinalKeyRing6; ++key)
    if (const gm::boss::CFinalRing* g = b->Ring(key); g && g->object) {
      char u[120];
      std::snprintf(u, sizeof u, " [R%d c %+.0f,%+.0f step %d d %.0f s0 %+.0f,%+.0f]", int(key), double(g->object->pos.x - k.x),
                    double(g->object->pos.y - k.y), int(g->orbitStep), double(g->orbitDistance),
                    g->SegmentObject(0) ? double(g->SegmentObject(0)->pos.x - g->object->pos.x) : 0.0,
                    g->SegmentObject(0) ? double(g->SegmentObject(0)->pos.y - g->object->pos.y) : 0.0);
      out += u;
    }
  return out;
}

// ---- what the rings do with what stands on them ----

void finalLatePlay(BossPad& pad, GM_PLY_WORK* p);
void finalViewWatch();

// The fight by pad until the first hit (7 left, where every third segment
// of the outer ring lights up); from then on, on the outer ring, a walk
// round it into what is lit: right, or with `low` to the lit segment
// lowest on the ring (so the lead is hurt standing upright). `stop`: the
// walk ends.
void finalWalkIntoTheLit(BossPad& pad, GM_PLY_WORK* p, bool stop, bool low = false) {
  const gm::boss::CFinalBoss* b = finalBoss();
  if (!b || b->hitsLeft > 7) return finalLatePlay(pad, p);
  const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
  if (b->phase != gm::boss::kFinalPhaseAttack || stop || !r || r->id != gm::boss::kFinalKeyRing6 || !gmPlyOnGround(p))
    return;
  if (!low) return pad.hold(kPlPadRight);
  const GM_OBJ_WORK* lowest = nullptr;
  for (int32_t i = 0; i < r->segmentCount; ++i)
    if (const GM_OBJ_WORK* o = r->SegmentObject(i);
        o && (o->word[0].u & kGmBossFinalSegPattern) && (!lowest || o->pos.y > lowest->pos.y))
      lowest = o;
  if (!lowest) return;
  float lx = lowest->pos.x - p->obj.pos.x, ly = lowest->pos.y - p->obj.pos.y;
  finalLocal(p, &lx, &ly);
  pad.hold(lx > 0.0f ? kPlPadRight : kPlPadLeft);
}

// Rings a player loses on the rings fall toward the segments it stood on
// and stay there within its reach. The fight is played by pad to its first
// hit (7 left): the lead walks round the outer ring until a lit segment
// hurts it. Every ring it lost is followed until it vanishes; none may leave
// the outer ring's circle through its segments (more than a ring's half
// size beyond the segments' face). With the view running away from the lead
// at the rings' roll they were culled in the frame they were lost.
TEST_F(BossStageRun, FinalBossRingsLostOnTheOuterRingStayOnItsSegments) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  static bool hurt = false;
  static int32_t followed = 0;
  static float furthest = 0.0f;
  hurt = false;
  followed = 0;
  furthest = -1e9f;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) { finalWalkIntoTheLit(pad, p, hurt, true); };
  gBossWatch = [] {
    finalViewWatch();
    const gm::boss::CFinalBoss* b = finalBoss();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (!b || b->phase != gm::boss::kFinalPhaseAttack || !gmRingWork) return;
    const gm::boss::CFinalRing* r = b->Ring(gm::boss::kFinalKeyRing6);
    if (!r || !r->object) return;
    if (!hurt) {
      if (p->state != 22 || !gmRingWork->lost.first) return;
      hurt = true;
      const bool high = p->obj.pos.y < r->object->pos.y - r->radius * 0.5f;
      bossRecord(finalRingOf(*b, 0) != r ? "lead hurt off the outer ring"
                 : high                  ? "lead hurt high on the outer ring"
                                         : "lead hurt low on the outer ring");
      char v[160];
      std::snprintf(v, sizeof v, "  lead at %.0f,%.0f, the view's top left at %.0f,%.0f (lead outside it: %d)",
                    double(p->obj.pos.x), double(p->obj.pos.y), double(gmScrollOriginX()), double(gmScrollOriginY()),
                    gmViewIsOutside(p->obj.pos.x, p->obj.pos.y, 0, 0, 0, 0, 0));
      gBossEvents.push_back(v);
    }
    int32_t alive = 0;
    for (const GM_RING* g = gmRingWork->lost.first; g; g = g->newer, ++alive)
      furthest = std::max(furthest, std::hypot(g->pos.x - r->object->pos.x, g->pos.y - r->object->pos.y) - r->radius);
    if (alive > 0 && ++followed < 400) return;
    char t[80];
    std::snprintf(t, sizeof t, "a lost ring was %.0f beyond the outer ring's circle", double(furthest));
    // Gone early, they were caught back (a lost ring can be caught from
    // its 40th frame or so) or left the view.
    bossRecord(followed < 40 ? "the lost rings were gone within " + std::to_string(followed) + " frames"
               : furthest <= 12.0f ? "the lost rings stayed on the segments"
                                   : std::string(t));
    gsAppCloseRequest();
  };
  gBossTrace = [] {
    std::string t = finalTrace();
    const gm::boss::CFinalBoss* b = finalBoss();
    const gm::boss::CFinalRing* r = b ? b->Ring(gm::boss::kFinalKeyRing6) : nullptr;
    if (gmRingWork && r && r->object)
      for (const GM_RING* g = gmRingWork->lost.first; g; g = g->newer) {
        char u[60];
        std::snprintf(u, sizeof u, " (lost ring %+.0f)",
                      double(std::hypot(g->pos.x - r->object->pos.x, g->pos.y - r->object->pos.y) - r->radius));
        t += u;
      }
    return t;
  };
  ASSERT_EQ(run(17, "", 240, 20000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 17 start",
                                         "lead hurt low on the outer ring", "the lost rings stayed on the segments"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// Where a point lies round a ring, as a length along its circle from
// segment 0 (it turns with the segments).
float finalRingArc(const gm::boss::CFinalRing& r, const GM_VEC3& q) {
  return finalRingSpot(r, q) * 6.2831853f * r.radius / float(r.segmentCount);
}

// The ring carries what stands on it along with its orbit and its spin:
// the lead walks round the outer ring to near its top, where it stands
// upside down, and stops; from then on it stays where it stood on the
// segments (a little more than a rounding's worth of slide a frame is a
// fault), while the ring goes on turning under the view.
TEST_F(BossStageRun, FinalBossLeadStandingNearTheTopOfTheOuterRingStaysPut) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  static bool stopped = false;
  static float worst = 0.0f, last = 0.0f;
  static int32_t frames = 0;
  stopped = false;
  worst = last = 0.0f;
  frames = 0;
  // Near the top: within 45 degrees of straight above the ring's centre.
  auto nearTop = [](const gm::boss::CFinalRing& r, const GM_PLY_WORK* p, float slope) {
    const float dx = p->obj.pos.x - r.object->pos.x, dy = p->obj.pos.y - r.object->pos.y;
    return dy < 0.0f && std::fabs(dx) < -dy * slope;
  };
  static std::function<bool(const gm::boss::CFinalRing&, const GM_PLY_WORK*, float)> top;
  top = nearTop;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    const gm::boss::CFinalBoss* b = finalBoss();
    if (!b) {
      if (gmPlyOnGround(p)) pad.toward(p->obj.pos.x, float(kFinalSpringX), 4.0f);
      return;
    }
    if (b->phase != gm::boss::kFinalPhaseAttack || stopped) return;
    const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
    if (!r || r->id != gm::boss::kFinalKeyRing6 || !gmPlyOnGround(p)) return;
    // Round the ring until within 20 degrees of its top, then hands off.
    if (top(*r, p, 0.36f)) stopped = true;
    else pad.hold(kPlPadRight);
  };
  gBossWatch = [] {
    const gm::boss::CFinalBoss* b = finalBoss();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (!b || !stopped || b->phase != gm::boss::kFinalPhaseAttack) return;
    const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
    // Standing: on the outer ring's ground near its top, not running.
    if (!r || r->id != gm::boss::kFinalKeyRing6 || !gmPlyOnGround(p) || std::fabs(p->obj.groundSpeed) > 0.01f ||
        !top(*r, p, 1.0f)) {
      if (frames > 0) bossRecordOnce("the lead left its place");
      return;
    }
    const float arc = finalRingArc(*r, p->obj.pos);
    if (frames > 0) {
      const float round = 6.2831853f * r->radius;
      worst = std::max(worst, std::fabs(std::remainder(arc - last, round)));
    }
    last = arc;
    if (++frames == 120) {
      char t[80];
      std::snprintf(t, sizeof t, "%.2f", double(worst));
      bossRecord(worst <= 0.25f ? "the lead stayed put" : std::string("the lead slid up to ") + t + " a frame");
      gsAppCloseRequest();
    }
  };
  gBossTrace = finalTrace;
  ASSERT_EQ(run(17, "", 180, 9000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 17 start",
                                         "the lead stayed put"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// What reaches the lead where it stands: a lit segment whose contact is on
// (the segment's own test: within its half size along it, from a little
// below its face to a jump's height above, with a few units for the frame
// the hurt takes to show), the body's attack below the core, or nothing.
std::string finalWhatReaches(const gm::boss::CFinalBoss& b, const GM_PLY_WORK* p) {
  for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key) {
    const gm::boss::CFinalRing* ring = b.Ring(key);
    for (int32_t i = 0; ring && i < ring->segmentCount; ++i) {
      const gm::boss::CFinalSegment* sg = ring->Segment(i);
      const GM_OBJ_WORK* o = ring->SegmentObject(i);
      if (!sg || !o || !(o->word[0].u & kGmBossFinalSegPattern) || sg->state != 2 || sg->stage != 1) continue;
      float x = p->obj.pos.x - o->pos.x, y = p->obj.pos.y - o->pos.y;
      gmRotate2D(&x, &y, uint16_t(-int32_t(o->angle[2])));
      if (std::fabs(x) <= sg->size / 2.0f + 16.0f && y >= -80.0f && y <= 32.0f) return "a lit segment";
    }
  }
  const GM_VEC3 k = gmBossFinalCorePlace(b);
  float dx = p->obj.pos.x - k.x, dy = p->obj.pos.y - k.y;
  finalBodyFrame(b, &dx, &dy);
  if (std::fabs(dx) <= 90.0f && dy >= 50.0f && dy <= 125.0f) return "the body's attack";
  return "nothing the boss does";
}

// The boss wins a life: the fight is played by pad to its first hit, then
// the lead walks on round the outer ring into its lit segments. The first
// one takes its rings; the lost rings stay on the segments, where the walk
// may catch some back, so it may be hurt again before one takes its life
// (what reached it is read where it went down), and the act starts again
// with a life fewer.
TEST_F(BossStageRun, FinalBossLeadWalkingIntoTheLitSegmentsLosesALife) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  static int32_t lives = -1, lastState = -1;
  static bool down = false;
  lives = lastState = -1;
  down = false;
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) { finalWalkIntoTheLit(pad, p, down); };
  gBossWatch = [] {
    finalViewWatch();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    const gm::boss::CFinalBoss* b = finalBoss();
    if (lives < 0) lives = gmMainState.lives;
    if (down) {
      // Back in play after the restart.
      if (!b && p->state != 23 && gmPlyOnGround(p)) {
        bossRecord(gmMainState.lives == lives - 1 ? std::string("one life fewer")
                                                  : "lives " + std::to_string(lives) + " then " + std::to_string(gmMainState.lives));
        gsAppCloseRequest();
      }
      return;
    }
    if (b && p->state != lastState && (p->state == 22 || p->state == 23)) {
      const std::string what = finalWhatReaches(*b, p);
      if (p->state == 22) bossRecordOnce("lead hurt by " + what + ", " + std::to_string(b->hitsLeft) + " left");
      if (p->state == 23) {
        bossRecord("lead lost a life to " + what);
        down = true;
      }
    }
    lastState = p->state;
  };
  gBossTrace = finalTrace;
  ASSERT_EQ(run(17, "", 240, 24000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 17 start",
                                         "lead hurt by a lit segment, 7 left",
                                         "lead lost a life to a lit segment",
                                         "scene 6 gmGameStart (from 6, exit code 1)",
                                         "stage 17 start",
                                         "one life fewer"};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// ---- the final boss's last hits: the shield, the sequences, the end ----

// From 3 hits left each attack cycle raises a shield round the core, and
// only the pair's co-operative spin ball breaks it.
bool finalShieldRaised(const gm::boss::CFinalBoss& b) {
  return (b.Requests(gm::boss::kFinalKeyCore) & (kGmBossFinalCoreShieldReq | kGmBossFinalCoreShieldUp)) != 0;
}
bool finalPaired(const GM_PLY_WORK* p) { return (p->mode & kGmPlyMdCoopHold) != 0; }

// The pair forms only with a partner in play and no pairing's cooldown
// running.
bool finalPartnerReady(const GM_PLY_WORK* p) {
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  if (!q) return false;
  for (int32_t s : {23, 24, 31, 32, 33, 73})
    if (q->state == s) return false;
  return p->carryFlightTimer == 0.0f && p->linkCooldown == 0.0f && q->linkCooldown == 0.0f;
}

// From 3 hits left the patterns stay lit: ring 6 every third segment, ring 5
// the segments its first cycle did not break away (from 2 hits left in two
// rows that take turns, at 1 hit only lit ones are left), ring 4 at 1 hit in
// two rows. A segment that is lit (in its warning or active) or broken is
// one to keep off.
bool finalSegOff(const gm::boss::CFinalRing& r, int32_t i) {
  const GM_OBJ_WORK* o = r.SegmentObject(i);
  const gm::boss::CFinalSegment* sg = r.Segment(i);
  return !o || !sg || (o->word[0].u & (kGmBossFinalSegPattern | kGmBossFinalSegBreak)) || sg->state == 3;
}

// A place on a ring's circle to stand on: over the middle part of a segment
// that is neither lit nor broken, and clear of every lit segment of the
// other rings.
bool finalSpotSafe(const gm::boss::CFinalBoss& b, const gm::boss::CFinalRing& r, const GM_VEC3& q, float margin,
                   float clear = 110.0f) {
  // Where q lies round the ring, in segments (a broken segment has fallen
  // away, so its place is found by the turn of the ring, not by the
  // segments that are left).
  const float f = finalRingSpot(r, q);
  if (f < 0.0f) return false;
  const int32_t n = r.segmentCount;
  const int32_t i = int32_t(std::lround(f)) % n;
  const float half = 3.14159265f * r.radius / float(n);
  if (finalSegOff(r, i)) return false;
  // Near the segment's edge, the neighbour on that side must be whole and
  // dark too.
  const float side = f - std::round(f);
  if (std::fabs(side) * 2.0f * half > half - margin && finalSegOff(r, ((i + (side > 0.0f ? 1 : -1)) % n + n) % n))
    return false;
  for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key) {
    const gm::boss::CFinalRing* other = b.Ring(key);
    if (!other || other == &r) continue;
    for (int32_t k = 0; k < other->segmentCount; ++k)
      if (const GM_OBJ_WORK* o = other->SegmentObject(k);
          o && (o->word[0].u & kGmBossFinalSegPattern) && std::hypot(o->pos.x - q.x, o->pos.y - q.y) < clear)
        return false;
  }
  return true;
}

// How far a jump from q (it rises toward the centre of the ring it stands
// on) travels to the circle of `to`, and where it meets it; 1e9 when it
// misses the circle.
float finalJumpTo(const GM_VEC3& q, const GM_VEC3& centre, const gm::boss::CFinalRing& to, GM_VEC3* at) {
  float ux = centre.x - q.x, uy = centre.y - q.y;
  const float len = std::hypot(ux, uy);
  if (len <= 0.0f) return 1e9f;
  ux /= len;
  uy /= len;
  const GM_VEC3 c = to.object->pos;
  const float bx = c.x - q.x, by = c.y - q.y;
  const float proj = ux * bx + uy * by;
  const float disc = proj * proj - (bx * bx + by * by - to.radius * to.radius);
  if (disc < 0.0f) return 1e9f;
  const float t = proj - std::sqrt(disc);
  if (t <= 0.0f) return 1e9f;
  *at = GM_VEC3{q.x + ux * t, q.y + uy * t, 0.0f};
  return t;
}

void finalWalkTo(BossPad& pad, const GM_PLY_WORK* p, const GM_VEC3& q, float near) {
  float lx = q.x - p->obj.pos.x, ly = q.y - p->obj.pos.y;
  finalLocal(p, &lx, &ly);
  if (lx > near) pad.hold(kPlPadRight);
  else if (lx < -near) pad.hold(kPlPadLeft);
}

constexpr float kFinalJumpReach = 95.0f;

// On an outer ring: along the segments that can be walked (none lit or
// broken in between) to where a jump lands on a safe place of the next ring
// in, and the jump; in the air, a drift to the nearest safe place on the
// circle it falls to.
void finalClimbIn(BossPad& pad, GM_PLY_WORK* p, const gm::boss::CFinalBoss& b, const gm::boss::CFinalRing& r) {
  const GM_VEC3 here{p->obj.pos.x, p->obj.pos.y, 0.0f};
  // Where the lead stood round its ring last frame (a ring's key of -1: it
  // was not standing).
  static float lastSpot = -1.0f;
  static int32_t lastRing = -1;
  if (!gmPlyOnGround(p)) {
    lastRing = -1;
    const gm::boss::CFinalRing* to = &r;
    auto off = [&](const gm::boss::CFinalRing* ring) {
      return std::fabs(std::hypot(here.x - ring->object->pos.x, here.y - ring->object->pos.y) - ring->radius);
    };
    for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key)
      if (const gm::boss::CFinalRing* ring = b.Ring(key); ring && ring->object && off(ring) < off(to)) to = ring;
    const GM_VEC3 tc = to->object->pos;
    const float a = std::atan2(here.y - tc.y, here.x - tc.x);
    for (int32_t n = 0; n < 30; ++n)
      for (int32_t sign : {1, -1}) {
        const float t = a + float(sign * n) * 15.0f / to->radius;
        const GM_VEC3 q{tc.x + std::cos(t) * to->radius, tc.y + std::sin(t) * to->radius, 0.0f};
        if (finalSpotSafe(b, *to, q, 20.0f)) return finalWalkTo(pad, p, q, 8.0f);
      }
    return;
  }
  const gm::boss::CFinalRing* inner = b.Ring(r.id - 1);
  const GM_VEC3 c = r.object->pos;
  GM_VEC3 land{};
  if (inner && inner->object && finalSpotSafe(b, r, here, 10.0f) &&
      finalJumpTo(here, c, *inner, &land) < kFinalJumpReach && finalSpotSafe(b, *inner, land, 32.0f, 170.0f)) {
    pad.jump();
    return;
  }
  // The segment underfoot and those that can be walked to from it.
  const int32_t at = std::max(0, int32_t(std::lround(finalRingSpot(r, here)))) % r.segmentCount;
  const GM_VEC3* best = nullptr;
  float bestCost = 1e9f;
  GM_VEC3 spots[2 * kGmBossFinalMaxSegments];
  int32_t n = 0;
  for (int32_t dir : {1, -1}) {
    for (int32_t k = dir == 1 ? 0 : 1; k < r.segmentCount; ++k) {
      const int32_t i = ((at + dir * k) % r.segmentCount + r.segmentCount) % r.segmentCount;
      if (finalSegOff(r, i)) break;
      const GM_OBJ_WORK* o = r.SegmentObject(i);
      const GM_OBJ_WORK* next = r.SegmentObject(((i + dir) % r.segmentCount + r.segmentCount) % r.segmentCount);
      // Between two dark segments is further from what is lit than the
      // middle of either.
      const bool pair = !finalSegOff(r, ((i + dir) % r.segmentCount + r.segmentCount) % r.segmentCount);
      spots[n] = pair ? GM_VEC3{(o->pos.x + next->pos.x) / 2.0f, (o->pos.y + next->pos.y) / 2.0f, 0.0f} : o->pos;
      spots[n].z = 0.0f;
      const GM_VEC3& q = spots[n++];
      float cost = float(k) * 40.0f + (pair ? 0.0f : 150.0f);
      if (!finalSpotSafe(b, r, q, 20.0f)) cost += 5000.0f;
      if (inner && inner->object) {
        GM_VEC3 l{};
        const float t = finalJumpTo(q, c, *inner, &l);
        cost += t < 1e8f ? t + (finalSpotSafe(b, *inner, l, 24.0f) ? 0.0f : 300.0f) : 2000.0f;
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = &q;
      }
    }
  }
  // It steers by where it will be round the ring a third of a second on,
  // at the pace it moves round it now, which brakes it onto the spot.
  const float f = finalRingSpot(r, here);
  const float pace = lastRing == r.id && lastSpot >= 0.0f ? std::remainder(f - lastSpot, float(r.segmentCount)) : 0.0f;
  lastSpot = f;
  lastRing = r.id;
  if (!best) return;
  const float spacing = 6.2831853f * r.radius / float(r.segmentCount);
  const float off = std::remainder(finalRingSpot(r, *best) - (f + pace * 20.0f), float(r.segmentCount)) * spacing;
  // Which way on the pad goes up the segments' order here.
  const float a = std::atan2(here.y - c.y, here.x - c.x) + 0.05f;
  const GM_VEC3 ahead{c.x + std::cos(a) * r.radius, c.y + std::sin(a) * r.radius, 0.0f};
  const float turn = std::remainder(finalRingSpot(r, ahead) - f, float(r.segmentCount));
  float tx = (ahead.x - here.x) * (turn > 0.0f ? 1.0f : -1.0f), ty = (ahead.y - here.y) * (turn > 0.0f ? 1.0f : -1.0f);
  finalLocal(p, &tx, &ty);
  const float lx = tx > 0.0f ? off : -off;
  if (lx > 6.0f) pad.hold(kPlPadRight);
  else if (lx < -6.0f) pad.hold(kPlPadLeft);
}

// On the inner ring: to the safe place nearest the core (clear of the lit
// segments of the rings that pass it and of the body's attack below the
// core); there, with the shield up, the co-operative move (X on the ground)
// rolls the pair into a spin ball, which jumps (A) at once into the shield;
// without it, a jump onto the core. In the air, ball or not, a drift toward
// the core.
void finalInnerRing(BossPad& pad, GM_PLY_WORK* p, const gm::boss::CFinalBoss& b) {
  const GM_VEC3 k = gmBossFinalCorePlace(b);
  const float px = p->obj.pos.x, py = p->obj.pos.y;
  const bool ground = gmPlyOnGround(p);
  if (!ground) return finalWalkTo(pad, p, k, 8.0f);
  if (finalPaired(p)) return pad.jump();
  if (p->state >= 46 && p->state <= 57) return;  // the pair forming or parting
  const gm::boss::CFinalRing* r = finalRingOf(b, 0);
  if (!r || r->id != gm::boss::kFinalKeyRing4) return;
  const GM_VEC3 here{px, py, 0.0f};
  const GM_VEC3 c = r->object->pos;
  const GM_VEC3* best = nullptr;
  float bestCost = 1e9f;
  GM_VEC3 spots[2 * kGmBossFinalMaxSegments];
  for (int32_t i = 0; i < 2 * r->segmentCount; ++i) {
    const float a = std::atan2(py - c.y, px - c.x) + float(i) * 3.14159265f / float(r->segmentCount);
    spots[i] = GM_VEC3{c.x + std::cos(a) * r->radius, c.y + std::sin(a) * r->radius, 0.0f};
    const GM_VEC3& q = spots[i];
    if (!finalSpotSafe(b, *r, q, 16.0f) || finalUnderCore(b, q.x - k.x, q.y - k.y)) continue;
    const float cost = std::hypot(q.x - k.x, q.y - k.y) + 0.5f * std::hypot(q.x - px, q.y - py);
    if (cost < bestCost) {
      bestCost = cost;
      best = &q;
    }
  }
  if (!best) return;
  if (std::hypot(best->x - px, best->y - py) > 24.0f || !finalSpotSafe(b, *r, here, 16.0f))
    return finalWalkTo(pad, p, *best, 6.0f);
  if (!finalShieldRaised(b)) return pad.jump();
  if (finalPartnerReady(p) && !(pad.last & kPlPadX)) pad.hold(kPlPadX);
}

// ---- the final boss from the outer rings in, by where the rings will be ----

// The rings' motion, read from the rings as they are this frame: ring 4's
// centre goes round the body, ring 5's round ring 4's and ring 6's round
// ring 5's, each offset turning by its ring's orbit step a frame; the
// segments turn round their ring's centre by half the step the other way
// (the rings reverse together, so a look ahead past a reverse is wrong for
// the frames after it, and is made again each frame).
struct FinalAhead {
  GM_VEC3 base{};
  GM_VEC3 centre[3]{};
  GM_VEC3 offset[3]{};
  float orbit[3]{}, spin[3]{};
  float radius[3]{};
  // The segments of each ring that hurt within the look ahead, each with
  // the frames from and to which it does (lit: after its warning, until
  // its row goes dark; the rows of a pattern take turns).
  struct Hot {
    const gm::boss::CFinalSegment* segment;
    float from, to;
  };
  std::vector<Hot> hot[3];

  explicit FinalAhead(const gm::boss::CFinalBoss& b) {
    GM_VEC3 parent{};
    for (int32_t k = 0; k < 3; ++k) {
      const gm::boss::CFinalRing* r = b.Ring(gm::boss::kFinalKeyRing4 + k);
      if (!r || !r->object) continue;
      centre[k] = r->object->pos;
      if (k == 0) {
        const GM_OBJ_WORK* up = gmObjGet(r->object->parent);
        parent = up ? up->pos : centre[0];
        base = parent;
      }
      offset[k] = GM_VEC3{centre[k].x - parent.x, centre[k].y - parent.y, 0.0f};
      radius[k] = r->radius;
      Hots(*r, hot[k]);
      orbit[k] = float(r->orbitStep) * 6.2831853f / 65536.0f;
      spin[k] = -orbit[k] / 2.0f;
      parent = centre[k];
    }
  }
  static void Hots(const gm::boss::CFinalRing& r, std::vector<Hot>& out) {
    if (!(r.Requests() & kGmBossFinalRingPattern)) return;
    const int32_t rows = r.pattern.rowCount;
    const float w = float(r.warningTime), period = float(r.warningTime + r.activeTime);
    // The row lit now and the frames left of it.
    const int32_t row = rows > 0 ? ((r.pattern.rowCounter - 1) % rows + rows) % rows : 0;
    const float left = period - float(r.counter);
    for (int32_t i = 0; i < r.segmentCount; ++i) {
      const gm::boss::CFinalSegment* s = r.Segment(i);
      if (!s || !s->object || s->state == 3) continue;
      if (s->Requests() & kGmBossFinalSegPattern) {
        const float from = s->state == 2 ? (s->stage == 1 ? 0.0f : std::max(0.0f, w - float(s->counter))) : w;
        out.push_back({s, from, rows == 1 ? 1e9f : left});
      }
      for (int32_t m = 1; rows > 1 && m < 4; ++m)
        if (i < kGmBossFinalPatternFlags && r.pattern.rows[(row + m) % rows][i])
          out.push_back({s, left + float(m - 1) * period + w, left + float(m) * period});
    }
  }
  static GM_VEC3 turned(const GM_VEC3& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return GM_VEC3{v.x * c - v.y * s, v.x * s + v.y * c, 0.0f};
  }
  // Ring k's centre (0 to 2 for rings 4 to 6) t frames on.
  GM_VEC3 Centre(int32_t k, float t) const {
    GM_VEC3 c = base;
    for (int32_t j = 0; j <= k; ++j) {
      const GM_VEC3 o = turned(offset[j], orbit[j] * t);
      c = GM_VEC3{c.x + o.x, c.y + o.y, 0.0f};
    }
    return c;
  }
  // Where a point that rides ring k's segments (a player standing on them)
  // will be t frames on.
  GM_VEC3 Carried(int32_t k, float t, const GM_VEC3& q) const {
    const GM_VEC3 c = Centre(k, t);
    const GM_VEC3 o = turned(GM_VEC3{q.x - centre[k].x, q.y - centre[k].y, 0.0f}, spin[k] * t);
    return GM_VEC3{c.x + o.x, c.y + o.y, 0.0f};
  }
  // Where a point t frames on lies against ring k's segments as they are
  // now.
  GM_VEC3 Back(int32_t k, float t, const GM_VEC3& q) const {
    const GM_VEC3 c = Centre(k, t);
    const GM_VEC3 o = turned(GM_VEC3{q.x - c.x, q.y - c.y, 0.0f}, -spin[k] * t);
    return GM_VEC3{centre[k].x + o.x, centre[k].y + o.y, 0.0f};
  }
};

// A place on a ring's circle with a whole segment under it (one breaking
// or broken away is a hole), and near the segment's edge a whole neighbour
// on that side.
bool finalSpotWhole(const gm::boss::CFinalRing& r, const GM_VEC3& q, float margin) {
  const float f = finalRingSpot(r, q);
  if (f < 0.0f) return false;
  const int32_t n = r.segmentCount, i = int32_t(std::lround(f)) % n;
  auto gone = [&](int32_t j) {
    const gm::boss::CFinalSegment* s = r.Segment(j);
    return !s || !s->object || s->state == 3 || (s->Requests() & kGmBossFinalSegBreak);
  };
  const float side = f - std::round(f), half = 3.14159265f * r.radius / float(n);
  return !gone(i) && !(std::fabs(side) * 2.0f * half > half - margin && gone(((i + (side > 0.0f ? 1 : -1)) % n + n) % n));
}

// A lit segment hurts a player it accepts: within half its size along it,
// and from 24 below its top to 72 above it, in its own frame (the game's
// own test, widened by `margin` along it and by a little across: a lead on
// ring 6 passes a point away from ring 5's reach where the two come
// nearest).
bool finalSegmentReaches(const gm::boss::CFinalSegment& s, const GM_VEC3& q, float margin) {
  float x = q.x - s.object->pos.x, y = q.y - s.object->pos.y;
  gmRotate2D(&x, &y, uint16_t(-int32_t(s.object->angle[2])));
  return std::fabs(x) <= s.size / 2.0f + margin && std::fabs(-y - 24.0f) <= 48.0f + std::min(margin / 4.0f, 1.5f);
}

// Whether a point t frames on is within reach of a lit segment of any ring
// (each ring's segments looked at where they will be then).
bool finalHurtsAhead(const FinalAhead& a, float t, const GM_VEC3& q, float margin) {
  for (int32_t k = 0; k < 3; ++k) {
    if (a.hot[k].empty()) continue;
    const GM_VEC3 c = a.Centre(k, t);
    if (std::fabs(std::hypot(q.x - c.x, q.y - c.y) - a.radius[k]) > 120.0f) continue;
    const GM_VEC3 now = a.Back(k, t, q);
    for (const FinalAhead::Hot& h : a.hot[k])
      if (t >= h.from - 6.0f && t <= h.to + 6.0f && finalSegmentReaches(*h.segment, now, margin)) return true;
  }
  return false;
}

// The first frame within `horizon` at which a player standing on ring k at
// q would be within reach of a lit segment (horizon + 1: none).
float finalHurtTime(const FinalAhead& a, int32_t k, const GM_VEC3& q, float from,
                    float horizon, float margin) {
  for (float t = from; t <= horizon; t += 6.0f)
    if (finalHurtsAhead(a, t, a.Carried(k, t, q), margin)) return t;
  return horizon + 1.0f;
}

// A jump from q on ring k, t frames on: it rises toward ring k's centre and
// meets ring k - 1's circle (where that ring then is) at *at; false when it
// misses it or that is beyond a jump.
bool finalJumpAhead(const gm::boss::CFinalBoss& b, const FinalAhead& a, int32_t k, float t, const GM_VEC3& q,
                    GM_VEC3* at) {
  const gm::boss::CFinalRing* inner = b.Ring(gm::boss::kFinalKeyRing4 + k - 1);
  if (k < 1 || !inner || !inner->object) return false;
  const GM_VEC3 from = a.Carried(k, t, q), c = a.Centre(k, t), ic = a.Centre(k - 1, t);
  float ux = c.x - from.x, uy = c.y - from.y;
  const float len = std::hypot(ux, uy);
  if (len <= 0.0f) return false;
  ux /= len;
  uy /= len;
  const float bx = ic.x - from.x, by = ic.y - from.y, proj = ux * bx + uy * by;
  const float disc = proj * proj - (bx * bx + by * by - inner->radius * inner->radius);
  if (disc < 0.0f) return false;
  const float d = proj - std::sqrt(disc);
  if (d <= 0.0f || d > kFinalJumpReach) return false;
  *at = GM_VEC3{from.x + ux * d, from.y + uy * d, 0.0f};
  return true;
}

// The landing of that jump is safe: on a whole dark segment of ring k - 1,
// clear of its edges, and out of every lit segment's reach for a while after
// (riding that ring).
bool finalLandingSafe(const gm::boss::CFinalBoss& b, const FinalAhead& a, int32_t k, float t, const GM_VEC3& q) {
  GM_VEC3 at{};
  if (!finalJumpAhead(b, a, k, t, q, &at)) return false;
  const gm::boss::CFinalRing* inner = b.Ring(gm::boss::kFinalKeyRing4 + k - 1);
  const float land = t + 15.0f;
  const GM_VEC3 now = a.Back(k - 1, land, at);
  if (!finalSpotWhole(*inner, now, 26.0f)) return false;
  // Where the lead then stands: a little in from the segments.
  const GM_VEC3 ic = inner->object->pos;
  const float d = std::hypot(now.x - ic.x, now.y - ic.y);
  const GM_VEC3 stand{ic.x + (now.x - ic.x) * (d - kFinalStandIn) / d, ic.y + (now.y - ic.y) * (d - kFinalStandIn) / d,
                      0.0f};
  // The way up passes wide of the body's attack below the core.
  const GM_VEC3 from = a.Carried(k, t, q), k1 = gmBossFinalCorePlace(b), c = a.Centre(k, t);
  const float len = std::hypot(c.x - from.x, c.y - from.y);
  for (float s = 0.0f; len > 0.0f && s <= 170.0f; s += 10.0f) {
    float dx = from.x + (c.x - from.x) / len * s - k1.x, dy = from.y + (c.y - from.y) / len * s - k1.y;
    finalBodyFrame(b, &dx, &dy);
    if (std::fabs(dx) < 75.0f + 40.0f && dy > 64.0f - 40.0f && dy < 112.0f + 40.0f) return false;
  }
  // The jump's rise (about 4.5 a frame, slowing by 0.09 a frame each frame)
  // passes no lit segment's reach on its way in.
  for (float up = 0.0f; up <= 40.0f; up += 4.0f) {
    const GM_VEC3 at0 = a.Carried(k, t + up, q), cu = a.Centre(k, t + up);
    const float l = std::hypot(cu.x - at0.x, cu.y - at0.y), rise = 4.5f * up - 0.09f * up * up;
    if (l > 0.0f && finalHurtsAhead(a, t + up, GM_VEC3{at0.x + (cu.x - at0.x) / l * rise, at0.y + (cu.y - at0.y) / l * rise, 0.0f},
                                    8.0f))
      return false;
  }
  if (finalHurtTime(a, k - 1, stand, land - 6.0f, land + 90.0f, 12.0f) <= land + 90.0f) return false;
  // On the middle ring the lead is not caught: it stays out of reach for
  // long, or a jump on to the inner ring comes before anything reaches it.
  if (k - 1 != 1) return true;
  const float hurt = finalHurtTime(a, 1, stand, land, land + 400.0f, 6.0f);
  if (hurt > land + 400.0f) return true;
  for (float on = land + 10.0f; on < hurt - 20.0f; on += 10.0f)
    if (finalLandingSafe(b, a, 1, on, stand)) return true;
  return false;
}

// In the air near the body's attack below the core: out sideways first (a
// pad press in the frame of `steered`, the lead or the partner flying it).
bool finalOutOfBodyAttack(BossPad& pad, const GM_PLY_WORK* p, const gm::boss::CFinalBoss& b,
                          const GM_PLY_WORK* steered = nullptr) {
  const GM_VEC3 k1 = gmBossFinalCorePlace(b);
  float bx = p->obj.pos.x - k1.x, by = p->obj.pos.y - k1.y;
  finalBodyFrame(b, &bx, &by);
  if (!(std::fabs(bx) < 75.0f + 45.0f && by > 64.0f - 45.0f && by < 112.0f + 45.0f)) return false;
  float ox = bx < 0.0f ? -100.0f : 100.0f, oy = 0.0f;
  if (const GM_OBJ_WORK* body = b.PartObject(gm::boss::kFinalKeyBody)) gmRotate2D(&ox, &oy, body->angle[2]);
  finalLocal(steered ? steered : p, &ox, &oy);
  pad.hold(ox > 0.0f ? kPlPadRight : kPlPadLeft);
  return true;
}

// Where the lead last chose to stand on its ring.
GM_VEC3 gFinalHold{};

// To q along the ground, braking so as to stop on it (a press the other way
// brakes the run).
void finalSteerTo(BossPad& pad, const GM_PLY_WORK* p, const GM_VEC3& q) {
  float lx = q.x - p->obj.pos.x, ly = q.y - p->obj.pos.y;
  finalLocal(p, &lx, &ly);
  const float gs = p->obj.groundSpeed;
  const float stop = lx - gs * std::fabs(gs) * 1.2f;
  if (stop > 5.0f) pad.hold(kPlPadRight);
  else if (stop < -5.0f) pad.hold(kPlPadLeft);
}

// On ring 6 or 5: along the dark segments it stands on to where a jump lands
// safely on the next ring in soon, waiting out of every lit segment's reach
// (the next ring's and the one outside pass close where the rings come near)
// and hopping when one is about to reach it; the jump when the landing is
// safe.
void finalAheadClimb(BossPad& pad, GM_PLY_WORK* p, const gm::boss::CFinalBoss& b, const gm::boss::CFinalRing& r) {
  const int32_t k = r.id - gm::boss::kFinalKeyRing4;
  const FinalAhead a(b);
  const GM_VEC3 here{p->obj.pos.x, p->obj.pos.y, 0.0f};
  if (!gmPlyOnGround(p)) {
    // In the air: it falls out onto the smallest ring it is inside; it
    // drifts to the nearest place of that ring's circle that is whole and
    // out of every reach when it lands.
    const gm::boss::CFinalRing* in = finalRingOf(b, 0);
    const gm::boss::CFinalRing* to = in ? in : &r;
    const int32_t tk = to->id - gm::boss::kFinalKeyRing4;
    const GM_VEC3 tc = to->object->pos;
    const GM_VEC3 k1 = gmBossFinalCorePlace(b);
    if (finalOutOfBodyAttack(pad, p, b)) return;
    const float ang = std::atan2(here.y - tc.y, here.x - tc.x);
    const float fall = std::max(4.0f, (to->radius - std::hypot(here.x - tc.x, here.y - tc.y)) / 3.0f);
    for (int32_t n = 0; n < 30; ++n)
      for (int32_t sign : {1, -1}) {
        const float t = ang + float(sign * n) * 12.0f / to->radius;
        const GM_VEC3 q{tc.x + std::cos(t) * to->radius, tc.y + std::sin(t) * to->radius, 0.0f};
        const GM_VEC3 stand{tc.x + std::cos(t) * (to->radius - kFinalStandIn),
                            tc.y + std::sin(t) * (to->radius - kFinalStandIn), 0.0f};
        if (finalSpotWhole(*to, a.Back(tk, fall, q), 20.0f) &&
            finalHurtTime(a, tk, a.Back(tk, fall, stand), fall, fall + 40.0f, 8.0f) > fall + 40.0f &&
            !finalInAttack(b, stand.x - k1.x, stand.y - k1.y)) {
          return finalWalkTo(pad, p, q, 8.0f);
        }
      }
    return;
  }
  const GM_VEC3 c = r.object->pos;
  const float rho = std::hypot(here.x - c.x, here.y - c.y);
  const float hurtHere = finalHurtTime(a, k, here, 0.0f, 30.0f, 6.0f);
  // Close to the cycle's time-out the lead stays on the ground: the boss
  // grabs it for the throw-back only there.
  const bool late = b.cycleLength < 65535 && b.timer > b.cycleLength - 120;
  // A jump from a standstill (a run would carry it sideways into what the
  // look ahead does not see).
  if (!late && std::fabs(p->obj.groundSpeed) < 1.5f && finalLandingSafe(b, a, k, 0.0f, here) && hurtHere > 12.0f)
    return pad.jump();
  // Spots along the circle the lead can walk to, each with when it gets
  // there (about 4 a frame) and whether the way there is clear by then.
  const float ang0 = std::atan2(here.y - c.y, here.x - c.x);
  constexpr float kStep = 12.0f, kPace = 4.0f, kHorizon = 240.0f;
  GM_VEC3 best = here;
  float bestCost = 1e9f;
  // A lead that stands at the edge of what hurts (thrown back beside a lit
  // segment, or reached by one) steps off it first.
  const bool caught = hurtHere <= 0.0f;
  for (int32_t dir : {1, -1}) {
    bool walkable = false;
    for (int32_t n = dir == 1 ? 0 : 1; n < 60; ++n) {
      const float ang = ang0 + float(dir * n) * kStep / rho;
      const GM_VEC3 q{c.x + std::cos(ang) * rho, c.y + std::sin(ang) * rho, 0.0f};
      const GM_VEC3 rim{c.x + std::cos(ang) * r.radius, c.y + std::sin(ang) * r.radius, 0.0f};
      const float at = float(n) * kStep / kPace;
      const bool escaping = !walkable && float(n) * kStep <= 60.0f;
      if (!finalSpotWhole(r, rim, 18.0f)) {
        if (escaping) continue;
        break;
      }
      walkable = true;
      // A place to stop keeps further from the edge than the way there.
      if (!finalSpotWhole(r, rim, 32.0f)) continue;
      if (finalHurtsAhead(a, at, a.Carried(k, at, q), 6.0f)) {
        if (escaping && caught) continue;
        break;
      }
      const float safe = finalHurtTime(a, k, q, at, at + kHorizon, 6.0f) - at;
      float cost = at;
      if (late) {
        cost = 1000.0f - std::min(safe, kHorizon) * 2.0f + at * 0.2f;
      } else if (safe < 30.0f) {
        // Nowhere safe for long: the place that stays out of reach longest.
        cost = 5000.0f - safe * 10.0f + at;
      } else if (!finalLandingSafe(b, a, k, at, q)) {
        // Not a jump yet: the longer it stays out of reach the better, then
        // the nearer the next ring in.
        GM_VEC3 l{};
        const float gap = finalJumpAhead(b, a, k, at, q, &l) ? std::hypot(l.x - q.x, l.y - q.y) : 400.0f;
        cost = 1000.0f - std::min(safe, kHorizon) * 2.0f + gap * 0.3f + at * 0.2f;
        // A lead left standing slides down off a segment's middle to where
        // two meet: a place between two whole dark ones holds it.
        const float f = finalRingSpot(r, rim), j = std::round(f - 0.5f) + 0.5f;
        const int32_t n0 = int32_t(std::floor(j)) % r.segmentCount, n1 = (n0 + 1) % r.segmentCount;
        cost += (finalSegOff(r, n0) || finalSegOff(r, n1)) ? 150.0f : std::fabs(f - j) * 150.0f;
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = q;
      }
    }
  }
  if (bestCost >= 1e9f) {
    // Nowhere to go: hold still where it is.
    best = gFinalHold;
  }
  gFinalHold = best;
  finalSteerTo(pad, p, best);
}

// From 5 hits left to the end: in from the outer rings where a jump lands
// safely; on the inner ring, with the shield up, the spin ball into it,
// else the jump onto the core as before; held through the boss's sequences
// (the pad does nothing then).
void finalLatePlay(BossPad& pad, GM_PLY_WORK* p) {
  const gm::boss::CFinalBoss* b = finalBoss();
  if (!b || b->hitsLeft > 5) return finalPlay(pad, p);
  if (b->phase != gm::boss::kFinalPhaseAttack) return;
  const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
  // The ring the lead last stood on: come in from further out, it lands on
  // the inner ring before it goes for the core.
  static int32_t stood = -1;
  if (r && gmPlyOnGround(p)) stood = r->id;
  const bool inner = r && r->id == gm::boss::kFinalKeyRing4 && (gmPlyOnGround(p) || stood == r->id);
  if (r && !inner && !finalPaired(p) && !(p->state >= 46 && p->state <= 57)) return finalAheadClimb(pad, p, *b, *r);
  finalInnerRing(pad, p, *b);
}

std::string finalLateTrace() {
  const gm::boss::CFinalBoss* b = finalBoss();
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  char t[200];
  std::snprintf(t, sizeof t, " | core %#x timer %d, lead mode %#x, partner ready %d", b ? b->Requests(gm::boss::kFinalKeyCore) : 0u,
                b ? b->timer : -1, p->mode, int(finalPartnerReady(p)));
  return finalTrace() + t;
}

// The recorded wins (tests/app/data): the whole fight's plan, and the
// lift's from the first shielded cycle's time-out; a plan that replays one
// (both below, with the searches that wrote them).
constexpr const char* kFinalWin = "final-boss-win.pad";
constexpr const char* kFinalLiftWin = "final-boss-lift-win.pad";
std::function<void(BossPad&, GM_PLY_WORK*)> finalReplayed(const char* name);
// A late part of the fight (below, with the end of the fight): a recorded
// win replayed from the stage start; from where the boss is down to `hits`
// left the end's watch records what happens.
void finalStartLate(int32_t hits, const char* recording);
// The whole fight's plan (with the end's, below).
void finalWholePlay(BossPad& pad, GM_PLY_WORK* p);
// A whole fight replayed takes a minute or two under the sanitizers.
constexpr int kFinalReplaySeconds = 900;
std::vector<std::string> finalLastLife(const std::vector<std::string>& all);

// The first shielded cycle, reached by pad from the stage start: at 3 left
// the boss's special sequence throws both players back and the lead works
// its way in to the inner ring (holding on to the cycle's time-out where no
// way in stays clear, and climbing in again after its throw-back), forms
// the spin ball with the partner (X) and jumps it into the raised shield,
// which breaks; the ball parts, and a plain jump onto the bare core scores
// before the shield comes back. A life lost starts the fight again; the
// last life must go through it all. (Played by the recorded win.)
TEST_F(BossStageRun, FinalBossPlayedToTheShieldTheSpinBallBreaksItAndTheCoreIsHit) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  finalStartLate(3, kFinalWin);
  ASSERT_EQ(run(17, "core hit, 2 left", kFinalReplaySeconds, 80000), 0) << events() << output;
  const std::vector<std::string> all = milestones();
  const auto last = std::find(all.rbegin(), all.rend(), "stage 17 start");
  ASSERT_NE(last, all.rend()) << events() << output;
  std::vector<std::string> lastLife(std::prev(last.base()), all.end());
  // The cycle's time-out comes only when the lead held on through it.
  std::erase(lastLife, std::string("time-out, 3 left"));
  const std::vector<std::string> want = {"stage 17 start", "down to 3 left by pad", "special sequence, 3 left",
                                         "shield broken by the spin ball", "core hit, 2 left"};
  EXPECT_EQ(lastLife, want) << events() << output;
}

// ---- the final boss: the partner's lift to the core ----
//
// What the lift does in this arena (from a start at 3 hits left): a jump
// and X near its top bring the partner in (about 30 frames), and the pair
// then rises toward the centre of the ring the partner is in, about 55 a
// flap, 7 flaps. The hanging lead is not a carried player to the boss: the
// ring pass turns its gravity, lit segments and the body's attack hurt it,
// and its hits count. Across a ring whose segments are whole the pair does
// not get in: once the lead is 8 inside the ring's radius the segments turn
// solid round the pair, which stays within 20 of the ring's face (from ring
// 6 it gained 40 in 88 frames and 6 flaps against ring 5) until a lit
// segment there comes on. Held there, a let-go (X) lands the lead on that
// ring, as a jump from it would. Inside the inner ring the lift flies
// freely (96 toward the core in 40 frames), but rising from the ring past
// the body it meets the body's attack.

// The lead hangs from the partner (the co-operative lift) while it is in a
// hang state or carried.
bool finalLiftHanging(const GM_PLY_WORK* p) { return (p->state >= 58 && p->state <= 64) || (p->status & kGmPlyStCarried); }

std::string finalLiftTrace() {
  const gm::boss::CFinalBoss* b = finalBoss();
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  if (!b || !q) return "no boss";
  const GM_VEC3 k = gmBossFinalCorePlace(*b);
  float lx = p->obj.pos.x - k.x, ly = p->obj.pos.y - k.y;
  finalBodyFrame(*b, &lx, &ly);
  const gm::boss::CFinalRing* rq = finalRingOf(*b, 1);
  char t[600];
  std::snprintf(t, sizeof t,
                "lead %+.0f,%+.0f (body frame %+.0f,%+.0f) st %d status %#x mode %#x ang %#x sp %.1f,%.1f | partner %+.0f,%+.0f st %d "
                "mode %#x ang %#x sp %.1f,%.1f flaps %d ring %d mv %#x disp %.1f,%.1f ride %.1f,%.1f | carry %.0f cd %.0f | phase %d hits %d timer %d core %#x",
                double(p->obj.pos.x - k.x), double(p->obj.pos.y - k.y), double(lx), double(ly), int(p->state), unsigned(p->status),
                unsigned(p->mode), unsigned(p->obj.moveAngle), double(p->obj.speed.x), double(p->obj.speed.y),
                double(q->obj.pos.x - k.x), double(q->obj.pos.y - k.y), int(q->state), unsigned(q->mode),
                unsigned(q->obj.moveAngle), double(q->obj.speed.x), double(q->obj.speed.y), int(q->flapCount), rq ? rq->id : -1,
                unsigned(q->obj.moveFlags), double(q->obj.moveDisp.x), double(q->obj.moveDisp.y), double(q->obj.rideDisp.x),
                double(q->obj.rideDisp.y),
                double(p->carryFlightTimer), double(p->linkCooldown), b->phase, b->hitsLeft, b->timer,
                b->Requests(gm::boss::kFinalKeyCore));
  return t;
}

// What hurts a player at q now or within a few frames: a lit segment whose
// contact is on or about to come on (it reaches a player standing on it:
// within its half width along it, from 24 below its face to 72 above), the
// body's attack below the core (|x| <= 75, 64 to 112 below it, in the body's
// turned frame) and, while the shield is up, the shield round the core.
// `margin` widens each reach.
struct FinalHazards {
  struct Seg {
    GM_VEC3 at;
    uint16_t angle;
    float half;
  };
  std::vector<Seg> segs;
  GM_VEC3 core{};
  uint16_t bodyAngle = 0;
  bool shield = false;
};
FinalHazards finalHazards(const gm::boss::CFinalBoss& b) {
  FinalHazards h;
  for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key) {
    const gm::boss::CFinalRing* ring = b.Ring(key);
    for (int32_t i = 0; ring && i < ring->segmentCount; ++i) {
      const GM_OBJ_WORK* o = ring->SegmentObject(i);
      const gm::boss::CFinalSegment* sg = ring->Segment(i);
      if (!o || !sg || !(o->word[0].u & kGmBossFinalSegPattern) || sg->state != 2) continue;
      if (sg->stage == 0 && sg->counter < sg->warningTime - 30) continue;
      h.segs.push_back({o->pos, o->angle[2], sg->size / 2.0f});
    }
  }
  h.core = gmBossFinalCorePlace(b);
  if (const GM_OBJ_WORK* body = b.PartObject(gm::boss::kFinalKeyBody)) h.bodyAngle = body->angle[2];
  h.shield = finalShieldRaised(b);
  return h;
}
bool finalLiftHurts(const FinalHazards& h, const GM_VEC3& q, float margin) {
  for (const FinalHazards::Seg& s : h.segs) {
    float x = q.x - s.at.x, y = q.y - s.at.y;
    if (std::fabs(x) > 250.0f || std::fabs(y) > 250.0f) continue;
    gmRotate2D(&x, &y, uint16_t(-int32_t(s.angle)));
    if (std::fabs(x) <= s.half + margin && y >= -72.0f - margin && y <= 24.0f + margin) return true;
  }
  float dx = q.x - h.core.x, dy = q.y - h.core.y;
  gmRotate2D(&dx, &dy, uint16_t(-int32_t(h.bodyAngle)));
  if (std::fabs(dx) <= 75.0f + margin && dy >= 64.0f - margin && dy <= 112.0f + margin) return true;
  return h.shield && std::hypot(dx, dy) < 150.0f + margin;
}

// Where the lift makes for. With the shield down, beside the core, level
// with it on the side the pair is on (a let-go there drops the lead onto
// it); with the shield up, the safe place on the inner ring nearest the
// core, out of the body's reach, to form the spin ball on.
bool finalLiftTarget(const gm::boss::CFinalBoss& b, const FinalHazards& h, const GM_VEC3& from, GM_VEC3* out) {
  const GM_VEC3 k = gmBossFinalCorePlace(b);
  if (!finalShieldRaised(b)) {
    float dx = from.x - k.x, dy = from.y - k.y;
    finalBodyFrame(b, &dx, &dy);
    float tx = dx < 0.0f ? -100.0f : 100.0f, ty = -20.0f;
    if (const GM_OBJ_WORK* body = b.PartObject(gm::boss::kFinalKeyBody)) gmRotate2D(&tx, &ty, body->angle[2]);
    *out = GM_VEC3{k.x + tx, k.y + ty, 0.0f};
    return true;
  }
  // Outside the inner ring the lift cannot take the pair in across a ring's
  // segments (they turn solid round the pair as it passes): it makes for a
  // safe place on the middle ring instead, and lets go there.
  // (With no safe place left on the middle ring, the inner ring.)
  const gm::boss::CFinalRing* r4 = b.Ring(gm::boss::kFinalKeyRing4);
  const bool outer = !r4 || !gmBossFinalRingInside(r4, 0);
  float best = 1e9f;
  for (const gm::boss::CFinalRing* r : {outer ? b.Ring(gm::boss::kFinalKeyRing5) : r4, r4}) {
  if (!r || !r->object || best < 1e9f) continue;
  const GM_VEC3 c = r->object->pos;
  for (int32_t i = 0; i < 4 * r->segmentCount; ++i) {
    const float a = float(i) * 3.14159265f / float(2 * r->segmentCount);
    const GM_VEC3 q{c.x + std::cos(a) * r->radius, c.y + std::sin(a) * r->radius, 0.0f};
    if (!finalSpotSafe(b, *r, q, 20.0f) || finalUnderCore(b, q.x - k.x, q.y - k.y) || finalLiftHurts(h, q, 40.0f))
      continue;
    const float cost = outer ? std::hypot(q.x - from.x, q.y - from.y)
                             : std::hypot(q.x - k.x, q.y - k.y) + 0.3f * std::hypot(q.x - from.x, q.y - from.y);
    if (cost < best) {
      best = cost;
      *out = q;
    }
  }
  }
  return best < 1e9f;
}

// Hanging from the partner: each frame the move (left, right or neither on
// the pad, a flap or none) whose course over the next frames keeps both
// players clear of what hurts and ends nearest the target. Courses are
// guessed from the pair's last displacement (the ring's carry included)
// and the flight's pace: a flap sets the climb to 4.8 a frame, easing by
// 0.2; a side push gains about 0.05 a frame.
void finalLiftSteer(BossPad& pad, const GM_PLY_WORK* p, const GM_PLY_WORK* q, const FinalHazards& h,
                    const GM_VEC3& target) {
  const bool canFlap = q->flapCount < kGmPlyCoopFlaps && !(pad.last & kPlPadA) && q->obj.speed.y > -2.0f;
  float best = 1e9f;
  int32_t bestSide = 0;
  bool bestFlap = false;
  for (int32_t side : {0, 1, -1}) {
    for (bool flap : {false, true}) {
      if (flap && !canFlap) continue;
      float cost = 0.0f;
      GM_VEC3 end{};
      for (float t : {6.0f, 12.0f, 18.0f, 24.0f}) {
        float ax = float(side) * 0.025f * t * t, ay = flap ? -4.8f * t + 0.1f * t * t - q->obj.speed.y * t : 0.0f;
        if (flap && ay > 0.0f) ay = 0.0f;
        gmRotate2D(&ax, &ay, q->obj.moveAngle);
        for (const GM_PLY_WORK* w : {p, q}) {
          const GM_VEC3 at{w->obj.pos.x + w->obj.moveDisp.x * t + ax, w->obj.pos.y + w->obj.moveDisp.y * t + ay, 0.0f};
          if (finalLiftHurts(h, at, 24.0f - t)) cost += 10000.0f / t;
          if (w == p && t == 24.0f) end = at;
        }
      }
      cost += std::hypot(end.x - target.x, end.y - target.y) + (flap ? 5.0f : 0.0f);
      if (cost < best) {
        best = cost;
        bestSide = side;
        bestFlap = flap;
      }
    }
  }
  if (bestSide > 0) pad.hold(kPlPadRight);
  if (bestSide < 0) pad.hold(kPlPadLeft);
  if (bestFlap) pad.hold(kPlPadA);
}

// Whether a ring keeps a whole segment that is not lit.
bool finalDarkLeft(const gm::boss::CFinalRing& r) {
  for (int32_t i = 0; i < r.segmentCount; ++i)
    if (!finalSegOff(r, i)) return true;
  return false;
}

// Whether the lead's jump is one for the lift (X at its top).
bool gFinalLiftJump = false;

// From 3 hits left: on the outer ring the lift, from a place where nothing
// hurts and the way the pair rises meets a safe place on the middle ring
// within the lift's reach (or from any such place once the middle ring
// keeps nothing dark); hanging, steered to a safe place (with the shield
// down and the lead beside the core, to the core, and a let-go there);
// held at the middle ring's face over a safe place, or at the inner ring's
// while the shield is up, the let-go. In from the middle ring and on the
// inner ring, the walk's plan.
void finalLiftPlay(BossPad& pad, GM_PLY_WORK* p) {
  const gm::boss::CFinalBoss* b = finalBoss();
  if (!b || b->hitsLeft > 3) return finalLatePlay(pad, p);
  if (b->phase != gm::boss::kFinalPhaseAttack) return;
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  const GM_VEC3 here{p->obj.pos.x, p->obj.pos.y, 0.0f};
  const GM_VEC3 k = gmBossFinalCorePlace(*b);
  if (finalLiftHanging(p) && q) {
    float dx = here.x - k.x, dy = here.y - k.y;
    finalBodyFrame(*b, &dx, &dy);
    if (!finalShieldRaised(*b) && std::hypot(dx, dy) < 80.0f && dy < 30.0f) {
      if (!(pad.last & kPlPadX)) pad.hold(kPlPadX);
      return;
    }
    const FinalHazards h = finalHazards(*b);
    GM_VEC3 t{};
    if (!finalLiftTarget(*b, h, here, &t)) t = k;
    // Held at the middle ring's face, inside it, over a safe place: let go,
    // and land there.
    const gm::boss::CFinalRing* r4 = b->Ring(gm::boss::kFinalKeyRing4);
    const gm::boss::CFinalRing* r5 = b->Ring(gm::boss::kFinalKeyRing5);
    const gm::boss::CFinalRing* at = r4 && gmBossFinalRingInside(r4, 0) ? r4 : r5 && gmBossFinalRingInside(r5, 0) ? r5 : nullptr;
    if (at && at->object && std::hypot(here.x - at->object->pos.x, here.y - at->object->pos.y) > at->radius - 40.0f &&
        (at == r5 || finalShieldRaised(*b)) && finalSpotSafe(*b, *at, here, 10.0f) && !finalLiftHurts(h, here, 16.0f)) {
      if (!(pad.last & kPlPadX)) pad.hold(kPlPadX);
      return;
    }
    return finalLiftSteer(pad, p, q, h, t);
  }
  const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
  const bool inner = r && r->id == gm::boss::kFinalKeyRing4;
  // On the outer ring: the lift, from a place where nothing hurts.
  if (r && r->id == gm::boss::kFinalKeyRing6 && !(p->state >= 46 && p->state <= 57)) {
    if (!gmPlyOnGround(p)) {
      if (!gFinalLiftJump) return finalClimbIn(pad, p, *b, *r);
      if (p->obj.speed.y > -1.5f && finalPartnerReady(p) && !(pad.last & kPlPadX)) pad.hold(kPlPadX);
      return;
    }
    gFinalLiftJump = false;
    // The pair rises toward the outer ring's centre: where that way meets
    // the middle ring, within the lift's reach, must be a safe place.
    const gm::boss::CFinalRing* r5 = b->Ring(gm::boss::kFinalKeyRing5);
    // A partner far off (a throw can part the two by 2 000) holds the lead
    // in the pairing's wait while it flies in: only one close by is called.
    const bool near = q && std::hypot(q->obj.pos.x - here.x, q->obj.pos.y - here.y) < 300.0f;
    GM_VEC3 land{};
    if (near && finalPartnerReady(p) && r5 && r5->object && finalSpotSafe(*b, *r, here, 10.0f) &&
        !finalLiftHurts(finalHazards(*b), here, 24.0f) &&
        (!finalDarkLeft(*r5) || (finalJumpTo(here, r->object->pos, *r5, &land) < 300.0f && finalSpotSafe(*b, *r5, land, 24.0f)))) {
      gFinalLiftJump = true;
      return pad.jump();
    }
    return finalClimbIn(pad, p, *b, *r);
  }
  if (r && !inner && !finalPaired(p) && !(p->state >= 46 && p->state <= 57)) return finalClimbIn(pad, p, *b, *r);
  // On the inner ring the walk's plan: the spin ball into the shield, the
  // jump onto the bare core. (A lift from there, rising past the body,
  // meets its attack.)
  finalInnerRing(pad, p, *b);
}

// The fight by pad from the stage start to the special sequence at 3 left;
// from there played with the partner's lift. From the
// outer ring, where the way the pair rises meets a safe place on the middle
// ring (or, once the middle ring keeps nothing dark, from any safe place), a
// jump and the lift (X) at its top; held at a ring's face over a safe place,
// the let-go (X) lands the lead there. From there in to the inner ring, the
// spin ball into the shield and the jump onto the bare core, as before. In
// one life the lead takes the boss from 3 hits left to its defeat, and the
// act clears.
//
// Played by the recorded win (the whole fight's to 3 left, then
// finalLiftPlay's, searched; kFinalLiftWin); the lift takes the lead up
// before each of the last three hits.
TEST_F(BossStageRun, FinalBossPlayedToTheShieldTheLiftTakesTheLeadInToTheDefeat) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  finalStartLate(3, kFinalLiftWin);
  // Each time the partner's lift takes the lead up (once a hit).
  gBossWatch = [watch = gBossWatch] {
    watch();
    static bool hung = false;
    const gm::boss::CFinalBoss* b = finalBoss();
    const bool now = b && b->hitsLeft <= 3 && finalLiftHanging(gmPlyOfSlot(0));
    if (now && !hung) bossRecordOnce("lifted by the partner, " + std::to_string(b->hitsLeft) + " left");
    hung = now;
  };
  gBossTrace = finalLiftTrace;
  ASSERT_EQ(run(17, "result screen started", kFinalReplaySeconds, 80000), 0) << events() << output;
  const std::vector<std::string> want = {"stage 17 start",
                                         "down to 3 left by pad",
                                         "special sequence, 3 left",
                                         "lifted by the partner, 3 left",
                                         "shield broken by the spin ball",
                                         "core hit, 2 left",
                                         "lifted by the partner, 2 left",
                                         "shield broken by the spin ball",
                                         "core hit, 1 left",
                                         "special sequence, 1 left",
                                         "lifted by the partner, 1 left",
                                         "shield broken by the spin ball",
                                         "core hit, 0 left",
                                         "defeat sequence, boss beaten flag set",
                                         "white fade",
                                         "act cleared",
                                         "result screen started"};
  EXPECT_EQ(finalLastLife(milestones()), want) << events() << output;
}

void finalEndPlay(BossPad& pad, GM_PLY_WORK* p);
void finalEndWatch();

std::vector<std::string> finalThenEnd(std::vector<std::string> fight);

// The view's centre and the lead apart by more than 200 while the boss
// attacks on the rings (the lead in play, not in its death fall; the intro,
// the special sequences and the time-outs show the boss's scenes):
// recorded once, with where.
void finalViewWatch() {
  static bool seen = false;
  const gm::boss::CFinalBoss* b = finalBoss();
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_CAMERA* c = gmCameraGet(0);
  if (seen || !b || !p || !c || p->state == 23 || b->phase != gm::boss::kFinalPhaseAttack) return;
  const float apart = std::hypot(c->viewCentre.x - p->obj.pos.x, c->viewCentre.y + p->obj.pos.y);
  if (apart <= 200.0f) return;
  seen = true;
  char t[160];
  std::snprintf(t, sizeof t, "the view left the lead (%.0f apart, lead at %.0f,%.0f, roll %d)", double(apart),
                double(p->obj.pos.x), double(p->obj.pos.y), int(c->roll));
  bossRecord(t);
}

// The whole fight by pad from the boot, in the first life: the recorded
// win replays the pad's input frame by frame of play. The lead goes from
// the outer ring the intro drops it on to the inner one and jumps onto the
// core, each throw-back sending it out again (from 5 left the plan calls
// the partner's flight from the outer ring); from 3 left each shielded
// cycle ends before its time-out, with the lead's hit. After the last hit (1 -> 0) the
// boss is beaten, the act clears and the ending's stage starts. Each hit is
// credited to the player whose pad the hit shakes (nearer the core or
// not); a death on the way shows as the act starting again.
//
// The view keeps to the lead through the fight, whatever the rings' roll
// does to it: its centre within 200 of the lead on every frame of the
// boss's attack the lead is in play.
//
// Played by the recorded win (kFinalWin).
TEST_F(BossStageRun, FinalBossFoughtByPadFromTheBootIsBeatenAndTheEndingStarts) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  gBossPlay = finalReplayed(kFinalWin);
  gBossWatch = [] {
    finalViewWatch();
    static int32_t lastHits = -1, lastState = -1;
    static bool ending = false;
    const gm::boss::CFinalBoss* b = finalBoss();
    // From the defeat on, the end's watch.
    ending = ending || (b && b->phase == gm::boss::kFinalPhaseDefeat);
    if (ending) return finalEndWatch();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    // A counted hit shakes the hitter's pad (the lead's is pad 0) in the
    // frame it lands: the pads' sends since the last frame tell who made it.
    static int lastSends[2] = {0, 0};
    const PlPadRumbleRecord pads[2] = {plInputHeadlessRumble(0), plInputHeadlessRumble(1)};
    const bool shook[2] = {pads[0].sends > lastSends[0], pads[1].sends > lastSends[1]};
    lastSends[0] = pads[0].sends;
    lastSends[1] = pads[1].sends;
    if (!b) return;
    if (b->hitsLeft != lastHits && lastHits > b->hitsLeft) {
      const char* by = shook[0] && !shook[1] ? "lead" : shook[1] && !shook[0] ? "partner" : shook[0] ? "either" : "neither";
      bossRecord("core hit by the " + std::string(by) + ", " + std::to_string(b->hitsLeft) + " left");
    }
    lastHits = b->hitsLeft;
    static int32_t lastPhase = -1;
    if (b->phase != lastPhase && (b->phase == gm::boss::kFinalPhaseSpecial || b->phase == gm::boss::kFinalPhaseTimeout))
      bossRecord(std::string(b->phase == gm::boss::kFinalPhaseSpecial ? "special sequence, " : "time-out, ") +
                 std::to_string(b->hitsLeft) + " left");
    lastPhase = b->phase;
    if (p->state != lastState && (p->state == 22 || p->state == 23))
      gBossEvents.push_back("  lead " + std::string(p->state == 22 ? "hurt: " : "down: ") + finalTrace() + z3Near(p) +
                            finalNear());
    lastState = p->state;
  };
  gBossTrace = finalTrace;
  ASSERT_EQ(run(17, "stage 27 start", kFinalReplaySeconds, 120000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 17 start",
                                         "core hit by the lead, 7 left",
                                         "core hit by the lead, 6 left",
                                         "special sequence, 6 left",
                                         "core hit by the lead, 5 left",
                                         "core hit by the lead, 4 left",
                                         "core hit by the lead, 3 left",
                                         "special sequence, 3 left",
                                         "core hit by the lead, 2 left",
                                         "core hit by the lead, 1 left",
                                         "special sequence, 1 left",
                                         "core hit by the lead, 0 left"};
  EXPECT_EQ(milestones(), finalThenEnd(want)) << events() << output;
}

// ---- the final boss's end: the last hits, the defeat and the clear ----

bool finalNearLit(const gm::boss::CFinalRing& r, const GM_VEC3& q, float clear);

// How near the rings' circles come to each other (6 to 5, 6 to 4, 5 to 4),
// and how far a jump from where the lead stands rises to ring 5 and to ring
// 4 (whether it passes a lit segment of ring 5, whether it lands safely).
std::string finalEndTrace() {
  const gm::boss::CFinalBoss* b = finalBoss();
  const gm::boss::CFinalRing* r4 = b ? b->Ring(gm::boss::kFinalKeyRing4) : nullptr;
  const gm::boss::CFinalRing* r5 = b ? b->Ring(gm::boss::kFinalKeyRing5) : nullptr;
  const gm::boss::CFinalRing* r6 = b ? b->Ring(gm::boss::kFinalKeyRing6) : nullptr;
  if (!r4 || !r5 || !r6 || !r4->object || !r5->object || !r6->object) return finalLateTrace();
  auto gap = [](const gm::boss::CFinalRing* out, const gm::boss::CFinalRing* in) {
    return out->radius - in->radius -
           std::hypot(out->object->pos.x - in->object->pos.x, out->object->pos.y - in->object->pos.y);
  };
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  GM_VEC3 land{}, cross{};
  const GM_VEC3 here{p->obj.pos.x, p->obj.pos.y, 0.0f};
  const float to4 = finalJumpTo(here, r6->object->pos, *r4, &land), to5 = finalJumpTo(here, r6->object->pos, *r5, &cross);
  char t[200];
  std::snprintf(t, sizeof t, " | gaps 6-5 %.0f 6-4 %.0f 5-4 %.0f, up to 5 %.0f (lit near %d) to 4 %.0f (safe %d)",
                double(gap(r6, r5)), double(gap(r6, r4)), double(gap(r5, r4)), double(to5),
                int(finalNearLit(*r5, cross, 130.0f)), double(to4), int(finalSpotSafe(*b, *r4, land, 24.0f)));
  return finalLateTrace() + t;
}

// A point near a lit segment of the ring (by its middle).
bool finalNearLit(const gm::boss::CFinalRing& r, const GM_VEC3& q, float clear) {
  for (int32_t i = 0; i < r.segmentCount; ++i)
    if (const GM_OBJ_WORK* o = r.SegmentObject(i);
        o && (o->word[0].u & kGmBossFinalSegPattern) && std::hypot(o->pos.x - q.x, o->pos.y - q.y) < clear)
      return true;
  return false;
}

constexpr float kFinalCrossReach = 80.0f;

// A segment that does not hurt within `frames`: dark, or lit with more than
// that left of its warning.
bool finalSegQuiet(const gm::boss::CFinalRing& r, int32_t i, int32_t frames) {
  const GM_OBJ_WORK* o = r.SegmentObject(i);
  const gm::boss::CFinalSegment* sg = r.Segment(i);
  if (!o || !sg || (o->word[0].u & kGmBossFinalSegBreak) || sg->state == 3) return false;
  if (!(o->word[0].u & kGmBossFinalSegPattern)) return true;
  return sg->state == 2 && sg->stage == 0 && sg->counter + frames < sg->warningTime;
}

// A landing on ring r at q that nothing hurts for `frames`: the segments
// under it quiet that long, and no lit segment of another ring near.
bool finalLandsClear(const gm::boss::CFinalBoss& b, const gm::boss::CFinalRing& r, const GM_VEC3& q, int32_t frames) {
  const float f = finalRingSpot(r, q);
  if (f < 0.0f) return false;
  const int32_t n = r.segmentCount, i = int32_t(std::lround(f)) % n;
  if (!finalSegQuiet(r, i, frames)) return false;
  const float side = f - std::round(f);
  if (std::fabs(side) > 0.25f && !finalSegQuiet(r, ((i + (side > 0.0f ? 1 : -1)) % n + n) % n, frames)) return false;
  for (int32_t key = gm::boss::kFinalKeyRing4; key <= gm::boss::kFinalKeyRing6; ++key)
    if (const gm::boss::CFinalRing* other = b.Ring(key); other && other != &r && finalNearLit(*other, q, 110.0f))
      return false;
  return true;
}

// Whether a jump from q on ring 6 (it rises toward ring 6's centre) reaches
// ring 4 straight through a gap of ring 5 and lands on a place that stays
// safe, clear of the body's attack; `land` is where it meets ring 4.
bool finalCrossFrom(const gm::boss::CFinalBoss& b, const GM_VEC3& q, float reach, GM_VEC3* land) {
  const gm::boss::CFinalRing* r4 = b.Ring(gm::boss::kFinalKeyRing4);
  const gm::boss::CFinalRing* r5 = b.Ring(gm::boss::kFinalKeyRing5);
  const gm::boss::CFinalRing* r6 = b.Ring(gm::boss::kFinalKeyRing6);
  if (!r4 || !r5 || !r6 || !r4->object || !r5->object || !r6->object) return false;
  const GM_VEC3 c6 = r6->object->pos;
  if (finalJumpTo(q, c6, *r4, land) > reach) return false;
  GM_VEC3 cross{};
  if (finalJumpTo(q, c6, *r5, &cross) > reach || finalNearLit(*r5, cross, 115.0f)) return false;
  const GM_VEC3 k = gmBossFinalCorePlace(b);
  return finalLandsClear(b, *r4, *land, 60) && !finalUnderCore(b, land->x - k.x, land->y - k.y);
}

// On ring 6 while ring 5 has nothing left to stand on: round ring 6 toward
// where ring 4 passes nearest, keeping clear of ring 5's lit segments, and
// the jump across ring 5's gap once it reaches ring 4. The jump is not
// steered until ring 4 holds the lead; then it drifts to a safe landing.
void finalCrossIn(BossPad& pad, GM_PLY_WORK* p, const gm::boss::CFinalBoss& b, const gm::boss::CFinalRing& r) {
  const gm::boss::CFinalRing* r4 = b.Ring(gm::boss::kFinalKeyRing4);
  const gm::boss::CFinalRing* r5 = b.Ring(gm::boss::kFinalKeyRing5);
  if (!r4 || !r5 || !r4->object || !r5->object || !r.object) return;
  const GM_VEC3 here{p->obj.pos.x, p->obj.pos.y, 0.0f};
  if (!gmPlyOnGround(p)) {
    if (r.id == gm::boss::kFinalKeyRing4) finalClimbIn(pad, p, b, r);
    return;
  }
  GM_VEC3 land{};
  if (finalSpotSafe(b, r, here, 10.0f) && finalCrossFrom(b, here, kFinalCrossReach, &land)) {
    gBossEvents.push_back("  cross jump: " + finalEndTrace());
    return pad.jump();
  }
  // The point of ring 6 nearest ring 4; the lead waits at the nearest safe
  // place on the way there.
  const GM_VEC3 c = r.object->pos, c4 = r4->object->pos;
  const float toward = std::atan2(c4.y - c.y, c4.x - c.x), a0 = std::atan2(here.y - c.y, here.x - c.x);
  const float turn = std::remainder(toward - a0, 6.2831853f);
  const int32_t n = int32_t(std::fabs(turn) * r.radius / 15.0f);
  auto at = [&](float a) { return GM_VEC3{c.x + std::cos(a) * r.radius, c.y + std::sin(a) * r.radius, 0.0f}; };
  GM_VEC3 to = here;
  if (!finalSpotSafe(b, r, here, 10.0f)) {
    // Off a place that a lit segment comes near, by the nearer way.
    for (int32_t i = 1; i < 60; ++i)
      if (const GM_VEC3 q = at(a0 + float(i) * 15.0f / r.radius); finalSpotSafe(b, r, q, 30.0f)) {
        to = q;
        break;
      } else if (const GM_VEC3 q2 = at(a0 - float(i) * 15.0f / r.radius); finalSpotSafe(b, r, q2, 30.0f)) {
        to = q2;
        break;
      }
    return finalWalkTo(pad, p, to, 4.0f);
  }
  // A place within a few steps to jump from, reached without passing what
  // hurts.
  for (int32_t sign : {1, -1})
    for (int32_t i = 1; i < 16; ++i) {
      const GM_VEC3 q = at(a0 + float(sign * i) * 12.0f / r.radius);
      if (!finalSpotSafe(b, r, q, 16.0f)) break;
      if (finalCrossFrom(b, q, kFinalCrossReach - 4.0f, &land)) return finalWalkTo(pad, p, q, 3.0f);
    }
  for (int32_t i = 1; i <= n; ++i) {
    const GM_VEC3 q = at(a0 + turn * float(i) / float(n));
    if (!finalSpotSafe(b, r, q, 20.0f, 130.0f)) break;
    to = q;
  }
  finalWalkTo(pad, p, to, 8.0f);
}

// Pressed afresh this frame (it was up the last).
void finalPress(BossPad& pad, uint16_t button) {
  if (!(pad.last & button)) pad.hold(button);
}

// Carried in to ring 4 by the partner's flight: from the point of ring 6
// nearest ring 4 a jump, the co-operative move (X) in the air, which brings
// the partner to fly the lead; flaps (A) and the pad steer the flight toward
// ring 4's centre, and once well inside ring 4, over a landing that stays
// quiet, X lets go.
void finalFlyIn(BossPad& pad, GM_PLY_WORK* p, const gm::boss::CFinalBoss& b, const gm::boss::CFinalRing* r) {
  const gm::boss::CFinalRing* r4 = b.Ring(gm::boss::kFinalKeyRing4);
  GM_PLY_WORK* q = gmPlyOfSlot(1);
  if (!r4 || !r4->object) return;
  const GM_VEC3 here{p->obj.pos.x, p->obj.pos.y, 0.0f};
  const GM_VEC3 c4 = r4->object->pos;
  const float in4 = std::hypot(here.x - c4.x, here.y - c4.y);
  if (p->mode & kGmPlyMdCoopHangs) {
    const float d = in4 > 0.0f ? r4->radius / in4 : 0.0f;
    const GM_VEC3 land{c4.x + (here.x - c4.x) * d, c4.y + (here.y - c4.y) * d, 0.0f};
    const GM_VEC3 k = gmBossFinalCorePlace(b);
    if (in4 < r4->radius - 50.0f && finalLandsClear(b, *r4, land, 60) && !finalUnderCore(b, land.x - k.x, land.y - k.y))
      return finalPress(pad, kPlPadX);
    // Toward a point well inside ring 4, in the flyer's own frame, wide of
    // the body's attack.
    const GM_PLY_WORK* flyer = q ? q : p;
    if (finalOutOfBodyAttack(pad, p, b, flyer)) return;
    float lx = c4.x - flyer->obj.pos.x, ly = c4.y - flyer->obj.pos.y;
    finalLocal(flyer, &lx, &ly);
    if (lx > 10.0f) pad.hold(kPlPadRight);
    else if (lx < -10.0f) pad.hold(kPlPadLeft);
    if (ly < -20.0f && gBossFrame % 12 == 0) pad.hold(kPlPadA);
    return;
  }
  if (p->state >= 46 && p->state <= 57) return;
  if (!gmPlyOnGround(p)) {
    if (r && r->id == gm::boss::kFinalKeyRing4) return finalClimbIn(pad, p, b, *r);
    // At the top of the jump, the call for the flight.
    if (p->state == 17 && p->obj.speed.y > -1.0f && finalPartnerReady(p)) finalPress(pad, kPlPadX);
    return;
  }
  if (!r) return;
  // The point of ring 6 nearest ring 4 and whether lit segments bar the
  // walk there (at 2 hits left ring 6 keeps every third lit): then the
  // flight starts from where the lead stands once ring 4 is near enough.
  const GM_VEC3 c = r->object->pos;
  const float a = std::atan2(c4.y - c.y, c4.x - c.x), a0 = std::atan2(here.y - c.y, here.x - c.x);
  const GM_VEC3 near{c.x + std::cos(a) * r->radius, c.y + std::sin(a) * r->radius, 0.0f};
  const float turn = std::remainder(a - a0, 6.2831853f);
  const int32_t steps = int32_t(std::fabs(turn) * r->radius / 15.0f);
  bool barred = false;
  for (int32_t i = 1; i <= steps && !barred; ++i) {
    const float t = a0 + turn * float(i) / float(steps);
    barred = !finalSpotSafe(b, *r, GM_VEC3{c.x + std::cos(t) * r->radius, c.y + std::sin(t) * r->radius, 0.0f}, 20.0f);
  }
  GM_VEC3 land{};
  const bool there = std::hypot(near.x - here.x, near.y - here.y) < 40.0f;
  // At the last hit ring 5 keeps only its lit segments: the way in goes
  // through one of its gaps, so the jump waits until the straight way
  // toward ring 4 crosses ring 5 far from every lit one.
  GM_VEC3 cross{};
  const gm::boss::CFinalRing* r5 = b.Ring(gm::boss::kFinalKeyRing5);
  const bool walled = b.hitsLeft <= 1 && r5 && r5->object && finalJumpTo(here, c4, *r5, &cross) < 1e8f &&
                      finalNearLit(*r5, cross, 70.0f);
  if (!walled && (there || (barred && finalJumpTo(here, c, *r4, &land) < 200.0f)) && finalSpotSafe(b, *r, here, 10.0f) &&
      finalPartnerReady(p) && q && !(q->state >= 46 && q->state <= 57))
    return pad.jump();
  finalCrossIn(pad, p, b, *r);
}

// The whole fight's plan with the end added: from 2 hits left, from ring 6,
// in by the partner's flight (or a jump straight across where the rings
// pass near); after the boss's throw-backs, a drift to a safe landing.
// Above 2 hits left it plays the fight as before (finalLatePlay), so a
// whole-fight run that reaches 2 left hands over to this plan.
int32_t gFinalFlyFrom = 5;  // the hits left from which the lead flies in
void finalEndPlay(BossPad& pad, GM_PLY_WORK* p) {
  const gm::boss::CFinalBoss* b = finalBoss();
  static bool fromOuter = false;
  if (b && b->phase == gm::boss::kFinalPhaseAttack && b->hitsLeft <= gFinalFlyFrom) {
    const gm::boss::CFinalRing* r = finalRingOf(*b, 0);
    if (gmPlyOnGround(p)) fromOuter = r && r->id == gm::boss::kFinalKeyRing6;
    if ((fromOuter || (p->mode & kGmPlyMdCoopHangs)) && !finalPaired(p)) return finalFlyIn(pad, p, *b, r);
  }
  // Thrown back by one of the boss's sequences and let go in the air: a
  // drift to a safe landing.
  if (b && b->phase != gm::boss::kFinalPhaseAttack && b->phase != gm::boss::kFinalPhaseIntro && !gmPlyOnGround(p) &&
      p->state != 201 && !(p->status & kGmPlyStInputLocked)) {
    if (const gm::boss::CFinalRing* r = finalRingOf(*b, 0)) return finalClimbIn(pad, p, *b, *r);
  }
  finalLatePlay(pad, p);
}

// What the end of the fight shows: each hit (the lead's, the partner's or
// the pair's spin ball: which of them touches first changes with the
// smallest change of the run), the shield broken by the spin ball, the
// boss's sequences, the beaten flag the last hit raises, the defeat's white
// fade, and after the results the cleared stage in the save as the next
// scene starts; a hurt or a death as a trace line.
void finalEndWatch() {
  static int32_t lastHits = -1, lastState = -1, lastPhase = -1;
  static bool lastShield = false;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (gsUserIsStageCleared(gsMainPadIndex, 17, 0)) bossRecordOnce("stage 17 cleared in the save");
  const gm::boss::CFinalBoss* b = finalBoss();
  if (!b) return;
  if (b->hitsLeft < lastHits && lastHits > 0) bossRecord("core hit, " + std::to_string(b->hitsLeft) + " left");
  lastHits = b->hitsLeft;
  const bool shield = (b->Requests(gm::boss::kFinalKeyCore) & kGmBossFinalCoreShieldUp) != 0;
  if (lastShield && !shield && b->phase == gm::boss::kFinalPhaseAttack)
    bossRecord(finalPaired(p) ? "shield broken by the spin ball" : "shield down");
  lastShield = shield;
  if (b->phase != lastPhase) {
    if (b->phase == gm::boss::kFinalPhaseSpecial) bossRecord("special sequence, " + std::to_string(b->hitsLeft) + " left");
    if (b->phase == gm::boss::kFinalPhaseTimeout) bossRecord("time-out, " + std::to_string(b->hitsLeft) + " left");
    if (b->phase == gm::boss::kFinalPhaseDefeat)
      bossRecord(std::string("defeat sequence, boss beaten flag ") + ((gmStageStatus & 0x100000u) ? "set" : "clear"));
  }
  lastPhase = b->phase;
  if (b->phase == gm::boss::kFinalPhaseDefeat)
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmFadeObjKind && gmFadeObjectFade(o)->end[3] == 255.0f) bossRecordOnce("white fade");
  if (p->state != lastState && (p->state == 22 || p->state == 23))
    gBossEvents.push_back("  lead " + std::string(p->state == 22 ? "hurt: " : "down: ") + finalEndTrace() +
                          finalNear());
  lastState = p->state;
}

// The milestones of the last life (from the act's last start), for runs
// that may lose a life on the way.
std::vector<std::string> finalLastLife(const std::vector<std::string>& all) {
  const auto last = std::find(all.rbegin(), all.rend(), "stage 17 start");
  if (last == all.rend()) return all;
  return std::vector<std::string>(std::prev(last.base()), all.end());
}

// The milestones up to the last hit, and what follows it, as the program
// does it: the defeat sequence and its white fade, the act cleared, the
// results, the stage marked cleared in the save and the ending's cut-scene
// mode, which starts its stage (27).
std::vector<std::string> finalThenEnd(std::vector<std::string> fight) {
  for (const char* e : {"defeat sequence, boss beaten flag set", "white fade", "act cleared", "result screen started",
                        "stage 17 cleared in the save", "scene 13 gmScriptModeStart (from 6, exit code 6)",
                        "scene 6 gmGameStart (from 13, exit code 0)", "stage 27 start"})
    fight.push_back(e);
  return fight;
}

// The whole fight's plan: the end's, which flies in from the outer ring
// from 5 hits left.
//
// Alone this plan loses on the game as it is: a rider stays with its
// segment (it drifts only down its flat face to the joint with the next
// one), the view keeps to the lead and the partner stays beside it, and
// played from the stage start it loses every life between 7 and 4 left.
// Each death traced was the plan's: a hop or a jump into a lit segment of
// another ring where the rings come near, a stand or a walk onto the joint
// beside a lit segment of its own ring (a segment reaches 66 along its
// face, past the joint), or the body's attack on the inner ring. So the
// whole-fight tests replay a win the pad search found with this plan
// (finalSearch): where the lead went down, the search went back to a kept
// copy of the run and laid a stretch of other input over the plan there.
// From 5 hits left the climb looks ahead to where the rings will be
// (finalAheadClimb) and, from the outer ring, the partner's flight takes
// the lead in (gFinalFlyFrom); the recorded win was found so.
void finalWholePlay(BossPad& pad, GM_PLY_WORK* p) { finalEndPlay(pad, p); }

// A late part of the fight: the whole fight's plan by pad from the stage
// start until the boss is down to `hits` left ("down to N left by pad"),
// then `plan`; from there on the end's watch records what happens. A life
// lost starts the fight from its beginning again.
int32_t gFinalLateHits = 0;
bool gFinalLateReached = false;
void finalStartLate(int32_t hits, const char* recording) {
  gFinalLateHits = hits;
  gFinalLateReached = false;
  gBossPlay = finalReplayed(recording);
  gBossWatch = [] {
    // Reached once the boss is down to the count; a new life (the boss whole
    // again) starts over.
    if (const gm::boss::CFinalBoss* b = finalBoss()) {
      const bool reached = b->hitsLeft <= gFinalLateHits && b->phase != gm::boss::kFinalPhaseIntro;
      if (reached && !gFinalLateReached) bossRecord("down to " + std::to_string(gFinalLateHits) + " left by pad");
      if (b->hitsLeft > gFinalLateHits) gFinalLateReached = false;
      else if (reached) gFinalLateReached = true;
    }
    if (gFinalLateReached) finalEndWatch();
  };
  gBossTrace = finalEndTrace;
}

// ---- the final boss won by pad: the search and its recordings ----
//
// The fights below replay a recorded win (tests/app/data/*.pad): the pad's
// input on each frame of play from the stage start, found by the search
// (tests/app/gsBossPadSearch.h) playing the plan through kept copies of
// the run and going back where the lead went down. The search is run by
// hand (the DISABLED_ cases that write the recordings); see the boss runs'
// section of docs/architecture.md.

std::string finalRecording(const char* name) { return std::string(KY_SOURCE_ROOT) + "/tests/app/data/" + name; }
int32_t finalHitsLeft() {
  const gm::boss::CFinalBoss* b = finalBoss();
  return b ? b->hitsLeft : -1;
}
std::function<void(BossPad&, GM_PLY_WORK*)> finalReplayed(const char* name) {
  return padsearch::replayPlan(finalRecording(name), finalHitsLeft);
}

// Where the search may start keeping checkpoints (none: anywhere).
std::function<bool()> gFinalSearchFrom;

// The plan searched for a win: the rest of the fight is played and
// written to `name` once the act clears.
void finalSearch(std::function<void(BossPad&, GM_PLY_WORK*)> plan, const char* name, const std::string& about) {
  auto s = std::make_shared<padsearch::Search>();
  s->plan = std::move(plan);
  gFinalSearchFrom = nullptr;
  s->mayKeep = [](const GM_PLY_WORK* p) {
    const gm::boss::CFinalBoss* b = finalBoss();
    return (!gFinalSearchFrom || gFinalSearchFrom()) && gmStageNo == 17 && b && b->phase == gm::boss::kFinalPhaseAttack && p->state != 22 && p->state != 23 &&
           p->state != 201 && !(p->status & kGmPlyStInputLocked);
  };
  s->failed = [](const GM_PLY_WORK* p) { return gmStageNo == 17 && p->state == 23; };
  s->won = [] { return gmStageNo == 17 && (gmStageFlags & kGmStCleared) != 0; };
  s->hits = finalHitsLeft;
  s->progress = [] {
    const gm::boss::CFinalBoss* b = finalBoss();
    return b ? b->hitsLeft * 16 + b->phase : -1;
  };
  s->describe = [](const GM_PLY_WORK* p) {
    const gm::boss::CFinalBoss* b = finalBoss();
    return (b ? finalWhatReaches(*b, p) : std::string("no boss")) + " | " + finalEndTrace() + finalNear();
  };
  s->path = finalRecording(name);
  s->about = about;
  if (const char* keep = std::getenv("KY_SEARCH_KEEP")) s->keep = size_t(std::max(4, std::atoi(keep)));
  if (const char* t = std::getenv("KY_SEARCH_TRIES")) s->tries = std::max(2, std::atoi(t));
  if (const char* t = std::getenv("KY_SEARCH_STALL")) s->stall = uint64_t(std::max(1000, std::atoi(t)));
  if (const char* t = std::getenv("KY_SEARCH_SEED")) s->seed = uint32_t(std::atoi(t));
  s->spacing = 60;
  if (const char* t = std::getenv("KY_SEARCH_SPACING")) s->spacing = std::max(20, std::atoi(t));
  if (const char* t = std::getenv("KY_SEARCH_OUT")) s->path = t;
  gBossPlay = [s](BossPad& pad, GM_PLY_WORK* p) { s->step(pad, p); };
}

// The last two hits, reached by pad from the stage start: at 2 left, in the
// cycle whose ring 5 rows take turns, the spin ball breaks the shield and
// a jump hits the core (2 -> 1); the special sequence throws both players back onto ring 6,
// where ring 5 has nothing left to stand on, the spin ball breaks the
// shield again and the last hit beats the boss; the act clears and the
// ending's stage starts. (The last hit alone is the run of the two clear
// tests below.)
//
// Played by the recorded win (kFinalWin).
TEST_F(BossStageRun, FinalBossPlayedToTwoHitsLeftTheLastTwoHitsBeatTheBoss) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  finalStartLate(2, kFinalWin);
  ASSERT_EQ(run(17, "stage 27 start", kFinalReplaySeconds, 80000), 0) << events() << output;
  EXPECT_EQ(finalLastLife(milestones()),
            finalThenEnd({"stage 17 start", "down to 2 left by pad", "shield broken by the spin ball",
                          "core hit, 1 left", "special sequence, 1 left", "shield broken by the spin ball",
                          "core hit, 0 left"}))
      << events() << output;
}

// ---- the final boss's clear on disk ----

// Whether the save file holds a clear of stage 17 (offline): a best score
// or time recorded for it. A file that cannot be read (or is being
// written) holds none.
bool finalSaveHoldsClear() {
  const std::vector<uint8_t> bytes = saveFileLoad((std::filesystem::current_path() / "ky_game_save.dat").string());
  GS_SAVE_DATA r{};
  if (!gsSaveDataRead(bytes.data(), bytes.size(), &r)) return false;
  const int slot = gsUserRecordSlot(17);
  if (slot < 0 || slot >= kGsStageSlots) return false;
  for (const GS_SAVE_RESULT& res : r.stage[0][slot].result)
    if (res.time & 0x30000u) return true;  // score or time valid
  return false;
}

// Looks at the save file on disk twice a second, through every scene, and
// ends the run once it holds the clear.
int finalSaveWatchMain(KY_TCB*) {
  if (kyFrameCount() % 30 == 0 && finalSaveHoldsClear()) {
    bossRecordOnce("stage 17 cleared on disk");
    gsAppCloseRequest();
  }
  return 0;
}

// The whole way from the last hit to the disk: the boss beaten, the act's
// results, the ending's cut-scene mode and its stage (27), and from there
// the main menu, whose first step writes the changed save. The clear is
// written nowhere before the main menu. The ending's stage here is a plain
// course whose goal clears the act (its script is not in the data), so the
// lead runs right through it. The fight is played by pad from the stage
// start; from 1 left on, the end's watch records.
//
// Played by the recorded win (kFinalWin).
TEST_F(BossStageRun, FinalBossBeatenAndTheEndingWatchedTheClearIsInTheSaveFile) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  playWriteStage(cwd.path(), 27, StageCourseDesc{});
  playWriteTitle(cwd.path());
  finalStartLate(1, kFinalWin);
  gBossPlay = [fight = gBossPlay](BossPad& pad, GM_PLY_WORK* p) {
    static KY_TCB* saveWatch = nullptr;
    if (!saveWatch) saveWatch = kyTaskCreate(kyDefaultTaskManager, finalSaveWatchMain, nullptr, 2, 0, 0, "TEST_SAVE_WATCH");
    if (gmStageNo == 27) return pad.hold(kPlPadRight);
    fight(pad, p);
  };
  ASSERT_EQ(run(17, "", kFinalReplaySeconds, 80000), 0) << events() << output;
  std::vector<std::string> want = finalThenEnd({"stage 17 start", "down to 1 left by pad", "special sequence, 1 left",
                                                 "shield broken by the spin ball", "core hit, 0 left"});
  for (const char* e : {"scene 4 dmMainMenu (from 6, exit code 4)", "stage 17 cleared on disk"}) want.push_back(e);
  EXPECT_EQ(finalLastLife(milestones()), want) << events() << output;
  EXPECT_TRUE(finalSaveHoldsClear());
}

// The window closed as the ending starts: the clear, so far only in
// memory (the main menu never comes), is written by the close. The fight is
// played by pad from the stage start, as above; this run also checks the
// last hit's sequence: at 1 left ring 5 keeps only its lit segments, so the
// lead cannot climb in ring by ring: from ring 6 it jumps and calls the
// partner (X in the air), steers the partner's flight (the pad, A to flap)
// into ring 4 and lets go (X) over a quiet landing; there the pair's spin
// ball (X, then A) goes into the shield and the last hit lands. The boss is
// beaten and the stage cleared, on to the ending.
//
// Played by the recorded win (kFinalWin).
TEST_F(BossStageRun, FinalBossBeatenAndTheWindowClosedDuringTheEndingTheClearIsInTheSaveFile) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  playWriteStage(cwd.path(), 27, StageCourseDesc{});
  playWriteTitle(cwd.path());
  finalStartLate(1, kFinalWin);
  ASSERT_EQ(run(17, "stage 27 start", kFinalReplaySeconds, 80000), 0) << events() << output;
  EXPECT_EQ(finalLastLife(milestones()),
            finalThenEnd({"stage 17 start", "down to 1 left by pad", "special sequence, 1 left", "shield broken by the spin ball",
                          "core hit, 0 left"}))
      << events() << output;
  EXPECT_TRUE(finalSaveHoldsClear()) << output;
}

// The search's furthest run so far (to 5 hits left), replayed from the
// stage start in a process of its own, lands its hits where the search saw
// them: a recording plays the same on every run. A recording whose check
// the run does not meet (here one moved by 10) stops the replay at that
// frame with one line.
TEST_F(BossStageRun, FinalBossRecordedRunReplaysItsHitsAndAReplayOffItStopsAtTheCheck) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  gBossPlay = finalReplayed("final-boss-best.pad");
  gBossWatch = [] {
    finalViewWatch();
    finalEndWatch();
  };
  ASSERT_EQ(run(17, "", kFinalReplaySeconds, 9280), 0) << events() << output;
  EXPECT_EQ(milestones(), (std::vector<std::string>{"scene 1 gsSysInitScene (from 0, exit code 0)",
                                                    "scene 6 gmGameStart (from 1, exit code 5)", "stage 17 start",
                                                    "core hit, 7 left", "core hit, 6 left", "special sequence, 6 left",
                                                    "core hit, 5 left", "no end after 9280 frames of play"}))
      << events() << output;

  padsearch::Recording r;
  std::string error;
  ASSERT_TRUE(padsearch::recordingRead(finalRecording("final-boss-best.pad"), &r, &error)) << error;
  ASSERT_GE(r.checks.size(), 4u);
  r.checks[3].x += 10.0f;
  const std::string moved = cwd.path() + "/moved.pad";
  ASSERT_TRUE(padsearch::recordingWrite(moved, r, "moved"));
  gBossPlay = padsearch::replayPlan(moved, finalHitsLeft);
  ASSERT_EQ(run(17, "", kFinalReplaySeconds, 9280), 0) << events() << output;
  const std::vector<std::string> got = milestones();
  ASSERT_FALSE(got.empty());
  const std::string line = "the replay left the recorded fight at frame " + std::to_string(r.checks[3].frame) + ": ";
  EXPECT_EQ(got.back().substr(0, line.size()), line) << events();
}

// ---- the searches that write the recorded wins (run by hand) ----

// The whole fight's plan from the stage start, searched until the act
// clears; the win is written to tests/app/data/final-boss-win.pad and
// replayed by the first copy, so the run's milestones show it.
TEST_F(BossStageRun, DISABLED_FinalBossSearchWritesTheWholeFightsWin) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  // KY_SEARCH_FLY=N: the end's flight in from the outer ring from N hits
  // left (5 found the recorded win).
  const char* fly = std::getenv("KY_SEARCH_FLY");
  gFinalFlyFrom = fly ? std::atoi(fly) : 5;
  std::function<void(BossPad&, GM_PLY_WORK*)> plan = finalWholePlay;
  // KY_SEARCH_FROM=FILE:FRAME: a recording (a search's furthest run) is
  // replayed to that frame of play, the plan kept current beside it, and
  // the search starts from there.
  static uint64_t from = 0;
  from = 0;
  if (const char* t = std::getenv("KY_SEARCH_FROM"); t && std::strchr(t, ':')) {
    const std::string arg = t;
    from = std::strtoull(arg.substr(arg.rfind(':') + 1).c_str(), nullptr, 10);
    auto prefix = padsearch::replayPlan(arg.substr(0, arg.rfind(':')), finalHitsLeft);
    plan = [plan, prefix](BossPad& pad, GM_PLY_WORK* p) {
      plan(pad, p);
      if (gBossPlayFrames < from) prefix(pad, p);
    };
  }
  finalSearch(plan, kFinalWin,
              "the final boss won by pad: the whole fight's plan, the flight in from " + std::to_string(gFinalFlyFrom) +
                  " hits left, searched");
  if (from) gFinalSearchFrom = [] { return gBossPlayFrames >= from; };
  gBossWatch = [] {
    finalViewWatch();
    finalEndWatch();
  };
  gBossTrace = finalEndTrace;
  ASSERT_EQ(run(17, "result screen started", 4000, 400000), 0) << events() << output;
  EXPECT_TRUE(saw("the search won") || saw("the search's run won at once")) << events();
  std::cout << events();
}

// The same with the partner's lift from 3 hits left: the whole fight's
// recorded win is replayed up to the end of the special sequence at 3
// left, and the search starts from there.
TEST_F(BossStageRun, DISABLED_FinalBossSearchWritesTheLiftsWin) {
  bossStageWrite(cwd.path(), 17, finalMap(), bosstest::finalBossArchive());
  static std::function<void(BossPad&, GM_PLY_WORK*)> prefix;
  prefix = finalReplayed(kFinalWin);
  static bool lifted = false;
  finalSearch(
      [](BossPad& pad, GM_PLY_WORK* p) {
        const gm::boss::CFinalBoss* b = finalBoss();
        lifted = lifted || (b && b->hitsLeft <= 3 && b->phase == gm::boss::kFinalPhaseAttack);
        lifted ? finalLiftPlay(pad, p) : prefix(pad, p);
      },
      kFinalLiftWin, "the final boss won by pad: the whole fight's win to 3 left, then the lift's plan, searched");
  gFinalSearchFrom = [] { return lifted; };
  gBossWatch = [] {
    finalViewWatch();
    finalEndWatch();
  };
  gBossTrace = finalLiftTrace;
  ASSERT_EQ(run(17, "result screen started", 4000, 400000), 0) << events() << output;
  std::cout << events();
}

// ---- zone 4 (stage 15) ----

// The boot straight into stage 15, the way in on the tornado, the boss's
// entrance, and its three phases beaten by pad alone: four hits in the first
// (life 8 to 4), three in the second (to 1), the tornado's ram in the last;
// the boss falls, the fight hands the stage back, the tornado flies to its
// marker, the guide carries it back and the lead jumps off; the tornado flies
// out of view, the partner jumps down after the lead, and the lead runs to
// the capsule on the floor below and clears the act.
TEST_F(BossStageRun, ZoneFourBossBeatenFromTheTornadoAndTheActClears) {
  auto extra = bosstest::zone4StageFiles();
  for (auto& f : zone4TornadoFiles()) extra.push_back(f);
  for (auto& f : zone4BodyFiles()) extra.push_back(f);
  bossStageWrite(cwd.path(), 15, zone4Map(), bosstest::zone4Archive(zone4Data()), extra);
  gBossPlay = z4Play;
  gZ4Air = 0;
  gZ4LifeAt = -1;
  gBossWatch = [] {
    const std::string s = z4At(2);
    if (!s.empty()) bossRecordOnce("boss " + s);
    static int32_t life = -1;
    const gm::boss::CZone4Arena* a = gmBossZone4Arena();
    if (a && (a->flags & kGmBossZone4FightOver)) bossRecordOnce("fight over");
    if (const GM_GMK_TORNADO* t = gmGmkTornado()) {
      // A course is flown to its offset from the middle of the view shown
      // (three frames running: the view's jump back leaves one stale target).
      static int offCentre = 0;
      const float off = t->targetPoint[0] - t->courseOffset[0] - (gmScrollOriginX() + gmCameraViewWidth() / 2.0f);
      offCentre = t->state == gmGmkTornadoStCourse && t->targetPoint[0] != 0.0f && std::fabs(off) > 8.0f ? offCentre + 1 : 0;
      if (offCentre == 3) bossRecordOnce("a course target off the view's centre by " + std::to_string(int(off)));
      // The guide turns the body as it flies: the lead stays held above it.
      const GM_PLY_WORK* lead = gmPlyOfSlot(0);
      if (t->state == gmGmkTornadoStGuide && lead->state == 151 && std::fabs(lead->obj.pos.x - t->so.obj.pos.x) > 2.0f)
        bossRecordOnce("the lead held " + std::to_string(int(t->so.obj.pos.x - lead->obj.pos.x)) +
                       " left of the tornado on the guide");
      if (t->status & kGmTornadoToTarget) bossRecordOnce("tornado to the target");
      if (t->state == gmGmkTornadoStExit) bossRecordOnce("the lead jumped off");
      if (t->finished) bossRecordOnce("the partner landed");
    }
    if (a && a->life != life) {
      if (life >= 0) bossRecord("life " + std::to_string(a->life));
      life = a->life;
    }
  };
  gBossTrace = z4Trace;
  static int32_t lastLead = -1;
  lastLead = -1;
  gBossWatch = [watch = gBossWatch] {
    watch();
    const GM_PLY_WORK* p = gmPlyOfSlot(0);
    if (p->state != lastLead && (p->state == 22 || p->state == 23))
      gBossEvents.push_back("  lead " + std::string(p->state == 22 ? "hurt: " : "down: ") + z4Trace());
    lastLead = p->state;
  };
  const std::string last = "result screen started";
  ASSERT_EQ(run(15, last, 300, 80000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 15 start",
                                         "boss CWaitArena",
                                         "boss CIntro",
                                         "boss CPhase1",
                                         "life 7",
                                         "life 6",
                                         "life 5",
                                         "life 4",
                                         "boss CPhase2Intro",
                                         "boss CPhase2",
                                         "life 3",
                                         "life 2",
                                         "life 1",
                                         "boss CPhase3Intro",
                                         "boss CPhase3",
                                         "life 0",
                                         "boss CDefeat",
                                         "fight over",
                                         "tornado to the target",
                                         "the lead jumped off",
                                         "the partner landed",
                                         "act cleared",
                                         last};
  EXPECT_EQ(milestones(), want) << events() << output;
}

}  // namespace

