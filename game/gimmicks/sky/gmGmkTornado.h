// The tornado (type 583): the small aeroplane that the partner pilots while
// the lead stands on it, in the sky act (stage 12) and the fourth zone's boss
// stage (stage 15). There is at most one; gmGmkTornado() answers it.
//
// This header owns every word the other subsystems share with it: the
// status word's bits, gmGmkTornadoFlags and its bits, the motion phases and
// the entry points. The bosses, the metal units, the cut-scene natives and
// the player use these names (the player through its hook table), never
// raw numbers.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;
struct GM_PLY_HOOKS;

inline constexpr uint16_t kGmGmkTornadoAnchorType = 584;
inline constexpr uint16_t kGmGmkTornadoTriggerType = 585;
inline constexpr uint16_t kGmGmkTornadoTargetType = 648;
inline constexpr uint16_t kGmGmkTornadoGuideType = 797;

// Resource slots of its archives (the model's textures are the next slot).
inline constexpr int32_t kGmGmkTornadoModelSlot = kGmSlotGmkTornado;
inline constexpr int32_t kGmGmkTornadoMotionSlot = kGmSlotGmkTornado + 2;
inline constexpr int32_t kGmGmkTornadoCollisionSlot = kGmSlotGmkTornado + 3;
// Models of the set: body, propeller, guide.
inline constexpr int32_t kGmGmkTornadoModels = 3;

// ---- the status word (GM_GMK_TORNADO::status) ----
enum : uint32_t {
  kGmTornadoLeadOn = 0x1,           // the lead stands on it (refreshed by the steering)
  kGmTornadoAtCockpit = 0x2,        // the lead touched the cockpit this frame
  kGmTornadoDip = 0x4,              // dip running
  kGmTornadoDrop = 0x8,             // drop running
  kGmTornadoDashRequest = 0x10,     // dash requested
  kGmTornadoNoPush = 0x20,          // scroll push off (straining, sequences)
  kGmTornadoSeekStopY = 0x40,       // the seek stopped in y
  kGmTornadoSeekStopX = 0x80,       // the seek stopped in x
  kGmTornadoPfxAtGoal = 0x100,      // post effect at its goal
  kGmTornadoSpeedAtGoal = 0x200,    // scroll speed at its goal
  kGmTornadoDashing = 0x400,        // dash under way (the lead is held)
  kGmTornadoCrashDelay = 0x800,     // crash delay running
  kGmTornadoHitLight = 0x1000,      // hit by an enemy or an effect
  kGmTornadoHitHeavy = 0x2000,      // hit by enemy type 751
  kGmTornadoToTarget = 0x4000,      // heading for the target marker
  kGmTornadoDashRun2 = 0x8000,      // dash running (with 0x10000)
  kGmTornadoDashRun = 0x10000,      // dash running; the trails stay while set
  kGmTornadoReqCourse = 0x20000,    // course change requested
  kGmTornadoReqRelease = 0x40000,   // release of the lead requested
  kGmTornadoBossPushed = 0x80000,   // pushed by the boss-stage scroll this frame
  kGmTornadoReqCatch = 0x100000,    // catch of the lead requested
  kGmTornadoReqClimb = 0x200000,    // install the climb hook
  kGmTornadoReqDescend = 0x400000,  // install the descend hook
  kGmTornadoReqFree = 0x1000000,    // free boss-stage flight requested
  kGmTornadoReqPilotless = 0x2000000,  // pilotless flight to the target requested
  kGmTornadoFreeFlying = 0x4000000,    // free boss-stage flight under way
  kGmTornadoBusy = 0x8000000,          // stage-15 dash or course change under way
  kGmTornadoExitStopped = 0x10000000,  // exit: stopped at the left edge
  kGmTornadoReady = 0x20000000,        // idle and ready for the next boss request
  kGmTornadoReqMotion157 = 0x40000000, // put the lead into motion 157
  kGmTornadoReqMotionEnd = 0x80000000, // end the lead's motion 158
};

// ---- gmGmkTornadoFlags (shared word; cleared when a tornado is made) ----
enum : uint32_t {
  kGmTornadoFlagFastStart = 0x1,  // start of the fast section (a trigger)
  kGmTornadoFlagFastEnd = 0x2,    // end of the fast section
  kGmTornadoFlagAnchorSeen = 0x4, // an anchor marker is in view
  kGmTornadoFlagMayBoard = 0x8,   // the lead may fly back to the tornado
  kGmTornadoFlagHandOver = 0x10,  // online co-op hand-over
  kGmTornadoFlagScrollStop = 0x20,   // scroll stopped (a cut-scene native)
  kGmTornadoFlagSteered = 0x80,      // steered this frame outside online co-op
  kGmTornadoFlagPausedScroll = 0x100,  // scroll also while the objects are paused
  kGmTornadoFlagHeld = 0x200,          // objects paused by the tornado, or the lead flies back
  kGmTornadoFlagCutsceneCue = 0x400,   // engine cue allowed during a cut-scene
};
extern uint32_t gmGmkTornadoFlags;

// ---- cue flags (GM_GMK_TORNADO::cueFlags) ----
enum : uint32_t {
  kGmTornadoCueClimb = 0x1,   // "Tornade07" played in the climb
  kGmTornadoCueWindow = 0x2,  // a "Tornade08" window handled
  kGmTornadoCueFlown = 0x4,   // the flight is over: the co-op call may open
};

// ---- motion phases ----
enum GM_TORNADO_PHASE : int32_t {
  kGmTornadoPhaseFly = 0,
  kGmTornadoPhaseFly1 = 1,
  kGmTornadoPhaseFly2 = 2,
  kGmTornadoPhaseFly3 = 3,
  kGmTornadoPhasePickup = 4,
  kGmTornadoPhaseGather = 5,  // the partner shown opaque
  kGmTornadoPhaseDashWindup = 6,
  kGmTornadoPhaseDashRun = 7,
  kGmTornadoPhaseDashEnd = 8,
  kGmTornadoPhaseShakeLight = 9,
  kGmTornadoPhaseShakeHeavy = 10,
  kGmTornadoPhaseShakeHeavy2 = 11,
  kGmTornadoPhaseShakeHeavy3 = 12,
  kGmTornadoPhaseCatch = 13,
  kGmTornadoPhases = 14,
};

// ---- resources and boss checks ----

// The stage set-up's build (stages 12 and 15): the model set from slots
// 2209/2210 and the solid's shape from entry 0 of the collision archive.
void gmGmkTornadoBuild();
// The stage exit: the model set goes back and the shape is forgotten.
void gmGmkTornadoRelease();
// The model set kept by the build (null without one; *count its size).
const GM_MODEL* gmGmkTornadoModelSet(int32_t* count);
// Entry 0 of the collision archive as the solid's height cells (null
// heights when the archive or the entry is missing or too short).
extern GM_GMK_PROFILE gmTornadoCollision;
// 1 when the boss's part 0 lives with at most 0 (beaten) or at most 1
// (last hit) hit points; 0 without the part.
int32_t gmGmkTornadoBossBeaten();
int32_t gmGmkTornadoBossLastHit();

// ---- the object ----

struct GM_GMK_TORNADO;
using GM_TORNADO_FUNC = void (*)(GM_GMK_TORNADO* w);

struct GM_GMK_TORNADO {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;      // the body
  GM_MODEL propeller;  // its propeller
  GM_TORNADO_FUNC state;  // run by gmGmkTornadoMain; null: none
  GM_TORNADO_FUNC hook;   // the boss stage's climb or descend; null: none
  int32_t pitch, roll;    // tilt accumulators, +-2048
  int32_t propellerSpeed;
  QX_ANGLE propellerAngle;
  GM_VEC3 scrollPoint;  // the point the automatic scroll follows
  float scrollSpeed;  // 1.0 at creation, at most 15
  float dipStartY, dipSpeed, dropSpeed;
  float courseOffset[3];
  float targetPoint[3];  // where the seeks fly
  float seekSpeed;       // gmGmkTornadoSeekAt's speed (4.0 toward the target marker)
  float seekDistance;    // the distance when the seek began
  float seekMeasured;    // 1.0 once seekDistance is measured
  float seekRamp;        // the accelerating seek speed, 1.0 to 8.0
  // The steering's push accelerations (x, y: co-op +-5, +-3; the boss
  // stage), the dive, the guide that carries the tornado off and the finish.
  float pushAccel[2];
  float diveTimer;   // 40 down to 0, then -20 back up to 0
  float diveCap;     // the dive's top speed: 8.0 left of the view centre, else 4.0
  float diveClimb;   // the climb into depth, 1.0 up to 10
  uint16_t diveSaved[2];  // the x and z angles when the dive began
  GM_OBJ_HANDLE guide;    // the type-797 guide while it carries the tornado
  float guideFromX;       // x before the guide's last step: the exit flies on at that step's speed
  int32_t finished;       // 1 once the finish has run
  int32_t returnTimer;
  uint32_t status;    // kGmTornado... bits
  uint32_t cueFlags;  // kGmTornadoCue... bits
  int32_t notStage12;
  GM_VEC3 riderAnchor;  // position + (32, 0, 0), refreshed every frame
  GS_SND_CUE* cue[3];   // straining and dash, damage, boss-stage effects
  int32_t phase, prevPhase;
  int32_t bodyMotion;  // the body motion last started (-1: none)
  // The flight's own words.
  GM_OBJ_HANDLE trail[2];  // the dash trails (effects 151, 152); none when gone
  int32_t counter;         // frames straining; the crash delay
  int32_t strainTimer;     // frames until the straining cue fades (120)
  int32_t fadeStarted;     // 1 once the straining cue fades
  int32_t engineCue;       // 1 once "Tomado01" has been started
  uint8_t pfxOn;           // the speed blur of the fast section
  float pfxStrength;       // its strength, 0 to 0.8
  float pfxFarFactor;      // the far scenery's part factor, 6 to 15
  // World matrices of body nodes 0 (the pilot's seat), 15 (the propeller's
  // hub) and 16 (the lead's place), kept by the body's node hook.
  QX_MATRIX nodeSeat, nodeHub, nodeLead;
  int32_t nodesKept;  // 1 once the hook has kept them (no holds before)
};

// The live tornado, or null.
GM_GMK_TORNADO* gmGmkTornado();
GM_OBJ_WORK* gmGmkTornadoObj();
// Type 583: the tornado, or null while one lives.
GM_OBJ_WORK* gmGmkTornadoCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkTornadoMain(GM_OBJ_WORK* obj);
// Every frame: a lead left behind or fallen below the view dies (or, with
// stage flag 0x100000, flies back); in stage 15 also when the tornado lags
// more than 64 behind the left scroll bound.
void gmGmkTornadoFallCheck(GM_GMK_TORNADO* w);

// Entry points; all do nothing (and answer 0) without a tornado.
// The lead's place on board: the partner's holder position + (42, -32);
// 1, or 0 when the partner holds nothing.
int32_t gmGmkTornadoRiderPoint(float point[3]);
// 1 when the lead may fly back onto the tornado.
int32_t gmGmkTornadoCanBoard();
// 1 while a pilotless flight runs and the partner is not piloting.
int32_t gmGmkTornadoIsPilotless();
// The metal units' course change: scroll speed (at most 15), offset and,
// with `doCatch`, a catch request.
void gmGmkTornadoSetCourse(const float offset[3], float speed, int32_t doCatch);
// The fourth zone's boss takes the lead: state 151 unless in it, phase 13.
void gmGmkTornadoCatchLead();
// The lead's standing frame callback: the tornado keeps under the lead.
void gmGmkTornadoKeepUnderLead();
// Online co-op only (nothing elsewhere): the lead stays on the wings.
void gmGmkTornadoClampLead();
// The two named queries of the player: the call of the other player opens
// once the flight is over; the partner is shown opaque while gathering.
int32_t gmGmkTornadoCallAllowed();
int32_t gmGmkTornadoPartnerOpaque();
// The edge tests (mask 1 top, 2 bottom, 4 left, 8 right), ORed.
int32_t gmGmkTornadoAtEdge(const GM_GMK_TORNADO* w, uint32_t mask);
// The automatic scroll: the scroll point advances by the scroll speed and
// the left and right scroll bounds follow it (stage 15: the view centre).
// Nothing while the lead is carried, the scroll is stopped or held, or the
// objects are paused (unless flag 0x100).
void gmGmkTornadoScrollStep(GM_GMK_TORNADO* w);
// Scroll speed - 0.4 down to 1.0, where status 0x200 is set.
void gmGmkTornadoSlowScroll(GM_GMK_TORNADO* w);
// The steering of normal flight with the lead on board, and without it.
void gmGmkTornadoSteerRidden(GM_GMK_TORNADO* w);
void gmGmkTornadoSteerEmpty(GM_GMK_TORNADO* w);
// Tilt: by the vertical speed, and back to level.
void gmGmkTornadoTiltBySpeed(GM_GMK_TORNADO* w);
void gmGmkTornadoLevel(GM_GMK_TORNADO* w);
// Keeps the tornado inside the view (80 below the top, 32 above the
// bottom); a floor met moving down or a ceiling met moving up ends the dip
// and the drop.
void gmGmkTornadoClampView(GM_GMK_TORNADO* w);
// Straining: a wall ahead (contact 4) stops the push; behind scroll x - 160
// the tornado is pushed on by 2.
void gmGmkTornadoWallPush(GM_GMK_TORNADO* w);
// Outside online co-op: marks the frame as steered (flag 0x80).
void gmGmkTornadoLimitSpeed(GM_GMK_TORNADO* w);
// Stops the seek where the next step would pass target x - 64 (status
// 0x80) and target y (status 0x40).
void gmGmkTornadoStopAtTarget(GM_GMK_TORNADO* w);
// Eases the horizontal speed off (0.008 a frame, never below 0.01) and
// stops at scroll x - 160 (status 0x80).
void gmGmkTornadoBrakeX(GM_GMK_TORNADO* w);
// The lead's up and down pitch the tornado (128 a frame, +-2048); off
// board it levels.
void gmGmkTornadoTiltByInput(GM_GMK_TORNADO* w);
// Seeking the target point: accelerating (the ramp grows by 0.1 a frame to
// 8.0 and shrinks to 1.0 over the second half of the way) or at a fixed
// speed. 1 once arrived (speeds 0) or when the target has a 0 coordinate.
int32_t gmGmkTornadoSeek(GM_GMK_TORNADO* w);
int32_t gmGmkTornadoSeekAt(GM_GMK_TORNADO* w, float speed);
// Starts the phase's body motion when it is new; previous phase kept.
void gmGmkTornadoSetPhase(GM_GMK_TORNADO* w, int32_t phase);
// The damage notes of the body box and the phase changes they make.
void gmGmkTornadoPhaseStep(GM_GMK_TORNADO* w);
int gmGmkTornadoBodyAccept(GM_HIT_BOX* self, GM_HIT_BOX* other);
int gmGmkTornadoCockpitAccept(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmGmkTornadoCockpitHit(GM_HIT_BOX* self, GM_HIT_BOX* other);
// The player's hook slots the tornado answers.
void gmGmkTornadoHooksFill(GM_PLY_HOOKS* hooks);

// ---- map collision, nodes and drawing ----
// The map pass in slices: three horizontal slices for the walls, four
// vertical ones for floor and ceiling, then the whole box; a wall keeps the
// x of the last slice that met it, a floor or ceiling the y of the last
// vertical slice that met it.
void gmGmkTornadoMapCollide(GM_OBJ_WORK* obj);
// The body's node hook: keeps the world matrices of nodes 0, 15 and 16.
void gmGmkTornadoNodeHook(KY_MOTION* motion, QX_OBJECT* object, void* tornado);
// The lead (at node 16) and the pilot (at node 0) held in their places: 1,
// or 0 when the player has no holder.
int32_t gmGmkTornadoHoldLead(GM_PLY_WORK* lead);
int32_t gmGmkTornadoHoldPilot(GM_PLY_WORK* partner);
// The body, the turning propeller at the hub, then the crew held in place.
void gmGmkTornadoDraw(GM_OBJ_WORK* obj);

// ---- the flight over the course ----
// Where a crashed tornado comes back (the anchor marker's position, 0 0 0
// when none has been seen).
extern GM_VEC3 gmGmkTornadoAnchor;
// Type 584: the anchor; type 585: the trigger of the fast section (its
// layout flags: bit 0 start, bit 1 end; the start wins).
GM_OBJ_WORK* gmGmkTornadoAnchorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkTornadoTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The scroll point at the view centre; the camera-limit lock outside the
// boss stage.
void gmGmkTornadoScrollInit(GM_GMK_TORNADO* w);
// The states (St...) and the routines that set up and install them (To...).
void gmGmkTornadoStWait(GM_GMK_TORNADO* w);
void gmGmkTornadoStFly(GM_GMK_TORNADO* w);
void gmGmkTornadoStFlyEmpty(GM_GMK_TORNADO* w);
void gmGmkTornadoToStrain(GM_GMK_TORNADO* w);
void gmGmkTornadoStStrain(GM_GMK_TORNADO* w);
void gmGmkTornadoToDash(GM_GMK_TORNADO* w);
void gmGmkTornadoStDashWindup(GM_GMK_TORNADO* w);
void gmGmkTornadoToDashRun(GM_GMK_TORNADO* w);
void gmGmkTornadoStDashRun(GM_GMK_TORNADO* w);
void gmGmkTornadoToDashEnd(GM_GMK_TORNADO* w);
void gmGmkTornadoStDashEnd(GM_GMK_TORNADO* w);
void gmGmkTornadoToCrash(GM_GMK_TORNADO* w);
void gmGmkTornadoStCrash(GM_GMK_TORNADO* w);
void gmGmkTornadoToReturn(GM_GMK_TORNADO* w);
void gmGmkTornadoStReturn(GM_GMK_TORNADO* w);
void gmGmkTornadoToCoop(GM_GMK_TORNADO* w);
void gmGmkTornadoStCoop(GM_GMK_TORNADO* w);
void gmGmkTornadoToPickup(GM_GMK_TORNADO* w);
void gmGmkTornadoStPickup(GM_GMK_TORNADO* w);
void gmGmkTornadoToGather(GM_GMK_TORNADO* w);
void gmGmkTornadoStGather(GM_GMK_TORNADO* w);
void gmGmkTornadoToClimb(GM_GMK_TORNADO* w);
void gmGmkTornadoStClimb(GM_GMK_TORNADO* w);
void gmGmkTornadoStHover(GM_GMK_TORNADO* w);
void gmGmkTornadoToDash2(GM_GMK_TORNADO* w);
void gmGmkTornadoStDash2Windup(GM_GMK_TORNADO* w);
void gmGmkTornadoToDash2Run(GM_GMK_TORNADO* w);
void gmGmkTornadoStDash2Run(GM_GMK_TORNADO* w);
void gmGmkTornadoToDash2End(GM_GMK_TORNADO* w);
void gmGmkTornadoStDash2End(GM_GMK_TORNADO* w);
void gmGmkTornadoToRegroup(GM_GMK_TORNADO* w);
void gmGmkTornadoStRegroup(GM_GMK_TORNADO* w);
// The dash trails: spawned once each, kept while the dash runs, then faded.
void gmGmkTornadoTrailA(GM_GMK_TORNADO* w);
void gmGmkTornadoTrailB(GM_GMK_TORNADO* w);

// ---- the boss stage (gmGmkTornadoBoss.cpp, gmGmkTornadoGuide.cpp) ----
// The bosses and the metal units steer the tornado by the request bits of
// its status word; kGmTornadoReady reports that it idles and takes the next.

// The course change: the tornado seeks the view centre + the course offset
// (y: the offset below the camera) with the lead on board, then idles.
void gmGmkTornadoToCourse(GM_GMK_TORNADO* w);
void gmGmkTornadoStCourse(GM_GMK_TORNADO* w);
void gmGmkTornadoCourseReached(GM_GMK_TORNADO* w);
// Idle between the boss's requests; reports kGmTornadoReady each frame
// unless a climb or descend hook runs or the catch animation (phase 13)
// plays.
void gmGmkTornadoStBossIdle(GM_GMK_TORNADO* w);
// The hooks that run in place of the idle: the speed post effect up to its
// peak, and back down.
void gmGmkTornadoHookClimb(GM_GMK_TORNADO* w);
void gmGmkTornadoHookDescend(GM_GMK_TORNADO* w);
// Lets the lead go, then back to normal flight once it has left its hold.
void gmGmkTornadoToRelease(GM_GMK_TORNADO* w);
void gmGmkTornadoStRelease(GM_GMK_TORNADO* w);
// Free flight under the players' control in the boss stage.
void gmGmkTornadoStBossFly(GM_GMK_TORNADO* w);
void gmGmkTornadoSteerBoss(GM_GMK_TORNADO* w);
// Stage 15, every frame: the boss stage's scroll pushes the tornado.
void gmGmkTornadoBossScroll(GM_GMK_TORNADO* w);
// The dive out of the view (status kGmTornadoToTarget in flight).
void gmGmkTornadoToDive(GM_GMK_TORNADO* w);
void gmGmkTornadoStDive(GM_GMK_TORNADO* w);
// The flight to the target marker, the guide's ride, both players' jumps
// off and the finish that opens the way on.
void gmGmkTornadoToTarget(GM_GMK_TORNADO* w);
void gmGmkTornadoStTarget(GM_GMK_TORNADO* w);
void gmGmkTornadoToGuide(GM_GMK_TORNADO* w);
void gmGmkTornadoStGuide(GM_GMK_TORNADO* w);
// 1 while the guide carries the tornado (its position and turn from the
// guide's node 1), 0 once it has no guide or the guide's motion has ended.
int32_t gmGmkTornadoFollowGuide(GM_GMK_TORNADO* w);
void gmGmkTornadoToLeadJump(GM_GMK_TORNADO* w);
void gmGmkTornadoStExit(GM_GMK_TORNADO* w);
void gmGmkTornadoToPilotJump(GM_GMK_TORNADO* w);
void gmGmkTornadoStFinish(GM_GMK_TORNADO* w);
// The finish's camera-limit bytes for a view of w x h: (-w/4, -h/4, w/2,
// h/2) held to their byte ranges (-128..127 twice, then 0..255 twice).
void gmGmkTornadoFinishBytes(float w, float h, uint8_t out[4]);
// 1 for the states a lost lead leaves running (the crash, the return, the
// exit and the finish).
int32_t gmGmkTornadoStateKept(const GM_GMK_TORNADO* w);

// The target marker (type 648): the tornado's last stop in the boss stage.
GM_OBJ_WORK* gmGmkTornadoTargetCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkTornadoTarget();
// The guide (type 797): carries the tornado along its node 1 for one
// motion, then ends.
struct GM_GMK_TORNADO_GUIDE;
GM_OBJ_WORK* gmGmkTornadoGuideCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkTornadoGuideStep(GM_GMK_TORNADO_GUIDE* g);
// 1 once the guide's motion has ended (at once without a model to play it).
int32_t gmGmkTornadoGuideDone(const GM_OBJ_WORK* guide);
// The guide's node 1 (null without the guide's node record).
const KY_MATRIX* gmGmkTornadoGuideNode(GM_OBJ_WORK* guide);

// ---- the speed blur of the fast section ----
// Set up, raised (0.1 a frame to 0.8, far factor to 15), lowered (to 0 and
// 6; status kGmTornadoPfxAtGoal at either end) and handed to the post effect.
void gmGmkTornadoPfxInit(GM_GMK_TORNADO* w);
void gmGmkTornadoPfxRise(GM_GMK_TORNADO* w);
void gmGmkTornadoPfxFall(GM_GMK_TORNADO* w);
void gmGmkTornadoPfxApply(GM_GMK_TORNADO* w);

// ---- steering of the flight ----
// Steering while straining (only at the cockpit or on board) and in the
// fast section (up and down at 4, the dash on action).
void gmGmkTornadoSteerBlocked(GM_GMK_TORNADO* w);
void gmGmkTornadoSteerFree(GM_GMK_TORNADO* w);
// Online co-op below stage 28: the partner steers with accelerations
// (0.2 a frame up to 5 across, 3 up and down).
void gmGmkTornadoSteerCoop(GM_GMK_TORNADO* w);
// 1 in online co-op below stage 28.
bool gmGmkTornadoCoopStage();

