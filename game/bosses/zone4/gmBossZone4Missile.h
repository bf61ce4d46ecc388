// The zone 4 boss's missiles (type 754): volley missiles (creation flag 0,
// parts 24-55) come in from beyond the right edge, warn, turn and sink to
// the middle and fly out left; their solid slides along them to the
// tornado's height so that it and its riders meet them. Drifters (flag 1,
// parts 56-63) are scenery drifting left with the scroll. Also the volley
// table (boss data entry 6): a weight, then up to 8 items {code, delay,
// speed} where a negative code ends the row.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassPart.h"

inline constexpr int32_t kGmBossZone4MissileType = 754;
inline constexpr int32_t kGmBossZone4VolleyItems = 8;
inline constexpr uint32_t kGmZ4MissileWarned = 0x1;
inline constexpr int32_t kGmZ4EventExplode = 4;

struct GM_BOSS_VOLLEY_ITEM {
  int32_t side;  // 0 above the middle, 1 below
  int32_t kind;  // 1: the second model, never colliding
  int32_t delay;
  float speed;
};

namespace gm::boss {

class CZone4Body;

class CZone4Missile : public CPart {
 public:
  using Step = void (CZone4Missile::*)();
  explicit CZone4Missile(int32_t partId) : CPart(partId) {}
  void Init() override;
  void Update() override;
  void Release() override;
  void OnEvent(int32_t id) override;

  void StepApproach();
  void StepTurn();
  void StepLeave();
  void StepDrift();
  bool TurnStep();
  void Explode();
  void PlaceSolid();

  Step step = nullptr;
  uint32_t flags = 0;
  int32_t mode = 0;
  int32_t side = 0;
  int32_t kind = 0;
  float xOffset = 0.0f;
  int32_t delay = 0;
  float speed = 0.0f;
  float start[4]{};
  int32_t variant = 0;
  QX_QUATERNION base{0, 0, 0, 1};
  QX_QUATERNION spinStep{0, 0, 0, 1};
  QX_QUATERNION spin{0, 0, 0, 1};
  QX_QUATERNION heading{0, 0, 0, 1};
  int32_t countdown = 0;
  GM_OBJ_HANDLE tornado{};
  struct {
    QX_QUATERNION from, to;
    float startY, targetY;
    int32_t frames, framesLeft, straight;
  } turn{};
  GM_OBJ_HANDLE trail{};
};

}  // namespace gm::boss

GM_OBJ_WORK* gmBossZone4MissileCreate(GM_EVT_REC* rec, float x, float y, int32_t flag);
// The volley placement: at the arrival point (128 left of the view's right
// edge) exactly when the countdown ends.
void gmBossZone4MissilePlace(gm::boss::CZone4Missile* missile);
void gmBossZone4MissileApproachStart(gm::boss::CZone4Missile* missile);

int32_t gmBossZone4PickVolley();
int32_t gmBossZone4VolleyLength(int32_t row);
// Item `item` of row `row`; zeros (and false) outside the row's items.
bool gmBossZone4VolleyItem(GM_BOSS_VOLLEY_ITEM* out, int32_t row, int32_t item);
// Event 4 to every volley missile (ids 24 to 55).
void gmBossZone4DetonateMissiles();
// One volley's missiles spawned: each waits for the previous volley's items
// (their delays + 30 each) and the extra delay; the body's cursor is left on
// the volley's last item. previous -1: none.
void gmBossZone4SpawnVolley(int32_t previous, gm::boss::CZone4Body* body, int32_t volley, int32_t extraDelay);
