// The gimmick test world, shared by every gimmick kind's tests.
//
// What it is: the real stage start on a synthetic stage (object layer, hit
// pass, solids, placement, game manager with rings, camera, pad rumble and
// depth table) on the headless recording device with the manual clock; the
// recording sound engine; a flat floor; real players from gmPlyCreate with
// their own step switched off (they stand where a row puts them, their boxes
// still take part in the hit pass) unless a row switches it on; every
// gimmick row of the type table installed. A row's set-up writes the
// stage's globals directly (gmStageFlags, gmPlayMode, gmStageFrame,
// gmCameraMgr, gmGameFlags with 0x40 on by default) and the water line with
// water(); the stage number is the row's own (a new stage starts the world
// again). modelSet() keeps a synthetic model set (models, entry flags, mesh
// tag, clips of chosen lengths) under a resource slot as the stage set-up
// does.
//
// What it records, from the start of each row:
// - player entries the gimmicks call (gmGmkPly; the throws and walks are in
//   tests/support/worlds/gmGmkMovesRecorder.h) as call-log lines
//   "ply <entry> <slot> <args>", each applying only the state and holder
//   change the entry makes (changeState, switchState, springLaunch and
//   coopGather set the state; stateExit drops the holder); counters
//   (addRings, addLife, addScore) run the player's own functions after the
//   line, the item and goal entries only write their line. A row that wants
//   the player's own entries puts gmGmkPlyDefaults() back in its set-up.
// - effect spawns as "eff <bank> <id>[ <x> <y> <z>]" call-log lines;
// - cues started (cues()), the headless pads' motors (motors(pad)), the
//   sound engine's record (plAudioRecordSnapshot) and the device's draws
//   (rec()).
//
// A case is a GmkRow: stage, placement record (type, x, y, flags, parameter
// bytes 6 to 9, byte 11), set-up, a script run before every frame, frame
// count and expectations; run() spawns it through the type table's create
// for a layer record of its own, as placement does (respawn() tries the
// same record again, as placement does when the block comes back). sweep() runs every gimmick type of the
// table through create, 120 frames with both players passing, cull,
// respawn and destroy (its children with it), checking that no cue player
// is left, the motors are at rest within 60 frames and the record comes back unless destroyed for
// good or marked in byte 11.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/course/gmGmkTrigger.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "framework/kyArchive.h"
#include "ui/dmLayout.h"
#include "platform/plInput.h"
#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmGmkMovesRecorder.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace gmktest {

// The floor of the world's course and where players stand on it.
inline constexpr float kGmkFloorY = 1216.0f;
inline constexpr float kGmkStandY = kGmkFloorY - 13.0f;

// A placement record as the layer holds it.
struct GmkRec {
  uint16_t type = 0;
  float x = 1000.0f, y = kGmkStandY;
  uint16_t flags = 0;
  uint8_t p[4] = {};  // parameter bytes 6 to 9
  uint8_t byte11 = 0;
};

inline std::string gmkFmt(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", double(v));
  return b;
}

class GmkWorld;

struct GmkRow {
  const char* name = "";
  int stage = 4;
  GmkRec rec{};
  // Before the spawn (after the stage start).
  std::function<void(GmkWorld&)> setup{};
  // Right after the spawn, with the object (null when none was made).
  std::function<void(GmkWorld&, GM_OBJ_WORK* obj)> spawned{};
  // Before every frame f = 1..frames, with the object (null once gone).
  std::function<void(GmkWorld&, int f, GM_OBJ_WORK* obj)> script{};
  int frames = 0;
  // After the last frame, with the object (null once gone).
  std::function<void(GmkWorld&, GM_OBJ_WORK* obj)> expect{};
  bool plySteps = false;  // the players run their own step
  bool runTime = false;   // through gmEvtSpawnObj instead of a layer record
};

inline std::vector<std::string>* gGmkLog = nullptr;
// What the recording stickStrength entry answers.
inline int32_t gGmkStick = 0;

// The recording player entries.
inline void gmkPlyLine(const char* entry, const GM_PLY_WORK* p, const std::string& args = "") {
  std::string s = std::string("ply ") + entry + " " + std::to_string(p ? int(p->slot) : -1);
  if (!args.empty()) s.append(" ").append(args);
  plCallLog(s);
}

inline GM_GMK_PLY gmkRecordingPly() {
  GM_GMK_PLY e{};
  e.changeState = [](GM_PLY_WORK* p, int32_t n) {
    gmkPlyLine("changeState", p, std::to_string(n));
    p->prevState = p->state;
    p->state = n;
    return 1;
  };
  e.switchState = [](GM_PLY_WORK* p, int32_t n) {
    gmkPlyLine("switchState", p, std::to_string(n));
    p->prevState = p->state;
    p->state = n;
    return 1;
  };
  e.stateExit = [](GM_PLY_WORK* p) {
    gmkPlyLine("stateExit", p);
    p->holder = {};
  };
  e.addRings = [](int32_t n) {
    plCallLog("ply addRings " + std::to_string(n));
    gmGmkPlyDefaults().addRings(n);
  };
  e.addLife = [] {
    plCallLog("ply addLife");
    gmGmkPlyDefaults().addLife();
  };
  e.addScore = [](int32_t points, GM_PLY_WORK* p, float x, float y) {
    gmkPlyLine("addScore", p, std::to_string(points));
    gmGmkPlyDefaults().addScore(points, p, x, y);
  };
  e.giveShield = [](GM_PLY_WORK* p) { gmkPlyLine("giveShield", p); };
  e.giveSpeedUp = [](GM_PLY_WORK* p) { gmkPlyLine("giveSpeedUp", p); };
  e.giveInvincible = [](GM_PLY_WORK* p) { gmkPlyLine("giveInvincible", p); };
  e.giveRings10 = [](GM_PLY_WORK* p) { gmkPlyLine("giveRings10", p); };
  e.coopGather = [](GM_PLY_WORK* p, int32_t target) {
    gmkPlyLine("coopGather", p, std::to_string(target));
    p->state = 76;
    if (GM_PLY_WORK* o = gmPlyOtherPlayer(p)) o->state = 87;
  };
  e.goalEnd = [](GM_PLY_WORK* p) { gmkPlyLine("goalEnd", p); };
  e.clearPowerUps = [](GM_PLY_WORK* p) { gmkPlyLine("clearPowerUps", p); };
  e.eventLock = [](GM_PLY_WORK* p) { gmkPlyLine("eventLock", p); };
  e.springLaunch = [](GM_PLY_WORK* p, float vx, float vy, int clear, float lock, int32_t heading, int cart) {
    gmkPlyLine("springLaunch", p,
               gmkFmt(vx) + " " + gmkFmt(vy) + " " + std::to_string(clear) + " " + gmkFmt(lock) + " " +
                   std::to_string(heading) + " " + std::to_string(cart));
    p->state = (p->mode & 0x400u) ? 54 : 101;
    p->obj.speed.x = vx;
    p->obj.speed.y = vy;
  };
  e.setMotion = [](GM_PLY_WORK* p, int32_t m) {
    gmkPlyLine("setMotion", p, std::to_string(m));
    p->motion = m;
    return 1;
  };
  // The casino and catch-and-fire gimmicks' reactions: the state and holder
  // each sets, the speeds where it sends the player off.
  e.catapultLoad = [](GM_PLY_WORK* p, GM_OBJ_WORK* c) {
    gmkPlyLine("catapultLoad", p);
    p->state = 120;
    p->holder = gmObjHandle(c);
  };
  e.catapultFire = [](GM_PLY_WORK* p, float a, float b) {
    gmkPlyLine("catapultFire", p, gmkFmt(a) + " " + gmkFmt(b));
    p->state = a == 0.0f ? 121 : 122;
    p->holder = {};
  };
  e.pullIn = [](GM_PLY_WORK* p, GM_OBJ_WORK* holder) {
    gmkPlyLine("pullIn", p);
    p->state = 112;
    p->holder = gmObjHandle(holder);
  };
  e.catchBounce = [](GM_PLY_WORK* p, float vx, float vy, int frames, int keep, float lock) {
    gmkPlyLine("catchBounce", p,
               gmkFmt(vx) + " " + gmkFmt(vy) + " " + std::to_string(frames) + " " + std::to_string(keep) + " " +
                   gmkFmt(lock));
    p->state = 118;
  };
  e.catcherHold = [](GM_PLY_WORK* p, GM_OBJ_WORK* c, float vx, float vy) {
    gmkPlyLine("catcherHold", p, gmkFmt(vx) + " " + gmkFmt(vy));
    p->state = 119;
    p->holder = gmObjHandle(c);
  };
  e.catcherSpin = [](GM_PLY_WORK* p, float vx, float vy, float lock) {
    gmkPlyLine("catcherSpin", p, gmkFmt(vx) + " " + gmkFmt(vy) + " " + gmkFmt(lock));
    p->state = 117;
  };
  e.cannonEnter = [](GM_PLY_WORK* p, GM_OBJ_WORK* c) {
    gmkPlyLine("cannonEnter", p);
    p->state = 113;
    p->holder = gmObjHandle(c);
  };
  e.cannonFire = [](GM_PLY_WORK* p, float vx, float vy) {
    gmkPlyLine("cannonFire", p, gmkFmt(vx) + " " + gmkFmt(vy));
    p->state = 101;
  };
  e.fluidHold = [](GM_PLY_WORK* p) {
    gmkPlyLine("fluidHold", p);
    p->state = 127;
  };
  e.fluidFloat = [](GM_PLY_WORK* p) {
    gmkPlyLine("fluidFloat", p);
    p->state = 128;
  };
  e.rebound = [](GM_PLY_WORK* p) { gmkPlyLine("rebound", p); };
  e.placeAt = [](GM_PLY_WORK* p, int noStatus, float x, float y) {
    gmkPlyLine("placeAt", p, std::to_string(noStatus) + " " + gmkFmt(x) + " " + gmkFmt(y));
    p->state = 131;
    p->obj.pos.x = x;
    p->obj.pos.y = y;
  };
  e.cartExit = [](GM_PLY_WORK* p) {
    gmkPlyLine("cartExit", p);
    p->status &= ~0x40000u;
  };
  e.cartBoard = [](GM_PLY_WORK* p, GM_OBJ_WORK* cart) {
    gmkPlyLine("cartBoard", p);
    p->state = 142;
    p->holder = gmObjHandle(cart);
  };
  e.cartThrow = [](GM_PLY_WORK* p, float vx, float vy, float lock) {
    gmkPlyLine("cartThrow", p, gmkFmt(vx) + " " + gmkFmt(vy) + " " + gmkFmt(lock));
    p->state = 140;
  };
  e.cardRide = [](GM_PLY_WORK* p, GM_OBJ_WORK* carrier) {
    gmkPlyLine("cardRide", p);
    p->state = 139;
    p->holder = gmObjHandle(carrier);
  };
  e.particleBurst = [](int32_t kind) { plCallLog("ply particleBurst " + std::to_string(kind)); };
  e.jetCatch = [](GM_PLY_WORK* p, GM_OBJ_WORK* wall) {
    gmkPlyLine("jetCatch", p);
    p->state = 143;
    p->holder = gmObjHandle(wall);
  };
  e.flipFacing = [](GM_PLY_WORK* p) {
    gmkPlyLine("flipFacing", p);
    p->obj.dispFlags ^= kGmDispMirrorX;
  };
  e.rotaryHop = [](GM_PLY_WORK* p, float vy) {
    gmkPlyLine("rotaryHop", p, gmkFmt(vy));
    p->state = 17;
  };
  e.rideWheel = [](GM_PLY_WORK* p, GM_OBJ_WORK* wheel, int32_t cameraFlag) {
    gmkPlyLine("rideWheel", p, std::to_string(cameraFlag));
    p->state = 126;
    p->holder = gmObjHandle(wheel);
  };
  // The oil chutes: the slide's holder (the state stays the test's); the
  // sparks only a line.
  e.oilSlide = [](GM_PLY_WORK* p, GM_OBJ_WORK* chute, float speed) {
    if (gmObjGet(p->holder) == chute) return;
    gmkPlyLine("oilSlide", p, gmkFmt(speed));
    p->holder = gmObjHandle(chute);
  };
  e.slideSparks = [](GM_PLY_WORK* p) { gmkPlyLine("slideSparks", p); };
  // The quicksand's entries: lines, the landing's ground flag, the sink
  // form's fourth-word bit 0x40000.
  e.land = [](GM_PLY_WORK* p) {
    gmkPlyLine("land", p);
    p->obj.moveFlags = (p->obj.moveFlags & ~0x10u) | kGmMoveGround;
  };
  e.sinkFormEnter = [](GM_PLY_WORK* p) {
    gmkPlyLine("sinkFormEnter", p);
    p->extra |= 0x40000u;
  };
  e.sinkFormLeave = [](GM_PLY_WORK* p) {
    gmkPlyLine("sinkFormLeave", p);
    p->extra &= ~0x40000u;
  };
  // The pushable rock's push and ride: their states and holder, once per
  // rock as the player's own entries.
  e.rockPush = [](GM_PLY_WORK* p, GM_OBJ_WORK* rock) {
    if (gmObjGet(p->holder) == rock) return;
    gmkPlyLine("rockPush", p);
    p->state = 102;
    p->holder = gmObjHandle(rock);
  };
  e.rockRide = [](GM_PLY_WORK* p, GM_OBJ_WORK* rock) {
    if (gmObjGet(p->holder) == rock) return;
    gmkPlyLine("rockRide", p);
    p->state = 103;
    p->holder = gmObjHandle(rock);
  };
  // The bar and slide of state 161: the state, the holder and the bar's y
  // where the player keeps it.
  e.barHang = [](GM_PLY_WORK* p, GM_OBJ_WORK* holder, float speed, int16_t angle, float barY, float left,
                 float right) {
    gmkPlyLine("barHang", p,
               gmkFmt(speed) + " " + std::to_string(angle) + " " + gmkFmt(barY) + " " + gmkFmt(left) + " " +
                   gmkFmt(right));
    p->state = 161;
    p->holder = gmObjHandle(holder);
    p->reaction[0] = barY;
  };
  e.avalancheRide = [](GM_PLY_WORK* p) {
    gmkPlyLine("avalancheRide", p);
    p->state = 158;
  };
  e.snowBallPush = [](GM_PLY_WORK* p, GM_OBJ_WORK* ball, float accel, float top) {
    gmkPlyLine("snowBallPush", p, gmkFmt(accel) + " " + gmkFmt(top));
    p->state = 155;
    p->holder = gmObjHandle(ball);
  };
  e.snowBallCatch = [](GM_PLY_WORK* p, GM_OBJ_WORK* ball, float radius, float side) {
    gmkPlyLine("snowBallCatch", p, gmkFmt(radius) + " " + gmkFmt(side));
    p->state = 156;
    p->holder = gmObjHandle(ball);
  };
  // The machinery: steam jets, seesaws and pipes. The stick strength is
  // gGmkStick, which tests set.
  e.steamPush = [](GM_PLY_WORK* p, float vx, float vy, float lock) {
    gmkPlyLine("steamPush", p, gmkFmt(vx) + " " + gmkFmt(vy) + " " + gmkFmt(lock));
    p->state = 130;
  };
  e.seesawCatch = [](GM_PLY_WORK* p, GM_OBJ_WORK* seesaw) {
    gmkPlyLine("seesawCatch", p);
    p->state = 116;
    p->holder = gmObjHandle(seesaw);
    p->obj.speed = GM_VEC3{};
  };
  e.seesawRelease = [](GM_PLY_WORK* p, float vx, float vy) {
    gmkPlyLine("seesawRelease", p, gmkFmt(vx) + " " + gmkFmt(vy));
    p->state = 16;
    p->holder = {};
    p->obj.speed.x = vx;
    p->obj.speed.y = vy;
  };
  e.stickStrength = [](const GM_PLY_WORK*) { return gGmkStick; };
  e.pipeEnter = [](GM_PLY_WORK* p) {
    gmkPlyLine("pipeEnter", p);
    p->state = 129;
  };
  e.setLaunchSpeed = [](GM_PLY_WORK* p, float vx, float vy) {
    gmkPlyLine("setLaunchSpeed", p, gmkFmt(vx) + " " + gmkFmt(vy));
    p->obj.speed.x = vx;
    p->obj.speed.y = vy;
  };
  e.pipeExit = [](GM_PLY_WORK* p, float vx) { gmkPlyLine("pipeExit", p, gmkFmt(vx)); };
  e.tornadoEnter = [](GM_PLY_WORK* p, GM_OBJ_WORK* t, int32_t state) {
    gmkPlyLine("tornadoEnter", p, std::to_string(state));
    if (state < 151 || state > 154) return;
    p->prevState = p->state;
    p->state = state;
    p->holder = gmObjHandle(t);
  };
  e.tornadoRam = [](GM_PLY_WORK* p, int32_t on) { gmkPlyLine("tornadoRam", p, std::to_string(on)); };
  e.kill = [](GM_PLY_WORK* p) {
    gmkPlyLine("kill", p);
    p->state = 23;
  };
  e.propellerRide = [](GM_PLY_WORK* p, GM_OBJ_WORK* prop, float top, float left, float right, float dir,
                       int32_t strength, int32_t centre) {
    gmkPlyLine("propellerRide", p,
               gmkFmt(top) + " " + gmkFmt(left) + " " + gmkFmt(right) + " " + gmkFmt(dir) + " " +
                   std::to_string(strength) + " " + std::to_string(centre));
    if (gmObjGet(p->holder) == prop) return;
    p->prevState = p->state;
    p->state = 144;
    p->holder = gmObjHandle(prop);
    p->reaction[0] = top;
  };
  e.lightRingApproach = [](GM_PLY_WORK* p, GM_OBJ_WORK* ring) {
    gmkPlyLine("lightRingApproach", p);
    if (p->status & 0x400u) return;
    p->prevState = p->state;
    p->state = 145;
    p->holder = gmObjHandle(ring);
  };
  e.lightRingHold = [](GM_PLY_WORK* p, GM_OBJ_WORK* handle) {
    gmkPlyLine("lightRingHold", p);
    p->prevState = p->state;
    p->state = 146;
    p->holder = gmObjHandle(handle);
  };
  e.lightRingTakeOver = [](GM_PLY_WORK* p, GM_OBJ_WORK* receiver) {
    gmkPlyLine("lightRingTakeOver", p);
    p->prevState = p->state;
    p->state = 147;
    p->holder = gmObjHandle(receiver);
    p->obj.word[0].i = 0;
  };
  return e;
}

inline void gmkEffNote(char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3* at) {
  std::string s = std::string("eff ") + bank + " " + std::to_string(id);
  if (at) s.append(" ").append(gmkFmt(at->x)).append(" ").append(gmkFmt(at->y)).append(" ").append(gmkFmt(at->z));
  plCallLog(s);
}

class GmkWorld : public gmtest::PlyStageTest {
 public:
  void SetUp() override {
    PlyStageTest::SetUp();
    uitest::recordingAudioStart();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);  // the start demos' layouts
    GM_GMK_PLY entries = gmkRecordingPly();
    gmkRecordMoves(entries);
    gmGmkPlySet(entries);
    gGmkStick = 0;
    gmEffSpawnNoteSet(gmkEffNote);
    // The shared switches and event flags start cleared, as a stage's set-up
    // leaves them.
    gmGmkSwitchTableClear();
    gmGmkEvtFlagsClear();
  }
  void TearDown() override {
    if (started) end();
    gmEffSpawnNoteSet(nullptr);
    gmGmkPlySet(gmGmkPlyDefaults());
    uitest::recordingAudioStop();
    PlyStageTest::TearDown();
  }
  // The stage started with the players at (x, y) (from stage 28 the lead
  // alone) on a floor at kGmkFloorY, vibration allowed, the gimmick rows
  // installed; the recorders start.
  void begin(int stage = 4, float x = 600.0f, float y = kGmkStandY) {
    // Two headless pads at rest, read every frame, their motors on.
    plInputHeadlessReset();
    const PlPadState rest{};
    plInputHeadlessSetPad(0, &rest);
    plInputHeadlessSetPad(1, &rest);
    kyInputSetEnabled(1);
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    cfg = KY_INPUT_CONFIG{{0, 1}, {1, 1}, {0, 0}};
    kyInputConfigSet(cfg, rows);
    kyPadInit(kyPads, kKyPadCount);
    for (KY_PAD& pad : kyPads) pad.flags |= kKyPadConnected;  // a missing pad would open the pause
    kyPadEnableVibration(-1, 1);
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmStageNo = uint16_t(stage);
    const bool campaign = stage >= 28;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = campaign ? -1 : 1;
    gmStartValue[0] = 0;
    gmStartValue[1] = campaign ? -1 : 1;
    gmPlyStartPosition = GM_VEC3{x, y, 0.0f};
    writeStage(stage, 0, campaign ? kGmLoadNone : 1);
    // The start demos' archives: a stage waits for its demo to reach its loop.
    for (GmStartDemoVariant v : {GmStartDemoVariant::Kv1, GmStartDemoVariant::Normal, GmStartDemoVariant::Versatile})
      for (int f = 0; f < 3; ++f)
        if (const char* path = gmStartDemoPath(v, f)) write(path, stageFixtureFile(path, {}));
    // Files a world puts in place of the stage's plain ones (a boss archive).
    for (const auto& [path, bytes] : stageFiles) write(path, bytes);
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    // The start demo's frames pass first.
    for (int i = 0; i < 600 && (gmStageFlags & kGmStStartDemo); ++i) step();
    ASSERT_FALSE(gmStageFlags & kGmStStartDemo);
    course = collfix::Course(64, 30);
    course.floorAt(0, kGmkFloorY).flatTo(4096);
    courseStage.attachToStage(course);
    gmObjTypeReset();
    gmGmkTypesRegister();
    gmGameFlags |= kGmGfVibration;
    for (int s = 0; s < 2; ++s) {
      ply[s] = gmPlyOfSlot(s);
      if (ply[s]) saved[s] = Steps{ply[s]->obj.main, ply[s]->obj.main2, ply[s]->obj.move, ply[s]->obj.post};
    }
    playerSteps(false);
    started = true;
    restart();
  }
  void end() {
    started = false;
    playerSteps(true);
    gmGameFlags &= ~kGmGfVibration;
    water(kGmNoWater);
    gmPlayMode = 0;
    plCallLogEnd();
    gmObjTypeReset();
    // The stage ends as the game ends it: the teardown kills every object
    // and ends, in the same call, the managers that keep pointers to their
    // own objects (the HUD writes into its elements every frame). Killing
    // the objects alone would free those elements under a HUD that still
    // runs, and the players, whose steps run again, would go on allocating
    // (a walking partner's dust) among them.
    gmGameTeardown();
    steps(3);
    for (int32_t slot : keptSets) gmModelSetReleaseSlot(slot);
    keptSets.clear();
    for (int i = 0; i < 40 && gmModelSetRelease() != 1; ++i) step();
    stageEnd();
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    kyInputConfigSet(cfg, rows);
    plInputHeadlessReset();
  }
  // Stage 12's first visit shows its start message, which holds every
  // object until it has gone: the frames until then (at most 300; none
  // when no message comes within 60).
  void passStartMessage() {
    bool shown = false;
    for (int i = 0; i < 300; ++i) {
      if (gmStageFlags & kGmStStartMsg) {
        shown = true;
      } else if (shown || i >= 60) {
        break;
      }
      step();
    }
  }
  // Ends the gimmicks, then puts both players back on their feet at rest
  // in state 0, facing right: a stage that ends with a player held up in
  // the air by a ride, or facing left, leaves heap blocks behind (an effect
  // the players' own steps start in the last frames is freed twice), so
  // ride tests end their stages so.
  void settlePlayers() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    steps(2);
    for (int s = 0; s < 2; ++s) {
      if (!ply[s]) continue;
      put(s, 600.0f - 24.0f * float(s));
      ply[s]->holder = {};
      ply[s]->obj.moveFlags = (ply[s]->obj.moveFlags & ~(0x10u | kGmMoveNoMap)) | kGmMoveGround;
      gmPlySwitchState(ply[s], 0);
      gmPlySetMotion(ply[s], 0);
      ply[s]->obj.groundSpeed = 0.0f;
      ply[s]->controlLock = 0.0f;
      ply[s]->status &= ~0xFu;
      ply[s]->action &= ~0x8000u;
      ply[s]->obj.dispFlags &= ~kGmDispMirrorX;
    }
    // A few frames of the players' own steps, as the stage's end runs them;
    // the effects they start end too.
    playerSteps(true);
    steps(3);
    playerSteps(false);
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    steps(2);
  }
  // The recorders from now on: call log, sound record.
  void restart() {
    plCallLogEnd();
    plCallLogBegin();
    plAudioRecordEnd();
    plAudioRecordBegin();
  }

  // The players' own step on or off.
  void playerSteps(bool on) {
    for (int s = 0; s < 2; ++s) {
      if (!ply[s]) continue;
      GM_OBJ_WORK& o = ply[s]->obj;
      o.main = on ? saved[s].main : nullptr;
      o.main2 = on ? saved[s].main2 : nullptr;
      o.move = on ? saved[s].move : nullptr;
      o.post = on ? saved[s].post : nullptr;  // the collide hook still enters their boxes
    }
  }
  // The stage's water line (kGmNoWater: none), as the water manager keeps
  // it in both places.
  static void water(int32_t level) {
    gmWaterLevel = uint16_t(level);
    gmStageWaterLevel = level;
  }

  // Puts a player at (x, y), at rest.
  void put(int slot, float x, float y = kGmkStandY) {
    if (!ply[slot]) return;
    GM_OBJ_WORK& o = ply[slot]->obj;
    o.pos = GM_VEC3{x, y, o.pos.z};
    o.prevPos = o.pos;
    o.speed = GM_VEC3{};
  }

  // One frame of the game: the pads (which hand the motors set so far to
  // the headless pads), then the frame.
  static void step() {
    kyInputUpdate();
    flowFrame();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }

  // Spawns the record as placement does (through the type's create with a
  // layer record of its own, kept here for the world's life) or through the
  // run-time spawner.
  GM_OBJ_WORK* spawn(const GmkRec& r, bool runTime = false) {
    if (runTime) return gmEvtSpawnObj(r.type, r.x, r.y, r.flags, r.p, 0);
    GM_EVT_REC rec{};
    rec.x = kLayerX;
    rec.y = 1;
    rec.type = r.type;
    rec.flags = r.flags;
    for (int i = 0; i < 4; ++i) rec.param[i] = r.p[i];
    rec.last = uint16_t(r.byte11) << 8;
    layerRecs.push_back(rec);
    lastAt = GM_VEC3{r.x, r.y, 0.0f};
    return respawn();
  }
  // The last layer record spawned again, as placement does when its block
  // comes back into view: nothing while the record is taken (x byte 255).
  GM_OBJ_WORK* respawn() {
    if (layerRecs.empty() || lastRec().x == 255) return nullptr;
    GM_OBJ_CREATE create = gmObjTypeCreate(lastRec().type);
    return create ? create(&lastRec(), lastAt.x, lastAt.y, 0) : nullptr;
  }
  // A record kept for the world's life, for objects made by hand from a
  // record: a stage object writes its record back when it is released, at
  // the stage's end at the latest, after the test's own variables are gone.
  GM_EVT_REC& keptRec(const GM_EVT_REC& r = {}) { return keptRecs.emplace_back(r); }
  // The last layer record, its byte 11, and whether it is free again (its x
  // byte given back).
  GM_EVT_REC& lastRec() { return layerRecs.back(); }
  uint8_t byte11() { return uint8_t(lastRec().last >> 8); }
  bool recordBack() { return !layerRecs.empty() && lastRec().x == kLayerX; }

  // Runs a row: the stage, its set-up, the spawn, its frames with the
  // script, its expectations. Returns the object's handle (none once gone).
  GM_OBJ_HANDLE run(const GmkRow& row) {
    SCOPED_TRACE(row.name);
    if (!started || gmStageNo != row.stage) {
      if (started) end();
      begin(row.stage);
      if (!started) return {};
    }
    playerSteps(row.plySteps);
    if (row.setup) row.setup(*this);
    restart();
    GM_OBJ_WORK* obj = spawn(row.rec, row.runTime);
    const GM_OBJ_HANDLE h = gmObjHandle(obj);
    if (row.spawned) row.spawned(*this, obj);
    for (int f = 1; f <= row.frames; ++f) {
      if (row.script) row.script(*this, f, gmObjGet(h));
      step();
    }
    if (row.expect) row.expect(*this, gmObjGet(h));
    return h;
  }
  // Runs rows in turn, each on a fresh object (the last row's object ended).
  void runAll(const std::vector<GmkRow>& rows) {
    for (const GmkRow& row : rows) {
      const GM_OBJ_HANDLE h = run(row);
      kill(h);
    }
  }
  // Ends an object and runs frames until it is gone.
  void kill(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 10 && gmObjGet(h); ++i) step();
  }

  // A synthetic model set kept under resource slot `slot` as the stage
  // set-up keeps it: `models` sample models (entry flag words 0), an empty
  // texture archive in slot + 1, built before it returns. With clips, a
  // motion archive in `motionSlot` whose motion i lasts clips[i] frames.
  GM_MODEL* modelSet(int32_t slot, int models, const std::vector<float>& clips = {}, int32_t motionSlot = -1) {
    return modelSet(slot, std::vector<uint16_t>(size_t(models), 0), clips, motionSlot);
  }
  // The same with each model's entry flag word given, and a mesh tag
  // (stageModelArchive's) on every model.
  GM_MODEL* modelSet(int32_t slot, const std::vector<uint16_t>& entryFlags, const std::vector<float>& clips,
                     int32_t motionSlot, uint32_t tag = 0) {
    return modelSetOf(slot, stageModelArchive(entryFlags, tag), clips, motionSlot);
  }
  // The same with a model archive of the caller's (build flags and mode
  // word as the stage set-up passes them).
  GM_MODEL* modelSetOf(int32_t slot, const std::vector<uint8_t>& models, const std::vector<float>& clips,
                       int32_t motionSlot, int32_t buildFlags = 0, uint32_t mode = 0) {
    place(slot, models);
    place(slot + 1, kybWrite({}));
    if (motionSlot >= 0) place(motionSlot, motionArchive(clips));
    GM_MODEL* set = gmModelSetRegisterSlot(slot, buildFlags, 0, mode);
    keptSets.push_back(slot);
    for (int i = 0; i < 400 && gmModelSetBuild() != 1; ++i) step();
    EXPECT_EQ(gmModelSetBuild(), 1);
    return set;
  }
  // A motion archive of one clip per length (motion i lasts lengths[i] frames).
  static std::vector<uint8_t> motionArchive(const std::vector<float>& lengths) {
    KybArchive motions;
    for (size_t i = 0; i < lengths.size(); ++i) {
      motions.members.push_back({.name = kybMemberName("CLIP", i),
                                 .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = lengths[i]})}})});
    }
    return kybWrite(motions);
  }

  // The call-log lines since the row began that start with prefix, without
  // the platform's own lines ("plPadRead(0)" and the like).
  static std::vector<std::string> lines(const std::string& prefix = "") {
    std::vector<std::string> out;
    for (const std::string& s : plCallLogSnapshot()) {
      const bool platform = s.size() > 2 && s[0] == 'p' && s[1] == 'l' && std::isupper(uint8_t(s[2]));
      if (!platform && s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }
  static std::vector<std::string> cues() { return uitest::cuesStarted(); }
  // The headless device's record of draws, clears and states; draws are
  // recorded only after recordDraws() (stage runs keep no record by default).
  PlDeviceRecord& draws() { return rec(); }
  void recordDraws() {
    renderSync();
    plHeadlessSetRecording(device, true);
  }
  // What the headless pad's motors last got (handed over by the next step).
  static PlPadRumbleRecord motors(int pad) { return plInputHeadlessRumble(pad); }
  // Pool cue players in use.
  static int cuePlayersInUse() { return __builtin_popcount(gsSndCueBitmap()); }

  // Every gimmick type of the table, at stage `stage`: create, 120 frames
  // with both players passing, cull, respawn, destroy.
  void sweep(int stage) {
    if (!started || gmStageNo != stage) {
      if (started) end();
      begin(stage);
      if (!started) return;
    }
    const int baseCues = cuePlayersInUse();
    int swept = 0;
    for (int32_t type = 0; type < kGmObjTypeCount; ++type) {
      if (gmObjTypeTable[type].family != kGmObjFamilyGimmick || !gmObjTypeCreate(uint32_t(type))) continue;
      // The boss-model area (283) starts loading a boss model set, which
      // only the stage's own close gives back: its test covers it.
      if (type == 283) continue;
      SCOPED_TRACE("type " + std::to_string(type) + " stage " + std::to_string(stage));
      sweepOne(uint16_t(type), baseCues);
      ++swept;
    }
    EXPECT_GT(swept, 0) << "no gimmick row is installed";
  }

  GM_PLY_WORK* ply[2] = {};
  // Written over the stage's files by begin() (path, bytes).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> stageFiles;
  std::deque<GM_EVT_REC> layerRecs;  // stable addresses: objects keep pointers to their records
  std::deque<GM_EVT_REC> keptRecs;   // keptRec's, stable alike
  GM_VEC3 lastAt{};
  collfix::Course course{1, 1};
  collfix::CourseStage courseStage;
  bool started = false;

 private:
  static constexpr uint8_t kLayerX = 7;
  struct Steps {
    GM_OBJ_FUNC main, main2, move, post;
  };
  Steps saved[2] = {};
  std::vector<int32_t> keptSets;

  // Raises the players' box resistance beyond any attack for its life.
  struct PassersUnharmed {
    explicit PassersUnharmed(GM_PLY_WORK* const (&players)[2]) {
      for (int s = 0; s < 2; ++s) {
        p[s] = players[s];
        if (!p[s]) continue;
        for (int i = 0; i < kBoxes; ++i) {
          kept[s][i] = p[s]->box[i].resistance;
          p[s]->box[i].resistance = INT16_MAX;
        }
      }
    }
    ~PassersUnharmed() {
      for (int s = 0; s < 2; ++s)
        if (p[s])
          for (int i = 0; i < kBoxes; ++i) p[s]->box[i].resistance = kept[s][i];
    }
    static constexpr int kBoxes = int(sizeof(GM_PLY_WORK::box) / sizeof(GM_HIT_BOX));
    GM_PLY_WORK* p[2] = {};
    int16_t kept[2][kBoxes] = {};
  };

  void sweepOne(uint16_t type, int baseCues) {
    const float x = 1000.0f;
    // The passing players take no harm: a harmful gimmick would otherwise
    // end them, and the sweep with them.
    PassersUnharmed unharmed(ply);
    GmkRec r;
    r.type = type;
    r.x = x;
    GM_OBJ_WORK* obj = spawn(r);
    GM_OBJ_HANDLE h = gmObjHandle(obj);
    // An object that ends itself at once may already have removed its
    // record for good.
    bool gone = obj && (gmStageObj(obj)->stageFlags & kGmStageObjGone) != 0;
    for (int f = 0; f < 120; ++f) {
      // Both players walk through the object's place, from either side.
      put(0, x - 240.0f + 4.0f * f);
      put(1, x + 240.0f - 4.0f * f);
      step();
      if (GM_OBJ_WORK* o = gmObjGet(h)) gone = (gmStageObj(o)->stageFlags & kGmStageObjGone) != 0;
    }
    put(0, 600.0f);
    put(1, 576.0f);
    // Cull, as the kill test does.
    kill(h);
    EXPECT_EQ(gmObjGet(h), nullptr);
    if (!gone && byte11() == 0) {
      EXPECT_TRUE(recordBack() || !obj) << "the record is given back";
    }
    // Respawn from the same record (a fresh one when it was not given
    // back), then destroy.
    GM_OBJ_WORK* again = respawn();
    h = gmObjHandle(again ? again : spawn(r));
    steps(2);
    kill(h);
    // Children of the type (its run-time records: a boulder that rolls on
    // after its holder went) end too, before the checks: their destroys
    // must give back what they hold as well.
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmObjKindOther || o->kind == kGmObjKindEnemy) o->flags |= kGmObjKill;
    int rest = -1;
    for (int f = 0; f < 60 && rest < 0; ++f) {
      if (motors(0).low == 0 && motors(0).high == 0 && motors(1).low == 0 && motors(1).high == 0) rest = f;
      step();
    }
    EXPECT_GE(rest, 0) << "the motors rest within 60 frames";
    EXPECT_EQ(cuePlayersInUse(), baseCues) << "no cue player is left";
    steps(3);
  }
};

}  // namespace gmktest
