// The stage's 64 shared switches and the two objects that exist only to
// drive them: the push switch (type 248), a button a player holds down by
// standing on it, and the switch trigger area (type 498), which turns its
// switch on when an object crosses its centre from one side.
//
// Every reader and writer goes through gmGmkSwitchRead / gmGmkSwitchAt: a
// number outside 0..63 reads as an off switch and writes to it are dropped,
// so a placement byte or a script argument can never reach past the table.
#pragma once
#include <cstdint>

struct GM_EVT_REC;
struct GM_OBJ_WORK;
struct GM_HIT_BOX;

inline constexpr int32_t kGmGmkSwitchCount = 64;
// A level routine turns its switch on at this level or more.
inline constexpr float kGmGmkSwitchOnLevel = 16.0f;

struct GM_GMK_SWITCH {
  uint32_t on;          // 1 on, 0 off
  float level;          // level routines' contributions; a push switch keeps its hold time left here
  uint32_t analogFlag;  // 1 while an analog driver writes the analog value
  float analog;         // 0.0 .. 1.0
  float level2;         // second contribution counter (lamps light at 16 or more)
  uint32_t resetRequest;
};

extern GM_GMK_SWITCH gmGmkSwitchTable[kGmGmkSwitchCount];

// The record of switch n; null outside 0..63 (writes are then dropped).
GM_GMK_SWITCH* gmGmkSwitchAt(int32_t n);
// The record of switch n for reading; a zeroed record outside 0..63.
const GM_GMK_SWITCH& gmGmkSwitchRead(int32_t n);
// 1 while switch n is on, 0 when off or outside the table.
int gmGmkSwitchIsOn(int32_t n);
// Zeroes all 64 records (the stage set-ups do it).
void gmGmkSwitchTableClear();

// level += levelAmount, level2 += secondAmount; on at a level of 16 or more
// (never turned off here).
void gmGmkSwitchAdd(int32_t n, uint16_t secondAmount, uint16_t levelAmount);
// level -= levelAmount (not below 0), off when it is then below 16;
// level2 -= secondAmount (not below 0).
void gmGmkSwitchSub(int32_t n, uint16_t secondAmount, uint16_t levelAmount);
// The script's switch call: on adds 16 and 16, off takes them away; numbers
// outside 0..63 are ignored. Always reports success (1).
int32_t gmGmkSwitchScriptSet(int32_t n, int32_t on);

inline constexpr uint16_t kGmGmkSwitchType = 248;

// Type 248.
GM_OBJ_WORK* gmGmkSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSwitchPress(GM_OBJ_WORK* obj, int withFeedback);
void gmGmkSwitchRelease(GM_OBJ_WORK* obj);
void gmGmkSwitchUpMain(GM_OBJ_WORK* obj);
void gmGmkSwitchDownMain(GM_OBJ_WORK* obj);
void gmGmkSwitchDraw(GM_OBJ_WORK* obj);
// The push switch's button height (press offset: -14 up, -10 down), its
// switch number and hold time.
int32_t gmGmkSwitchPressOffset(const GM_OBJ_WORK* obj);
int32_t gmGmkSwitchNumber(const GM_OBJ_WORK* obj);
float gmGmkSwitchHoldTime(const GM_OBJ_WORK* obj);

inline constexpr uint16_t kGmGmkSwitchAreaType = 498;

// Type 498.
GM_OBJ_WORK* gmGmkSwitchAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSwitchAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// 1 when obj lies strictly on side d (0 above, 1 right, 2 below, 3 left) of
// the area's centre; 0 for any other d.
int gmGmkSwitchAreaSide(const GM_OBJ_WORK* obj, int32_t d, const GM_OBJ_WORK* area);
void gmGmkSwitchAreaMain(GM_OBJ_WORK* obj);
void gmGmkSwitchAreaEnd(GM_OBJ_WORK* obj);
