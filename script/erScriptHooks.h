// What cut-scene scripting needs of the subsystems above it: online play's
// session state and the front end's staff roll. Those subsystems fill their
// slots of one table at start-up and the program installs it with
// erScriptSetHooks. A null slot does nothing or answers 0, so scripting runs
// on its own in tests.
#pragma once
#include <cstdint>

struct ER_SCRIPT_HOOKS {
  // --- online play ---
  // aoSessionInGame: a session exists and is in its in-game state. Null: 0.
  int (*sessionInGame)();

  // --- the front end's staff roll ---
  // dmStaffRollPreload: starts loading the roll's files. Null: nothing.
  void (*staffRollPreload)();
  // dmStaffRollIsLoaded: 1 once they are loaded. Null: the commands take
  // it as loaded (one debug line).
  int (*staffRollIsLoaded)();
  // dmStaffRollCreate: starts the roll's program. Null: nothing.
  void (*staffRollCreate)();
  // dmStaffRollMenuGone: 1 once the roll's program has gone. Null: taken
  // as gone (one debug line).
  int (*staffRollMenuGone)();
  // dmStaffRollResetStage: sends a running roll to its end. Null: nothing.
  void (*staffRollResetStage)();
};

// Copies the table (all null before the first call).
void erScriptSetHooks(const ER_SCRIPT_HOOKS& hooks);
const ER_SCRIPT_HOOKS& erScriptHooks();
