// The parts the final boss's controller builds and drives: the figure, the
// core, the body and the three rings of segments. Each owns one placed
// object whose first free word is its request word: the controller posts
// event ids, each part turns them into request bits there, and the
// controller reads some bits back and writes a few itself (the core's hit,
// shield and contact bits, the body's face-the-camera and shield-cycle bits,
// a ring's solid bit).
//
// The fields below are the ones the controller writes before an event and
// reads each frame. The parts' own behaviour (motions, effects, the ring's
// orbit and the segments' solids) lives in gmBossFinalPartsStandIn.cpp for
// now: each event is written to the call log, and the ring's segments are
// plain effect objects that carry their code.
#pragma once
#include <cstdint>

#include "game/bosses/gmBossClassPart.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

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
// Body request bits the controller writes.
inline constexpr uint32_t kGmBossFinalBodyFaceCamera = 0x80;
inline constexpr uint32_t kGmBossFinalBodyShieldCycle = 0x200;
// Ring request bit: its segments are solid.
inline constexpr uint32_t kGmBossFinalRingSolid = 0x2;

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
  // Removes the part from the controller's map and forgets the controller.
  void Release() override;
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
  void Update() override {}

  int32_t state = 11;
  int32_t counter = 0;
};

class CFinalCore : public CFinalPart {
 public:
  CFinalCore() : CFinalPart(kFinalKeyCore) {}
  void Init() override;
  void Update() override {}

  int32_t state = 0;
  int32_t frameCounter = 0;  // frames without shield activity
};

class CFinalBody : public CFinalPart {
 public:
  CFinalBody() : CFinalPart(kFinalKeyBody) {}
  void Init() override;
  void Update() override {}
  void Release() override;

  int32_t state = 10;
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

class CFinalRing : public CFinalPart {
 public:
  explicit CFinalRing(int32_t key) : CFinalPart(key) {}
  void Init() override;
  void Update() override {}
  void Release() override;

  // The ring's circle of `count` segments (at most 64) at `radius`, their
  // lane flag `layer`, after the controller has set it up.
  void Build(float radius, int32_t count, int32_t layer);
  // Segment i's object, or null (outside the count, or gone).
  GM_OBJ_WORK* SegmentObject(int32_t i) const;

  float radius = 0.0f;
  GM_OBJ_HANDLE segments[kGmBossFinalMaxSegments]{};
  int32_t segmentCount = 0;
  // This frame's angle from the centre to each player slot and its distance
  // (z ignored).
  uint16_t playerAngle[2]{};
  float playerDist[2]{};
  float orbitDistance = 0.0f;
  int32_t orbitStep = 0;  // 16-bit angle units a frame
  float depthOffset = 0.0f;
  int32_t flyInSpeed = 0;  // event 1
  int32_t gatherTime = 0;  // events 5 and 6
  QX_VECTOR spread{0, 0, 0};  // event 6
  int32_t tumbleDelay = 0, tumbleTime = 0;  // event 7
  QX_VECTOR tumbleAxis{0, 0, 0};
  int32_t warningTime = 0, activeTime = 0;  // event 8
  CFinalPattern pattern{};
  int32_t breakList[kGmBossFinalPatternFlags]{};
  GM_VEC3 rimBase{};  // the body's place when the boss was built
  int32_t state = 9;
  int32_t counter = 0;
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

// The segment code an object carries: the owner link's raw word, which is
// where the partner's ride record reads it (see gmPlyAi.cpp). 0 for null.
inline uint32_t gmBossFinalSegmentCode(const GM_OBJ_WORK* obj) { return obj ? obj->owner.id : 0u; }
