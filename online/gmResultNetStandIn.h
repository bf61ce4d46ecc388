// Stand-ins for what the result screens' continue vote asks of online play:
// the session's result exchange as an in-process pair of net queries (a host
// side and a guest side whose values reach each other at once), the stage
// selection window with a result a test scripts. The pair stays as the vote
// tests' fake; the window is replaced when the selection window is built.
#pragma once
#include <cstdint>

#include "game/manager/gmResultServices.h"

struct GM_GAME_HOOKS;

namespace gm {

// One session's result exchange. Each side keeps its own view of the two
// values (the guest's and the host's final one); a value set on one side
// arrives in both views at once. A side's reset clears its own view.
class CResultNetPair {
 public:
  class CSide final : public CResultNetQuery {
   public:
    bool SessionLost() override { return pair_->lost; }
    bool IsHost() override { return host_; }
    void NextStep() override {}
    bool PeersAtStep() override { return true; }
    bool StartValuesReady() override { return pair_->startReady; }
    void ResetResultValues() override;
    void SetGuestValue(const uint8_t value[8]) override;
    bool GuestValuePresent() override { return guestSet; }
    const uint8_t* GuestValue() override { return guestSet ? guest : nullptr; }
    void SetFinalValue(const uint8_t value[8]) override;
    bool FinalExchangeComplete() override { return finalSet; }
    const uint8_t* FinalValue() override { return finalSet ? final : nullptr; }
    bool AnyDeclined() override;

    uint8_t guest[8] = {};
    uint8_t final[8] = {};
    bool guestSet = false;
    bool finalSet = false;
    int32_t resets = 0;

   private:
    friend class CResultNetPair;
    CResultNetPair* pair_ = nullptr;
    bool host_ = false;
  };

  CResultNetPair();
  CSide& Host() { return host_; }
  CSide& Guest() { return guest_; }
  CSide& Side(bool host) { return host ? host_ : guest_; }

  bool lost = false;        // slot 0 on both sides
  bool startReady = true;   // slot 4 on both sides

 private:
  CSide host_;
  CSide guest_;
};

}  // namespace gm

// The session's pair; aoResultGameHooksFill's query slot answers with the
// side of this peer (the lockstep's host flag) while the stage lockstep
// exists. The vote tests install it in place of the lockstep's own query.
extern gm::CResultNetPair gmResultNetPair;

// The stage selection window: opens, and when its script says so closes
// itself with the scripted stage or the cancel word.
struct DM_SEL_WIN_SCRIPT {
  int32_t frames;    // frames after the open until it closes itself; -1 never
  int32_t stage;     // the stage it returns (36 none)
  int32_t cancel;    // the cancel word it returns
};
extern DM_SEL_WIN_SCRIPT dmSelWinScript;

class dmSelWin final : public gm::CResultSelWin {
 public:
  void Open(const GM_SEL_WIN_SETTINGS& settings) override;
  void Update() override;
  void Release() override;
  bool IsReleased() const override { return !open_; }
  int32_t Selected() const override { return selected_; }
  int32_t Cancelled() const override { return cancelled_; }
  const GM_SEL_WIN_SETTINGS& Settings() const { return settings_; }

 private:
  GM_SEL_WIN_SETTINGS settings_{};
  bool open_ = false;
  int32_t frames_ = 0;
  int32_t selected_ = 36;
  int32_t cancelled_ = 0;
};

// Fills the vote's slots of the game manager's hooks with the pair and the
// scripted window.
void aoResultGameHooksFill(GM_GAME_HOOKS* hooks);
