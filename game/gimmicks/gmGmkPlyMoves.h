// The player's throwing and walking entries that the springs, launchers,
// dash panels and the capsule call, as one table beside gmGmkPly (same
// rules): filled by default with the player's own functions, replaced in
// tests by recorders that note each call and apply only its state change.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

struct GM_GMK_PLY_MOVES {
  // Into the air with (vx, vy) in the player's ground frame; setMotion takes
  // the launch motion. The state number stays the caller's.
  void (*launch)(GM_PLY_WORK* ply, float vx, float vy, int setMotion);
  // The hop onto the other depth lane (state 157): turn flag, x speed.
  void (*hopLaunch)(GM_PLY_WORK* ply, uint8_t turn, float vx);
  // A dash panel's boost in direction variant 0..7.
  void (*dashPanelBoost)(GM_PLY_WORK* ply, int32_t variant);
  // The walk to the act-clear position beside (x, y); presser is 1 for the
  // player who opened the capsule.
  void (*capsuleClear)(GM_PLY_WORK* ply, float x, float y, int presser);
  // Back from super form.
  void (*revertForm)(GM_PLY_WORK* ply);
};

const GM_GMK_PLY_MOVES& gmGmkPlyMoves();
GM_GMK_PLY_MOVES gmGmkPlyMovesDefaults();
// Null slots take the player's own function.
void gmGmkPlyMovesSet(const GM_GMK_PLY_MOVES& moves);
