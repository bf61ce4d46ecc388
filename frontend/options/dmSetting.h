// The settings screen: the music and sound-effect volumes, 0 to 10 each, in
// two rows with a ten-segment gauge. A change takes effect at once and is
// kept in the main player's save record (the low four bits of its settings
// byte the music, the high four the effects); help and options writes the
// record when it closes outside stage play. A sub-screen of help and
// options; preload kind 10, preload set 4.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/options/dmOptionScreen.h"

struct DM_PRELOAD_KIND;

inline constexpr int kDmSettingClips = 34;
inline constexpr int kDmSettingRows = 2;
inline constexpr int kDmSettingSets = 12;
inline constexpr int32_t kDmVolumeMax = 10;
inline constexpr const char* kDmSettingCommonArchive = "DEMO/SETTING/D_SETTING.KYB";
// The language picture of a language 0 to 5 (others: English).
const char* dmSettingLanguageArchive(int language);

class dmSetting final : public dmOptionScreen {
 public:
  dmSetting();

  int PictureCount() override { return 2; }
  dmPicture* Picture(int i) override { return i == 0 ? &common : &language; }
  const char* PicturePath(int i) override;
  int RowCount() override { return kDmSettingRows; }
  DM_MENU_ROW_VIEW Row(int i) override { return dmMenuRowView(&rows[i]); }
  int32_t RowSet(int i, DM_ROW_SET which) override;
  void Decide(DM_MENU_INPUT* owner) override;
  void AdvanceRow(int i, float dt) override;
  void Opening() override;
  void InputEntered() override;

  dmPictureN<kDmSettingClips> common{1};
  dmPictureN<kDmSettingClips> language{1};
  DM_MENU_ROW_N<kDmSettingSets> rows[kDmSettingRows];
  int32_t value[kDmSettingRows] = {0, 0};  // music, effects
  int32_t atEntry[kDmSettingRows] = {0, 0};
};

// Where row r stands while row s is selected, for a 4:3 screen height h.
float dmSettingRowY(int s, int r, float h);
// The two volume values of the main player's settings byte, each clamped to
// 0..10 (a byte written elsewhere may hold 11 to 15).
void dmSettingRead(int32_t* music, int32_t* effects);
// Applies a value 0 to 10: the category volume (0 while muted) and the
// setting become v / 10, the row shows v and the byte's nibble becomes
// min(10v, 100) / 10.
void dmSettingApplyMusic(int32_t v);
void dmSettingApplyEffect(int32_t v);
// One gauge clip showing v (dt frames on): segments 45 to 54 lit below v,
// the ones digit (56, 60) v mod 10 and hidden at 0, the tens digit (55, 59)
// only at 10.
void dmSettingDrawGauge(DM_LAYOUT_CLIP* clip, int32_t v, float dt);

void dmSettingOpen();
int dmSettingIsClosed();
void dmSettingEnd();
// The screen's globals (help and options' force close ends the visit).
DM_OPTION_SCREEN_GLOBALS* dmSettingGlobals();
// Preload kind 10.
void dmSettingPreloadOps(DM_PRELOAD_KIND* kind);
