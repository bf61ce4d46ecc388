#include "platform/online/plOnlineCatalog.h"

#include "platform/online/plOnlineTypes.h"

namespace {

// Boards 0 to 215 are the stages' boards (three per value kind, times and
// scores alternating every three); 216 to 243 the special stages' (times and
// scores alternating). Times are frames (16 bits), scores up to a billion.
constexpr int kCatalogBoards = 244;
constexpr int kCatalogStageBoards = 216;
constexpr int32_t kCatalogTimeMax = 0xFFFF;
constexpr int32_t kCatalogScoreMax = 1000000000;

}  // namespace

PL_ONLINE_BOARD_RULE plOnlineBoardRule(int sort) {
  if (sort == kPlSortDescending) return PL_ONLINE_BOARD_RULE{kPlSortDescending, kPlDisplayNumeric, 0, kCatalogScoreMax};
  return PL_ONLINE_BOARD_RULE{kPlSortAscending, kPlDisplaySeconds, 0, kCatalogTimeMax};
}

bool plOnlineGameBoard(const std::string& name, PL_ONLINE_BOARD_RULE* out) {
  if (name.empty() || name.size() > 3 || (name.size() > 1 && name[0] == '0')) return false;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n >= kCatalogBoards) return false;
  const bool score = n < kCatalogStageBoards ? (n / 3) % 2 == 1 : n % 2 == 1;
  *out = plOnlineBoardRule(score ? kPlSortDescending : kPlSortAscending);
  return true;
}

bool plOnlineGameAchievement(const std::string& name) {
  if (name.size() != 14 || name.compare(0, 12, "Achievements") != 0) return false;
  const int n = (name[12] - '0') * 10 + (name[13] - '0');
  return name[12] >= '0' && name[12] <= '9' && name[13] >= '0' && name[13] <= '9' && n >= 1 && n <= 12;
}
