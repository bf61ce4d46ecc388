#include "shell/gsUserSetup.h"

#include <cstring>

#include "framework/kyPad.h"
#include "platform/plCallLog.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"

GsUserSetup* gsUserSetupObject[2] = {};

namespace {

GS_SAVE_DATA& recordOf(int player) {
  return gsSysRecord.save.player[player];
}

GS_SAVE_DATA& copyOf(int player) {
  return player == 0 ? gsSysRecord.save.mainCopy : gsSysRecord.save.subCopy;
}

void setSaveEnable(int player, bool on) {
  if (player == 0) {
    gsSysRecord.save.mainSaveEnable = on ? 1 : 0;
  } else {
    gsSysRecord.save.subSaveEnable = on ? 1 : 0;
  }
}

}  // namespace

void gsUserResetAll() {
  // Start-up and system initialisation reach the records here; the order
  // tests watch for this line.
  plCallLog("gsUserResetAll");
  gsUserResetPlayer(0);
  gsUserResetPlayer(1);
}

void gsUserResetPlayer(int player) {
  if (player != 0 && player != 1) return;
  gsUserReset(&recordOf(player));
  copyOf(player) = recordOf(player);
  setSaveEnable(player, false);
}

int gsUserSaveDirty(int player) {
  if (player != 0) return 0;
  const GS_SYS_SAVE& s = gsSysRecord.save;
  if (gsMainPadIndex < 0 || gsMainPadIndex > 3 || !s.mainSaveEnable) return 0;
  return std::memcmp(&s.player[0], &s.mainCopy, sizeof(GS_SAVE_DATA)) != 0 ? 1 : 0;
}

bool gsUserSaveTake(int player) {
  if (aoStorage::Operation() != kAoStorageIdle) return false;
  const int32_t error = aoStorage::Error();
  aoStorage::ClearError();
  if (aoStorage::Written()) {
    // The record as the save took it: changes made meanwhile stay unsaved.
    copyOf(player) = aoStorage::SavedRecord();
  } else if (error == kAoStorageWriteFailed) {
    setSaveEnable(player, false);
  }
  return true;
}

// --- GsUserSetup --------------------------------------------------------------

GsUserSetup::GsUserSetup(int pad, int player) : pad_(pad), player_(player) {
  if (player == 0) {
    SetStep(&GsUserSetup::MainFirst);
  } else {
    SetStep(&GsUserSetup::SubFirst);
  }
}

GsUserSetup::~GsUserSetup() {
  if (gsUserSetupObject[player_] == this) gsUserSetupObject[player_] = nullptr;
}

void GsUserSetup::MainFirst() {
  if (FramesBefore() != 0) return;
  gsSubPadIndex = -1;
  gsUserResetAll();
  gsMainPadIndex = pad_;
  if (pad_ >= 0 && pad_ < 4) {
    SetStep(&GsUserSetup::Load);
  } else {
    StepEnd();
  }
}

void GsUserSetup::SubFirst() {
  if (FramesBefore() != 0) return;
  gsUserResetPlayer(1);
  gsSubPadIndex = pad_;
  StepEnd();
}

void GsUserSetup::Load() {
  if (FramesBefore() == 0) {
    aoStorage::ClearError();
    // A storage busy with another operation has not looked at the file:
    // try again next frame rather than take the save for unreadable and
    // write a fresh record over it.
    if (!aoStorage::Load(&recordOf(player_), pad_)) SetStep(&GsUserSetup::Load);
    return;
  }
  if (aoStorage::Operation() != kAoStorageIdle) return;
  if (aoStorage::ReadDone()) {
    copyOf(player_) = recordOf(player_);
    setSaveEnable(player_, true);
    gsUserLoadOptions();
    StepEnd();
  } else if (aoStorage::Error() == kAoStorageWriteFailed) {
    setSaveEnable(player_, false);
    gsUserLoadOptions();
    StepEnd();
  } else {
    SetStep(&GsUserSetup::ResetAndSave);
  }
}

void GsUserSetup::ResetAndSave() {
  if (FramesBefore() == 0) {
    gsUserResetPlayer(player_);
    aoStorage::ClearError();
    if (aoStorage::Save(&recordOf(player_), pad_)) return;
    // Refused: the written flag and the storage's state belong to another
    // operation, so they say nothing about this one.
  } else {
    if (aoStorage::Operation() != kAoStorageIdle) return;
    if (aoStorage::Written()) {
      copyOf(player_) = aoStorage::SavedRecord();
      setSaveEnable(player_, true);
      gsUserLoadOptions();
      StepEnd();
      return;
    }
    if (aoStorage::Error() == kAoStorageWriteFailed) {
      // The file cannot be written: the player plays on without saving.
      setSaveEnable(player_, false);
      gsUserLoadOptions();
      StepEnd();
      return;
    }
  }
  // Any other failure (busy): the player is not set up.
  if (player_ == 1) {
    gsSubPadIndex = -1;
  } else {
    gsMainPadIndex = -1;
    gsSubPadIndex = -1;
    gsUserResetPlayer(0);
  }
  gsUserResetPlayer(1);
  StepEnd();
}

GsUserSetup* gsUserSetupCreate(int pad, int player) {
  if (player != 0 && player != 1) return nullptr;
  auto* setup = new GsUserSetup(pad, player);
  if (!setup->Bind("GsUserSetup", 0)) {
    delete setup;
    return nullptr;
  }
  gsUserSetupObject[player] = setup;
  return setup;
}
