// The zone 4 boss's rider (type 750, part 2): the second model, seated on
// node key 0 of the body and posed with it, with a solid of its own. At the
// defeat it breaks away and flies up out of the view.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassPart.h"

inline constexpr uint32_t kGmZ4RiderDetached = 0x2;
inline constexpr uint32_t kGmZ4RiderLaunch = 0x4;  // asked by the defeat
inline constexpr uint32_t kGmZ4RiderFlying = 0x8;

namespace gm::boss {

class CZone4Rider : public CPart {
 public:
  using Step = void (CZone4Rider::*)();
  CZone4Rider() : CPart(2) {}
  void Init() override;
  void Update() override;
  void Release() override;
  void PreDraw() override;
  void Collide() override;

  void StepWait();
  void StepLaunch();
  void StepLift();
  void StepTakeOff();
  void StepAway();

  Step step = nullptr;
  uint32_t stateFlags = 0;
  GM_OBJ_HANDLE exhaust{};
};

}  // namespace gm::boss

gm::boss::CZone4Rider* gmBossZone4Rider();
GM_OBJ_WORK* gmBossZone4RiderCreate(GM_EVT_REC* rec, float x, float y, int32_t param);
// The rider's, the missile's and the mine's release: nodes, then the list.
void gmBossZone4PartRelease(gm::boss::CPart* part);
