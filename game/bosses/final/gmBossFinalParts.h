// The parts the final boss's controller builds and drives: the figure, the
// core (with its shield and the shield's debris), the body and the three
// rings of segments. Each part owns one placed object whose first free word
// is its request word: the controller posts event ids, each part turns them
// into request bits there, and the controller reads some bits back and
// writes a few itself (the core's hit, shield and contact bits, the body's
// face-the-camera and shield-cycle bits, a ring's solid bit).
//
// Files: gmBossFinalPart.cpp (what the parts share, the type rows' create
// functions), gmBossFinalCore.cpp (core, shield, debris, the contact
// handler), gmBossFinalFigure.cpp, gmBossFinalBody.cpp, gmBossFinalRing.cpp,
// gmBossFinalSegment.cpp.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassEffect.h"
#include "game/bosses/common/parts/gmBossClassPart.h"
#include "game/bosses/final/gmBossModelDraw.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

struct GM_HIT_BOX;
struct GM_SOLID;
struct GS_SND_CUE;

inline constexpr uint16_t kGmBossFinalFigureType = 755;
inline constexpr uint16_t kGmBossFinalCoreType = 756;
inline constexpr uint16_t kGmBossFinalBodyType = 757;
inline constexpr uint16_t kGmBossFinalRingType = 795;

// Core request bits.
inline constexpr uint32_t kGmBossFinalCoreHit = 0x1;         // a counted hit; the controller clears it
inline constexpr uint32_t kGmBossFinalCoreShieldReq = 0x2;   // shield requested
inline constexpr uint32_t kGmBossFinalCoreShieldUp = 0x4;    // shield up
inline constexpr uint32_t kGmBossFinalCoreFlashing = 0x8;
inline constexpr uint32_t kGmBossFinalCoreNoContact = 0x10;  // during the controller's sequences
// Body request bits: 0x1 opening (event 2), 0x2 flinch (4), 0x4 hold (5),
// 0x8 move (6), 0x10 attack (7), 0x20 slam (8), 0x40 explode (9), 0x100
// glow (3); the controller writes 0x80 and 0x200.
inline constexpr uint32_t kGmBossFinalBodyOpening = 0x1;
inline constexpr uint32_t kGmBossFinalBodyFlinch = 0x2;
inline constexpr uint32_t kGmBossFinalBodyHold = 0x4;
inline constexpr uint32_t kGmBossFinalBodyMove = 0x8;
inline constexpr uint32_t kGmBossFinalBodyAttack = 0x10;
inline constexpr uint32_t kGmBossFinalBodySlam = 0x20;
inline constexpr uint32_t kGmBossFinalBodyExplode = 0x40;
inline constexpr uint32_t kGmBossFinalBodyFaceCamera = 0x80;
inline constexpr uint32_t kGmBossFinalBodyGlow = 0x100;
inline constexpr uint32_t kGmBossFinalBodyShieldCycle = 0x200;
// Ring request bits.
inline constexpr uint32_t kGmBossFinalRingInactive = 0x1;
inline constexpr uint32_t kGmBossFinalRingSolid = 0x2;
inline constexpr uint32_t kGmBossFinalRingGather = 0x4;
inline constexpr uint32_t kGmBossFinalRingSpread = 0x8;
inline constexpr uint32_t kGmBossFinalRingTumble = 0x10;
inline constexpr uint32_t kGmBossFinalRingPattern = 0x20;
inline constexpr uint32_t kGmBossFinalRingContacts = 0x40;
inline constexpr uint32_t kGmBossFinalRingTumbling = 0x80;
inline constexpr uint32_t kGmBossFinalRingFlyIn = 0x100;
inline constexpr uint32_t kGmBossFinalRingStay = 0x200;
inline constexpr uint32_t kGmBossFinalRingBounce = 0x400;
// Segment request bits.
inline constexpr uint32_t kGmBossFinalSegPattern = 0x1;
inline constexpr uint32_t kGmBossFinalSegBreak = 0x2;
inline constexpr uint32_t kGmBossFinalSegFlyIn = 0x4;
inline constexpr uint32_t kGmBossFinalSegBounce = 0x8;

inline constexpr int32_t kGmBossFinalMaxSegments = 64;
inline constexpr int32_t kGmBossFinalPatternRows = 4;
inline constexpr int32_t kGmBossFinalPatternFlags = 30;

namespace gm::boss {

class CFinalBoss;

// Part keys: the controller's map holds 1 to 6.
enum FinalKey : int32_t {
  kFinalKeyBoss = 0,
  kFinalKeyFigure = 1,
  kFinalKeyCore = 2,
  kFinalKeyBody = 3,
  kFinalKeyRing4 = 4,
  kFinalKeyRing5 = 5,
  kFinalKeyRing6 = 6,
};

// What every part of the final boss shares: the controller it reports to
// (cleared when either side goes) and its request word.
class CFinalPart : public CPart {
 public:
  explicit CFinalPart(int32_t partId) : CPart(partId) {}
  // Releases the part's node tables, removes the part from the controller's
  // map and forgets the controller.
  void Release() override;
  // Every event taken is written to the call log ("gmBossFinal <key> event
  // <e>"), the trail the fight's tests follow; the parts' own OnEvent calls
  // this first.
  void OnEvent(int32_t e) override;
  uint32_t Requests() const { return object ? object->word[0].u : 0u; }
  void SetRequests(uint32_t bits, bool on) {
    if (object) object->word[0].u = on ? (object->word[0].u | bits) : (object->word[0].u & ~bits);
  }

  CFinalBoss* controller = nullptr;
};

class CFinalFigure : public CFinalPart {
 public:
  CFinalFigure() : CFinalPart(kFinalKeyFigure) {}
  void Init() override;
  void Update() override;
  void OnEvent(int32_t e) override;
  // Enters a state of the table (idle is 1).
  void Enter(int32_t s);

  int32_t state = 11;
  int32_t counter = 0;  // motion ends counted
};

class CFinalCore : public CFinalPart {
 public:
  CFinalCore() : CFinalPart(kFinalKeyCore) {}
  ~CFinalCore() override;
  void Init() override;
  void Update() override;
  void PostDraw() override;  // the shield
  void OnEvent(int32_t e) override;
  void ShowShield(bool shown);

  int32_t state = 0;        // 0 idle, 1 flashing
  int32_t frameCounter = 0;  // frames without shield activity
  GM_BOSS_MODEL_DRAW shield{};
  // The shield model's alpha: from -2 it fades in (drawn clamped to 0..1).
  float shieldAlpha = 0.0f;
  // Frames left of a forming the core runs itself (no forming effect).
  int32_t formFrames = 0;
};

class CFinalBody : public CFinalPart {
 public:
  CFinalBody() : CFinalPart(kFinalKeyBody) {}
  void Init() override;
  void Update() override;
  void Release() override;
  void OnEvent(int32_t e) override;
  void Enter(int32_t s);

  int32_t state = 10;
  int32_t stage = 0;  // the step within a state (attack, slam)
  int32_t counter = 0;
  GM_VEC3 moveTarget{};  // event 6
  int32_t moveTime = 0;
  int32_t attackTime = 0;     // event 7
  int32_t explosionTime = 0;  // event 9
};

// A pattern: up to four rows of segment flags, cycled by the row counter.
struct CFinalPattern {
  int32_t rowCount;
  int32_t rows[kGmBossFinalPatternRows][kGmBossFinalPatternFlags];
  int32_t rowCounter;
};

class CFinalSegment;

class CFinalRing : public CFinalPart {
 public:
  explicit CFinalRing(int32_t key) : CFinalPart(key) {}
  ~CFinalRing() override;
  void Init() override;
  void Update() override;
  void Release() override;
  void PostDraw() override;  // the rims
  void OnEvent(int32_t e) override;

  // The ring's circle of `count` segments (at most 64) at `radius`, their
  // lane flag `layer`, after the controller has set it up; the ring starts
  // in its normal state.
  void Build(float radius, int32_t count, int32_t layer);
  void SetRadius(float r) { radius = r; }
  // Segment i's object, or null (outside the count, or gone).
  GM_OBJ_WORK* SegmentObject(int32_t i) const;
  CFinalSegment* Segment(int32_t i) const;
  void Enter(int32_t s);
  void PlayerAngles();
  // The centre one frame further round the parent at distance d.
  void Move(float d);
  void PlaceRims();
  void ApplyPattern();
  void MarkBreaking();

  float radius = 0.0f;
  GM_OBJ_HANDLE segments[kGmBossFinalMaxSegments]{};
  int32_t segmentCount = 0;
  QX_QUATERNION orientation{0, 0, 0, 1};  // tilt x spin
  // This frame's angle from the centre to each player slot and its distance
  // (z ignored).
  uint16_t playerAngle[2]{};
  float playerDist[2]{};
  float orbitDistance = 0.0f;
  int32_t orbitStep = 0;  // 16-bit angle units a frame
  QX_QUATERNION spin{0, 0, 0, 1};
  float depthOffset = 0.0f;
  int32_t flyInSpeed = 0;  // event 1
  int32_t gatherTime = 0;  // events 5 and 6
  QX_VECTOR spread{0, 0, 0};  // event 6
  int32_t tumbleDelay = 0, tumbleTime = 0;  // event 7
  QX_VECTOR tumbleAxis{0, 0, 0};
  QX_QUATERNION tilt{0, 0, 0, 1};
  int32_t warningTime = 0, activeTime = 0;  // event 8
  CFinalPattern pattern{};
  int32_t breakList[kGmBossFinalPatternFlags]{};
  GM_BOSS_MODEL_DRAW rims[2]{};
  QX_QUATERNION rimOffset{0, 0, 0, 1};
  GM_VEC3 rimBase{};  // the body's place when the boss was built
  float rimDistance = 0.0f, rimDepth = -500.0f;
  int32_t rimFramesLeft = 0;
  int32_t state = 9;
  int32_t stage = 0;  // gather then hold; the tumble's phases
  int32_t counter = 0;
};

// One platform of a ring: an effect object placed on the ring's circle each
// frame, with a flat solid, a contact box and three overlay looks.
class CFinalSegment : public CEffect {
 public:
  CFinalSegment(CFinalRing* ring, int32_t index);
  ~CFinalSegment() override;
  void Init() override;
  void Update() override;
  void Release() override;
  void PostDraw() override;  // the overlays

  uint32_t Requests() const { return object ? object->word[0].u : 0u; }
  void SetRequests(uint32_t bits, bool on) {
    if (object) object->word[0].u = on ? (object->word[0].u | bits) : (object->word[0].u & ~bits);
  }
  CFinalRing* Ring() const;
  void Enter(int32_t s);
  void Place();
  void SolidSwitch();
  // One frame of the fly-in; true once in place.
  bool Approach();

  uint8_t kind;  // 0, 1, 2 for rings 4, 5, 6; 255 otherwise
  int32_t index;
  GM_OBJ_HANDLE ring;
  GM_SOLID* solid = nullptr;  // owned by the object
  QX_MATRIX matrix;
  float size = 0.0f;
  float distance = 0.0f;
  int32_t flyInSpeed = 0;
  int32_t state = 0;
  int32_t stage = 0;  // warning then active; break, crack, fall
  int32_t counter = 0;
  int32_t warningTime = 0, activeTime = 0;
  int32_t randomValue = 0;
  GM_BOSS_MODEL_DRAW overlay[3]{};  // lit, active, cracked
};

// A piece of the broken shield: spins 20 degrees a frame while it flies.
class CFinalDebris : public CEffect {
 public:
  explicit CFinalDebris(int32_t n) : index(n) {}
  void Init() override;
  void Update() override;
  void Release() override {}

  int32_t index;
  QX_QUATERNION spinStep{0, 0, 0, 1};
};

}  // namespace gm::boss

// The type rows' create functions: a part of the type's class; the body's
// and the rings' tasks run before the players (0x10F5), the core's and the
// figure's after them. A ring's part id is the spawn's extra value.
GM_OBJ_WORK* gmBossFinalFigureCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalCoreCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBossFinalRingCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// Raises the core's shield (its forming effects and cue).
void gmBossFinalShieldOn(gm::boss::CFinalCore* core);
// A streak burst at a point (game space).
void gmBossFinalStreak(const GM_VEC3& point);
// The core's contact handler (its box 0's defence).
void gmBossFinalCoreHit(GM_HIT_BOX* self, GM_HIT_BOX* other);
// The body's attack box accepts only a player just below the core's place.
int gmBossFinalBodyAccept(GM_HIT_BOX* self, GM_HIT_BOX* other);
// A segment's contact box: accept a player standing on it (a lit segment
// not one that a boss scene holds); its contact.
int gmBossFinalSegmentAccept(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmBossFinalSegmentContact(GM_HIT_BOX* self, GM_HIT_BOX* other);
// Debris piece n (0 to 9) of the broken shield at a point; null when no
// effect object could be made.
gm::boss::CFinalDebris* gmBossFinalDebrisCreate(int32_t n, const GM_VEC3& point);
// A segment of `ring` (size along the circle, index, lane flag); null when
// no effect object could be made.
gm::boss::CFinalSegment* gmBossFinalSegmentCreate(float size, gm::boss::CFinalRing* ring, int32_t index,
                                                  int32_t layer);

// The segment code an object carries: the owner link's raw word, which is
// where the partner's ride record reads it (see gmPlyAi.cpp). 0 for null.
inline uint32_t gmBossFinalSegmentCode(const GM_OBJ_WORK* obj) { return obj ? obj->owner.id : 0u; }
