// The vote tests' fake of what the result screens' continue vote asks of
// online play: the session's result exchange as an in-process pair of net
// queries (a host side and a guest side whose values reach each other at
// once).
#pragma once
#include <cstdint>

#include "game/manager/screens/gmResultServices.h"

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

// The pair the vote tests install in place of the lockstep's own query.
extern gm::CResultNetPair gmResultNetPair;
