// The player's screen-space effects: afterimage trails that follow a player
// and short streak bursts, with the two tasks that age and draw them each
// frame ("GM_PLY_EF_TRAIL": trail group 1; "GM_PLY_POSTEF": the streaks and
// trail group 2 on the layer after the stage, and the screen tint of stages
// 34 and 42).
#pragma once
#include <cstdint>

struct GM_PLY_WORK;
struct GS_TASK_HEAD;
struct KY_STREAK_DESC;
struct QX_TEXLIST;
struct KY_RENDER_TARGET;
struct PlBaseTexture;
struct PlTexture;

inline constexpr uint16_t kGmPlyEffTaskPriority = 0x2100;
// The common effect texture entry trails draw with: a list of 44 entries or
// fewer has none, and no trail starts.
inline constexpr int32_t kGmPlyTrailTexEntry = 44;

// Start colour and end colour (r, g, b, a each): lead, lead in super form,
// partner, rival.
extern const float gmPlyTrailColors[4][8];
// Two size values, life (frames) and the second time value, by style 0..4.
extern const float gmPlyTrailStyles[5][4];

// The screen tint of the post-effect task.
struct GM_PLY_TINT {
  int32_t target;    // 0..0x100, kept by a trigger of the tinted stages
  int32_t level;     // moves toward the target
  uint8_t color[4];  // min(level, 0xff), four times
  int32_t skip[2];   // set: the next streak draw is skipped once
};
extern GM_PLY_TINT gmPlyTint;

// Create each task once (a second request while its handle is set does
// nothing); the post-effect start resets the tint.
void gmPlyEfTrailStart();
void gmPlyPostEfStart();
// The game's teardown: ends trail group 1, the trail task, the streaks and
// the post-effect task, and clears both handles.
void gmPlyEffTasksEnd();
GS_TASK_HEAD* gmPlyEfTrailTask();
GS_TASK_HEAD* gmPlyPostEfTask();
// The tasks' frames.
void gmPlyEfTrailFrame(GS_TASK_HEAD* head);
void gmPlyPostEfFrame(GS_TASK_HEAD* head);
// The stage's common effect texture list when it holds the trail entry.
QX_TEXLIST* gmPlyTrailTexList();
// The trails' texture index: the trail entry's first word less 1; -1 without
// that entry.
int32_t gmPlyTrailTexture();

// Starts the player's afterimage trail of a style (0..4); styles 2 and 4
// add three white layers in group 2. Nothing in state 126.
void gmPlyTrailEmit(GM_PLY_WORK* ply, int32_t style);
// Fills the caller's zeroed streak descriptor for burst kind 0..5 and
// starts it (kind 5 starts two); nothing in stage kind 5.
void gmPlyParticleBurst(int32_t kind, KY_STREAK_DESC* desc);
// The same from the callers' record (the game manager's hook): position,
// size and strength.
void gmPlyParticleBurst(int32_t kind, const float pos[3], float size, float strength);

// The layer callbacks of the post-effect task. Everything the render thread
// needs is recorded with the call on the game thread.
struct GM_PLY_SCREEN_COPY_CMD {
  PlTexture* snapshot;  // the stage's snapshot texture, or null
  int32_t useSnapshot;  // 1 while the stage's snapshot target is active
  int32_t width, height;  // the screen-size target, made on first use
};
struct GM_PLY_TINT_CMD {
  uint8_t color[4];       // the tint level as four equal bytes
  int32_t width, height;  // the half-screen target, made on first use
};
// The two targets (render thread; released by gmPlyEffTasksEnd).
extern KY_RENDER_TARGET gmPlyScreenTarget;
extern KY_RENDER_TARGET gmPlyTintTarget;
GM_PLY_SCREEN_COPY_CMD gmPlyScreenCopyRecord();
// What the screen copy binds as texture stage 0: the snapshot while it is
// asked for and set, else the target's picture (null while not made).
PlBaseTexture* gmPlyScreenCopySource(const GM_PLY_SCREEN_COPY_CMD& cmd, const KY_RENDER_TARGET* target);
void gmPlyScreenCopyRun(void* arg, uint32_t a, uint32_t b);
void gmPlyTintTargetRun(void* arg, uint32_t a, uint32_t b);
void gmPlyTintBindRun(void* arg, uint32_t a, uint32_t b);
