// Player input: once a frame the input hook fills the raw record from a pad
// record or, in online co-op, from the exchanged play-input records; the
// player remaps the buttons and derives pressed, released and repeat bits,
// the trigger balance and the stick strength.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// Bits of the demo input record that the demo player writes while play mode
// 2 runs: 0x2 no buttons at all, 0x4 hold left, 0x10 hold right.
extern uint32_t gmPlyDemoInput;

void gmPlyReadInput(GM_PLY_WORK* ply);
void gmPlyDefaultInputHook(GM_PLY_RAW_INPUT* raw, GM_PLY_WORK* ply, int32_t source);
// The hook's source number: the pad index below 4, else the other peer's.
int32_t gmPlyInputSource(const GM_PLY_WORK* ply);
uint16_t gmPlyRemapButtons(const GM_PLY_WORK* ply, uint16_t bits);
// Every slot to its own bit; the repeat counters start as after a release.
void gmPlyInitButtonRemap(GM_PLY_WORK* ply);
int gmPlyInputLeft(const GM_PLY_WORK* ply);
int gmPlyInputRight(const GM_PLY_WORK* ply);
int32_t gmPlyStickStrength(const GM_PLY_WORK* ply);
int gmPlyConfirmPressed(const GM_PLY_WORK* ply);
