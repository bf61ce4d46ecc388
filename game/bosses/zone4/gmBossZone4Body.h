// The zone 4 boss's body (type 749, part 1): the boss model with its hit
// boxes and solid, the state stack its fight runs on, the timed-event list
// of its attacks and the timed moves the states drive. It takes the
// players' hits and lowers the arena's life; the last hit ends the fight.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassPart.h"
#include "game/bosses/common/parts/gmBossCueLimiter.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "shell/gmState.h"

struct GS_SND_CUE;

// Body flags.
inline constexpr uint32_t kGmZ4BodyGuard = 0x1;
inline constexpr uint32_t kGmZ4BodyNoLife = 0x2;
inline constexpr uint32_t kGmZ4BodyDefeat = 0x4;
inline constexpr uint32_t kGmZ4BodyDefeatDone = 0x8;
inline constexpr uint32_t kGmZ4BodyEmitStart = 0x10;
inline constexpr uint32_t kGmZ4BodyEmitting = 0x20;
inline constexpr uint32_t kGmZ4BodyFalling = 0x40;
// Progress flags.
inline constexpr uint32_t kGmZ4BodyLastPhase = 0x1;
// Events posted to the body.
inline constexpr int32_t kGmZ4EventHit = 0;
inline constexpr int32_t kGmZ4EventFlash = 1;
inline constexpr int32_t kGmZ4EventLaserCharge = 5;
inline constexpr int32_t kGmZ4EventDefeated = 6;
inline constexpr int32_t kGmZ4GuardFrames = 10;
inline constexpr int32_t kGmZ4PosePatterns = 25;

// The event record offered to the state stack: the id is the third word.
struct GM_BOSS_ZONE4_EVENT {
  int32_t word[5];
};

struct GM_BOSS_MOVE {
  uint32_t kind;  // easing 0-5
  uint8_t viewRelative;
  int32_t framesLeft;
  int32_t frames;
  float start[3];
  float end[3];
  int32_t param;
};
struct GM_BOSS_TURN {
  uint32_t kind;  // 0-3
  int32_t framesLeft;
  int32_t frames;
  QX_QUATERNION from, to;
  int32_t param;
};
struct GM_BOSS_LUNGE {
  float offset;
  uint8_t secondLeg;
  int32_t legFrames;
  int32_t legTwoFrames;
};
struct GM_BOSS_JET {
  int32_t kind;
  int32_t requested;
  QX_QUATERNION rotation;
  GM_OBJ_HANDLE effect;  // forgotten once the effect has ended
};

namespace gm::boss {

class CZone4Body : public CPart {
 public:
  CZone4Body();
  ~CZone4Body() override;
  void Init() override;
  void Update() override;
  void Release() override;
  void Collide() override;
  void OnEvent(int32_t id) override;

  GM_STATE_STACK states{};
  // The battle's child (the wait, the intro, a phase, the defeat) last traced.
  const gm::CState* tracedState = nullptr;
  int32_t posePattern = 0;
  uint32_t flags = 0;
  uint32_t progress = 0;
  uint32_t layoutBits = 0;
  GM_HIT_BOX boxes[3]{};
  int32_t guard = 0;
  int32_t timer = 0;
  GM_BOSS_TIMED_EVENTS timedEvents{};
  int32_t volleyCursor[3] = {-1, 0, 0};
  GM_BOSS_JET jets[8]{};
  int32_t patternRow = 0;
  uint8_t hitByte = 0;
  GM_BOSS_MOVE move{};
  float savedY = 0.0f;
  GM_BOSS_TURN turn{};
  GM_BOSS_LUNGE lunge{};
  int32_t volley = 0, nextVolley = 0;
  uint8_t overrideOn = 0;
  int32_t requestedPattern = 0;
  uint8_t overrideStop = 0;
  int32_t overrideSource = 0;
  GM_BOSS_EMITTER emitter{};
  GM_BOSS_EMITTER_PARAM emitterParam{};
  CCueLimiter cues;
  GS_SND_CUE* cue = nullptr;
};

}  // namespace gm::boss

// The live body (part 1), or null.
gm::boss::CZone4Body* gmBossZone4Body();
GM_OBJ_WORK* gmBossZone4BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t param);
// Both players' pads rumble at `strength` for `frames` unless a stronger
// rumble runs.
void gmBossZone4Rumble(uint16_t strength, float frames);

// --- damage ---
void gmBossZone4BodyBoxHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmBossZone4BodyTakeHit(GM_HIT_BOX* own, GM_HIT_BOX* other, gm::boss::CZone4Body* body);
void gmBossZone4BodyLoseLife(gm::boss::CZone4Body* body, bool twice);
void gmBossZone4BodyHitGuardStart(gm::boss::CZone4Body* body);
void gmBossZone4BodyHitGuardStep(gm::boss::CZone4Body* body);

// A box switched on (0x4 set, 0x800 cleared) or off (the reverse).
void gmBossZone4BoxSwitch(GM_HIT_BOX* box, bool on);

// --- poses and presets ---
void gmBossZone4SetPose(int32_t pattern, int32_t member, bool forced);
// The pattern's pose for both members, the body (0) and the rider (1).
void gmBossZone4SetPoses(int32_t pattern, bool forced);
void gmBossZone4PoseQueueStep(gm::boss::CZone4Body* body);
void gmBossZone4BodySetRotation(gm::boss::CPart* part, int32_t row);
void gmBossZone4BodySetSolids(gm::boss::CZone4Body* body, int32_t row);
void gmBossZone4BodySetHitLayout(int32_t row, gm::boss::CZone4Body* body);
void gmBossZone4BodySetJets(gm::boss::CZone4Body* body, int32_t kind, int32_t group);
// The draw of a jet's effect: placed and turned at its node of the body.
void gmBossZone4JetDraw(GM_OBJ_WORK* obj);
// Zone effect 166 on the body, following it 32 in front.
void gmBossZone4BodyBurst(gm::boss::CZone4Body* body);
void gmBossZone4BodyStartDebris(gm::boss::CZone4Body* body, float width, float height);

// --- moves ---
void gmBossZone4MoveStart(const float end[3], int32_t frames, GM_BOSS_MOVE* move, gm::boss::CPart* body,
                          uint32_t kind, const float start[3], int32_t param);
bool gmBossZone4MoveStep(gm::boss::CPart* body, GM_BOSS_MOVE* move);
void gmBossZone4TurnStart(const QX_QUATERNION* from, const QX_QUATERNION* to, gm::boss::CPart* part,
                          GM_BOSS_TURN* turn, uint32_t kind, int32_t frames, int32_t param);
bool gmBossZone4TurnStep(GM_BOSS_TURN* turn, gm::boss::CPart* part);
void gmBossZone4BodyLungeStart(int32_t frames, GM_BOSS_LUNGE* lunge, gm::boss::CZone4Body* body, float offset,
                               float x);
bool gmBossZone4BodyLungeStep(gm::boss::CZone4Body* body, GM_BOSS_LUNGE* lunge);
bool gmBossZone4BodyDriftLeft(gm::boss::CZone4Body* body, int32_t row, bool fast);
