// The stage under a result screen: frozen and hidden while the panels ask
// their questions, and the retry staging that puts the players back in view
// of a still camera.
#pragma once
#include <cstdint>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/screens/gmResultPanel.h"

struct GM_OBJ_WORK;

// The scroll-bound record of the retry staging for a view V world units
// wide: flags 15, a = -trunc(V / 4), b = -85, c = trunc(V / 2), d = 112 (so
// from X - 190 to X + 192 and Y - 170 to Y + 54 for V = 383).
GM_GMK_LIMITS gmResultRetryLimits(int16_t viewWidth);
// The visible world width the staging uses: trunc(W x 0.29972595) as a
// signed 16-bit value, W the wide or the normal pixel width by game flag
// 0x20000.
int16_t gmResultViewWidth();

// The retry staging of players 1 and 2 and the still camera (nothing in
// special stages, nor without the camera table's active camera); false when
// nothing was staged. The base point of the active camera goes to *x, *y
// (game coordinates) when staged.
bool gmResultStageRetry(float* x, float* y);
// The retry exit: both players switch to state 28 (with its entry).
void gmResultRetryExit();
// Player 1 outside the view and player 2 absent or outside too.
bool gmResultPlayersGone();
// Stops the pads of both players, fades the four music players out over 64
// frames and stops every cue.
void gmResultSilenceStage();

// The earlier campaign's freeze at the start of its retry question.
void gmClearDemoKv1Freeze();
