// The game-main service's command table. A command is a plain function of
// the service and its argument words; each group of commands lives in a file
// of its own (gmScriptCmd*.cpp, declared in its own header) and adds its rows
// to the one list in gmScriptCmdTable.cpp.
#pragma once
#include <cstdint>

#include "script/engine/erVm.h"

namespace gm::script {

class CServiceGameMain;

// Reads its argument words (word 0 is the first argument and the result
// slot) and answers as a native call does.
using GM_SCRIPT_CMD = ER_VM_RESULT (*)(CServiceGameMain& service, ER_VM_ARGS& args);

struct GM_SCRIPT_CMD_ROW {
  uint16_t slot;  // the low 16 bits of the id 0xEF00xxxx
  GM_SCRIPT_CMD command;
};

// The rows of every filled command number, in ascending order.
struct GM_SCRIPT_CMD_ROWS {
  const GM_SCRIPT_CMD_ROW* rows;
  uint32_t count;
};
GM_SCRIPT_CMD_ROWS gmScriptCmdRows();

// The command of a number; null for an empty number or one past the table.
GM_SCRIPT_CMD gmScriptCmdAt(uint32_t slot);

// Sets or clears bits of a flag word, as most on/off commands do.
inline void gmScriptSetBits(uint32_t& word, uint32_t bits, bool on) { word = on ? word | bits : word & ~bits; }

}  // namespace gm::script
