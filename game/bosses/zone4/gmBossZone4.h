// The zone 4 boss (stage 15): a class-based boss fought while the players
// ride the tornado through the auto-scrolled sky. Its arena (type 436, part
// 0) holds the fight's life and phase, spawns the body (type 749, part 1,
// gmBossZone4Body.h), steers the auto-scroll and the tornado's speed,
// shifts the boss's objects when the looping section wraps, runs the
// drifting-missile spawner and ends the auto-scroll when the fight is over.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassPart.h"

struct GM_EFF_WORK;

inline constexpr int32_t kGmBossZone4ArenaType = 436;
inline constexpr int32_t kGmBossZone4BodyType = 749;
inline constexpr int32_t kGmBossZone4RiderType = 750;
inline constexpr int32_t kGmBossZone4DataSlot = 1924;  // entries 4 to 7 in 1924 to 1927
inline constexpr int32_t kGmBossZone4DataEntry = 4;
inline constexpr int32_t kGmBossZone4DataSlots = 4;
inline constexpr int32_t kGmBossZone4Life = 8;
inline constexpr int32_t kGmBossZone4SpawnRows = 16;
inline constexpr int32_t kGmBossZone4LimitCode = 14;

// Arena flags.
inline constexpr uint32_t kGmBossZone4FightOn = 0x1;
inline constexpr uint32_t kGmBossZone4EndSection = 0x2;
inline constexpr uint32_t kGmBossZone4FightOver = 0x4;
inline constexpr uint32_t kGmBossZone4RingsCleared = 0x8;

// Stage 15's set-up and exit (the stage hooks' boss slot).
void gmBossZone4Load();
void gmBossZone4Release();

namespace gm::boss {

class CZone4Arena : public CPart {
 public:
  using Step = void (CZone4Arena::*)();
  CZone4Arena() : CPart(0) {}
  void Init() override;
  void Update() override;
  void Release() override;

  void StepEnter();
  void StepSection();
  void StepFight();
  void StepSpeed();
  void StepSpawner();
  bool SpeedReached() const;

  Step step = nullptr;
  int32_t life = kGmBossZone4Life;
  uint32_t flags = 0;
  int32_t phase = 0;
  int32_t scrollRow = -1;
  int32_t speedRow = -1;
  float speedStep = 0.0f;
  float speedTarget = 0.0f;
  bool spawnerOn = false;
  int32_t spawnIndex = 0;
  int32_t spawnCountdown = 0;
};

}  // namespace gm::boss

// The live arena (part 0), or null.
gm::boss::CZone4Arena* gmBossZone4Arena();
GM_OBJ_WORK* gmBossZone4ArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t param);

// The auto-scroll rows of the settings block.
void gmBossZone4SetScrollRow(int32_t row, gm::boss::CZone4Arena* arena);
bool gmBossZone4ScrollRowDone();
void gmBossZone4SetSpeedRow(int32_t row, gm::boss::CZone4Arena* arena);
// The view's x reference for the coming frame (camera 0's centre + the
// pending shift + the scroll speed) and its edges (half of 383 x the base
// zoom either side).
float gmBossZone4ViewRef();
float gmBossZone4ViewLeft();
float gmBossZone4ViewRight();
// The vertical middle of the camera bounds (integer halving).
float gmBossZone4ViewMiddleY();

// The drifting missile at (x, y, z) with its own speed over the scroll's
// (gmBossZone4Missile.cpp).
struct GM_BOSS_ZONE4_DRIFTER {
  float x, y, z, speed;
};
void gmBossZone4SpawnDrifter(const GM_BOSS_ZONE4_DRIFTER* drifter);

// --- effects ---
inline constexpr int32_t kGmBossZone4EffectRows = 19;
// Bank row `index` spawned on the part's object (no parent without a part);
// null outside the bank or when no effect object could be made.
GM_EFF_WORK* gmBossZone4SpawnEffect(gm::boss::CPart* part, int32_t index);

struct GM_BOSS_EMITTER_PARAM {
  bool relative;
  int32_t minInterval, maxInterval;
  float centre[3];
  float width, height;
  bool attach;
  float startSpeed[3];
};
struct GM_BOSS_EMITTER {
  bool active;
  gm::boss::CPart* owner;
  int32_t bankIndex;
  int32_t countdown;
  GM_BOSS_EMITTER_PARAM param;
};
void gmBossEmitterParamReset(GM_BOSS_EMITTER_PARAM* param);
void gmBossEmitterInit(GM_BOSS_EMITTER* emitter, gm::boss::CPart* owner, int32_t bankIndex);
// One frame: at the countdown's end one effect placed at random in the
// rectangle (kyRand), then a new countdown; with no effect made, nothing
// placed and the countdown restarts all the same.
void gmBossEmitterStep(GM_BOSS_EMITTER* emitter);
