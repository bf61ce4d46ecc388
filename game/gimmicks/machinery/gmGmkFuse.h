// Fuses and dynamite. A fuse is a line of pieces laid cell by cell (types
// 305 and 318; 306 and 319 are end pieces) ending in an end piece or at a
// stick of dynamite (307, 320). A player touching the line's start piece
// (index 0) lights it: a spark runs along the pieces in index order with the
// looping "Fuse" cue handed from piece to piece, each piece burning out
// behind it; an end piece flashes and blasts, and a stick of dynamite whose
// line has burnt through to its index blows up with a growing blast box.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;
struct GS_SND_CUE;
struct GS_TASK_HEAD;

inline constexpr uint16_t kGmGmkFuseType = 305;
inline constexpr uint16_t kGmGmkFuseEndType = 306;
inline constexpr uint16_t kGmGmkDynamiteType = 307;
inline constexpr uint16_t kGmGmkFuseType2 = 318;
inline constexpr uint16_t kGmGmkFuseEndType2 = 319;
inline constexpr uint16_t kGmGmkDynamiteType2 = 320;
// The burning material animations (entries 0-19).
inline constexpr int32_t kGmGmkFuseMatSlot = 2138;
// Models of the fuse set: 0-24 pieces, 25 the dynamite, 26 the blown shell.
inline constexpr int32_t kGmGmkFuseModels = 27;
inline constexpr int32_t kGmGmkFuseMatAnims = 20;

inline constexpr int32_t kGmGmkFuseLines = 33;
inline constexpr int32_t kGmGmkFuseLastIndex = 32;

// A line: its pieces by index, whether its start piece was lit, and the
// index of the last end piece that blew up (the line has burnt through to
// it; -1 none). The lit marker is a field of its own, so a piece of index 32
// does not share its word.
struct GM_GMK_FUSE_LINE {
  GM_OBJ_HANDLE piece[kGmGmkFuseLastIndex + 1];
  int32_t lit = 0;
  int32_t burntTo = -1;
};
extern GM_GMK_FUSE_LINE gmFuseLines[kGmGmkFuseLines];
// Every line empty, unlit and not burnt through. A start piece made unlit
// does the same for its own line, so a line placed again starts afresh.
void gmGmkFuseReset();
// The line is in use while its start piece lives or it has been lit: its
// pieces and dynamite are then never culled.
int gmGmkFuseLineInUse(int32_t line);

// Own flags.
inline constexpr uint32_t kGmGmkFuseStart = 0x1;
inline constexpr uint32_t kGmGmkFuseSame = 0x2;  // in and out direction equal
inline constexpr uint32_t kGmGmkFuseEnd = 0x4;
inline constexpr uint32_t kGmGmkFuseDynamite = 0x8;
inline constexpr uint32_t kGmGmkFuseLit = 0x10;
inline constexpr uint32_t kGmGmkFuseTurned = 0x80;  // dynamite: the blast of an odd out direction
// Directions: 0 left, 1 up, 2 right, 3 down, 4 none.
inline constexpr uint16_t kGmGmkFuseNoDir = 4;

// A piece's or a dynamite's work.
struct GM_GMK_FUSE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t line;
  int32_t index;
  uint32_t own;
  uint16_t in, out;
  int32_t delay;     // end piece: frames before the next piece is lit
  int32_t blast[2];  // end piece: the 10- and 30-frame timers
  int32_t count;     // end piece: the flash's 4 frames; dynamite: the blast's frames
  int32_t glow;      // end piece: the flash's countdown from 38
  GS_SND_CUE* cue;   // the looping "Fuse", handed from piece to piece
};

// Stand-in: only tests hand in these models; the program draws none.
// The fuse model set (models 0-26). No stage loads it or slot 2138: without
// it the pieces and dynamite are made and run undrawn, and a piece without
// its burning animation burns through at once.
void gmGmkFuseSetModels(const GM_MODEL* set, int32_t count);

GM_OBJ_WORK* gmGmkFuseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkDynamiteCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkFuseTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
// A piece's destroy: the cue player it holds freed, its line-table entry
// cleared when it names this piece, then the placed object's release.
void gmGmkFuseDestroy(GS_TASK_HEAD* head);

// The piece's model and animation entry for its kind and directions (-1
// none).
int32_t gmGmkFuseModelOf(uint32_t own, uint16_t in, uint16_t out);
int32_t gmGmkFuseAnimOf(uint32_t own, uint16_t in, uint16_t out);
// Where the spark is on a piece (offset from its position, game axes) at
// burn fraction t (0..1).
GM_VEC3 gmGmkFuseSparkAt(const GM_GMK_FUSE* w, float t);
// The blast box (x0, y0, x1, y1) of the dynamite's growth step 0-7.
const int16_t* gmGmkDynamiteGrowth(int turned, int32_t step);
// The end piece's glow size at countdown n.
float gmGmkFuseGlowSize(int32_t n);

// Second mains.
void gmGmkFuseStartWait(GM_OBJ_WORK* obj);
void gmGmkFuseWait(GM_OBJ_WORK* obj);
void gmGmkFuseBurn(GM_OBJ_WORK* obj);
void gmGmkFuseEndWait(GM_OBJ_WORK* obj);
void gmGmkFuseEndFlash(GM_OBJ_WORK* obj);
void gmGmkFuseEndBlast(GM_OBJ_WORK* obj);
void gmGmkDynamiteWait(GM_OBJ_WORK* obj);
void gmGmkDynamiteDelay(GM_OBJ_WORK* obj);
void gmGmkDynamiteBlast(GM_OBJ_WORK* obj);
void gmGmkFuseSparkMain(GM_OBJ_WORK* spark);
