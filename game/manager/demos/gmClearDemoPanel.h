// The panels of the act-clear result screen that the screen runs itself:
// the two headings, the score tally and the time-attack result, each built
// from its own row table.
#pragma once
#include <cstdint>

#include "game/manager/screens/gmResultLayoutPanel.h"

namespace gm::clear_demo {

// The two heading panels.
class CTitlePanel final : public CElement {
 public:
  CTitlePanel() : CElement(6) {}
  void StPlay();

 protected:
  void OnBuild() override;
  void OnSettled() override;
  void UpdateLayouts() override;
};

class CSpecialTitlePanel final : public CElement {
 public:
  CSpecialTitlePanel() : CElement(21) {}
  void StPlay();

 protected:
  void OnBuild() override;
  void OnSettled() override;
};

// The score tally (play mode 0).
class CTallyPanel final : public CElement {
 public:
  CTallyPanel() : CElement(27) {}

  int32_t TimeBonus() const { return timeBonus_; }
  int32_t RingBonus() const { return ringBonus_; }
  int32_t Score() const { return score_; }
  uint32_t ShownTime() const { return shownTime_; }
  uint32_t ShownRing() const { return shownRing_; }
  uint32_t ShownTotal() const { return shownTotal_; }
  uint32_t Step() const { return step_; }

  void StReveal();
  void StWait();
  void StCount();
  void StLife();
  void StEnd();

 protected:
  void OnBuild() override;
  void OnSettled() override;

 private:
  void ShowAll();
  void EnterLife();

  int32_t timeBonus_ = 0, ringBonus_ = 0, score_ = 0;
  uint32_t shownTime_ = 0, shownRing_ = 0, shownTotal_ = 0, step_ = 0;
};

// The time-attack result (play mode 1).
class CTimeAttackPanel final : public CElement {
 public:
  static constexpr uint32_t kNewRecord = 0x20;

  CTimeAttackPanel() : CElement(4) {}
  int32_t Time() const { return time_; }

  void StClip();
  void StRecord();

 protected:
  void OnBuild() override;
  void OnSettled() override;
  void UpdateLayouts() override;

 private:
  int32_t time_ = 0;
};

}  // namespace gm::clear_demo
