// Pad queries: the buttons of the main and the sub player without knowing
// which pad record belongs to which (gsMainPadIndex, gsSubPadIndex in
// framework/kyPad.h). A player whose index names no record (outside 0 to 3,
// -1 for no player) reads 0. Game thread.
#pragma once
#include <cstdint>

uint32_t aoPadMainPressed();
uint32_t aoPadSubPressed();
// Held buttons ORed with held directions.
uint32_t aoPadMainHeld();
// Pressed buttons ORed with pressed directions.
uint32_t aoPadMainPressedAny();
uint32_t aoPadSubPressedAny();
// Repeat buttons ORed with repeat directions.
uint32_t aoPadMainRepeat();
uint32_t aoPadSubRepeat();
// Released buttons ORed with released directions.
uint32_t aoPadMainReleased();
// Bit 0 of the record's flags (connected).
uint32_t aoPadMainConnected();
uint32_t aoPadSubConnected();
// The first record (0 to 3) whose pressed buttons meet the mask; -1 none.
int32_t aoPadFindPressed(uint32_t mask);
// The same with pressed buttons ORed with pressed directions.
int32_t aoPadFindPressedAny(uint32_t mask);
// The first record whose held buttons include start; -1 none.
int32_t aoPadFindStartHeld();
