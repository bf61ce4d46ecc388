/*
 * Runs the tornado that the lead player stands on while the partner pilots it: creation, steering,
 * tilt, motion phases, hit boxes, map collision and drawing. Each frame gmGmkTornadoMain looks for
 * a lost lead, runs the current state function, advances the motion phase and clamps the result to
 * the camera bounds. Hit callbacks and player hooks do not act on the flight directly but leave
 * request bits in w->status for these steps to consume. The one live work is held in gTornado,
 * while gmGmkTornadoFlags holds switches shared with other code. Drawing records node matrices,
 * which then place the propeller and the held players.
 */
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/sky/gmGmkTornado.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "framework/kyMatrixStack.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"

// Kept outside the work, so it can be read with no tornado alive; creation zeroes it. The
// tornadoStatus hook passes on just the low 8 bits, so a flag the player must see has to lie below
// 0x100.
uint32_t gmGmkTornadoFlags = 0;

namespace {

GM_GMK_ONE<GM_GMK_TORNADO> gTornado;

constexpr float kRiderDx = 42.0f, kRiderDy = -32.0f;
constexpr float kCourseSpeedMax = 15.0f;
constexpr int32_t kStatePilot = 154;
constexpr uint32_t kEnemyKind = 2, kEffectKind = 5;
constexpr int32_t kHeavyEnemyType = 751, kQuietEnemyType = 749;

// Phase -> body motion and whether it loops.
struct TornadoPhaseMotion {
  int32_t motion;
  bool loop;
  bool blend;  // blended in over 16 frames, else restarted
};
// Indexed by phase, but from phase 3 on the motion number differs: phase 3 reuses motion 0, phase
// 4 plays 6 and phase 9 plays 8. Tests on bodyMotion therefore need motion numbers, not phase
// numbers.
constexpr TornadoPhaseMotion kPhaseMotion[kGmTornadoPhases] = {
    {0, true, true},    {1, true, true},    {2, true, true},     {0, true, true},     {6, false, false},
    {7, false, true},   {3, false, false},  {4, true, false},    {5, false, false},   {8, false, true},
    {9, true, true},    {10, false, false}, {11, false, false},  {12, false, false},
};

GM_PLY_WORK* tornadoLead() { return gmPlyOfSlot(0); }
GM_PLY_WORK* tornadoPartner() { return gmPlyOfSlot(1); }

// Both ends of the range count, and a missing player is in no range.
bool tornadoPlyIn(const GM_PLY_WORK* p, int32_t lo, int32_t hi) { return p && p->state >= lo && p->state <= hi; }

// The flag belongs to the object, not to one motion, so the number is compared as well; otherwise
// the end of one motion would pass for the end of another.
bool tornadoMotionEnded(const GM_GMK_TORNADO* w, int32_t motion) {
  return w->bodyMotion == motion && (w->so.obj.dispFlags & 0x8u);
}

void tornadoDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
    for (GS_SND_CUE*& c : w->cue) gmGmkCueRelease(&c);
    // A crash that paused the others gives the pause back.
    if (w->status & kGmTornadoCrashDelay) {
      gmObjPausePop(583);
      gmGmkTornadoFlags &= ~kGmTornadoFlagHeld;
    }
    // Done before the release, so that gmGmkTornado() and the hooks stop returning this work
    // before it goes away.
    gTornado.forget(o);
  }
  gmStageObjRelease(head);
}

// Sets up three boxes with separate jobs: box 0 notices what strikes the body, box 1 carries the
// ramming attack and box 2 detects players at the cockpit. The cockpit alone is switched active
// here, because it must work from the first frame for the partner to take the controls.
void tornadoBoxes(GM_GMK_TORNADO* w) {
  GM_HIT_BOX& body = w->so.box[0];
  gmHitBoxSet(&body, -72, -24, 72, 40, -500, 500);
  body.attackMask = 0;
  body.strength = 2;
  body.guardMask = 0xFFFD;
  body.resistance = 1;
  body.group = 1;
  body.hitGroups = 0xC4;
  body.accept = gmGmkTornadoBodyAccept;
  GM_HIT_BOX& ram = w->so.box[1];
  gmHitBoxSet(&ram, -64, -16, 64, 32, -500, 500);
  ram.attackMask = 6;
  ram.strength = 5;
  ram.group = 1;
  ram.hitGroups = 0xC4;
  GM_HIT_BOX& cockpit = w->so.box[2];
  gmHitBoxSet(&cockpit, -24, -32, 60, 32, -500, 500);
  cockpit.flags |= kGmHitActive;
  cockpit.accept = gmGmkTornadoCockpitAccept;
  cockpit.onDefence = gmGmkTornadoCockpitHit;
}

void tornadoSolid(GM_GMK_TORNADO* w) {
  GM_SOLID& s = w->so.solid;
  // Without its shape the tornado carries nobody: the solid has no owner.
  s.owner = gmTornadoCollision.heights ? gmGmkObj(w) : nullptr;
  // Half of the 200 width, which centres the solid on the object's x.
  s.offset[0] = -100.0f;
  s.offset[1] = -31.0f;
  s.width = 200;
  s.height = 80;
  s.flags = (s.flags & ~0x4u) | 0x18000000u;
  s.heights = gmTornadoCollision.heights;
}

}  // namespace

GM_GMK_TORNADO* gmGmkTornado() { return gTornado.get(); }
GM_OBJ_WORK* gmGmkTornadoObj() { return gmGmkObj(gTornado.get()); }

// Returns null while another tornado lives, since the accessors and hooks know a single instance.
// The work is registered in gTornado before the partner is seated, because gmGmkTornadoRiderPoint
// fails without it.
GM_OBJ_WORK* gmGmkTornadoCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (gTornado.get()) return nullptr;
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.objSet = kGmObjNoCull;
  c.moveSet = 0x10u;
  c.moveClear = kGmMoveGravity | kGmMoveNoMap | 0x80000u;
  GM_GMK_TORNADO* w = gmGmkCreate<GM_GMK_TORNADO>(rec, x, y, c);
  if (!w) return nullptr;
  gTornado.set(w);
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkTornadoModelSet(&count);
  if (gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    gmGmkBindSlotMotions(o->model, kGmGmkTornadoMotionSlot);
    gmGmkSetMotion(o, 0, true);
  }
  // The body is entry 0 of the set and the propeller entry 1. It is copied into the work, so the
  // postMatrix written at each draw stays out of the shared set.
  if (set && count > 1) w->propeller = set[1];
  w->so.stageFlags |= 0x4000u;
  o->pos.z = gmDepthEntry(4);
  o->pauseLevel = 2;
  tornadoBoxes(w);
  tornadoSolid(w);
  o->task->destroy = tornadoDestroy;
  o->main2 = gmGmkTornadoMain;
  o->draw = gmGmkTornadoDraw;
  o->mapCollide = gmGmkTornadoMapCollide;
  o->move = gmObjMove;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  // The same box is restored at the end of gmGmkTornadoMapCollide, which narrows it for its
  // slices; change both together.
  gmObjSetMapBox(o, -64, -80, 64, 32);
  // The callback hangs on the body model, so without a model the node matrices are not recorded
  // and the players are not placed by them.
  if (o->model) {
    o->model->preDrawCb = gmGmkTornadoNodeHook;
    o->model->preDrawArg = o;
  }
  // Gives the matrices a usable value before the node hook has run; tornadoHold does not move a
  // player by them until nodesKept is set.
  qxMatrixIdentity(&w->nodeSeat);
  qxMatrixIdentity(&w->nodeHub);
  qxMatrixIdentity(&w->nodeLead);
  w->state = gmGmkTornadoStWait;
  w->bodyMotion = 0;
  w->propellerSpeed = 8192;
  gmGmkTornadoFlags = 0;
  gmGmkTornadoAnchor = GM_VEC3{};
  w->scrollSpeed = 1.0f;
  // The partner is seated first because the rider point is measured from the partner's holder. If
  // there is still no holder, the lead stays where it is.
  if (GM_PLY_WORK* partner = tornadoPartner()) {
    gmGmkPly().tornadoEnter(partner, o, kStatePilot);
    float p[3];
    GM_PLY_WORK* lead = tornadoLead();
    if (lead && gmGmkTornadoRiderPoint(p)) {
      lead->obj.pos.x = p[0];
      lead->obj.pos.y = p[1];
    }
  }
  w->notStage12 = gmStageNo != 12 ? 1 : 0;
  w->pfxFarFactor = 6.0f;
  if (gmStageNo == 12) {
    // The sky act is seen from afar: the camera's flag 0x100, the far
    // scenery's factor 6, the HUD's bits 0x60 and the zoom at 1.5.
    if (GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex)) cam->flags |= 0x100u;
    gmMapFarSetPartFactor(&gmMapFarStage, 6.0f);
    if (gmFixWork) gmFixWork->flags |= 0x60u;
    gmCameraSetZoomRange(1.5f, 1.5f);
    gmCameraSetZoomTarget(1.5f, 1.5f);
  }
  return o;
}

namespace {
constexpr uint32_t kStageFlyBack = 0x100000;
constexpr int32_t kStateFlyBack = 99, kStateFlyBackEnd = 100;
constexpr float kLeftBehind = 64.0f;

// The lead is lost: it dies, or flies back when the stage allows it.
void tornadoLeadLost(GM_GMK_TORNADO* w, GM_PLY_WORK* lead, bool mayFlyBack) {
  // `mayFlyBack` picks the outcome. On the fatal path state 23 is left alone so that the kill is
  // not repeated, and the tornado drops to phase 0 and loses its state unless
  // gmGmkTornadoStateKept says otherwise.
  if (!mayFlyBack) {
    if (lead->state != 23) gmGmkPly().kill(lead);
    // gmGmkTornadoSetPhase starts no motion when the new phase equals prevPhase, so the phase
    // being left has to be stored first.
    w->prevPhase = w->phase;
    gmGmkTornadoSetPhase(w, 0);
    if (!gmGmkTornadoStateKept(w)) w->state = nullptr;
  } else if (!(w->status & kGmTornadoAtCockpit) && lead->state != kStateFlyBack) {
    // Entered once: a lead already flying back is not restarted, and one found at the cockpit this
    // frame does not count as lost.
    gmGmkPly().changeState(lead, kStateFlyBack);
  }
}
}  // namespace

// Decides whether the lead is lost and must run before the state function, because it may clear
// w->state. A lead in states 151 to 153 is judged by the left bound, any other lead by the bottom
// bound, and a carried lead merely ends the current state.
void gmGmkTornadoFallCheck(GM_GMK_TORNADO* w) {
  GM_PLY_WORK* lead = tornadoLead();
  if (!lead) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_MAP_COLL& b = gmCameraBounds();
  const bool carried = lead->status & kGmPlyStCarried;
  const bool held = tornadoPlyIn(lead, 151, 153);
  // Being left of the view is not enough: the tornado must also be touching the map, that is, be
  // held back while the view moves on. A flight to the target is exempt, since it may leave the
  // bounds.
  bool lost = !carried && held && lead->obj.pos.x < float(b.left) && (o->moveFlags & 0xFu) &&
              !(w->status & kGmTornadoToTarget);
  // Tests the lead's feet with a margin of 4. With mapBox[3] at 12 and the bottom bound at 1000,
  // the lead is lost from y 984 on, since 984 + 12 + 4 = 1000.
  if (!held && !(lead->obj.moveFlags & 0x10u) &&
      lead->obj.pos.y + float(lead->obj.mapBox[3]) + 4.0f >= float(b.bottom))
    lost = true;
  if (carried && w->state) {
    w->prevPhase = w->phase;
    gmGmkTornadoSetPhase(w, 0);
    if (!gmGmkTornadoStateKept(w)) w->state = nullptr;
  }
  if (lost) tornadoLeadLost(w, lead, gmStageFlags & kStageFlyBack);
  // In stage 15 a tornado more than 64 left of the view costs the lead's life even where flying
  // back is allowed, hence the fixed false. It does not apply while either player is carried or
  // during the flight to the target.
  if (gmStageNo == 15 && !(w->status & kGmTornadoToTarget) && !carried &&
      !(tornadoPartner() && (tornadoPartner()->status & kGmPlyStCarried)) &&
      o->pos.x < float(b.left) - kLeftBehind)
    tornadoLeadLost(w, lead, false);
}

void gmGmkTornadoMain(GM_OBJ_WORK* o) {
  GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
  // Valid for one frame: gmGmkTornadoLimitSpeed sets it again if the state calls it.
  gmGmkTornadoFlags &= ~kGmTornadoFlagSteered;
  w->riderAnchor = GM_VEC3{o->pos.x + 32.0f, o->pos.y, o->pos.z};
  // May set w->state to null, which is why the call to the state below is guarded.
  gmGmkTornadoFallCheck(w);
  // The engine starts once, held back by a cut-scene unless it allows it.
  if (!((gmStageFlags & 0x10000000u) && !(gmGmkTornadoFlags & kGmTornadoFlagCutsceneCue)) && !w->engineCue) {
    gmGmkCuePlay(o, "Tomado01");
    w->engineCue = 1;
  }
  if (w->state) w->state(w);
  GM_PLY_WORK* lead = tornadoLead();
  const GM_PLY_WORK* partner = tornadoPartner();
  // Without a partner in the pilot state the tornado falls back to waiting. This comes after the
  // state has run, so the waiting state takes over on the next frame and also replaces a null
  // state.
  if (!(partner && partner->state == kStatePilot) && !(w->status & kGmTornadoReqPilotless))
    w->state = gmGmkTornadoStWait;
  if (lead) {
    // Both bits follow the ride each frame, so stepping off clears them without a separate event.
    if (gmObjGet(lead->obj.rideOn) == o) lead->extra |= 0x204000u;
    else lead->extra &= ~0x204000u;
  }
  // The end of the fast section, or the lead carried in the sky act: the
  // scroll slows to 1 and the speed blur fades.
  if ((gmGmkTornadoFlags & kGmTornadoFlagFastEnd) || (gmStageNo == 12 && lead && (lead->status & kGmPlyStCarried))) {
    if (!(w->status & kGmTornadoSpeedAtGoal)) gmGmkTornadoSlowScroll(w);
    if (!(w->status & kGmTornadoPfxAtGoal)) {
      gmGmkTornadoPfxFall(w);
      gmGmkTornadoPfxApply(w);
    }
  }
  // Comes after the state, so hits and finished motions are judged against the phase the state has
  // just chosen.
  gmGmkTornadoPhaseStep(w);
  w->propellerAngle = QX_ANGLE(w->propellerAngle + w->propellerSpeed);
  if (gmStageNo == 15) gmGmkTornadoBossScroll(w);
  // Adds the scroll speed to the displacement so that the tornado keeps pace with the moving view.
  // The push needs a partner at the controls and a lead who is neither carried nor flying back,
  // and it stops when the scroll stops, on contact bit 4 or while returnTimer runs.
  if (partner && partner->state == kStatePilot && lead && !(lead->status & kGmPlyStCarried) &&
      !(gmGmkTornadoFlags & (kGmTornadoFlagScrollStop | kGmTornadoFlagHeld)) &&
      !(w->status & (kGmTornadoNoPush | kGmTornadoBossPushed)) && lead->state != kStateFlyBack &&
      lead->state != kStateFlyBackEnd && !(o->moveFlags & 4u) && w->returnTimer == 0)
    o->rideDisp.x += w->scrollSpeed;
  if (gmGmkTornadoCoopStage()) gmGmkTornadoFlags &= ~kGmTornadoFlagHandOver;
  if (w->returnTimer > 0) --w->returnTimer;
  // Comes after all steering of the frame, so that no later step puts the tornado outside the
  // bounds again.
  gmGmkTornadoClampView(w);
  // Cleared last: gmGmkTornadoCockpitHit must set it again for the next frame's steering to see
  // the lead at the cockpit.
  w->status &= ~kGmTornadoAtCockpit;
}

// ---- entry points ----

int32_t gmGmkTornadoRiderPoint(float point[3]) {
  GM_PLY_WORK* partner = tornadoPartner();
  GM_OBJ_WORK* holder = partner ? gmObjGet(partner->holder) : nullptr;
  if (!gTornado.get() || !holder) return 0;
  point[0] = holder->pos.x + kRiderDx;
  point[1] = holder->pos.y + kRiderDy;
  point[2] = holder->pos.z;
  return 1;
}

// Boarding needs both players, the shared permission flag and a rider point well inside the view.
// Input locked on either player refuses it, since the two act as a pair.
int32_t gmGmkTornadoCanBoard() {
  GM_PLY_WORK* lead = tornadoLead();
  GM_PLY_WORK* partner = tornadoPartner();
  float p[3];
  if (!lead || !partner || !gmGmkTornadoRiderPoint(p)) return 0;
  if (!(gmGmkTornadoFlags & kGmTornadoFlagMayBoard)) return 0;
  // The limit of 100 also shuts out the riding states 151 to 153, so a lead already on board
  // cannot board again.
  if (!(lead->obj.moveFlags & 0x10u) || lead->state >= 100) return 0;
  const GM_MAP_COLL& b = gmCameraBounds();
  // The margins are 32 on the left and 16 on the right, both ends allowed: bounds of 0 and 400
  // accept an x from 32 to 384.
  if (p[0] < float(b.left + 32) || p[0] > float(b.right - 16)) return 0;
  if ((lead->status | partner->status) & kGmPlyStInputLocked) return 0;
  return 1;
}

// Needs both the request and the partner's absence from the controls; while the partner still
// pilots, the request alone gives 0.
int32_t gmGmkTornadoIsPilotless() {
  GM_GMK_TORNADO* w = gTornado.get();
  GM_PLY_WORK* partner = tornadoPartner();
  return w && (w->status & kGmTornadoReqPilotless) && !(partner && partner->state == kStatePilot) ? 1 : 0;
}

// Stores a course and leaves the request bits for the state functions to act on. The speed is
// capped on its upper side alone, so 20 becomes 15 and 3 stays 3. A zero `doCatch` does not
// withdraw an earlier catch request.
void gmGmkTornadoSetCourse(const float offset[3], float speed, int32_t doCatch) {
  GM_GMK_TORNADO* w = gTornado.get();
  if (!w) return;
  w->scrollSpeed = std::min(speed, kCourseSpeedMax);
  std::copy(offset, offset + 3, w->courseOffset);
  if (doCatch) w->status |= kGmTornadoReqCatch;
  w->status |= kGmTornadoReqCourse;
}

void gmGmkTornadoCatchLead() {
  GM_GMK_TORNADO* w = gTornado.get();
  GM_PLY_WORK* lead = tornadoLead();
  if (!w) return;
  // A lead already in state 151 is not entered again, which would restart it; the catch phase
  // below begins in either case, even without a lead.
  if (lead && lead->state != 151) gmGmkPly().tornadoEnter(lead, gmGmkObj(w), 151);
  w->prevPhase = w->phase;
  gmGmkTornadoSetPhase(w, kGmTornadoPhaseCatch);
}

// Moves the tornado beneath the lead instead of the other way round. A lead standing on it shifts
// it at once, while for one in the air or in states 151 to 153 it closes in through rideDisp, at a
// limited rate.
void gmGmkTornadoKeepUnderLead() {
  GM_GMK_TORNADO* w = gTornado.get();
  GM_PLY_WORK* lead = tornadoLead();
  if (!w || !lead) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // In the boss stage a lead already left of the view is not followed, so the tornado is not drawn
  // out of the view too.
  if (gmStageNo == 15 && lead->obj.pos.x < float(gmCameraBounds().left)) return;
  const float lx = lead->obj.pos.x;
  const bool standing = (w->status & kGmTornadoLeadOn) || gmObjGet(lead->obj.rideOn) == o;
  if (standing && !tornadoPlyIn(lead, 151, 153)) {
    // Keeps the lead 38 to 48 right of the tornado's x. With the tornado at 100 and the lead at
    // 130, it moves to 92; with the lead at 140 it stays. moveDisp records the jump along with the
    // position.
    float to = o->pos.x;
    if (lx <= o->pos.x + 38.0f) to = lx - 38.0f;
    else if (lx >= o->pos.x + 48.0f) to = lx - 48.0f;
    o->moveDisp.x = to - o->pos.x;
    o->pos.x = to;
    return;
  }
  // The limits leave room for the scroll speed that gmGmkTornadoMain may add later in the frame.
  // At a scroll speed of 6 they are -38 and 26, which become -32 and 32 after the push.
  const float lo = -32.0f - w->scrollSpeed, hi = 32.0f - w->scrollSpeed;
  if (lx < o->pos.x + 40.0f) {
    o->rideDisp.x = std::clamp(lx - o->pos.x - 40.0f + o->rideDisp.x, lo, hi);
  } else if (lx > o->pos.x + 46.0f) {
    o->rideDisp.x = std::clamp(lx - o->pos.x - 46.0f, lo, hi);
  } else {
    // Inside the band from 40 to 46 the tornado rests, so it does not jitter from side to side
    // below the lead.
    o->speed.x = 0.0f;
    o->rideDisp.x = 0.0f;
  }
}

// Online co-op below stage 28: a grounded lead standing on the tornado
// stays between its x - 56 and x + 48; the frame's displacement takes the
// correction with it.
void gmGmkTornadoClampLead() {
  GM_GMK_TORNADO* w = gTornado.get();
  GM_PLY_WORK* lead = tornadoLead();
  if (!w || !lead || !gmGmkTornadoCoopStage()) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_OBJ_WORK& l = lead->obj;
  const bool standing = (w->status & kGmTornadoLeadOn) || gmObjGet(l.rideOn) == o;
  if (!standing || !(l.moveFlags & kGmMoveGround)) return;
  // With the tornado at 200 the lead is kept between 144 and 248; a lead at 260 moves to 248 and
  // its displacement changes by -12.
  const float x = std::clamp(l.pos.x, o->pos.x - 56.0f, o->pos.x + 48.0f);
  l.moveDisp.x += x - l.pos.x;
  l.pos.x = x;
}

int32_t gmGmkTornadoCallAllowed() {
  const GM_GMK_TORNADO* w = gTornado.get();
  return w && (w->cueFlags & kGmTornadoCueFlown) ? 1 : 0;
}

int32_t gmGmkTornadoPartnerOpaque() {
  const GM_GMK_TORNADO* w = gTornado.get();
  return w && w->phase == kGmTornadoPhaseGather ? 1 : 0;
}

// `mask` picks the edges to test and the result uses the same bits: 1 top, 2 bottom, 4 left, 8
// right. A mask of 3 thus asks for either vertical edge. The vertical limits match those in
// gmGmkTornadoClampView, so a tornado clamped there counts as at the edge.
int32_t gmGmkTornadoAtEdge(const GM_GMK_TORNADO* w, uint32_t mask) {
  const GM_OBJ_WORK& o = w->so.obj;
  const GM_MAP_COLL& b = gmCameraBounds();
  int32_t r = 0;
  if ((mask & 1u) && o.pos.y <= float(b.top) + 80.0f) r |= 1;
  if ((mask & 2u) && o.pos.y >= float(b.bottom) - 32.0f) r |= 2;
  if ((mask & 8u) && o.pos.x > float(b.right) - 64.0f) r |= 8;
  if ((mask & 4u) && o.pos.x < float(b.left) + 48.0f) r |= 4;
  return r;
}

// ---- scroll, steering and tilt ----

namespace {
constexpr float kViewW = 383.0f;
constexpr float kDecel = 0.4f;
constexpr float kClimbSpeed = 2.0f;
constexpr float kDipSpeed = 5.6f, kDipStep = 0.2f, kDropStep = 0.1f;
constexpr int32_t kTiltStep = 128, kTiltMax = 2048;
constexpr uint16_t kHeldUp = 1, kHeldDown = 2;
constexpr uint16_t kPressedJump = 0x3000, kPressedAction = 0x4000;
constexpr int32_t kPartnerDashMotion = 165;

bool tornadoLeadCarried() {
  const GM_PLY_WORK* lead = tornadoLead();
  return lead && (lead->status & kGmPlyStCarried);
}

int32_t tornadoTowardZero(int32_t v) { return gmDecelZeroInt(v, kTiltStep); }

// The lead stands on the tornado: status 1 refreshed.
void tornadoLeadOnRefresh(GM_GMK_TORNADO* w) {
  const GM_PLY_WORK* lead = tornadoLead();
  if (lead && gmObjGet(lead->obj.rideOn) == gmGmkObj(w)) w->status |= kGmTornadoLeadOn;
  else w->status &= ~kGmTornadoLeadOn;
}
}  // namespace

// Advances the scroll unless the lead is carried, the scroll is stopped or held, or the game is
// paused without permission to go on.
void gmGmkTornadoScrollStep(GM_GMK_TORNADO* w) {
  if (tornadoLeadCarried()) return;
  if (gmGmkTornadoFlags & (kGmTornadoFlagScrollStop | kGmTornadoFlagHeld)) return;
  if ((gmObjSys.sysFlags & kGmSysPaused) && !(gmGmkTornadoFlags & kGmTornadoFlagPausedScroll)) return;
  // Here the roles are reversed: the camera leads and scrollPoint copies its centre, whereas
  // elsewhere scrollPoint leads and the bounds are built around it.
  if (gmStageNo == 15) {
    w->scrollPoint = GM_VEC3{gmCameraViewCenterX(), gmCameraViewCenterY(), 0.0f};
    return;
  }
  w->scrollPoint.x += w->scrollSpeed;
  // Half the view's width at the current zoom. At zoom 1.5 it is 287.25, so a scroll point of 1000
  // gives bounds of 712 and 1287, the fractions being cut off.
  const float half = kViewW * gmCameraMgr.zoom / 2.0f;
  gmCameraBounds().left = int32_t(w->scrollPoint.x - half);
  gmCameraBounds().right = int32_t(w->scrollPoint.x + half);
}

// Takes 0.4 off per frame, so the top speed of 15 needs about 35 frames to reach 1. The status bit
// then keeps gmGmkTornadoMain from calling it again.
void gmGmkTornadoSlowScroll(GM_GMK_TORNADO* w) {
  w->scrollSpeed -= kDecel;
  if (w->scrollSpeed <= 1.0f) {
    w->scrollSpeed = 1.0f;
    w->status |= kGmTornadoSpeedAtGoal;
  }
}

// Steers while the lead is aboard. Climbing, sinking and the dash work from the cockpit alone,
// whereas a jump is noted anywhere. Down is tested before up and wins when both are held, and
// either one cancels a running drop.
void gmGmkTornadoSteerRidden(GM_GMK_TORNADO* w) {
  tornadoLeadOnRefresh(w);
  if (gmGmkTornadoCoopStage()) {
    gmGmkTornadoSteerCoop(w);
    return;
  }
  const GM_PLY_WORK* lead = tornadoLead();
  const GM_PLY_WORK* partner = tornadoPartner();
  if (!lead) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const bool cockpit = w->status & kGmTornadoAtCockpit;
  if ((lead->pressed & kPressedAction) && cockpit && !(partner && partner->motion == kPartnerDashMotion))
    w->status |= kGmTornadoDashRequest;
  if ((lead->held & kHeldDown) && cockpit) {
    o->speed.y = gmGmkTornadoAtEdge(w, 2) ? 0.0f : kClimbSpeed;
    w->status &= ~kGmTornadoDrop;
  } else if ((lead->held & kHeldUp) && cockpit && !(o->moveFlags & 2u)) {
    o->speed.y = gmGmkTornadoAtEdge(w, 1) ? 0.0f : -kClimbSpeed;
    w->status &= ~kGmTornadoDrop;
  } else if (w->status & kGmTornadoDrop) {
    o->speed.y = w->dropSpeed;
    w->dropSpeed -= kDropStep;
    if (gmGmkTornadoAtEdge(w, 3) || w->dropSpeed <= 0.0f) {
      o->speed.y = 0.0f;
      w->dropSpeed = 0.0f;
      w->status &= ~kGmTornadoDrop;
    }
  } else {
    o->speed.y = gmGmkTornadoAtEdge(w, 3) ? 0.0f : gmDecelZero(o->speed.y, kDecel);
  }
  // The jump just arms the dip and stores the height to return to. gmGmkTornadoSteerEmpty plays it
  // once the lead has left.
  if (lead->pressed & kPressedJump) {
    w->status |= kGmTornadoDip;
    w->dipSpeed = kDipSpeed;
    w->dipStartY = o->pos.y;
  }
}

void gmGmkTornadoSteerEmpty(GM_GMK_TORNADO* w) {
  if (gmGmkTornadoCoopStage()) {
    gmGmkTornadoSteerCoop(w);
    return;
  }
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The dip starts downward at 5.6 and loses 0.2 per frame, so after about 28 frames the speed
  // turns negative and the tornado rises again. It ends above the starting height or at a vertical
  // edge, and the remaining speed then decays on the following frames.
  if (w->status & kGmTornadoDip) {
    o->speed.y = w->dipSpeed;
    w->dipSpeed -= kDipStep;
    if (gmGmkTornadoAtEdge(w, 3) || o->pos.y < w->dipStartY) {
      w->dipSpeed = 0.0f;
      w->status &= ~kGmTornadoDip;
    }
    return;
  }
  o->speed.y = gmGmkTornadoAtEdge(w, 3) ? 0.0f : gmDecelZero(o->speed.y, kDecel);
}

// Tilts with the vertical speed: pitch and roll move in opposite directions by 128 per frame,
// reaching the limit of 2048 after 16 frames. At rest, or with the lead carried, both return to
// zero at the same rate.
void gmGmkTornadoTiltBySpeed(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (tornadoLeadCarried() || o->speed.y == 0.0f) {
    w->pitch = tornadoTowardZero(w->pitch);
    w->roll = tornadoTowardZero(w->roll);
  } else if (o->speed.y < 0.0f) {
    w->pitch = std::min(w->pitch + kTiltStep, kTiltMax);
    w->roll = std::max(w->roll - kTiltStep, -kTiltMax);
  } else {
    w->pitch = std::max(w->pitch - kTiltStep, -kTiltMax);
    w->roll = std::min(w->roll + kTiltStep, kTiltMax);
  }
  // pitch and roll stay signed in the work so that the limits can be compared; the cast wraps them
  // into the object's angle, where -128 becomes 65408.
  o->angle[0] = uint16_t(w->pitch);
  o->angle[2] = uint16_t(w->roll);
}

// Levels out whatever the vertical speed, unlike gmGmkTornadoTiltBySpeed.
void gmGmkTornadoLevel(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->pitch = tornadoTowardZero(w->pitch);
  w->roll = tornadoTowardZero(w->roll);
  o->angle[0] = uint16_t(w->pitch);
  o->angle[2] = uint16_t(w->roll);
}

namespace {
// The boss stage: a lead facing and holding right while the tornado hangs
// just inside the left bound is pushed on at the boss stage's scroll speed.
void tornadoBossEdgePush(GM_GMK_TORNADO* w) {
  GM_PLY_WORK* lead = tornadoLead();
  if (!lead) return;
  const float x = gmGmkObj(w)->pos.x, left = float(gmCameraBounds().left);
  if (!gmPlyFacingLeft(lead) && (lead->held & 8u) && x > left && x < left + 16.0f) {
    lead->status |= kGmPlyStPush;
    // The push lasts just while the condition holds; the other branch withdraws it on the first
    // frame that fails.
    lead->pushValue = gmGmkScroll.speed;
  } else {
    lead->status &= ~kGmPlyStPush;
    lead->pushValue = 0.0f;
  }
}
}  // namespace

// The last correction of the frame. It gives way to the flight to the target, which has to leave
// the bounds, and to a carried lead once the state is gone.
void gmGmkTornadoClampView(GM_GMK_TORNADO* w) {
  if (w->status & kGmTornadoToTarget) return;
  if (tornadoLeadCarried() && !w->state) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_MAP_COLL& b = gmCameraBounds();
  if (o->pos.y < float(b.top) + 80.0f) {
    o->pos.y = float(b.top) + 80.0f;
    o->speed.y = 0.0f;
  }
  if (o->pos.y > float(b.bottom) - 32.0f) {
    o->pos.y = float(b.bottom) - 32.0f;
    // Reaching the bottom also ends a drop, since its downward speed would otherwise press against
    // the limit each frame.
    w->status &= ~kGmTornadoDrop;
    o->speed.y = 0.0f;
    w->dropSpeed = 0.0f;
  }
  // Contact counts only against the direction of travel: 1 is below and 2 above, so a tornado
  // leaving the floor upward keeps its speed. Dip and drop end together, or their stored speeds
  // would drive it back into the map.
  if (((o->moveFlags & 1u) && o->speed.y > 0.0f) || ((o->moveFlags & 2u) && o->speed.y < 0.0f)) {
    w->status &= ~(kGmTornadoDip | kGmTornadoDrop);
    o->speed.y = 0.0f;
    w->dropSpeed = 0.0f;
    w->dipSpeed = 0.0f;
  }
  // Online co-op keeps the tornado 64 inside the right bound, but for its
  // return from the left.
  if (gmGmkTornadoCoopStage() && w->state != gmGmkTornadoStReturn)
    o->pos.x = std::min(o->pos.x, float(b.right) - 64.0f);
  if (gmStageNo == 15) tornadoBossEdgePush(w);
  if (gmStageNo == 15 && (w->status & kGmTornadoFreeFlying))
    o->pos.x = std::min(o->pos.x, float(b.right) - 64.0f);
}

// Contact bit 4 stops the tornado and sets kGmTornadoNoPush, which withholds the scroll push in
// gmGmkTornadoMain. The bit is cleared as soon as the contact is gone.
void gmGmkTornadoWallPush(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (o->moveFlags & 4u) {
    w->status |= kGmTornadoNoPush;
    o->speed.x = 0.0f;
    return;
  }
  w->status &= ~kGmTornadoNoPush;
  // A tornado more than 160 behind the scroll point gains 2 per frame on top of the scroll and so
  // catches up.
  if (o->pos.x < w->scrollPoint.x - 160.0f) o->rideDisp.x += 2.0f;
}

// Limits the speed in online co-op alone, where gmGmkTornadoSteerCoop lets it build up; elsewhere
// it marks the tornado as steered for this frame.
void gmGmkTornadoLimitSpeed(GM_GMK_TORNADO* w) {
  if (!gmGmkTornadoCoopStage()) {
    gmGmkTornadoFlags |= kGmTornadoFlagSteered;
    return;
  }
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed.x = std::clamp(o->speed.x, -5.0f, 5.0f);
  o->speed.y = std::clamp(o->speed.y, -3.0f, 3.0f);
}

namespace {
// 1 when a step of `speed` from `from` reaches or passes `to`.
bool tornadoPasses(float from, float speed, float to) {
  // Starting exactly on `to` gives false, as does moving away from it. From 10 at speed 3 a target
  // of 12 is passed, one of 14 is not.
  return (from < to && from + speed >= to) || (from > to && from + speed <= to);
}
}  // namespace

// Stops each axis by itself, 64 left of the target in x and level with it in y. The position is
// set exactly, since a whole step would overshoot, and the stop bit keeps an axis from being
// tested again.
void gmGmkTornadoStopAtTarget(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float tx = w->targetPoint[0] - 64.0f, ty = w->targetPoint[1];
  if (!(w->status & kGmTornadoSeekStopX) && tornadoPasses(o->pos.x, o->speed.x, tx)) {
    o->pos.x = tx;
    w->status |= kGmTornadoSeekStopX;
    o->speed.x = 0.0f;
  }
  if (!(w->status & kGmTornadoSeekStopY) && tornadoPasses(o->pos.y, o->speed.y, ty)) {
    o->pos.y = ty;
    w->status |= kGmTornadoSeekStopY;
    o->speed.y = 0.0f;
  }
}

void gmGmkTornadoBrakeX(GM_GMK_TORNADO* w) {
  if (w->status & kGmTornadoSeekStopX) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  constexpr float kBrake = 0.008f, kCrawl = 0.01f;
  // Slows by 0.008 per frame but not below 0.01, so the tornado still creeps to its stopping place
  // 160 left of the scroll point instead of halting short. A speed of zero stays zero.
  if (o->speed.x > 0.0f) o->speed.x = std::max(o->speed.x - kBrake, kCrawl);
  else if (o->speed.x < 0.0f) o->speed.x = std::min(o->speed.x + kBrake, -kCrawl);
  const float stop = w->scrollPoint.x - 160.0f;
  if (tornadoPasses(o->pos.x, o->speed.x, stop)) {
    o->pos.x = stop;
    w->status |= kGmTornadoSeekStopX;
    o->speed.x = 0.0f;
  }
}

// Pitches by the lead's held direction, not by the tornado's speed, so it tilts even where an edge
// blocks the climb. Roll changes only through gmGmkTornadoLevel, when the lead is not standing on
// it.
void gmGmkTornadoTiltByInput(GM_GMK_TORNADO* w) {
  const GM_PLY_WORK* lead = tornadoLead();
  if (!lead || lead->state == kStateFlyBack) return;
  tornadoLeadOnRefresh(w);
  if (!(w->status & kGmTornadoLeadOn)) {
    gmGmkTornadoLevel(w);
    return;
  }
  if (lead->held & kHeldUp) w->pitch = std::min(w->pitch + kTiltStep, kTiltMax);
  else if (lead->held & kHeldDown) w->pitch = std::max(w->pitch - kTiltStep, -kTiltMax);
  else w->pitch = tornadoTowardZero(w->pitch);
  gmGmkObj(w)->angle[0] = uint16_t(w->pitch);
}

// ---- seeking ----

namespace {
constexpr float kRampMin = 1.0f, kRampMax = 8.0f, kRampStep = 0.1f;

// Aims the speed at the target with length `step`: for an offset of (30, 40) and a step of 5 it is
// about (3, 4). Closer than one step it stops and returns 1, without snapping to the target, as a
// full step would overshoot.
int32_t tornadoSeekStep(GM_GMK_TORNADO* w, float step, float d) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (d < step) {
    o->speed.x = 0.0f;
    o->speed.y = 0.0f;
    return 1;
  }
  float s = 0.0f, c = 0.0f;
  qxSinCosAngle(gmGmkAtan2Angle(w->targetPoint[1] - o->pos.y, w->targetPoint[0] - o->pos.x), &s, &c);
  o->speed.x = step * c;
  o->speed.y = step * s;
  return 0;
}

float tornadoSeekDistance(const GM_GMK_TORNADO* w) {
  const GM_OBJ_WORK& o = w->so.obj;
  const float dx = w->targetPoint[0] - o.pos.x, dy = w->targetPoint[1] - o.pos.y;
  return qxSqrt(dx * dx + dy * dy);
}
}  // namespace

// Flies to targetPoint with a speed that rises and falls, returning 1 on arrival. A zero in either
// coordinate means no target and also returns 1, so a caller waiting for arrival does not hang.
int32_t gmGmkTornadoSeek(GM_GMK_TORNADO* w) {
  if (w->targetPoint[0] == 0.0f || w->targetPoint[1] == 0.0f) return 1;
  const float d = tornadoSeekDistance(w);
  // The full distance is taken once per flight, so seekMeasured must be back at zero before a new
  // target is sought, or the old distance decides where braking begins.
  if (w->seekMeasured == 0.0f) {
    w->seekDistance = d;
    w->seekMeasured = 1.0f;
  }
  // Over a distance of 400 the speed grows by 0.1 per frame, up to 8, until 200 remain, then falls
  // by 0.1 down to 1.
  if (d < w->seekDistance / 2.0f) w->seekRamp = std::max(w->seekRamp - kRampStep, kRampMin);
  else w->seekRamp = std::min(w->seekRamp + kRampStep, kRampMax);
  return tornadoSeekStep(w, w->seekRamp, d);
}

// Seeks at a constant speed and leaves the ramp and the measured distance untouched.
int32_t gmGmkTornadoSeekAt(GM_GMK_TORNADO* w, float speed) {
  if (w->targetPoint[0] == 0.0f || w->targetPoint[1] == 0.0f) return 1;
  return tornadoSeekStep(w, speed, tornadoSeekDistance(w));
}

// ---- motion phases ----

void gmGmkTornadoSetPhase(GM_GMK_TORNADO* w, int32_t phase) {
  if (phase < 0 || phase >= kGmTornadoPhases) return;
  w->phase = phase;
  if (phase == w->prevPhase) return;
  const TornadoPhaseMotion& m = kPhaseMotion[phase];
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Phases can share a motion, as 0 and 3 do; one still playing goes on without a restart, while a
  // finished one is started again.
  if (w->bodyMotion == m.motion && !(o->dispFlags & 0x8u)) return;
  w->bodyMotion = m.motion;
  if (!m.blend || !o->model || !o->model->motion) {
    gmGmkSetMotion(o, m.motion, m.loop);
    return;
  }
  // The old motion's flags must not carry over, or the new motion would be taken as already ended.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmModelBlendMotion(o->model, uint32_t(m.motion));
  // A sixteenth of the playing speed per step, so the blend takes 16 frames; at speed 1 the step
  // is 0.0625.
  o->model->blendStep = o->model->motionSpeed[0] / 16.0f;
  if (m.loop) o->dispFlags |= kGmDispLoop;
}

// Works out the next phase from finished motions and noted hits, then switches once at the end.
// Later tests overrule earlier ones. A heavy shake passes through motions 9, 10 and 11 before
// phase 0 returns.
void gmGmkTornadoPhaseStep(GM_GMK_TORNADO* w) {
  const int32_t before = w->phase;
  int32_t next = w->phase;
  // A light hit shakes the tornado from phase 0 alone; in other phases the bit is still cleared,
  // so the hit is dropped, not saved up.
  if (w->status & kGmTornadoHitLight) {
    if (next == 0) next = kGmTornadoPhaseShakeLight;
    w->status &= ~kGmTornadoHitLight;
  }
  const bool dashing = next >= kGmTornadoPhaseDashWindup && next <= kGmTornadoPhaseDashEnd;
  if (tornadoMotionEnded(w, 8)) next = 0;
  if (tornadoMotionEnded(w, 12)) {
    next = 0;
    // Once the catching motion 12 has played out, the lead goes over to riding state 153.
    if (GM_PLY_WORK* lead = tornadoLead()) gmGmkPly().tornadoEnter(lead, gmGmkObj(w), 153);
  }
  if (tornadoMotionEnded(w, 9) && !dashing) {
    next = kGmTornadoPhaseShakeHeavy2;
    gmGmkCuePlay(&w->cue[1], "k2_Boss4_07");
    gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
  }
  if (tornadoMotionEnded(w, 10) && !dashing) {
    // Another heavy hit during motion 10 plays it again. The motion is restarted directly, because
    // with the phase unchanged the switch at the end does not happen.
    if (w->status & kGmTornadoHitHeavy) {
      w->prevPhase = kGmTornadoPhaseShakeHeavy;
      next = kGmTornadoPhaseShakeHeavy2;
      w->bodyMotion = 10;
      gmGmkSetMotion(gmGmkObj(w), 10, false);
      w->status &= ~kGmTornadoHitHeavy;
    } else {
      next = kGmTornadoPhaseShakeHeavy3;
      // Ends the sound started when motion 9 finished, now that the strong part of the shake is
      // over.
      if (w->cue[1]) gsSndStopCue(w->cue[1], 0);
    }
  }
  if (tornadoMotionEnded(w, 11)) next = 0;
  // A heavy hit starts the shake from rest or from its last part; during a dash or an earlier part
  // it is cleared without effect.
  if (w->status & kGmTornadoHitHeavy) {
    if (next == 0 || next == kGmTornadoPhaseShakeHeavy3) next = kGmTornadoPhaseShakeHeavy;
    w->status &= ~kGmTornadoHitHeavy;
  }
  if (next != before) {
    if (w->prevPhase != kGmTornadoPhaseShakeHeavy || next != kGmTornadoPhaseShakeHeavy2) w->prevPhase = before;
    gmGmkTornadoSetPhase(w, next);
  }
}

// ---- boxes ----

int gmGmkTornadoBodyAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  // Returns 0 in every case, so the contact is not accepted as a hit; it serves to note a light or
  // heavy shake for gmGmkTornadoPhaseStep. Enemies of type 749 leave no mark.
  GM_GMK_TORNADO* w = self && self->owner ? gmGmkWork<GM_GMK_TORNADO>(self->owner) : nullptr;
  GM_OBJ_WORK* t = other ? other->owner : nullptr;
  if (!w || !t) return 0;
  if (t->kind == kEnemyKind) {
    const int32_t type = gmGmkType(t);
    if (type == kHeavyEnemyType) w->status |= kGmTornadoHitHeavy;
    else if (type != kQuietEnemyType) w->status |= kGmTornadoHitLight;
  } else if (t->kind == kEffectKind) {
    w->status |= kGmTornadoHitLight;
  }
  return 0;
}

int gmGmkTornadoCockpitAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (!gmGmkAcceptPlayer(self, other)) return 0;
  // The cast holds because gmGmkAcceptPlayer has just accepted the other box's owner as a player.
  const GM_PLY_WORK* p = reinterpret_cast<const GM_PLY_WORK*>(other->owner);
  if (p->kind != 0) return 1;
  // A player of kind 0 must have the left side of the box at least 4 right of the tornado's x.
  // With the tornado at 100 and xMin at -6, that means an x of 110 or more.
  return p->obj.pos.x + float(other->xMin) >= self->owner->pos.x + 4.0f ? 1 : 0;
}

// A player of nonzero kind takes the controls, and one of kind 0 is marked as being at the
// cockpit. gmGmkTornadoCockpitAccept has already filtered the contacts, so the owners are used
// unchecked.
void gmGmkTornadoCockpitHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(self->owner);
  GM_PLY_WORK* p = reinterpret_cast<GM_PLY_WORK*>(other->owner);
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (p->kind != 0) {
    if (p->state != kStatePilot) gmGmkPly().tornadoEnter(p, o, kStatePilot);
    // Seating the partner in slot 1 brings the lead along. It has to follow tornadoEnter, since
    // the rider point is read from the partner's holder.
    GM_PLY_WORK* lead = p->slot == 1 ? tornadoLead() : nullptr;
    float pt[3];
    if (lead && gmGmkTornadoRiderPoint(pt)) {
      lead->obj.pos.x = pt[0];
      lead->obj.pos.y = pt[1];
    }
    return;
  }
  // Touching the box is not enough: the lead must be standing on the tornado, so passing through
  // the cockpit in the air gives no control.
  if (gmObjGet(p->obj.rideOn) == o) w->status |= kGmTornadoAtCockpit;
}

// ---- the player's hooks ----

void gmGmkTornadoHooksFill(GM_PLY_HOOKS* h) {
  h->tornadoObj = gmGmkTornadoObj;
  h->tornadoEventActive = gmGmkTornadoIsPilotless;
  h->tornadoPairReady = gmGmkTornadoCanBoard;
  h->tornadoFollowPlayer = gmGmkTornadoKeepUnderLead;
  h->tornadoKeepPlayer = gmGmkTornadoClampLead;
  h->tornadoStatus = [] { return uint8_t(gmGmkTornadoFlags & 0xFFu); };
  h->tornadoStandPoint = gmGmkTornadoRiderPoint;
  // Sets the same held flag that stops both the scroll and the push, so the tornado waits while a
  // player rejoins.
  h->tornadoRejoinBit = [](int32_t on) {
    if (on) gmGmkTornadoFlags |= kGmTornadoFlagHeld;
    else gmGmkTornadoFlags &= ~kGmTornadoFlagHeld;
  };
  h->tornadoCallAllowed = gmGmkTornadoCallAllowed;
  // Adds bits to the status without clearing others; with no tornado alive the request is lost.
  h->tornadoEventSet = [](uint32_t bits) {
    if (GM_GMK_TORNADO* w = gTornado.get()) w->status |= bits;
  };
}

// ---- steering while straining, in the fast section and in online co-op ----

namespace {
constexpr uint16_t kSteerLeft = 4, kSteerRight = 8;
constexpr float kFreeSpeed = 4.0f, kFreeBoth = 6.0f;
constexpr float kCoopStep = 0.2f, kCoopTopX = 5.0f, kCoopTopY = 3.0f;

// Up or down at `speed` within the view's edges; with no input 0 at the
// bottom edge, else the speed decays.
void tornadoSteerVertical(GM_GMK_TORNADO* w, uint16_t held, float speed) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (held & kHeldDown) o->speed.y = gmGmkTornadoAtEdge(w, 2) ? 0.0f : speed;
  else if ((held & kHeldUp) && !(o->moveFlags & 2u)) o->speed.y = gmGmkTornadoAtEdge(w, 1) ? 0.0f : -speed;
  else o->speed.y = gmGmkTornadoAtEdge(w, 2) ? 0.0f : gmDecelZero(o->speed.y, kDecel);
}

// One axis of co-op steering: toward `dir` (+1, -1, 0) with an acceleration
// of 0.2 a frame up to `top`; at the edge ahead, or with no input, the
// acceleration is 0 and the speed decays.
void tornadoSteerAxis(float* speed, float* accel, int dir, bool atEdge, float top) {
  // Only the decay touches the speed here; the caller adds the acceleration. As that grows by 0.2
  // per frame, a held direction gives speeds of 0.2, 0.6 and 1.2 from rest, which is why
  // gmGmkTornadoLimitSpeed caps the result.
  if (dir == 0 || atEdge) {
    *accel = 0.0f;
    *speed = gmDecelZero(*speed, kDecel);
    return;
  }
  *accel = std::clamp(*accel + kCoopStep * float(dir), -top, top);
}
}  // namespace

void gmGmkTornadoSteerBlocked(GM_GMK_TORNADO* w) {
  tornadoLeadOnRefresh(w);
  if (gmGmkTornadoCoopStage()) {
    gmGmkTornadoSteerCoop(w);
    return;
  }
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_PLY_WORK* lead = tornadoLead();
  // Without a lead aboard or at the cockpit nobody steers, so vertical movement stops at once
  // instead of fading out.
  if (!lead || !(w->status & (kGmTornadoLeadOn | kGmTornadoAtCockpit))) o->speed.y = 0.0f;
  else tornadoSteerVertical(w, lead->held, kClimbSpeed);
  w->status &= ~kGmTornadoDrop;
}

// Steering at the higher speed, with no need to be at the cockpit. Alone, the lead decides; in
// online co-op both players count and the lead's direction comes first.
void gmGmkTornadoSteerFree(GM_GMK_TORNADO* w) {
  if (tornadoLeadCarried()) return;
  const GM_PLY_WORK* lead = tornadoLead();
  const GM_PLY_WORK* partner = tornadoPartner();
  if (!lead) return;
  if (!gmGmkTornadoCoopStage()) {
    if (lead->pressed & kPressedAction) w->status |= kGmTornadoDashRequest;
    tornadoSteerVertical(w, lead->held, kFreeSpeed);
    return;
  }
  const uint16_t mine = lead->held & (kHeldUp | kHeldDown);
  const uint16_t theirs = partner ? partner->held & (kHeldUp | kHeldDown) : 0;
  if ((lead->pressed | (partner ? partner->pressed : 0)) & kPressedAction) w->status |= kGmTornadoDashRequest;
  if (mine) {
    // Both holding the same direction gives 6 instead of 4. If they disagree, the tornado follows
    // the lead at 4.
    tornadoSteerVertical(w, mine, (theirs & mine) ? kFreeBoth : kFreeSpeed);
  } else if (theirs) {
    tornadoSteerVertical(w, theirs, kFreeSpeed);
  } else {
    GM_OBJ_WORK* o = gmGmkObj(w);
    o->speed.y = gmDecelZero(o->speed.y, kDecel);
    // With no input from either player the tornado also returns to its flying phase, while its
    // speed fades.
    w->prevPhase = w->phase;
    gmGmkTornadoSetPhase(w, kGmTornadoPhaseFly);
  }
}

// In online co-op the partner's held directions alone move the tornado, while either player may
// ask for the dash. It stands still while the lead is flying back, so that the lead has a fixed
// place to return to.
void gmGmkTornadoSteerCoop(GM_GMK_TORNADO* w) {
  if (tornadoLeadCarried()) return;
  const GM_PLY_WORK* lead = tornadoLead();
  const GM_PLY_WORK* partner = tornadoPartner();
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (lead && (lead->state == kStateFlyBack || lead->state == kStateFlyBackEnd)) {
    o->speed.x = o->speed.y = 0.0f;
    return;
  }
  const uint16_t pressed = uint16_t((lead ? lead->pressed : 0) | (partner ? partner->pressed : 0));
  if ((pressed & kPressedAction) && (w->status & kGmTornadoAtCockpit) &&
      !(partner && partner->motion == kPartnerDashMotion))
    w->status |= kGmTornadoDashRequest;
  const uint16_t held = partner ? partner->held : 0;
  const int dx = (held & kSteerRight) ? 1 : (held & kSteerLeft) ? -1 : 0;
  tornadoSteerAxis(&o->speed.x, &w->pushAccel[0], dx, gmGmkTornadoAtEdge(w, dx > 0 ? 8 : 4) != 0, kCoopTopX);
  if (dx != 0 && w->pushAccel[0] != 0.0f) o->speed.x += w->pushAccel[0];
  const int dy = (held & kHeldDown) ? 1 : (held & kHeldUp) ? -1 : 0;
  // Without input at the top or bottom the speed is dropped at once, since letting it decay would
  // carry the tornado further past the limit.
  if (dy == 0 && gmGmkTornadoAtEdge(w, 3)) {
    o->speed.y = 0.0f;
    w->pushAccel[1] = 0.0f;
    return;
  }
  tornadoSteerAxis(&o->speed.y, &w->pushAccel[1], dy, dy != 0 && gmGmkTornadoAtEdge(w, dy > 0 ? 2 : 1) != 0,
                   kCoopTopY);
  o->speed.y += w->pushAccel[1];
}

// ---- map collision in slices ----

namespace {
struct TornadoSliceRun {
  GM_VEC3 pos;
  uint32_t contacts;
};

// The three bands and the four columns each cover the same area, 128 wide and from -44 to 32 in
// height. The bands find walls and the columns find floors and ceilings.
constexpr int16_t kSliceH[3][4] = {{-64, -44, 64, -20}, {-64, -20, 64, 6}, {-64, 6, 64, 32}};
constexpr int16_t kSliceV[4][4] = {{-64, -44, -32, 32}, {-32, -44, 0, 32}, {0, -44, 32, 32}, {32, -44, 64, 32}};
constexpr int16_t kSliceAll[4] = {-64, -44, 64, 32};

// The object as it was before the pass; each slice runs from it.
struct TornadoSaved {
  GM_VEC3 pos, prevPos, speed;
  uint16_t angle[3];
  uint32_t moveFlags;
};

TornadoSliceRun tornadoSlice(GM_OBJ_WORK* o, const TornadoSaved& k, const int16_t box[4], uint32_t* hits) {
  // Everything the move can change is put back first; otherwise a slice would start from where the
  // previous one ended and the results could not be compared.
  o->pos = k.pos;
  o->prevPos = k.prevPos;
  o->speed = k.speed;
  for (int i = 0; i < 3; ++i) o->angle[i] = k.angle[i];
  o->moveFlags = k.moveFlags;
  gmObjSetMapBox(o, box[0], box[1], box[2], box[3]);
  if (gmObjSys.hookMapCollide) gmObjSys.hookMapCollide(o);
  else gmObjMapMoveStepped(o);
  *hits |= o->mapHits;
  return TornadoSliceRun{o->pos, o->moveFlags & kGmMoveContacts};
}
}  // namespace

// Collides the large body in narrow slices and merges the outcome: each slice runs the full move
// from the same start, and contacts are then taken from the slices suited to them.
void gmGmkTornadoMapCollide(GM_OBJ_WORK* o) {
  GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
  const TornadoSaved k{o->pos, o->prevPos, o->speed, {o->angle[0], o->angle[1], o->angle[2]}, o->moveFlags};
  uint32_t hits = 0;
  TornadoSliceRun h[4], v[4];
  for (int i = 0; i < 3; ++i) h[i] = tornadoSlice(o, k, kSliceH[i], &hits);
  for (int i = 0; i < 4; ++i) v[i] = tornadoSlice(o, k, kSliceV[i], &hits);
  // Run last on purpose: the position, speed and angles it leaves in the object stand wherever no
  // contact overrides them below.
  h[3] = tornadoSlice(o, k, kSliceAll, &hits);
  uint32_t contacts = 0;
  // Bands count for side contacts and columns for floor and ceiling; a band's own floor contact is
  // ignored, as it may come from an inner boundary between slices.
  for (const TornadoSliceRun& r : h) contacts |= r.contacts & 0xCu;
  for (const TornadoSliceRun& r : v) contacts |= r.contacts & 0x3u;
  o->moveFlags = (k.moveFlags & ~kGmMoveContacts) | contacts;
  o->mapHits = hits;
  // Undoes the slice boxes, so other code sees the box set at creation.
  gmObjSetMapBox(o, -64, -80, 64, 32);
  if (gmGmkTornadoCoopStage()) {
    // Online co-op: kept 32 inside the view's height, where the view is
    // held at a bound the limit is held with it.
    const GM_MAP_COLL& b = gmCameraBounds();
    const float vh = float(kGmCameraBaseH) * gmCameraMgr.zoom;
    const float top = gmScrollOriginY(), centre = top + vh / 2.0f;
    float lo = top + 32.0f, hi = top + vh - 32.0f;
    if (centre <= float(b.top) + vh / 2.0f) lo = float(b.top) + 32.0f;
    if (centre >= float(b.bottom) - vh / 2.0f) hi = float(b.bottom) - 32.0f;
    // std::clamp is undefined when the upper limit is below the lower one, which a very low view
    // could cause, hence the max.
    o->pos.y = std::clamp(o->pos.y, lo, std::max(lo, hi));
  }
  // A wall: the x of the last horizontal slice that met it (the whole box
  // last); a floor or ceiling: the y of the last vertical slice.
  for (uint32_t wall : {8u, 4u}) {
    // While dashing, contact bit 8 neither moves nor stops the tornado, though it stays set in
    // moveFlags.
    if (!(contacts & wall) || (wall == 8u && (w->status & kGmTornadoDashing))) continue;
    for (const TornadoSliceRun& r : h)
      if (r.contacts & wall) o->pos.x = r.pos.x;
    // The displacements are cleared with the speed, or they would still carry the tornado into the
    // wall.
    o->speed.x = o->rideDisp.x = o->moveDisp.x = 0.0f;
  }
  if (contacts & 0x3u) {
    for (const TornadoSliceRun& r : v)
      if (r.contacts & 0x3u) o->pos.y = r.pos.y;
    o->speed.y = o->rideDisp.y = o->moveDisp.y = 0.0f;
  }
}

// ---- nodes, holds and drawing ----

namespace {
constexpr int32_t kNodeSeat = 0, kNodeHub = 15, kNodeLead = 16;

// Places a held player on the given node. The result says whether the player has a holder, not
// whether it moved: 1 also comes back for another holder, a stopped or paused game, or matrices
// not yet recorded.
int32_t tornadoHold(GM_PLY_WORK* p, const QX_MATRIX GM_GMK_TORNADO::*node) {
  GM_OBJ_WORK* holder = p ? gmObjGet(p->holder) : nullptr;
  if (!holder) return 0;
  if (holder != gmGmkTornadoObj()) return 1;
  if (gmObjSys.sysFlags & kGmSysStop) return 1;
  // A holder that is itself paused leaves the player where it is, so both freeze together.
  if ((gmObjSys.sysFlags & kGmSysPaused) && !(holder->flags & kGmObjNoPause) &&
      holder->pauseLevel <= gmObjSys.pauseCur)
    return 1;
  const GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(holder);
  if (!w->nodesKept) return 1;
  const QX_MATRIX& m = w->*node;
  GM_OBJ_WORK& o = p->obj;
  o.dispFlags |= kGmDispNoFacing;
  o.prevPos = o.pos;
  // The matrix has y pointing up and the object has it pointing down, hence the sign change.
  // prevPos was saved just above, so that moveDisp gives the true distance moved.
  o.pos = GM_VEC3{m.m[12], -m.m[13], m.m[14]};
  o.moveDisp.x = o.pos.x - o.prevPos.x;
  o.moveDisp.y = o.pos.y - o.prevPos.y;
  p->poseMatrix = gmGmkMatrixRotation(m);
  p->action |= kGmPlyAcPose;
  return 1;
}
}  // namespace

// Called before the body model is drawn, this records the world placement of the seat, the hub and
// the lead's node. An object other than the live tornado is ignored.
void gmGmkTornadoNodeHook(KY_MOTION* motion, QX_OBJECT* object, void* arg) {
  auto* o = static_cast<GM_OBJ_WORK*>(arg);
  if (!o || !object || o != gmGmkTornadoObj()) return;
  GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
  const KY_MATRIX* base = kyMatrixCurrent();
  const struct {
    int32_t node;
    QX_MATRIX* out;
  } nodes[3] = {{kNodeSeat, &w->nodeSeat}, {kNodeHub, &w->nodeHub}, {kNodeLead, &w->nodeLead}};
  for (const auto& n : nodes) {
    // A model without the node keeps the last matrix.
    if (n.node >= object->nodeCount) continue;
    // Uses the animated pose when there is one, so the players and the propeller follow the body's
    // motion; otherwise the model's own pose is used.
    if (motion && motion->finalPose) qxObjectCalcNodeMatrixTRS(n.out, object, n.node, motion->finalPose, base);
    else qxObjectCalcNodeMatrix(n.out, object, n.node, base);
  }
  w->nodesKept = 1;
}

int32_t gmGmkTornadoHoldLead(GM_PLY_WORK* lead) {
  return gTornado.get() ? tornadoHold(lead, &GM_GMK_TORNADO::nodeLead) : 0;
}

int32_t gmGmkTornadoHoldPilot(GM_PLY_WORK* partner) {
  return gTornado.get() ? tornadoHold(partner, &GM_GMK_TORNADO::nodeSeat) : 0;
}

void gmGmkTornadoDraw(GM_OBJ_WORK* o) {
  GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
  // The body comes first, since drawing it runs gmGmkTornadoNodeHook; the propeller and the
  // players below then use this frame's matrices instead of the last ones.
  gmObjDraw(o);
  if (o->model && w->propeller.modelObj) {
    // The propeller turns about its hub's z axis.
    QX_MATRIX spin, turned;
    qxMatrixRotationZ(&spin, w->propellerAngle);
    // The hub matrix comes first in the product, so the spin happens in the hub's own space and
    // follows the body's tilt.
    qxMatrixMultiply(&turned, &w->nodeHub, &spin);
    w->propeller.postMatrix = gmGmkMatrixRotation(turned);
    const GM_VEC3 at{w->nodeHub.m[12], -w->nodeHub.m[13], w->nodeHub.m[14]};
    // A local copy, so whatever the draw call writes back does not reach the body's own flags.
    uint32_t flags = o->dispFlags | 0x1400000u;
    gmModelDraw(&at, &w->propeller, o->angle, &o->scale, &flags);
  }
  // Players are placed here, not in the step, and just in their riding states; a lead who has
  // jumped off is left free.
  if (GM_PLY_WORK* lead = tornadoLead(); tornadoPlyIn(lead, 151, 153)) gmGmkTornadoHoldLead(lead);
  if (GM_PLY_WORK* partner = tornadoPartner(); partner && partner->state == kStatePilot)
    gmGmkTornadoHoldPilot(partner);
}
