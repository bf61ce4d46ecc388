// The least of the tornado that the player's carry state calls: the status
// byte (bit 0x80: the platform follows the lead) and the two follow
// operations, which only log until the tornado is built. Tests set the byte
// to choose the answer.
#pragma once
#include <cstdint>

struct GM_PLY_HOOKS;

// The tornado status byte; 0 until a tornado sets it.
extern uint8_t gmGmkTornadoStatus;
// The tornado's state word; the lead's leap back onto it holds bit 0x200.
extern uint32_t gmGmkTornadoState;

// Logged: "gmGmkTornadoFollowPlayer".
void gmGmkTornadoFollowPlayer();
// Logged: "gmGmkTornadoKeepPlayer".
void gmGmkTornadoKeepPlayer();
void gmGmkTornadoHooksFill(GM_PLY_HOOKS* hooks);
