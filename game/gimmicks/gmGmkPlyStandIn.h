// The least of the gimmicks that the player calls: the camera-limit object,
// the tornado, the gravity controller (no slot flipped); the auto-scroll query is
// gmGmkScroll's. The gimmicks built later replace this file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;

// Logged: "gmGmkSpawnCameraLimit <code>".
void gmGmkSpawnCameraLimit(int32_t code);
// The tornado object: none yet.
GM_OBJ_WORK* gmGmkTornadoObj();
// Non-zero while the slot is upside down: never yet.
int gmGmkGravityIsFlipped(int32_t slot);
// The tornado's event and pair tests: 0 until the tornado is built.
int32_t gmGmkTornadoEventActive();
int32_t gmGmkTornadoPairReady();
void gmGmkPlyHooksFill(GM_PLY_HOOKS* hooks);
