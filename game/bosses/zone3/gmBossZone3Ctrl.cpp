// The zone 3 boss's controller: its creation, the sand gate, the loop, the
// view, the per-frame work around the step (touch, sink line, grid floor,
// camera limits, tint) and the 42 updates.
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/bosses/common/parts/gmBossZoneCtrl.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

// Drives the zone 3 fight as a table of states. Each frame gmBossZone3ArenaMain counts the frame,
// condenses children, players and grid into a view, and runs the loop step, where the state's
// update returns the next state's number or its own to stay. The work on players, floor and camera
// comes after the step and so sees the new state. Bits in the controller's status word, above all
// kGmBossZone3SinkArmed, switch that work on and off. The values below are the fight's tuning;
// they are filled in by position, so their order must match the struct.
const GM_BOSS_ZONE3_PARAMS gmBossZone3Params = {
    -140.0f, -350.0f, 1.2f,   1.5f,   60,     1.0f,    1.5f,    64,     16,     -4,     0,
    -80.0f,  96,      96,     500,    96.0f,  128.0f,  320.0f,  120,    60.0f,  60,     64.0f,
    60,      200.0f,  180,    150.0f, -200,   {150, 120, 90},   180,    30,     120,    15,
    {-8, -2}, -270,   500,    10,     240,    120,     -30,     {30, 30, 30},   320.0f, 200.0f,
    -800.0f, 20,      -2240.0f, 100.0f, 100.0f, -140.0f, -500.0f, 500.0f, {10, 20, 10}, -480.0f,
    90,      48,      180,    120,    512.0f, 180,     1152.0f, 512.0f, 300,    {255, 100, 130, 150},
    -1792,
};

namespace {

constexpr uint16_t kZ3Priority = 0x1500;
constexpr uint32_t kZ3MapProbe = 0x80000;
constexpr uint32_t kZ3Fall = 0x80;
constexpr uint32_t kZ3OnGround = 0x1;
constexpr uint32_t kZ3ObjStop = 0x1;
constexpr uint32_t kZ3ObjBelowLine = 0x100;

// The position in this list is the child index used throughout, so it has to agree with kZ3Base,
// kZ3Body, kZ3Core and kZ3Cap.
constexpr GM_BOSS_SPAWN_ENTRY kZ3Children[kGmBossZone3Children] = {
    {kGmBossZone3BaseType, 0, 0, 0, 0},
    {kGmBossZone3BodyType, 0, 0, 0, 0},
    {kGmBossZone3CoreType, 0, 0, 0, 0},
    {kGmBossZone3CapType, 0, 0, 0, 0},
};

// Players that take part in the fight's checks: player 1, and player 2 in
// online co-op play below stage 28.
bool z3BothCount() { return gmStageNo < 28 && gmIsOnlinePlay(); }

bool z3Moving() { return (gmStageStatus & kGmStBoundsMoving) != 0; }

// Cuts towards zero, so -0.5 becomes 0 and not -1.
int32_t z3Trunc(float v) { return int32_t(v); }

// The gate (781): a wall of sand that drops behind the players once the
// fight starts.
struct Z3_GATE_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t timer;
};

void z3GateWait(GM_OBJ_WORK* obj);
// Re-arms the gate when the controller returns to state 0; the wait step then lifts it again.
void z3GateRest(GM_OBJ_WORK* obj) {
  const GM_OBJ_WORK* c = gmObjGet(obj->parent);
  if (c && gmBossZone3(const_cast<GM_OBJ_WORK*>(c))->state == 0) obj->main2 = z3GateWait;
}
// Runs from release to landing. The cue plays on the 20th run, unless the gate lands before that.
void z3GateFall(GM_OBJ_WORK* obj) {
  auto* g = reinterpret_cast<Z3_GATE_WORK*>(obj);
  g->timer += 1;
  if (g->timer == 20) gsSndPlayCue(gsSndDefaultCue(), "SandTrank01", 0);
  if (obj->moveFlags & kZ3OnGround) {
    const GM_VEC3 at{0.0f, 0.0f, 32.0f};
    gmBossSpawnEffectAt(130, obj, &at);
    // Falling is switched off on landing, and the change of step keeps the landing effect from
    // repeating.
    obj->moveFlags &= ~kZ3Fall;
    obj->main2 = z3GateRest;
  }
}
void z3GateWait(GM_OBJ_WORK* obj) {
  const GM_OBJ_WORK* c = gmObjGet(obj->parent);
  if (!c) return;
  if (gmBossZone3(const_cast<GM_OBJ_WORK*>(c))->state == 0) {
    // Reset every frame in state 0, so the gate hangs 128 units, its own height, above the
    // controller and follows it.
    obj->pos.y = c->pos.y - 128.0f;
    return;
  }
  // The first state other than 0 releases the gate; the timer is cleared so that a second drop
  // times its cue afresh.
  obj->moveFlags |= kZ3Fall;
  reinterpret_cast<Z3_GATE_WORK*>(obj)->timer = 0;
  obj->main2 = z3GateFall;
}

}  // namespace

GM_OBJ_WORK* gmBossZone3ArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_OBJ_WORK* obj = gmBossZoneCtrlCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_WORK), kZ3Children, kGmBossZone3Children,
                                          gmBossZone3ArenaMain);
  if (!obj) return nullptr;
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(obj);
  // Replaces the draw the common creation set up, so that the tint is drawn after the object.
  obj->draw = gmBossZone3ArenaDraw;
  const uint8_t params[4] = {uint8_t(extra), 0, 0, 0};
  if (GM_OBJ_WORK* grid = gmEvtSpawnObj(kGmBossZone3GridType, x, y, 0, params, extra)) {
    // The grid's floor starts level with the controller and is moved later by
    // gmBossZone3GridFloorFollow.
    gmBossZone3Grid(grid)->floorLine = y;
    w->grid = gmObjHandle(grid);
  }
  if (GM_OBJ_WORK* gate = gmEvtSpawnObj(kGmBossZone3GateType, x - 224.0f, y, 0, params, 0))
    gate->parent = gmObjHandle(obj);
  w->table = gmBossZone3StateTable;
  w->count = kGmBossZone3States;
  w->state = 0;
  w->frames = 0;
  w->tintLevel = 0;
  w->tintStep = 1;
  // No state change leads into state 0 at the start, so its enter is called by hand. It comes last
  // because the enter may look at the table, the state and the grid set up above.
  if (w->table[0].enter) w->table[0].enter(obj);
  return obj;
}

GM_OBJ_WORK* gmBossZone3GateCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(Z3_GATE_WORK), kZ3Priority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  auto* g = reinterpret_cast<Z3_GATE_WORK*>(obj);
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= 0x400000;
  obj->moveFlags &= ~kZ3MapProbe;
  so->stageFlags |= 0x8000;
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  if (set && n > 20) gmObjAttachModel(&g->model, obj, &set[20]);
  so->solid.owner = obj;
  so->solid.width = 60;
  so->solid.height = 128;
  // Centres the 60 wide block on the gate and stands its 128 height on the gate's position, so the
  // wall reaches from x - 30 to x + 30 and upwards from y.
  so->solid.boxLeft = -30;
  so->solid.boxTop = -128;
  gmGmkSolidBlock(&so->solid);
  obj->main2 = z3GateWait;
  return obj;
}

// ---- children ----

GM_OBJ_WORK* gmBossZone3Child(GM_OBJ_WORK* ctrl, int32_t i) { return gmBossZoneChild(ctrl, i); }

// The typed lookups pair a child index with the object type expected there, and the two must be
// changed together.
GM_BOSS_ZONE3_BASE_WORK* gmBossZone3BaseOf(GM_OBJ_WORK* c) {
  return gmBossZonePart<GM_BOSS_ZONE3_BASE_WORK>(c, kZ3Base, kGmBossZone3BaseType);
}
GM_BOSS_ZONE3_BODY_WORK* gmBossZone3BodyOf(GM_OBJ_WORK* c) {
  return gmBossZonePart<GM_BOSS_ZONE3_BODY_WORK>(c, kZ3Body, kGmBossZone3BodyType);
}
GM_BOSS_ZONE3_CORE_WORK* gmBossZone3CoreOf(GM_OBJ_WORK* c) {
  return gmBossZonePart<GM_BOSS_ZONE3_CORE_WORK>(c, kZ3Core, kGmBossZone3CoreType);
}
GM_BOSS_ZONE3_CAP_WORK* gmBossZone3CapOf(GM_OBJ_WORK* c) {
  return gmBossZonePart<GM_BOSS_ZONE3_CAP_WORK>(c, kZ3Cap, kGmBossZone3CapType);
}
GM_OBJ_WORK* gmBossZone3GridOf(GM_OBJ_WORK* ctrl) { return ctrl ? gmObjGet(gmBossZone3(ctrl)->grid) : nullptr; }

// ---- the loop and the view ----

void gmBossZone3LoopStep(GM_OBJ_WORK* ctrl, GM_BOSS_ZONE3_WORK* w, int keepFrames) {
  gmBossZoneLoopStep(3, ctrl, &w->state, &w->frames, w->table, w->count, &w->view, keepFrames != 0);
}

int32_t gmBossZone3ColumnPose(float playerX, int32_t kind, int32_t basePose, float ctrlX) {
  // Splits the 384 units around the controller into eight columns of 48. With the controller at
  // 1000, a player at 1050 gives (50 + 192) / 48 = 5. Players further out are clamped to the end
  // columns.
  int32_t c = (z3Trunc(playerX) - z3Trunc(ctrlX) + 192) / 48;
  if (c < 0) c = 0;
  if (c > 7) c = 7;
  // Kinds above 3 ignore the player and use the middle pose.
  if (kind > 3) return 2;
  if (kind == 0 || kind == 3) {
    // The four poses repeat on each half, so column 5 gives pose 1 just as column 1 does. Pose 2
    // is never chosen here.
    static constexpr int32_t kByColumn[8] = {0, 1, 3, 4, 0, 1, 3, 4};
    return kByColumn[c];
  }
  // The remaining kinds choose only pose 0 or 4. The player's side matters just from pose 2; from
  // 3 or 4 the base goes to 4, and from any other pose to 0.
  switch (basePose) {
    case 2: return c <= 3 ? 0 : 4;
    case 3:
    case 4: return 4;
    default: return 0;
  }
}

// Gathers what the updates need into one snapshot, so a state decides on values taken before the
// step. A missing child, grid or core simply leaves its event bits unset.
void gmBossZone3BuildView(GM_OBJ_WORK* ctrl, GM_BOSS_ZONE3_VIEW* v) {
  const GM_BOSS_ZONE3_WORK* w = gmBossZone3(ctrl);
  gmBossZoneViewStart(ctrl, w, v, kGmBossZone3Children);
  for (int32_t i = 0; i < kGmBossZone3Children; ++i) {
    const GM_BOSS_WORK* part = gmBossPartOf(gmBossZone3Child(ctrl, i));
    if (!part) continue;
    // Damage is taken from base, body and core, but contact only from base and body, so touching
    // the core does not count as a touch.
    if (i <= kZ3Core && (part->eventBits & kGmBossEventDamage)) v->events |= kGmBossZone3EvDamage;
    if (i <= kZ3Body && (part->eventBits & kGmBossEventContact)) v->events |= kGmBossZone3EvTouch;
  }
  if (gmBossPartStatus(ctrl) & kGmBossZone3Timed) v->events |= kGmBossZone3EvTimed;
  if (GM_OBJ_WORK* grid = gmBossZone3GridOf(ctrl); grid && gmBossZone3Grid(grid)->landingCountdown < 0)
    v->events |= kGmBossZone3EvNoneFalling;
  if (GM_OBJ_WORK* core = gmBossZone3Child(ctrl, kZ3Core); core && (gmBossPartStatus(core) & kGmBossZone3CoreShut))
    v->events |= kGmBossZone3EvShellShut;
  if (const GM_BOSS_ZONE3_BASE_WORK* b = gmBossZone3BaseOf(ctrl)) v->basePose = b->pose;
  // The pose of the base must be stored first, because the column pose is worked out from it.
  v->columnPose = gmBossZone3ColumnPose(v->px, v->attackKind, v->basePose, v->cx);
  v->waitFrames = w->waitFrames;
}

// ---- per-frame work ----

void gmBossZone3SinkCheck(GM_OBJ_WORK* ctrl) {
  // Without a base the line is measured from the controller instead.
  const GM_OBJ_WORK* base = gmBossZone3Child(ctrl, kZ3Base);
  const float line = (base ? base->pos.y : ctrl->pos.y) + float(gmBossZone3Params.topLine);
  const uint32_t flags = gmBossPartStatus(ctrl);
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p) continue;
    // Players at or above the raised line, and all players while the exempt bit is set, keep their
    // map probe and skip the sink test altogether.
    if (p->obj.pos.y <= ctrl->pos.y + gmBossZone3Params.raisedLine || (flags & kGmBossZone3Exempt)) {
      p->obj.moveFlags |= kZ3MapProbe;
      continue;
    }
    // Within 64 units of the map's bottom the probe is taken away; the other branch gives it back
    // as soon as the player is higher.
    if (p->obj.pos.y > float(gmMapBounds().bottom) - 64.0f) {
      p->obj.moveFlags &= ~kZ3MapProbe;
    } else {
      p->obj.moveFlags |= kZ3MapProbe;
    }
    if (!(flags & kGmBossZone3SinkArmed) || gmPlyIsCarried(p) || p->state == 31 || p->state == 33) continue;
    // Smaller y is higher, so this catches players who sink too far: with the line at 1000, y =
    // 933 is fatal and y = 932 is not. The player is lifted 20 units before the kill.
    if (p->obj.pos.y >= line - 67.2f) {
      p->obj.pos.y -= 20.0f;
      gmPlyKill(p);
    }
  }
}

// Takes the higher of the two heights and snaps it to the 48 unit rows that run through ctrlY.
// With the line at 1000 and ctrlY at 1030 it gives 960 + 22 = 982, exactly one row above the
// controller. With the line at 1010 it gives 1008 + 22 = 1030.
float gmBossZone3FloorFor(float baseY, float ctrlY) {
  const float line = baseY + float(gmBossZone3Params.topLine);
  const float d = line < ctrlY ? line : ctrlY;
  return float(z3Trunc(d) / 48 * 48 + z3Trunc(ctrlY) % 48);
}

void gmBossZone3GridFloorFollow(GM_OBJ_WORK* ctrl) {
  if (!(gmBossPartStatus(ctrl) & kGmBossZone3SinkArmed)) return;
  const GM_OBJ_WORK* base = gmBossZone3Child(ctrl, kZ3Base);
  GM_OBJ_WORK* grid = gmBossZone3GridOf(ctrl);
  if (!base || !grid) return;
  gmBossZone3Grid(grid)->floorLine = gmBossZone3FloorFor(base->pos.y, ctrl->pos.y);
}

// Spawns a top and a bottom limit object on every run while the sink is armed, so the camera's
// vertical range moves with the base. From stage 28 on the limits are left alone.
void gmBossZone3FollowCameraLimits(GM_OBJ_WORK* ctrl) {
  if (!(gmBossPartStatus(ctrl) & kGmBossZone3SinkArmed) || gmStageNo >= 28) return;
  const GM_OBJ_WORK* base = gmBossZone3Child(ctrl, kZ3Base);
  const GM_CAMERA* cam = gmCameraGet(0);
  if (!base || !cam) return;
  const float x = cam->targetPoint.x;
  const uint8_t none[4] = {0, 0, 0, 0};
  gmEvtSpawnObj(kGmGmkCloseSlideType, x, base->pos.y - 600.0f, kGmGmkEdgeTop, none, 0);
  gmEvtSpawnObj(kGmGmkCloseSlideType, x, base->pos.y + float(gmBossZone3Params.bottomBound) - 16.0f + 170.0f,
                kGmGmkEdgeBottom, none, 0);
}

// Shifts player 1's camera towards a point 32 units below the cap. With the cap at 800 and the
// player at 1000 the shift is -(832 - 1000) = 168.
void gmBossZone3ViewOffset(GM_OBJ_WORK* ctrl) {
  if (!(gmBossPartStatus(ctrl) & kGmBossZone3FollowCap)) return;
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  const GM_OBJ_WORK* cap = gmBossZone3Child(ctrl, kZ3Cap);
  if (!p1 || !cap) return;
  p1->cameraShift[0] = 0;
  p1->cameraShift[1] = int16_t(-z3Trunc(cap->pos.y + 32.0f - p1->obj.pos.y));
}

int32_t gmBossZone3PickAttack(const GM_BOSS_ZONE3_VIEW* v) {
  // Drawn before any test, so each call uses up one random number even where the result does not
  // depend on it.
  const int32_t r = int32_t(gmRand() % 100);
  const int32_t k = v->attackKind;
  const int32_t limit = v->waitFrames + 200;
  if (k >= 0 && k <= 3) {
    // A timed attack repeats its kind; a new one is not picked until the timed bit is off.
    if (v->events & kGmBossZone3EvTimed) return k;
    const int32_t h = v->hitsLeft;
    if (h <= 3) {
      // With three hits or fewer left the odds are 40% for kind 0, 20% for a side attack chosen by
      // the player's side of the controller, and 40% for kind 3.
      if (r < 40) return 0;
      if (r < 60) return v->px >= v->cx ? 1 : 2;
      return 3;
    }
    // Four or five hits left give kind 0 in 80 of 100 draws, six or seven always give it, and
    // eight or more always give kind 3.
    if (h <= 5) return r < 80 ? 0 : 3;
    if (h <= 7) return 0;
    return 3;
  }
  // Kind 4 leads on only when a wait is set. After that 5 and 6 take turns until the frame count
  // passes waitFrames + 200, and then 4 returns.
  if (k == 4) return v->waitFrames != 0 ? 5 : 4;
  if (k == 5) return v->frames <= limit ? 6 : 4;
  if (k == 6) return v->frames <= limit ? 5 : 4;
  return k;
}

// Turns a count and a draw into a fraction of the final wait, and a larger count tends towards a
// shorter one. With W = 180, n = 3 and r = 20 the result is 180 / 6 = 30. Counts outside 0 to 5
// give no wait.
int32_t gmBossZone3WaitFor(int32_t n, int32_t r) {
  const int32_t W = gmBossZone3Params.finalWait;
  switch (n) {
    case 0: return W;
    case 1: return r < 10 ? W / 3 : r < 40 ? W / 2 : 2 * W / 3;
    case 2: return r < 5 ? 0 : r < 15 ? W / 6 : r < 50 ? W / 3 : W / 2;
    case 3: return r < 15 ? 0 : r < 40 ? W / 6 : r < 80 ? W / 3 : W / 2;
    case 4: return r < 30 ? 0 : r < 70 ? W / 6 : W / 3;
    case 5: return r < 50 ? 0 : W / 6;
    default: return 0;
  }
}

void gmBossZone3UpdateTint(GM_OBJ_WORK* ctrl) {
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(ctrl);
  const int32_t s = w->state;
  const uint32_t step = uint32_t(w->tintStep);
  if (s >= 0 && s <= 12) {
    const GM_CAMERA* cam = gmCameraGet(0);
    // The eye's y has the opposite sign to object positions, so it is negated before the
    // comparison.
    const float camY = cam ? -cam->eye.y : 0.0f;
    if (cam && camY >= ctrl->pos.y + float(gmBossZone3Params.tintStart)) {
      if (w->tintLevel < 255) {
        // At step 1 the tint fills in 85 frames. A larger step may overshoot for one frame, after
        // which the else branch brings it back to 255.
        w->tintLevel += 3 * step;
      } else {
        w->tintLevel = 255;
      }
    } else {
      w->tintLevel = 0;
    }
  } else if (s >= 22 && s <= 36) {
    if (w->attackKind >= 0 && w->attackKind <= 3) {
      // The ceiling drops as hits run out, by integer division: 5 hits left give 3 * 255 / 3 =
      // 255, 2 give 170 and 1 gives 85. The level only sinks towards it and never rises here.
      const uint32_t limit = uint32_t(((w->hitsLeft + 1) / 3 + 1) * 255 / 3);
      if (w->tintLevel > limit) w->tintLevel -= step;
    } else {
      w->tintLevel = 0;
    }
  } else if (w->tintLevel > 0) {
    w->tintLevel -= step;
  }
}

void gmBossZone3ArenaMain(GM_OBJ_WORK* ctrl) {
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(ctrl);
  w->frames += 1;
  GM_BOSS_ZONE3_VIEW view;
  gmBossZone3BuildView(ctrl, &view);
  // The copy in the controller is the one handed to the loop step, so it must be stored before the
  // step runs.
  w->view = view;
  if (view.events & kGmBossZone3EvTouch) {
    gmBossZoneTouched(ctrl, kZ3Cap, kGmBossZone3Children);
    w->attacksSinceTouch = 0;
  }
  // The cap is drawn in these states only while the shell is not fully shut. This uses the state
  // from before the step, unlike the checks further down.
  if (w->state >= 22 && w->state <= 36) {
    if (GM_OBJ_WORK* cap = gmBossZone3Child(ctrl, kZ3Cap)) {
      if (view.events & kGmBossZone3EvShellShut) {
        cap->dispFlags |= kGmDispHidden;
      } else {
        cap->dispFlags &= ~kGmDispHidden;
      }
    }
  }
  gmBossZone3LoopStep(ctrl, w, (gmBossPartStatus(ctrl) & kGmBossZone3Timed) != 0);
  gmBossZone3SinkCheck(ctrl);
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  const GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  // When both players count, both must be carried; a missing player 2 then keeps this false.
  const bool carried = p1 && gmPlyIsCarried(p1) && (!z3BothCount() || (p2 && gmPlyIsCarried(p2)));
  if (carried) {
    // Once the counted players are carried, the sink is disarmed, which also stops the moving
    // floor and the camera limits until the bit is set again.
    gmBossPartStatus(ctrl) &= ~kGmBossZone3SinkArmed;
  } else if (w->state == 10 || w->state == 11) {
    gmBossZone3ViewOffset(ctrl);
  } else {
    gmBossZone3GridFloorFollow(ctrl);
    gmBossZone3FollowCameraLimits(ctrl);
  }
  gmBossZone3UpdateTint(ctrl);
}

void gmBossZone3ArenaDraw(GM_OBJ_WORK* ctrl) {
  gmObjDraw(ctrl);
  gmBossZone3DrawTint(ctrl);
}

// ---- updates ----

namespace {

bool z3Done(const GM_BOSS_ZONE3_VIEW* v, int32_t i) { return v->done[i] != 0; }
bool z3BaseBodyDone(const GM_BOSS_ZONE3_VIEW* v) { return z3Done(v, kZ3Base) && z3Done(v, kZ3Body); }
bool z3Damage(const GM_BOSS_ZONE3_VIEW* v) { return (v->events & kGmBossZone3EvDamage) != 0; }
bool z3FirstKind(int32_t k) { return k >= 0 && k <= 3; }
bool z3FinalKind(int32_t k) { return k >= 4 && k <= 6; }
bool z3Exempt(const GM_PLY_WORK* p) { return gmPlyIsCarried(p) || p->state == 31 || p->state == 33; }

// Stays while a counted player is still more than 160 units left of the controller. Absent players
// do not hold it back.
int32_t z3u0(const GM_BOSS_ZONE3_VIEW* v) {
  for (int slot = 0; slot < (z3BothCount() ? 2 : 1); ++slot) {
    const GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (p && p->obj.pos.x < v->cx - 160.0f) return 0;
  }
  return 1;
}
int32_t z3u1(const GM_BOSS_ZONE3_VIEW* v) { return v->frames > 120 && !z3Moving() ? 2 : 1; }
int32_t z3u2(const GM_BOSS_ZONE3_VIEW*) {
  const GM_CAMERA* c = gmCameraGet(0);
  if (!c || z3Moving()) return 2;
  // The 191 stands on both sides, so the test is whether the eye has come level with its target
  // from the left.
  return c->eye.x - 191.0f >= c->targetPoint.x - 191.0f ? 3 : 2;
}
int32_t z3u3(const GM_BOSS_ZONE3_VIEW*) { return z3Moving() ? 3 : 4; }
// Stay has to be the state's own row in the table, since returning it is what keeps the state
// running.
template <int32_t Stay, int32_t Next>
int32_t z3uCore(const GM_BOSS_ZONE3_VIEW* v) {
  return z3Done(v, kZ3Core) ? Next : Stay;
}
int32_t z3u9(const GM_BOSS_ZONE3_VIEW* v) { return v->frames > 350 ? 10 : 9; }
int32_t z3u10(const GM_BOSS_ZONE3_VIEW* v) { return v->frames > 60 ? 11 : 10; }
int32_t z3u11(const GM_BOSS_ZONE3_VIEW* v) { return z3BaseBodyDone(v) && !z3Moving() ? 12 : 11; }
int32_t z3u12(const GM_BOSS_ZONE3_VIEW*) { return z3Moving() ? 12 : 22; }
template <int32_t N>
int32_t z3uTo(const GM_BOSS_ZONE3_VIEW*) {
  return N;
}
int32_t z3u15(const GM_BOSS_ZONE3_VIEW* v) {
  // Both are needed: the minimum time and nothing left falling on the grid.
  return v->frames > 720 && (v->events & kGmBossZone3EvNoneFalling) ? 16 : 15;
}
int32_t z3u16(const GM_BOSS_ZONE3_VIEW*) { return z3Moving() ? 16 : 17; }
int32_t z3u17(const GM_BOSS_ZONE3_VIEW*) { return z3Moving() ? 17 : 18; }
// Waits for one counted player to stand on or above the raised line. Both slots still get their
// stop bit updated, even when player 2 does not count. Someone in the air above the line keeps
// whatever bit they had.
int32_t z3u18(const GM_BOSS_ZONE3_VIEW* v) {
  const float line = v->cy + gmBossZone3Params.raisedLine;
  bool ready = false;
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p) continue;
    const bool ground = (p->obj.moveFlags & kZ3OnGround) != 0;
    if (z3Exempt(p) || (ground && p->obj.pos.y <= line)) {
      p->obj.flags |= kZ3ObjStop;
    } else if (p->obj.pos.y > line) {
      p->obj.flags &= ~kZ3ObjStop;
    }
    const bool counted = slot == 0 || z3BothCount();
    if (counted && (p->obj.flags & kZ3ObjStop) && ground) ready = true;
  }
  return ready ? 19 : 18;
}
// Stops players who are up or exempt and frees those below the line to go on moving. Unlike the
// state before, a player in either slot who is below holds the fight here.
int32_t z3u19(const GM_BOSS_ZONE3_VIEW* v) {
  const float line = v->cy + gmBossZone3Params.raisedLine;
  bool below = false;
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p) continue;
    p->obj.flags |= kZ3ObjStop;
    if (p->obj.pos.y > line && !z3Exempt(p)) {
      p->obj.flags &= ~kZ3ObjStop;
      p->obj.flags |= kZ3ObjBelowLine;
      below = true;
    } else {
      p->obj.flags &= ~kZ3ObjBelowLine;
    }
  }
  return !below && z3BaseBodyDone(v) ? 20 : 19;
}
int32_t z3u20(const GM_BOSS_ZONE3_VIEW* v) { return z3BaseBodyDone(v) ? 21 : 20; }
// Kinds 0 to 3 enter the main cycle at 26, kinds 4 to 6 enter the final one at 32, and any other
// kind goes to 23.
int32_t z3u22(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3FirstKind(v->attackKind)) return 26;
  if (z3FinalKind(v->attackKind)) return 32;
  return 23;
}
int32_t z3u23(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3Damage(v)) return 34;
  return v->frames <= 60 ? 23 : 26;
}
// The hub of the attack cycle. Damage is tested first so that a hit interrupts even when the parts
// are still busy.
int32_t z3u24(const GM_BOSS_ZONE3_VIEW* v) {
  const int32_t k = v->attackKind;
  if (z3Damage(v)) return z3FinalKind(k) ? 35 : 34;
  if (!z3BaseBodyDone(v)) return 24;
  if (z3FirstKind(k)) {
    // A timed attack goes round through 27 while something is falling or the base is not yet in
    // the player's column, up to the frame limit. After that the attack starts regardless.
    if ((v->events & kGmBossZone3EvTimed) && v->frames < gmBossZone3Params.limit24 &&
        (!(v->events & kGmBossZone3EvNoneFalling) || v->columnPose != v->basePose))
      return 27;
    return k == 0 ? 29 : k == 3 ? 31 : 30;
  }
  if (z3FinalKind(k)) return 33;
  return 23;
}
// The pause before an attack depends on the hits left: one limit from 6 up, another for 4 and 5,
// and a third below that.
int32_t z3u25(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3Damage(v)) return 34;
  if (!z3Done(v, kZ3Base)) return 25;
  const int32_t h = v->hitsLeft;
  const int32_t* lim = gmBossZone3Params.limit25;
  const int32_t limit = h >= 6 ? lim[0] : h >= 4 ? lim[1] : lim[2];
  return v->frames > limit ? 24 : 25;
}
// A hit wins over completion when both arrive in one frame, so the fight goes to 34 and not to
// Next.
template <int32_t Stay, int32_t Next>
int32_t z3uHitOrDone(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3Damage(v)) return 34;
  return z3BaseBodyDone(v) ? Next : Stay;
}
// Like the one above, but it does not wait for the body.
template <int32_t Stay, int32_t Next>
int32_t z3uHitOrBase(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3Damage(v)) return 34;
  return z3Done(v, kZ3Base) ? Next : Stay;
}
// A timed attack leaves at once; otherwise the state lasts until its frame limit has passed.
int32_t z3u32(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3Damage(v)) return 35;
  if (v->events & kGmBossZone3EvTimed) return 24;
  return v->frames > gmBossZone3Params.limit32 ? 24 : 32;
}
int32_t z3u33(const GM_BOSS_ZONE3_VIEW* v) {
  if (z3Damage(v)) return 35;
  return z3BaseBodyDone(v) ? 32 : 33;
}
int32_t z3u34(const GM_BOSS_ZONE3_VIEW* v) {
  if (!z3BaseBodyDone(v)) return 34;
  // With hits left the cycle resumes at 26. With none left the fight moves on to 13, which leads
  // through the climb back to 22.
  return v->hitsLeft > 0 ? 26 : 13;
}
int32_t z3u35(const GM_BOSS_ZONE3_VIEW* v) {
  // Another hit while the parts react to the first one leads to 36 and on to the ending; without
  // it the fight returns to 24.
  if (z3Damage(v)) return 36;
  return z3BaseBodyDone(v) ? 24 : 35;
}
int32_t z3u37(const GM_BOSS_ZONE3_VIEW* v) { return z3BaseBodyDone(v) ? 38 : 37; }

template <int32_t N>
void z3Enter(GM_OBJ_WORK* ctrl) {
  gmBossZone3Enter(ctrl, N);
}

}  // namespace

// The row number is the state number, so a row cannot be inserted without renumbering the updates
// and the state ranges tested above. Row 36 has no enter and passes straight to 37. Row 41 returns
// itself and is the end of the fight. A normal round runs 26, 25, 24, then 29, 30 or 31 by attack
// kind, then 28, 23 and back to 26.
const GM_BOSS_ZONE3_STATE gmBossZone3StateTable[kGmBossZone3States] = {
    {z3Enter<0>, z3u0},
    {z3Enter<1>, z3u1},
    {z3Enter<2>, z3u2},
    {z3Enter<3>, z3u3},
    {z3Enter<4>, z3uCore<4, 5>},
    {z3Enter<5>, z3uCore<5, 6>},
    {z3Enter<6>, z3uCore<6, 7>},
    {z3Enter<7>, z3uCore<7, 8>},
    {z3Enter<8>, z3uCore<8, 9>},
    {z3Enter<9>, z3u9},
    {z3Enter<10>, z3u10},
    {z3Enter<11>, z3u11},
    {z3Enter<12>, z3u12},
    {z3Enter<13>, z3uTo<14>},
    {z3Enter<14>, z3uTo<15>},
    {z3Enter<15>, z3u15},
    {z3Enter<16>, z3u16},
    {z3Enter<17>, z3u17},
    {z3Enter<18>, z3u18},
    {z3Enter<19>, z3u19},
    {z3Enter<20>, z3u20},
    {z3Enter<21>, z3uTo<22>},
    {z3Enter<22>, z3u22},
    {z3Enter<23>, z3u23},
    {z3Enter<24>, z3u24},
    {z3Enter<25>, z3u25},
    {z3Enter<26>, z3uHitOrDone<26, 25>},
    {z3Enter<27>, z3uHitOrBase<27, 24>},
    {z3Enter<28>, z3uHitOrBase<28, 23>},
    {z3Enter<29>, z3uHitOrDone<29, 28>},
    {z3Enter<30>, z3uHitOrDone<30, 28>},
    {z3Enter<31>, z3uHitOrDone<31, 28>},
    {z3Enter<32>, z3u32},
    {z3Enter<33>, z3u33},
    {z3Enter<34>, z3u34},
    {z3Enter<35>, z3u35},
    {nullptr, z3uTo<37>},
    {z3Enter<37>, z3u37},
    {z3Enter<38>, z3uTo<39>},
    {z3Enter<39>, z3uCore<39, 40>},
    {z3Enter<40>, z3uTo<41>},
    {z3Enter<41>, z3uTo<41>},
};
