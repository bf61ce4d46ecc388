// The zone 4 boss's mine (type 753, parts 19-23): released by the mixed
// timed-event lists just beyond the view's right edge, it glides along one
// of five routes to its lane turning through four key attitudes, then bobs
// and rocks (side 1) or settles its roll (side 0) while the scroll carries
// it out to the left.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassPart.h"

inline constexpr int32_t kGmBossZone4MineType = 753;

namespace gm::boss {

class CZone4Mine : public CPart {
 public:
  using Step = void (CZone4Mine::*)();
  explicit CZone4Mine(int32_t partId) : CPart(partId) {}
  void Init() override;
  void Update() override;
  void Release() override;

  void Setup();
  void StepTravel();
  void StepSettle();
  void TravelTurn();
  void SettleRoll();
  void SettleRock();

  Step step = nullptr;
  int32_t route = 0;
  float speed = 0.0f;
  int32_t side = -1;
  int32_t framesLeft = 0;
  float frames = 0.0f;
  float startAt[3]{};
  int32_t counter = 0;
};

}  // namespace gm::boss

GM_OBJ_WORK* gmBossZone4MineCreate(GM_EVT_REC* rec, float x, float y, int32_t param);
