/*
 * Plays a fixed, timed scene with one task: cutsceneMain runs the step named in the work, and a
 * step waits out its timer, starts movements and names the next. The movements then run by
 * themselves: partner and rocket in their own object functions, the player through cutsceneDrive,
 * the camera through the function its mover holds. Partner and rocket are kept as handles and
 * looked up at each use, so a vanished one is skipped. step1 fills gmPlyDriver, and
 * cutsceneDestroy clears it along with gCutsceneTask. Movement lengths are matched to the step
 * timers, so change them together.
 */
#include "script/game/gmCutscene.h"

#include <initializer_list>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmSequenceRecords.h"
#include "game/manager/play/gmSound.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "ui/dmFade.h"

namespace {

// The pad button that skips the cut-scene (pressed on any of the four pads).
constexpr uint16_t kCutsceneSkipButton = 0x10;
// The player's first flag word while the cut-scene holds it.
constexpr uint32_t kCutscenePlyHeld = 0x80000;
// The play flags that tell the game manager the stage is over.
constexpr uint32_t kCutsceneStageOver = 0x04 | 0x10;
// The rocket's display bit while the player is scripted.
constexpr uint32_t kCutsceneRocketShown = 0x40;
// The player is kept this far above the map's bottom.
constexpr float kCutsceneFloorMargin = 64.0f;
// The object layer's task group of game objects.
constexpr uint8_t kCutsceneObjGroup = 4;
constexpr uint16_t kCutsceneObjPriority = 0x1500;
constexpr int32_t kCutsceneRocketZone = 6;
// The frames after boarding at which the rocket fires.
constexpr int32_t kCutsceneIgnition = 90;

GS_TASK_HEAD* gCutsceneTask = nullptr;

// Stand-in: the rocket runs undrawn; no stage list names its model.
// The partner actor and the rocket: plain objects of the stage, moved from
// here. The partner shows the partner's body and tail from the stage's
// partner bank (undrawn when the stage loaded none); the rocket has no model
// of its own and runs undrawn.
struct CutsceneActor {
  // Must stay the first member: the object pointers handed to main and draw are cast straight to
  // CutsceneActor.
  GM_OBJ_WORK obj;
  GM_MODEL body;
  GM_MODEL tail;
  uint32_t tailFlags;  // the tail's display flags
  float vel[2];
  float acc[2];
  float target[2];
  int32_t frames;  // frames left of the flight (or the turn)
  int16_t turn;    // y angle a frame while it lasts
  int32_t motion;
  int32_t motion2;  // the motion of its second part
  uint32_t flags;   // kActor...
  float bob;        // vertical drift of the hover, a frame
};
constexpr uint32_t kActorHover = 0x1;       // rises, then sinks and tilts
constexpr uint32_t kActorStandAfter = 0x2;  // back to the standing motion at the end

struct CutsceneRocket {
  GM_OBJ_WORK obj;
  int32_t launched;
  int16_t turn;
};
// y falls as the rocket climbs, so the ceiling is passed when pos.y drops below this.
constexpr float kCutsceneRocketCeiling = -200.0f;

GM_PLY_WORK* cutscenePlayer() {
  GM_OBJ_WORK* o = gmMainState.players[0];
  return o ? gmPlyWork(o) : nullptr;
}

CutsceneActor* cutscenePartner(GM_CUTSCENE_WORK* w) {
  return reinterpret_cast<CutsceneActor*>(gmObjGet(w->partner));
}

CutsceneRocket* cutsceneRocket() {
  return reinterpret_cast<CutsceneRocket*>(gmObjGet(gmPlyDriver.rocket));
}

// The start velocity of a move of n frames from a to b gaining acc a frame.
float moveVelocity(float from, float to, float acc, int32_t n) {
  // In n frames the acceleration alone adds acc * (1 + 2 + ... + n); the rest of the way is shared
  // out evenly. Step 10 flies the partner from x 4270 to 4900 in 135 frames at 0.04: 630 - 0.04 *
  // 9180 = 262.8, and over 135 that is a start of about 1.95 a frame. n must be at least 1, which
  // the callers here see to.
  return (to - from - acc * float(n) * float(n + 1) / 2.0f) / float(n);
}

// --- the partner actor ---

// Shows a motion on both parts, looping: the body's (its second part's on
// the tail, which keeps its own when the second is negative).
void actorShowMotion(CutsceneActor* a) {
  a->obj.dispFlags |= kGmDispLoop;
  if (a->body.motion) {
    gmObjSetMotion(&a->obj, uint32_t(a->motion));
    a->obj.dispFlags |= kGmDispLoop;
  }
  if (a->tail.motion && a->motion2 >= 0) {
    a->tail.motionId[0] = uint32_t(a->motion2);
    a->tail.motionFrame[0] = 0.0f;
    kyMotionSet(a->tail.motion, 0, a->motion2);
  }
}

// The body as every object draws, then the tail on the same place.
void actorDraw(GM_OBJ_WORK* obj) {
  auto* a = reinterpret_cast<CutsceneActor*>(obj);
  gmObjDraw(obj);
  if (!a->tail.modelObj || !gmModelPoll(&a->tail)) return;
  const uint16_t angles[3] = {obj->angle[0], obj->angle[1], uint16_t(obj->angle[2] + obj->moveAngle)};
  const GM_VEC3 pos = {obj->pos.x + obj->drawOffset.x, obj->pos.y + obj->drawOffset.y, obj->pos.z + obj->drawOffset.z};
  // The hidden bit is dropped first and then taken from the body, so the tail comes back when the
  // body does.
  a->tailFlags = (a->tailFlags & ~kGmDispHidden) | (obj->dispFlags & (kGmDispHidden | kGmDispMirrorX)) | kGmDispLoop;
  gmModelDraw(&pos, &a->tail, angles, &obj->scale, &a->tailFlags);
}

void actorDestroy(GS_TASK_HEAD* head) {
  if (auto* a = static_cast<CutsceneActor*>(head->extra)) {
    gmPlyPartnerFigureRelease(&a->body, &a->tail);
    // The model pointer names body inside this actor, whose figure was just released, so it is
    // cleared before gmObjDestroy works on the object.
    a->obj.model = nullptr;
  }
  gmObjDestroy(head);
}

void actorMain(GM_OBJ_WORK* obj) {
  auto* a = reinterpret_cast<CutsceneActor*>(obj);
  if (a->frames <= 0) return;
  --a->frames;
  // Acceleration goes in before the position moves, the order moveVelocity counts on; the other
  // way round the flight would fall short by acc * n.
  for (int i = 0; i < 2; ++i) a->vel[i] += a->acc[i];
  obj->pos.x += a->vel[0];
  obj->pos.y += a->vel[1];
  obj->angle[1] = uint16_t(obj->angle[1] + a->turn);
  if (a->flags & kActorHover) {
    // Drift shown around the path, so the flight still ends on its target.
    if (a->frames >= 30) {
      // bob is a speed, not an offset: it changes by 0.05 a frame and drawOffset gathers its sum.
      // In the 80-frame flight of step 6, frames runs from 79 to 0 here, so this branch takes the
      // first 50 frames and the other the last 30.
      a->bob -= 0.05f;
    } else {
      a->bob += 0.05f;
      obj->angle[2] = uint16_t(obj->angle[2] - 91);
    }
    if (a->frames < 9) obj->angle[2] = uint16_t(obj->angle[2] + 182);
    obj->drawOffset.y += a->bob;
  }
  if (a->frames == 0) {
    obj->pos.x = a->target[0];
    obj->pos.y = a->target[1];
    a->vel[0] = a->vel[1] = a->acc[0] = a->acc[1] = 0.0f;
    // Otherwise the summed drift would shift the later drawings of the actor.
    if (a->flags & kActorHover) obj->drawOffset.y = 0.0f;
    if (a->flags & kActorStandAfter) {
      a->motion = a->motion2 = 0;
      actorShowMotion(a);
    }
    a->flags = 0;
    a->turn = 0;
  }
}

// Asks for sizeof(CutsceneActor), so the object and the fields behind it share one block. When the
// figure can't be set up the actor is still returned, without a model: it flies the same path
// unseen, and the steps need no special case.
GM_OBJ_WORK* actorCreate(float x, float y) {
  GM_OBJ_WORK* o = gmObjCreate(kCutsceneObjPriority, kCutsceneObjGroup, 3, sizeof(CutsceneActor), "cut-scene actor");
  if (!o) return nullptr;
  o->flags |= kGmObjDefeated | kGmObjNoCull | kGmObjNoWait;
  o->moveFlags |= kGmMoveNoMap;
  o->main = actorMain;
  o->pos = GM_VEC3{x, y, 0.0f};
  auto* a = reinterpret_cast<CutsceneActor*>(o);
  if (gmPlyPartnerFigureSetup(&a->body, &a->tail)) {
    o->model = &a->body;
    o->flags |= kGmObjModelCopy;
    o->draw = actorDraw;
    if (o->task) o->task->destroy = actorDestroy;
    actorShowMotion(a);
  }
  return o;
}

// Flies the partner (when it is still there) to (x, y) in n frames.
void actorFly(GM_CUTSCENE_WORK* w, float x, float y, int32_t n, float ax, float ay, int16_t turn,
              uint32_t flags = 0) {
  CutsceneActor* a = cutscenePartner(w);
  if (!a) return;
  if (n < 1) n = 1;
  a->acc[0] = ax;
  a->acc[1] = ay;
  a->vel[0] = moveVelocity(a->obj.pos.x, x, ax, n);
  a->vel[1] = moveVelocity(a->obj.pos.y, y, ay, n);
  a->target[0] = x;
  a->target[1] = y;
  a->frames = n;
  a->turn = turn;
  a->flags = flags;
  a->bob = 0.0f;
}

// A flight to where the actor already stands: with no distance and no acceleration the velocity is
// 0, and just the angle changes for n frames.
void actorTurn(GM_CUTSCENE_WORK* w, int32_t n, int16_t turn) {
  if (CutsceneActor* a = cutscenePartner(w)) actorFly(w, a->obj.pos.x, a->obj.pos.y, n, 0.0f, 0.0f, turn);
}

void actorMotion(GM_CUTSCENE_WORK* w, int32_t motion, int32_t motion2) {
  if (CutsceneActor* a = cutscenePartner(w)) {
    a->motion = motion;
    a->motion2 = motion2;
    actorShowMotion(a);
  }
}

void actorEffect(GM_CUTSCENE_WORK* w, int32_t id) {
  CutsceneActor* a = cutscenePartner(w);
  if (!a) return;
  if (GM_EFF_WORK* e = gmEffSpawnBoss(id, &a->obj)) gmEffSetOffset(e, 0.0f, 0.0f, -30.0f);
}

// --- the rocket ---

void rocketMain(GM_OBJ_WORK* obj) {
  auto* r = reinterpret_cast<CutsceneRocket*>(obj);
  if (!r->launched) return;
  obj->speed.x += obj->accel.x;
  obj->speed.y += obj->accel.y;
  obj->pos.x += obj->speed.x;
  obj->pos.y += obj->speed.y;
  obj->angle[2] = uint16_t(obj->angle[2] + r->turn);
  // Past the ceiling the climb is cut in each frame, but accel.y is added again before the next
  // move, so the rocket creeps on by 0.03 a frame instead of gathering speed.
  if (obj->pos.y < kCutsceneRocketCeiling) obj->speed.y = 0.0f;
}

GM_OBJ_WORK* rocketCreate() {
  GM_OBJ_WORK* o = gmObjCreate(kCutsceneObjPriority, kCutsceneObjGroup, 3, sizeof(CutsceneRocket), "cut-scene rocket");
  if (!o) return nullptr;
  o->flags |= kGmObjDefeated | kGmObjNoCull | kGmObjNoWait;
  o->moveFlags |= kGmMoveNoMap;
  o->main = rocketMain;
  return o;
}

// --- the player ---

void plyChain(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p, std::initializer_list<int32_t> motions) {
  // Starts the first motion at once and queues the rest for cutsceneDrive, which moves on when one
  // has ended. {23, 24, 25, 0} sets 23 and stores the other three; motion 0 then loops. The queue
  // holds four motions after the first, and further ones are dropped.
  w->chainLen = 0;
  w->chainAt = 0;
  bool first = true;
  for (int32_t m : motions) {
    if (first) {
      gmPlySetMotion(p, m);
      first = false;
    } else if (w->chainLen < kGmCutsceneChainMax) {
      w->chain[w->chainLen++] = m;
    }
  }
  gmPlyDriver.flags |= kGmPlyDriverActive;
}

void plyRun(GM_CUTSCENE_WORK* w, float speed, int32_t frames) {
  w->runSpeed = speed;
  w->brake = 0.0f;
  w->runFrames = frames;
}

void plyCue(GM_PLY_WORK* p, const char* name) { gsSndPlayCue(p->obj.cue, name, 0); }

// The scripted-player driver's callback: the run, the motion chain, the
// jump's fall and the ride on the rocket.
void cutsceneDrive(GM_OBJ_WORK* obj) {
  GM_CUTSCENE_WORK* w = gmCutscene();
  if (!w || !obj) return;
  GM_PLY_WORK* p = gmPlyWork(obj);
  ++gmPlyDriver.frames;
  if (w->runFrames > 0) {
    --w->runFrames;
    obj->pos.x += w->runSpeed;
    // Stops at 0 so that the brake can't turn the run backwards. In step 2 the speed is 800 / 170,
    // about 4.71, and the brake 80 / 30, about 2.67: the player moves 4.71, then 2.04, and gets no
    // more from the run.
    if (w->brake > 0.0f) w->runSpeed = w->runSpeed > w->brake ? w->runSpeed - w->brake : 0.0f;
  }
  // Read once, before a motion is changed below, so both tests judge the same finished motion.
  const bool ended = (obj->dispFlags & kGmDispEnded) != 0;
  // y grows downward, so speed.y > 0 means the player is falling. The watch is dropped with the
  // change, so it happens once a jump.
  if ((w->plyFlags & kGmCutscenePlyJumpWatch) && p->motion == 26 && ended && obj->speed.y > 0.0f) {
    gmPlySetMotion(p, 42);
    w->plyFlags &= ~kGmCutscenePlyJumpWatch;
  }
  if ((gmPlyDriver.flags & kGmPlyDriverActive) && ended) {
    if (w->chainAt < w->chainLen) {
      gmPlySetMotion(p, w->chain[w->chainAt++]);
    } else {
      obj->dispFlags |= kGmDispLoop;
      gmPlyDriver.flags &= ~kGmPlyDriverActive;
    }
  }
  if (w->plyFlags & kGmCutscenePlyOnRocket) {
    CutsceneRocket* r = cutsceneRocket();
    // Tested for equality so that cue and motions start once. Step 16 sets the count to 0 and this
    // function adds 1 in the same frame, so 90 is reached 89 frames later.
    if (gmPlyDriver.frames == kCutsceneIgnition) {
      plyCue(p, "Rocket");
      plyChain(w, p, {196, 197});
    }
    // The rocket moves after the player's own step: keep to it again.
    gmPlyAttachFollow(p);
    // Before ignition the player keeps the angle step 16 gave it; from then on it tilts with the
    // rocket.
    if (r && gmPlyDriver.frames >= kCutsceneIgnition) obj->angle[2] = r->obj.angle[2];
  }
}

// --- the steps ---

// Counts the step's timer down: true while it has frames left to wait. The
// frame that sets a timer of n counts as the first, so the step acts on the
// n-th frame after it.
bool waiting(GM_CUTSCENE_WORK* w) { return --w->timer > 0; }

// The timer belongs to the step named here, not to the one calling; a step that doesn't call
// waiting ignores it.
void next(GM_CUTSCENE_WORK* w, int32_t step, int32_t timer) {
  w->step = step;
  w->timer = timer;
}

void cameraMoveTo(GM_CUTSCENE_WORK* w, float x, float y, float ax, float ay, int32_t n) {
  GM_CUTSCENE_CAMERA& c = w->camera;
  gmCutsceneCameraMove(&c, x, y, ax, ay, c.offset[0], c.offset[1], 0.0f, 0.0f, n);
}

void step1(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  dmFadeStart(2, 0, 60.0f);
  gmPlyDriver = GM_PLY_DRIVER{};
  gmPlyDriver.callback = cutsceneDrive;
  gmPlyDriver.rocket = gmObjHandle(rocketCreate());
  if (p) {
    gmPlySwitchState(p, kGmPlyStateScripted);
    gmPlyStateExit(p);
    gmPlyLand(p, 0);
    // After the clean-up, which would clear it again.
    p->status |= kCutscenePlyHeld;
    p->stateFunc = nullptr;
    p->obj.pos.x = 3240.0f;
    p->obj.pos.y = 1138.0f;
    p->obj.speed = GM_VEC3{};
    gmPlySetMotion(p, 22);
    // 800 units in 170 frames, the same 170 that step 2 waits, so the run is over when the brake
    // starts.
    plyRun(w, (4040.0f - 3240.0f) / 170.0f, 170);
    w->partner = gmObjHandle(actorCreate(p->obj.pos.x, p->obj.pos.y));
  } else {
    w->partner = gmObjHandle(actorCreate(3540.0f, 1018.0f));
  }
  // Places the partner for both branches, before actorFly reads its position to work out the
  // speed.
  if (CutsceneActor* a = cutscenePartner(w)) a->obj.pos = GM_VEC3{3540.0f, 1018.0f, 0.0f};
  actorFly(w, 4250.0f, 1018.0f, 150, 0.0f, 0.0f, 0);
  actorEffect(w, 3);
  gmCutsceneCameraInit(&w->camera, 3470.0f, 1068.0f, 0.0f, 0.0f);
  // The mover takes its first step later in this same frame, so its 170 frames are used up just
  // before step 2 acts. The other steps that pair a camera move with an equal wait rely on this
  // too.
  cameraMoveTo(w, 4190.0f, 1068.0f, 0.0f, 0.0f, 170);
  gmSoundStageCuePlay();
  next(w, 2, 170);
}

void step2(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) {
    plyChain(w, p, {23, 24, 25, 0});
    plyCue(p, "Brake");
    gmPlyEffBrakeDust(p);
    // Set by hand because plyRun would replace the run speed and clear the brake; the speed of
    // step 1 is still there to be slowed.
    w->brake = 80.0f / 30.0f;
    w->runFrames = 30;
  }
  actorFly(w, 4280.0f, 1038.0f, 110, 0.0f, 0.0f, -281);
  next(w, 3, 30);
}

void step3(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) plyChain(w, p, {201, 202, 203, 198});
  next(w, 4, 100);
}

void step4(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) return;
  actorMotion(w, 9, 13);
  actorFly(w, 4280.0f, 1018.0f, 120, 0.0f, 0.0f, -15, kActorStandAfter);
  next(w, 5, 120);
}

void step5(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) plyChain(w, p, {204, 205, 198});
  next(w, 6, 60);
}

void step6(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) plyChain(w, p, {208, 209, 198});
  actorMotion(w, 0, 0);
  actorFly(w, 4180.0f, 1043.0f, 80, 0.0f, 0.0f, 204, kActorHover);
  next(w, 7, 80);
}

void step7(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) return;
  actorMotion(w, 10, 14);
  actorTurn(w, 80, 45);
  next(w, 8, 80);
}

void step8(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) plyChain(w, p, {206, 207});
  // The partner's turns from step 2 on add up to nearly nothing: -281 * 110 - 15 * 120 + 204 * 80
  // + 45 * 80 + 318 * 40 = -70. Changing one leaves it at another angle when it flies off in step
  // 10.
  actorFly(w, 4270.0f, 1053.0f, 40, 0.0f, 0.0f, 318);
  next(w, 9, 20);
}

void step9(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) {
    // Motion 20 is the middle of the walk chain 19, 20, 21: it goes on to 21.
    plyChain(w, p, {20, 21});
    plyRun(w, 40.0f / 30.0f, 30);
  }
  next(w, 10, 30);
}

void step10(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) plyChain(w, p, {199, 200});
  actorFly(w, 4900.0f, 118.0f, 135, 0.04f, -0.04f, 0);
  actorEffect(w, 4);
  next(w, 11, 5);
}

void step11(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) return;
  gmCutsceneCameraMove(&w->camera, 4800.0f, 268.0f, 45.0f, 500.0f, 45.0f, -500.0f, 0.0f, -0.037f, 135);
  next(w, 12, 135);
}

void step12(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) return;
  // The camera's place stays as it is while the look offset drifts: 60 frames at -0.1 come to -6
  // in x before step 13 takes over.
  gmCutsceneCameraOffsetOnly(&w->camera, -0.1f, 0.0f);
  next(w, 13, 60);
}

void step13(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) return;
  gmCutsceneCameraMove(&w->camera, 4190.0f, 1068.0f, 0.05f, 0.05f, 0.0f, 0.0f, 0.0f, -0.15f, 40);
  next(w, 14, 60);
}

void step14(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) {
    gmPlySetMotion(p, 20);
    plyRun(w, 60.0f / 30.0f, 30);
  }
  // 260 = 30 + 80 + 150, the waits of steps 15, 16 and 17, so this one move carries the camera
  // through the run, the jump and the lift-off.
  cameraMoveTo(w, 4370.0f, 1068.0f, 0.0f, 0.0f, 260);
  next(w, 15, 30);
}

void step15(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  if (p) {
    gmPlySetMotion(p, 26);
    p->obj.speed.x = 2.0f;
    p->obj.speed.y = -4.0f;
    plyCue(p, "Jump");
    w->plyFlags |= kGmCutscenePlyJumpWatch;
  }
  next(w, 16, 80);
}

void rocketEffect(GM_OBJ_WORK* rocket, int32_t column, float x, float y) {
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, rocket, kCutsceneRocketZone)) gmEffSetOffset(e, x, y, 0.0f);
}

void step16(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p) {
  if (waiting(w)) return;
  CutsceneRocket* r = cutsceneRocket();
  if (p) {
    gmPlySetMotion(p, 197);
    w->plyFlags = (w->plyFlags & ~kGmCutscenePlyJumpWatch) | kGmCutscenePlyOnRocket;
    w->runFrames = 0;
    p->obj.speed = GM_VEC3{};
    p->obj.angle[2] = 0x8000;
    if (r) {
      // The rocket comes to the player before the two are tied together, so the player doesn't
      // leap to it.
      r->obj.pos = p->obj.pos;
      gmPlyAttach(p, &r->obj);
    }
  }
  if (r) {
    r->launched = 1;
    r->turn = -8;
    r->obj.accel.x = 0.001f;
    r->obj.accel.y = -0.03f;
    rocketEffect(&r->obj, 4, 25.0f, 0.0f);
    rocketEffect(&r->obj, 4, -25.0f, 0.0f);
    rocketEffect(&r->obj, 5, 0.0f, -16.0f);
    rocketEffect(&r->obj, 6, 0.0f, -16.0f);
  }
  gmPlyDriver.frames = 0;
  w->rumble = 2.0f;
  next(w, 17, 150);
}

void step17(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) {
    // A shake on each fifth frame while the timer goes from 120 to 5: 24 in all, the strength
    // falling by 0.02 each time from 2.0 to 1.54.
    if (w->timer <= 120 && w->timer % 5 == 0) {
      gmCameraShake(0.0f, w->rumble, 0.0f, 0);
      w->rumble -= 0.02f;
    }
    return;
  }
  gmCutsceneCameraMove(&w->camera, 4370.0f, 150.0f, 0.0f, 0.0f, 0.0f, -500.0f, 0.0f, -0.03f, 140);
  next(w, 18, 140);
}

void step18(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (waiting(w)) return;
  gmCutsceneCameraOffsetOnly(&w->camera, -0.1f, 0.0f);
  // With step 0 nothing runs but the skip slot, so the ordinary end and the skip button share one
  // way out through step 19.
  next(w, 0, 0);
  w->skip = kGmCutsceneFadeOut;
}

// The fade-out, also the skip: once, whatever step was running.
void step19(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  // skip keeps its value, so this is called in the later frames as well; without the flag the fade
  // would start over each time.
  if (w->flags & kGmCutsceneFadeStarted) return;
  w->flags |= kGmCutsceneFadeStarted;
  dmFadeStart(1, 0, 32.0f);
  next(w, 20, 0);
}

void step20(GM_CUTSCENE_WORK* w, GM_PLY_WORK*) {
  if (!dmFadeIsDone()) return;
  gmPlayFlags |= kCutsceneStageOver;
  next(w, 0, 0);
}

using CutsceneStep = void (*)(GM_CUTSCENE_WORK* w, GM_PLY_WORK* p);
constexpr CutsceneStep kCutsceneSteps[kGmCutsceneSteps + 1] = {
    nullptr, step1,  step2,  step3,  step4,  step5,  step6,  step7,  step8,  step9,  step10,
    step11,  step12, step13, step14, step15, step16, step17, step18, step19, step20,
};

void runStep(GM_CUTSCENE_WORK* w, int32_t n, GM_PLY_WORK* p) {
  if (n > 0 && n <= kGmCutsceneSteps) kCutsceneSteps[n](w, p);
}

void cutsceneMain(GS_TASK_HEAD* head) {
  auto* w = static_cast<GM_CUTSCENE_WORK*>(head->extra);
  if (!w->skip) {
    for (const KY_PAD& pad : kyPads) {
      if (pad.pressed & kCutsceneSkipButton) {
        w->skip = kGmCutsceneFadeOut;
        break;
      }
    }
  }
  GM_PLY_WORK* p = cutscenePlayer();
  // Runs before the current step so that step 19 can replace it: the step that was waiting is
  // dropped, and step 20 already runs in this frame.
  runStep(w, w->skip, p);
  runStep(w, w->step, p);
  // Read after the steps because step 1 puts the player into this state. If the player leaves it,
  // the timers go on, but the driver and the camera stand still and the rocket's shown bit is
  // cleared.
  const bool scripted = p && p->state == kGmPlyStateScripted;
  if (scripted && gmPlyDriver.callback) gmPlyDriver.callback(&p->obj);
  if (p) {
    // Larger y is lower: with the bottom at 1300 the player is held at 1236 or above, and its
    // speed is cleared so that the fall doesn't go on building.
    const float limit = float(gmMapBounds().bottom) - kCutsceneFloorMargin;
    if (p->obj.pos.y > limit) {
      p->obj.pos.y = limit;
      p->obj.speed.x = p->obj.speed.y = 0.0f;
    }
  }
  if (CutsceneRocket* r = cutsceneRocket()) {
    if (scripted) {
      r->obj.dispFlags |= kCutsceneRocketShown;
    } else {
      r->obj.dispFlags &= ~kCutsceneRocketShown;
    }
  }
  if (scripted && w->camera.step) w->camera.step(&w->camera);
}

void cutsceneDestroy(GS_TASK_HEAD* head) {
  if (gCutsceneTask != head) return;
  gCutsceneTask = nullptr;
  // The callback and the rocket handle would otherwise outlast the scene.
  gmPlyDriver = GM_PLY_DRIVER{};
}

void cameraWrite(const GM_CUTSCENE_CAMERA* m) {
  if (GM_CAMERA* c = gmCameraGet(0)) c->offset = GM_VEC3{m->offset[0], -m->offset[1], m->offset[2]};
}

}  // namespace

void gmCutsceneCameraInit(GM_CUTSCENE_CAMERA* m, float x, float y, float ox, float oy) {
  const GM_CAMERA* c = gmCameraGet(0);
  *m = GM_CUTSCENE_CAMERA{};
  m->pos[0] = x;
  m->pos[1] = y;
  // The camera keeps its depth: its base lies 50 behind the placed z.
  m->pos[2] = c ? c->base.z - 50.0f : 0.0f;
  m->offset[0] = ox;
  m->offset[1] = oy;
}

void gmCutsceneCameraMove(GM_CUTSCENE_CAMERA* m, float x, float y, float ax, float ay, float ox, float oy,
                          float oax, float oay, int32_t n) {
  if (n < 1) n = 1;
  m->flags |= kGmCutsceneCamMoving;
  m->step = gmCutsceneCameraStep;
  m->frames = n;
  const float to[2] = {x, y}, acc[2] = {ax, ay}, oto[2] = {ox, oy}, oacc[2] = {oax, oay};
  for (int i = 0; i < 2; ++i) {
    m->acc[i] = acc[i];
    // Worked out from where the mover is now, so a move started before the last one ended goes on
    // from there without a leap.
    m->vel[i] = moveVelocity(m->pos[i], to[i], acc[i], n);
    m->target[i] = to[i];
    m->offsetAcc[i] = oacc[i];
    m->offsetVel[i] = moveVelocity(m->offset[i], oto[i], oacc[i], n);
    m->offsetTarget[i] = oto[i];
  }
  // Depth isn't part of a move: with these at 0 the z values stay as they were.
  m->acc[2] = m->vel[2] = m->offsetAcc[2] = m->offsetVel[2] = 0.0f;
}

void gmCutsceneCameraOffsetOnly(GM_CUTSCENE_CAMERA* m, float vx, float vy) {
  m->flags &= ~kGmCutsceneCamMoving;
  m->step = gmCutsceneCameraOffsetStep;
  for (int i = 0; i < 3; ++i) m->vel[i] = m->acc[i] = m->offsetAcc[i] = 0.0f;
  m->offsetVel[0] = vx;
  m->offsetVel[1] = vy;
  m->offsetVel[2] = 0.0f;
}

void gmCutsceneCameraStep(GM_CUTSCENE_CAMERA* m) {
  if (!(m->flags & kGmCutsceneCamMoving)) return;
  for (int i = 0; i < 3; ++i) {
    m->vel[i] += m->acc[i];
    m->pos[i] += m->vel[i];
    m->offsetVel[i] += m->offsetAcc[i];
    m->offset[i] += m->offsetVel[i];
  }
  if (--m->frames <= 0) {
    for (int i = 0; i < 2; ++i) {
      m->pos[i] = m->target[i];
      m->offset[i] = m->offsetTarget[i];
    }
    for (int i = 0; i < 3; ++i) m->vel[i] = m->acc[i] = m->offsetVel[i] = m->offsetAcc[i] = 0.0f;
    m->flags &= ~kGmCutsceneCamMoving;
    m->frames = 0;
  }
  gmCameraSetPosition(m->pos[0], m->pos[1], m->pos[2]);
  cameraWrite(m);
}

// gmCameraSetPosition isn't called here, so the mover leaves the camera's place alone. There is no
// frame count either: the drift lasts until another move is set or the scene ends.
void gmCutsceneCameraOffsetStep(GM_CUTSCENE_CAMERA* m) {
  for (int i = 0; i < 3; ++i) {
    m->offsetVel[i] += m->offsetAcc[i];
    m->offset[i] += m->offsetVel[i];
  }
  cameraWrite(m);
}

GS_TASK_HEAD* gmCutsceneCreate() {
  gmPlayFlags |= kGmStCutsceneCtrl;
  if (gmFixWork) gmFixWork->flags |= kGmFixHidden;
  if (gCutsceneTask) return gCutsceneTask;
  GS_TASK_HEAD* head =
      gsTaskCreate("CUTSCENE_MAIN", 5, cutsceneMain, cutsceneDestroy, 0, 3, 0x4810, sizeof(GM_CUTSCENE_WORK));
  if (!head) return nullptr;
  auto* w = static_cast<GM_CUTSCENE_WORK*>(head->extra);
  w->step = 1;
  gmPlyDriver = GM_PLY_DRIVER{};
  gCutsceneTask = head;
  return head;
}

GM_CUTSCENE_WORK* gmCutscene() {
  return gCutsceneTask ? static_cast<GM_CUTSCENE_WORK*>(gCutsceneTask->extra) : nullptr;
}

void gmCutsceneEnd() {
  // gCutsceneTask is cleared by cutsceneDestroy, not here, so the work can still be reached until
  // the task is destroyed.
  if (gCutsceneTask) kyTaskEnd(gCutsceneTask->task);
}
