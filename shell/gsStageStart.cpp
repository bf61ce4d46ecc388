/*
 * Turns a stage choice into the globals, flag word and volume settings a stage starts with. A new
 * game reads its lives from the save, builds a record, fills the status bytes from the exchanged
 * progress and then applies it, in that order, because applying reads those bytes. Globals and
 * lives leave through optional hooks, while the two sound settings are written directly.
 */
#include "shell/gsStageStart.h"

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"

int32_t gsSharedProgress = 0;

namespace {

// The lives a new game starts with: the low bits of the save's state word.
constexpr uint32_t kStartLivesMask = 0x3FFu;

bool stageOpen(uint32_t mask, int stage) {
  return (mask >> stage) & 1u;
}

}  // namespace

void gsFillStageStartStatus(uint8_t status[4]) {
  const GS_SYS_HOOKS& h = gsSysHooks();
  status[0] = h.netAllSpecialClear && h.netAllSpecialClear() ? 1 : 0;
  // Without online play's progress records only stage 0 counts as open,
  // as in their start contents.
  uint32_t own = h.netOpenMask ? h.netOpenMask(0) : 1u;
  uint32_t peer = h.netOpenMask ? h.netOpenMask(1) : 1u;
  for (int stage = 1; stage <= 3; ++stage) {
    // With own mask 0b0010 and peer mask 0b0110, stage 1 is open either way, but stage 2 only when
    // progress is shared.
    bool open = gsSharedProgress ? stageOpen(own, stage) || stageOpen(peer, stage)
                                 : stageOpen(own, stage) && stageOpen(peer, stage);
    status[stage] = open ? 1 : 0;
  }
}

void gsApplyStageStart(const GS_STAGE_START& start) {
  GS_STAGE_GLOBALS g{};
  g.stageNo = static_cast<int16_t>(start.stageNo);
  // Any value from 36 up, negative ones included, means no act.
  g.actNo = static_cast<uint32_t>(start.actNo) >= static_cast<uint32_t>(kGsActNumberNone)
                ? int16_t{-1}
                : static_cast<int16_t>(start.actNo);
  g.playMode = start.playMode;
  g.playValue = start.playValue;
  g.value1 = start.value1;
  g.value2 = start.value2;
  g.onlinePlay = start.onlinePlay;

  uint32_t flags = kGsGameFlagBase;
  if (start.status[0]) flags |= kGsGameFlagAllSpecials;
  if (start.status[1]) flags |= kGsGameFlagStage1Open;
  if (start.status[2]) flags |= kGsGameFlagStage2Open;
  if (start.status[3]) flags |= kGsGameFlagStage3Open;
  if (start.onlineCoop) flags |= kGsGameFlagCoop;
  // Starting a stage shows that the stages before it are open.
  int stage = g.stageNo;
  // These bits add to the status bytes: stage 2 with all four bytes 0 and no co-op gives 0x1 |
  // 0x8000 | 0x4000 = 0xC001. The test uses the stage number already cut to 16 bits.
  if (stage == 1) {
    flags |= kGsGameFlagStage1Open;
  } else if (stage == 2) {
    flags |= kGsGameFlagStage1Open | kGsGameFlagStage2Open;
  } else if (stage >= 3 && stage <= 17) {
    flags |= kGsGameFlagStage1Open | kGsGameFlagStage2Open | kGsGameFlagStage3Open;
  }
  g.gameFlags = flags;

  bool campaign = stage >= kGsStageCampaignFirst && stage <= kGsStageCampaignLast;
  g.campaign[0] = campaign ? 2 : 0;
  g.campaign[1] = campaign ? -1 : 1;

  if (gsSysHooks().stageStartStore) gsSysHooks().stageStartStore(g);

  // The levels come from player slot 0 of the system record, whichever pad is the main one.
  uint32_t settings = gsSysRecord.save.player[0].settings;
  gsSndMusicSetting = gsUserLevelVolume(settings & kGsMusicLevelMask);
  gsSndEffectsSetting = gsUserLevelVolume((settings & kGsEffectsLevelMask) >> kGsEffectsLevelShift);
}

void gsStageStartNewGame(int32_t stage) {
  const GS_SAVE_DATA* record = gsUserRecordOfPad(gsMainPadIndex);
  // Without a record for the main pad the game still starts, with 0 lives.
  const int32_t lives = record ? static_cast<int32_t>(record->state & kStartLivesMask) : 0;
  if (gsSysHooks().startLivesStore) gsSysHooks().startLivesStore(lives);
  // Zeroing the record leaves onlinePlay and onlineCoop at 0, so a new game starts offline.
  GS_STAGE_START start{};
  start.stageNo = stage;
  start.actNo = kGsActNumberNone;
  start.playMode = 0;
  start.playValue = lives;
  start.value1 = static_cast<int16_t>(gsMainPadIndex);
  start.value2 = -1;
  gsFillStageStartStatus(start.status);
  gsApplyStageStart(start);
}
