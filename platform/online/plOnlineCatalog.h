// What the lobby service knows of the game it serves: its leaderboards and
// achievements. A board is named by the decimal text of its number 0 to 243
// (no sign, no leading zero); each number has one order, display and range
// of values, so that no caller can fix another order. The twelve
// achievements are "Achievements01" to "Achievements12".
#pragma once
#include <cstdint>
#include <string>

struct PL_ONLINE_BOARD_RULE {
  int sort = 0;     // kPlSort*
  int display = 0;  // kPlDisplay*
  int32_t lowest = 0;
  int32_t highest = 0;
};

// The rule of a board name; false when the game has no such board.
bool plOnlineGameBoard(const std::string& name, PL_ONLINE_BOARD_RULE* out);
// The rule of a board's order (the values a board of that order takes).
PL_ONLINE_BOARD_RULE plOnlineBoardRule(int sort);
bool plOnlineGameAchievement(const std::string& name);
