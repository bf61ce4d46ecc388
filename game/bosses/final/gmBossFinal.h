// The final boss of stage 17 (type 435): a controller part that builds the
// machine (body, core, figure and three rings of segments), keeps the map of
// its parts and runs the fight as a chain of steps: the intro, the attack
// cycle and the core-hit, time-out, special and defeat sequences. The parts
// are reached only through the map, so a part that was not spawned (or is
// gone) reads as none: posts and writes to it do nothing and its request
// bits read 0.
//
// Files: gmBossFinalBoss.cpp (build, map, segment codes), gmBossFinalIntro.cpp
// (intro and attack cycle), gmBossFinalRide.cpp (ring pass, camera step),
// gmBossFinalSequences.cpp (core hit, time-out, special, defeat).
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossIdMap.h"
#include "game/bosses/final/gmBossFinalParts.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmBossFinalType = 435;
// The controller, the body and the rings run before the players (0x1100).
inline constexpr uint16_t kGmBossFinalPriority = 0x10F5;
inline constexpr int32_t kGmBossFinalHits = 8;
inline constexpr int32_t kGmBossFinalParts = 7;

namespace gm::boss {

// Up to seven {key, part} pairs, the newest first.
using CPartMap = CIdMapOf<CFinalPart*, kGmBossFinalParts>;

enum FinalPhase : int32_t {
  kFinalPhaseAttack = 0,
  kFinalPhaseIntro = 1,
  kFinalPhaseCoreHit = 2,
  kFinalPhaseTimeout = 3,
  kFinalPhaseSpecial = 4,
  kFinalPhaseDefeat = 5,
  kFinalPhaseBuilt = 7,  // before the intro starts
};

class CFinalBoss : public CPart {
 public:
  // A step of the fight, called once a frame while set.
  using Step = void (*)(CFinalBoss& boss);
  // A row of a sequence: the work of each frame the timer is above 0, and
  // the work once it has run out (which stores the next row or step, or
  // returns to be called again next frame).
  struct Row {
    Step each;
    Step end;
  };

  CFinalBoss();
  ~CFinalBoss() override;
  void Init() override;
  void Update() override;
  void Release() override;

  // --- the map ---
  CFinalPart* FindPart(int32_t key) const;
  // 0 when the key is already registered or the map is full, else 1.
  int32_t AddPart(CFinalPart* part);
  CFinalFigure* Figure() const;
  CFinalCore* Core() const;
  CFinalBody* Body() const;
  // key 4, 5 or 6.
  CFinalRing* Ring(int32_t key) const;
  GM_OBJ_WORK* PartObject(int32_t key) const;
  void Post(int32_t key, int32_t e) const;
  uint32_t Requests(int32_t key) const;
  void SetRequests(int32_t key, uint32_t bits, bool on) const;
  // Clears (shown) or sets the hidden bit of the part's object.
  void Show(int32_t key, bool shown) const;

  // --- building ---
  CFinalBody* AddBody();
  CFinalCore* AddCore();
  CFinalFigure* AddFigure();
  CFinalRing* AddRing(int32_t key, float z, float radius, int32_t count, int32_t layer);

  // --- the fight ---
  void StartIntro();
  void StartFight();
  void StartCoreHit();
  void StartTimeout();
  void StartSpecial();
  void StartDefeat();
  // Enters a phase of the fight (kFinalPhase...), traced when it changes.
  void SetPhase(int32_t next);
  // Runs `rows` from its first row with the timer at t.
  void Begin(const Row* rows, int32_t t);
  // The next row of the running sequence, with the timer at t.
  void Next(int32_t t);

  CPartMap parts;
  int32_t handle = -1;
  int32_t phase = kFinalPhaseBuilt;
  Step step = nullptr;
  int32_t timer = 0;
  int32_t hitsLeft = 0;
  int32_t triggerHeight = 0;
  int32_t cameraLimitOffset = 0;
  int32_t cycleLength = 0;
  int32_t reverseInterval = 0;
  int32_t shieldCycle = 0;
  const Row* rows = nullptr;
  int32_t row = 0;
  // The segments' warning cue player, one for the whole boss: the first
  // segment that starts a warning makes it, the others reuse it.
  GS_SND_CUE* warningCue = nullptr;
};

// A sequence's step: the current row's each-frame work while the timer is
// above 0 (the timer then drops by one), its end once the timer is 0.
void gmBossFinalRunRows(CFinalBoss& boss);
// The attack cycle's step.
void gmBossFinalFightStep(CFinalBoss& boss);

}  // namespace gm::boss

// Entry 435 of the object type table.
GM_OBJ_WORK* gmBossFinalCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The controller of a game object, or null.
gm::boss::CFinalBoss* gmBossFinalOf(GM_OBJ_WORK* obj);
// The handle the next final boss takes (the counter, modulo 65536), and
// setting it (taken modulo 65536).
uint32_t gmBossFinalNextHandle();
void gmBossFinalSetNextHandle(uint32_t next);

// The segment of a code (handle x 65536 + ring x 256 + index, ring 0 to 2
// for the keys 4 to 6); null for a handle no live controller has, a ring
// index above 2, a ring that is missing or an index not below its count.
GM_OBJ_WORK* gmBossFinalGetPartObject(uint32_t code);
// The turn of the ring that carries a segment: the z angle of its first
// segment; 0 without parent, without a ring part or without segments.
uint16_t gmBossFinalGetRingAngle(GM_OBJ_WORK* segment);

// Camera 0 one step toward target (game space) so that it arrives after n
// steps; n <= 0 jumps.
void gmBossFinalCameraStep(const GM_VEC3& target, int32_t n);
// Frames camera 0 on the body with a height offset while the timer runs:
// one step with n = the timer.
void gmBossFinalFrameBody(gm::boss::CFinalBoss& boss, float offset);

// The per-frame ring pass: carries the players on the rings, keeps those
// outside on ring 6's depth, pushes them off the shielded core and tells the
// body whether to face the camera.
void gmBossFinalRingPass(gm::boss::CFinalBoss& boss);
// 1 when the player of the slot is within the ring's radius (see the .cpp).
int gmBossFinalRingInside(const gm::boss::CFinalRing* ring, int32_t slot);
void gmBossFinalRingRide(int32_t slot, gm::boss::CFinalRing* ring);
void gmBossFinalCoreRepel(gm::boss::CFinalBoss& boss, const GM_VEC3& centre, float radius);
// The body's node key 1 (the core's place) in game space; the controller's
// place without a body.
GM_VEC3 gmBossFinalCorePlace(const gm::boss::CFinalBoss& boss);
