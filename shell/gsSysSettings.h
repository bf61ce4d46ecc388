// The system settings: button masks, region, message language and button
// layout. System initialisation sets them once; the whole game reads them.
#pragma once
#include <cstdint>

// Pad bits (pressed, held, ...) of the buttons menus test.
extern uint16_t gsButtonDecide;  // 0x1000, button A
extern uint16_t gsButtonCancel;  // 0x2000, button B
extern uint16_t gsButtonUp;      // 0x0001
extern uint16_t gsButtonDown;    // 0x0002
extern uint16_t gsButtonLeft;    // 0x0004
extern uint16_t gsButtonRight;   // 0x0008

// The region: 1 while the defaults are set, 2 once the user configuration
// has been read (or failed to be read). The first scene leaves by it.
extern int32_t gsRegion;

// Message language, the index of the message files' suffixes.
enum : int32_t {
  kGsLangJapanese = 0,
  kGsLangEnglish = 1,
  kGsLangFrench = 2,
  kGsLangItalian = 3,
  kGsLangGerman = 4,
  kGsLangSpanish = 5,
};
extern int32_t gsLanguage;

// 1: the decide role is on button A; 0 would put it on B.
extern int32_t gsButtonLayout;

// When set, the region-1 boot path does not choose the notice screen.
extern int32_t gsNoticeSkip;

// The language of the configuration's "Language" value (0 English, 1 German,
// 2 Spanish, 3 French, 4 Italian, 5 Japanese); English for any other value
// and when the value is missing (present false).
int32_t gsLanguageFromConfig(int32_t value, bool present);

// Button masks, region 1, English, button layout 1, then gsLanguageLoad,
// then the masks and the layout once more.
void gsSysDefaults();
