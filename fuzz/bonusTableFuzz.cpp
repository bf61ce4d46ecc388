// The result screen's bonus table as the tally takes it: the table read from
// an entry's bytes, then every stage's time and ring bonus computed from it;
// a read that succeeds must read the same rows again, and every bonus must
// lie within 0..1000000.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "game/manager/screens/gmResultRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzRegionCopy block(data, size);
  GM_BONUS_TABLE a{}, b{};
  if (!gmBonusTableRead(block.data(), block.size(), &a)) return 0;
  if (!gmBonusTableRead(block.data(), block.size(), &b) || std::memcmp(&a, &b, sizeof a) != 0) std::abort();
  for (int32_t stage = 0; stage <= 24; ++stage) {
    for (int32_t time : {0, 1, 3599, 35999}) {
      const int32_t bonus = gmResultTimeBonus(time, &a, stage);
      if (bonus < 0 || bonus > kGmBonusMax) std::abort();
    }
    for (int32_t rings : {0, 1, 999}) {
      const int32_t bonus = gmResultRingBonus(rings, &a, stage);
      if (bonus < 0 || bonus > kGmBonusMax) std::abort();
    }
  }
  return 0;
}
