/*
 * A value set through either side lands in both views at once. Each view keeps the first one until
 * its own reset, so after one side resets, a new value reaches that side alone.
 */
#include "tests/online/gmResultNetPair.h"

#include <cstring>

gm::CResultNetPair gmResultNetPair;

namespace gm {

CResultNetPair::CResultNetPair() {
  host_.pair_ = guest_.pair_ = this;
  host_.host_ = true;
}

void CResultNetPair::CSide::ResetResultValues() {
  guestSet = finalSet = false;
  ++resets;
}

void CResultNetPair::CSide::SetGuestValue(const uint8_t value[8]) {
  for (CSide* s : {&pair_->host_, &pair_->guest_}) {
    if (s->guestSet) continue;  // once
    std::memcpy(s->guest, value, 8);
    s->guestSet = true;
  }
}

void CResultNetPair::CSide::SetFinalValue(const uint8_t value[8]) {
  for (CSide* s : {&pair_->host_, &pair_->guest_}) {
    if (s->finalSet) continue;  // once
    std::memcpy(s->final, value, 8);
    s->finalSet = true;
  }
}

// The flags are tested first because a reset leaves the old bytes in place.
bool CResultNetPair::CSide::AnyDeclined() {
  return (guestSet && guest[0]) || (finalSet && final[0]);
}

}  // namespace gm
