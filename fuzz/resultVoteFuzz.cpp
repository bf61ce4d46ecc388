// A continue-vote value from the peer as the vote's host and guest take it:
// decoded, its stage kept inside the stages or read as none, and the merged
// next stage (with the host's own pick taken from the input too) always a
// stage or none.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "game/manager/screens/gmResultChoice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  GM_VOTE_VALUE v{};
  const bool ok = gmResultVoteDecode(block.data(), block.size(), &v);
  if (ok != (size >= 8)) std::abort();
  if (v.declined > 1 || (v.stage != 36 && (v.stage < 0 || v.stage > 24))) std::abort();
  GM_VOTE_VALUE own{};
  gmResultVoteDecode(size >= 16 ? block.data() + 8 : nullptr, size >= 16 ? 8 : 0, &own);
  const int32_t next = gmResultNextStagePick(v.stage, own.stage);
  if (next != 36 && (next < 0 || next > 24)) std::abort();
  return 0;
}
