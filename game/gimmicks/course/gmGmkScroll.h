// Auto-scroll sections: stretches in which the screen scrolls right by itself.
// Type 591 is the controller (resets the scroll state, starts the scroll once
// a section is current, the zoom has settled and a player has reached it, and
// hands the game camera over to the scroll camera); type 588 marks a section
// (number, width in 64-unit steps, left end at the marker). A section runs
// endlessly: past its right end the scroll jumps back by the width less the
// view, and the pending shift tells the boss and race code to move the world
// back with gmGmkScrollShiftWorld.
//
// GM_GMK_SCROLL is the shared scroll state: the boss and race code set the
// speeds and the request flags and read the shifts directly.
#pragma once
#include <cstdint>

struct GM_CAMERA;
struct GM_EVT_REC;
struct GM_OBJ_WORK;
struct GM_EFF_INST;

inline constexpr int32_t kGmGmkScrollCtrlType = 591;
inline constexpr int32_t kGmGmkScrollSectionType = 588;

// flags
inline constexpr uint32_t kGmGmkScrollCamera = 0x1;     // scroll camera running (start values taken)
inline constexpr uint32_t kGmGmkScrollRunning = 0x2;    // section scrolling
inline constexpr uint32_t kGmGmkScrollGiveBack = 0x4;   // request: give the camera back
inline constexpr uint32_t kGmGmkScrollEndReq = 0x8;     // request: end the section

struct GM_GMK_SCROLL {
  uint32_t flags;
  float viewWidth;   // 383 x the base zoom
  float viewHeight;  // 215 x the base zoom
  float camWidth;    // width for the camera bounds (the game camera's view on stages 7 and 16 without widescreen)
  float camHeight;
  float startZoom;
  float shift64;     // the pending shift cut toward zero to a multiple of 64
  float shift;       // negative amount the world moves back this frame, else 0
  float step;        // this frame's advance
  float camOffset;   // camera x minus scroll x after the keep-in-view correction
  float x;           // scroll position (the camera's x)
  float minSpeed, maxSpeed;
  float accel;
  float speed;
};

// The current section: number -1 for none.
struct GM_GMK_SCROLL_SECTION {
  int32_t number;
  float left;
  float width;
};

extern GM_GMK_SCROLL gmGmkScroll;
extern GM_GMK_SCROLL_SECTION gmGmkScrollSection;
// World shifts since the section started.
extern int32_t gmGmkScrollShiftCount;

GM_OBJ_WORK* gmGmkScrollCtrlCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkScrollSectionCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkScrollSectionWait(GM_OBJ_WORK* obj);
void gmGmkScrollWaitStart(GM_OBJ_WORK* obj);
void gmGmkScrollRun(GM_OBJ_WORK* obj);
void gmGmkScrollStart();
void gmGmkScrollCheckStop(GM_OBJ_WORK* obj);
void gmGmkScrollEnd();
void gmGmkScrollCamera(GM_CAMERA* camera);
void gmGmkScrollKeepInView(GM_OBJ_WORK* p, GM_OBJ_WORK* o, GM_CAMERA* camera);

// The current section's left and right end; 0 when there is none.
float gmGmkScrollLeftEdge();
float gmGmkScrollRightEdge();

// Moves the world back by the pending shift when it is negative (nothing
// otherwise): view origin, camera bounds, trails, effect objects and their
// world-space particles, both players, the rings and the placement view.
// Enemies, gimmicks and the block map are the caller's to move.
void gmGmkScrollShiftWorld();
// Moves the live particles of a world-space effect instance by (dx, dy)
// (game axes: y grows downward).
void gmGmkScrollShiftParticles(GM_EFF_INST* inst, float dx, float dy = 0.0f);
// The flag word and pending shift, as the partner controller asks them.
void gmGmkScrollQuery(uint32_t* flags, float* shift);
