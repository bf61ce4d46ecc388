#include "script/game/gmScriptCmdTable.h"

#include <array>
#include <iterator>

#include "script/game/gmScriptServiceGameMain.h"

namespace gm::script {

namespace {

// One row per filled command number, grouped by the number's high digits.
// slot    command
const GM_SCRIPT_CMD_ROW kRows[] = {
    // 0x000-0x02F game state and camera
    // 0x030-0x03F script far scenery
    // 0x040-0x04F stage switches and gimmick flags
    // 0x050-0x06F player control
    // 0x070-0x08F player effects
    // 0x090-0x0CF event objects, files, particles and lights
    // 0x0D0-0x0EF the tornado object
    // 0x0F0-0x12F script and system, environment, staff roll, messages
    {0xFFFF, nullptr},  // end marker; never a command number
};

using Slots = std::array<GM_SCRIPT_CMD, kServiceGameMainCommands>;

Slots buildSlots() {
  Slots slots{};
  for (const GM_SCRIPT_CMD_ROW& row : kRows) {
    if (row.slot < slots.size()) slots[row.slot] = row.command;
  }
  return slots;
}

}  // namespace

GM_SCRIPT_CMD_ROWS gmScriptCmdRows() { return {kRows, static_cast<uint32_t>(std::size(kRows)) - 1}; }

GM_SCRIPT_CMD gmScriptCmdAt(uint32_t slot) {
  static const Slots slots = buildSlots();
  return slot < slots.size() ? slots[slot] : nullptr;
}

}  // namespace gm::script
