/*
 * Lets the player set the music and effects volumes and puts each change in force at once. The
 * shared option screen flow drives it: Opening reads the stored levels for the gauges,
 * InputEntered applies them, and Decide turns left and right into a new value. Every change goes
 * through applyVolume, which updates the sound globals, the row's shown value and the save
 * record's settings together, so these three stay in step. The single screen instance is reached
 * through gSetting, which the open, end and preload functions share.
 */
#include "frontend/options/dmSetting.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kyScreen.h"
#include "frontend/boot/dmTitleSound.h"
#include "shell/gsSaveData.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"
#include "ui/dmPreload.h"

namespace {

const char* const kSettingLanguages[6] = {
    "DEMO/SETTING/D_SETTING_JP.KYB", "DEMO/SETTING/D_SETTING_US.KYB", "DEMO/SETTING/D_SETTING_FR.KYB",
    "DEMO/SETTING/D_SETTING_IT.KYB", "DEMO/SETTING/D_SETTING_GE.KYB", "DEMO/SETTING/D_SETTING_SP.KYB",
};

const DM_OPTION_SCREEN_DESC kSettingDesc = {.preloadSet = 4,
                                            .cursorSize = 211.0f,
                                            .cursorScroll = 1,
                                            .cursorArrow2 = -1,
                                            .cursorArrow1 = 5,
                                            .ownerGate = 1,
                                            .clearOnClose = 1};

DM_OPTION_SCREEN_GLOBALS gSetting{};

uint32_t& settingsWord() {
  return gsSysRecord.save.player[0].settings;
}

int32_t clampVolume(uint32_t v) {
  return static_cast<int32_t>(std::min<uint32_t>(v, kDmVolumeMax));
}

dmSetting* settingScreen() {
  return static_cast<dmSetting*>(gSetting.program);
}

// The value's nibble as stored: min(10v, 100) / 10.
uint32_t storedNibble(int32_t v) {
  // For 0 to 10 this gives v back (7 becomes 70, then 7); a larger v ends at 10, so the result
  // always fits its four bits.
  return static_cast<uint32_t>(std::clamp(v * 10, 0, 100) / 10);
}

float volumeOf(int32_t v) {
  return v == 0 ? 0.0f : static_cast<float>(v) / 10.0f;
}

// The screen may not exist; the volume is then applied and stored without a row to show it.
void showValue(int row, int32_t v) {
  if (dmSetting* s = settingScreen()) s->value[row] = v;
}

dmOptionScreen* settingMake() {
  return new (kDmScreenPriority) dmSetting();
}

}  // namespace

const char* dmSettingLanguageArchive(int language) {
  return dmLanguagePath(kSettingLanguages, language);
}

dmSetting::dmSetting() : dmOptionScreen(kSettingDesc) {
  dmClipSetBind(&binding.sets[0], common.Clip(26), language.Clip(26), nullptr, 0);
  dmClipSetBind(&binding.sets[1], common.Clip(27), language.Clip(27), nullptr, 1);
  // Each row owns twelve consecutive clips in both pictures: row 1, set 3 is clip 15, and the last
  // one used is 23.
  for (int r = 0; r < kDmSettingRows; ++r)
    for (int k = 0; k < kDmSettingSets; ++k)
      dmClipSetBind(&rows[r].sets[k], common.Clip(12 * r + k), language.Clip(12 * r + k), nullptr, 0);
}

const char* dmSetting::PicturePath(int i) {
  return i == 0 ? kDmSettingCommonArchive : dmSettingLanguageArchive(gsLanguage);
}

int32_t dmSetting::RowSet(int i, DM_ROW_SET which) {
  return dmOptionRowSet(i == current, which);
}

// Rows stand 140 apart around the middle, and those beside the selected one move 30 away from it.
// For h = 480 the bases are 170 and 310; with row 0 selected row 1 goes to 340, with row 1
// selected row 0 goes to 140.
float dmSettingRowY(int s, int r, float h) {
  float y = (h * 0.5f - 140.0f + 70.0f) + 140.0f * static_cast<float>(r);
  if (r < s) y -= 30.0f;
  if (r > s) y += 30.0f;
  return y;
}

// For v = 7, nodes 45 to 51 are lit, 52 to 54 dark, and the ones digit shows 7. For v = 10 the
// digits show 1 and 0. A last argument of 1 to dmClipShowNode hides the node. Node times are set
// after the advance and before the evaluate, so the pose uses them.
void dmSettingDrawGauge(DM_LAYOUT_CLIP* clip, int32_t v, float dt) {
  if (!clip || !dmClipActive(clip)) return;
  dmClipAdvance(clip, dt);
  for (int i = 0; i < 10; ++i) dmClipSetNodeTime(clip, 45 + i, i < v ? 1.0f : 0.0f);
  for (uint32_t id : {57u, 61u}) dmClipSetNodeTime(clip, id, 0.0f);
  for (uint32_t id : {56u, 60u}) {
    dmClipSetNodeTime(clip, id, static_cast<float>(v % 10));
    dmClipShowNode(clip, id, v == 0 ? 1 : 0);
  }
  for (uint32_t id : {55u, 59u}) {
    dmClipSetNodeTime(clip, id, v == 10 ? 1.0f : 0.0f);
    dmClipShowNode(clip, id, v == 10 ? 0 : 1);
  }
  dmClipEvaluate(clip);
}

void dmSetting::AdvanceRow(int i, float dt) {
  const int32_t k = rows[i].current;
  // Returning before the push keeps push and pop paired.
  if (k < 0 || k >= kDmSettingSets) return;
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  // The offset depends on the current row, so moving the cursor shifts the other row too.
  level->y += dmSettingRowY(current, i, kyScreen.virtualHeight);
  for (DM_LAYOUT_CLIP* c : rows[i].sets[k].clip) dmSettingDrawGauge(c, value[i], dt);
  dmLayoutPopMatrix();
}

void dmSetting::Opening() {
  dmSettingRead(&value[0], &value[1]);
}

// Applying the levels also writes them back, so a stored nibble of 11 to 15 becomes 10 here.
void dmSetting::InputEntered() {
  dmSettingRead(&atEntry[0], &atEntry[1]);
  dmSettingApplyMusic(atEntry[0]);
  dmSettingApplyEffect(atEntry[1]);
}

void dmSetting::Decide(DM_MENU_INPUT* owner) {
  const uint16_t repeat = dmMenuPadRepeat(owner);
  // A vertical press belongs to the row cursor and wins over a sideways one in the same frame.
  if (repeat & (gsButtonUp | gsButtonDown)) return;
  const int32_t v = value[current];
  int32_t next = v;
  if (repeat & gsButtonLeft) {
    if (v > 0) next = v - 1;
  } else if (repeat & gsButtonRight) {
    if (v < kDmVolumeMax) next = v + 1;
  } else {
    return;
  }
  // At 0 or 10 the value cannot move on, so no sound plays; applying it again changes nothing.
  if (next != v) dmTitleSoundPlay("Cursol");
  if (current == 0) dmSettingApplyMusic(next);
  else dmSettingApplyEffect(next);
}

void dmSettingRead(int32_t* music, int32_t* effects) {
  const uint32_t word = settingsWord();
  *music = clampVolume(word & kGsMusicLevelMask);
  *effects = clampVolume((word & kGsEffectsLevelMask) >> kGsEffectsLevelShift);
}

namespace {

// Row 0 the music (low nibble), row 1 the effects (high nibble).
void applyVolume(int row, int32_t v, float* volumeInForce, float* setting) {
  v = std::clamp(v, 0, kDmVolumeMax);
  // Muting silences only the volume in force. The setting keeps the real level, so it is not lost
  // while muted.
  const float volume = volumeOf(v);
  *volumeInForce = gsSndMute ? 0.0f : volume;
  *setting = volume;
  showValue(row, v);
  const int shift = row == 0 ? 0 : kGsEffectsLevelShift;
  const uint32_t mask = row == 0 ? kGsMusicLevelMask : kGsEffectsLevelMask;
  // Only this row's four bits change: effects 7 on 0x35 clears the high nibble to 0x05 and gives
  // 0x75, with music still 5.
  settingsWord() = (settingsWord() & ~mask) | (storedNibble(v) << shift);
}

}  // namespace

void dmSettingApplyMusic(int32_t v) {
  applyVolume(0, v, &gsSndMusicVolume, &gsSndMusicSetting);
}

void dmSettingApplyEffect(int32_t v) {
  applyVolume(1, v, &gsSndEffectsVolume, &gsSndEffectsSetting);
}

// --- open, close and kind 10 ----------------------------------------------------------------

void dmSettingOpen() {
  dmOptionScreenOpen(&gSetting, settingMake, dmSettingEnd);
}

int dmSettingIsClosed() {
  return dmOptionScreenIsClosed(&gSetting);
}

void dmSettingEnd() {
  dmOptionScreenEnd(&gSetting);
}

DM_OPTION_SCREEN_GLOBALS* dmSettingGlobals() {
  return &gSetting;
}

void dmSettingPreloadOps(DM_PRELOAD_KIND* kind) {
  // The globals and the maker are template arguments because the kind's lambdas capture nothing.
  dmOptionScreenPreloadOps<&gSetting, settingMake>(kind);
}
