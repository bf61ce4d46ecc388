// The game-main command table: one row per number, in order, inside the
// table, and every row reachable through the service's lookup.
#include <gtest/gtest.h>

#include "script/game/gmScriptCmdTable.h"
#include "script/game/gmScriptServiceGameMain.h"

namespace {

using namespace gm::script;

TEST(ScriptCmdTableTest, RowsAreAscendingUniqueAndInsideTheTable) {
  const GM_SCRIPT_CMD_ROWS rows = gmScriptCmdRows();
  int32_t last = -1;
  for (uint32_t i = 0; i < rows.count; ++i) {
    const GM_SCRIPT_CMD_ROW& row = rows.rows[i];
    EXPECT_GT(static_cast<int32_t>(row.slot), last) << "row " << i << " out of order or named twice";
    EXPECT_LT(row.slot, kServiceGameMainCommands) << "row " << i;
    EXPECT_NE(row.command, nullptr) << std::hex << row.slot;
    EXPECT_EQ(gmScriptCmdAt(row.slot), row.command) << std::hex << row.slot;
    last = row.slot;
  }
  // Every command the game-main service answers.
  EXPECT_EQ(rows.count, 167u);
  EXPECT_EQ(gmScriptCmdAt(kServiceGameMainCommands), nullptr);
  EXPECT_EQ(gmScriptCmdAt(0xFFFF), nullptr);
}

}  // namespace
