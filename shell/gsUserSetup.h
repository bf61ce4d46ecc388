// The user set-up: the reset of the players' records with their copies and
// save enables, and the GsUserSetup object that sets a player up when one
// joins. For the main player it loads the save file into the main record; a
// file that cannot be read is replaced by a fresh record and file; a file
// that cannot be written leaves the player playing on without saving.
#pragma once

#include "shell/gmStepTask.h"

// Resets both records (gsUserReset), copies each into its copy and clears
// both save enables (start-up).
void gsUserResetAll();
// The same for player 0 (main) or 1 (sub); nothing for any other player.
void gsUserResetPlayer(int player);

// 1 when player 0 (main) has a pad index 0 to 3, his save enable set and a
// record that differs from its copy, compared word by word: a save is due.
// 0 for any other player: the one save file holds the main player's record,
// and the sub player's set-up never enables a save (written to that file,
// his record would take the main player's place).
int gsUserSaveDirty(int player);
// Takes the finished save of player 0 or 1 (aoStorage) into his copy, or
// clears his save enable when the file could not be written, so later saves
// skip him. False while the storage is still busy.
bool gsUserSaveTake(int player);

// A step task bound to the framework task "GsUserSetup" (priority 0). It
// deletes itself after its last step.
class GsUserSetup final : public gm::CStepTaskOwner {
 public:
  GsUserSetup(int pad, int player);
  ~GsUserSetup() override;

  int Pad() const { return pad_; }
  int Player() const { return player_; }

 private:
  void MainFirst();
  void SubFirst();
  void Load();
  void ResetAndSave();

  int pad_;
  int player_;
};

// The set-up object of player 0 or 1 while it exists (the newest one when
// several were made), else null.
extern GsUserSetup* gsUserSetupObject[2];

// Makes a set-up for player 0 (main) or 1 (sub) steered by pad index pad.
// Null for any other player, or when the task pool is full.
GsUserSetup* gsUserSetupCreate(int pad, int player);
