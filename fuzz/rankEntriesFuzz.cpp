// A downloaded leaderboard entry as the ranking reads it into a row: user,
// rank, score, detail count and details, and the user's name from the rest.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzSupport.h"
#include "online/ranking/aoNetRank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  uint8_t head[28] = {};
  std::memcpy(head, data, size < sizeof head ? size : sizeof head);
  PL_ONLINE_ENTRY e{};
  std::memcpy(&e.user, head, 8);
  std::memcpy(&e.globalRank, head + 8, 4);
  std::memcpy(&e.score, head + 12, 4);
  std::memcpy(&e.detailCount, head + 16, 4);
  int32_t details[2];
  std::memcpy(details, head + 20, 8);
  const std::string name = size > sizeof head ? std::string(reinterpret_cast<const char*>(data) + 28, size - 28) : "";
  AO_RANK_ROW row{};
  aoNetRankRowRead(e, details, name.c_str(), &row);
  if (row.name[kAoPersonaNameSize - 1] != 0 || (row.flag != 0 && row.flag != 2) || row.region > 3) std::abort();
  if (row.rank < -1 || row.rank != row.rankCopy) std::abort();
  return 0;
}
