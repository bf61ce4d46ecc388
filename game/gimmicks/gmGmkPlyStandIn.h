// The least of the gimmicks that the player calls: the tornado and the
// auto-scroll section (no shift). The gimmicks built later replace this
// file; the camera-limit objects (gmGmkCameraLimitObj.h) and the gravity
// controller (gmGmkGravity.h) are real.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;

// The tornado object: none yet.
GM_OBJ_WORK* gmGmkTornadoObj();
// The auto-scroll state: flags 0, no shift yet.
void gmGmkScrollShiftWorld(uint32_t* flags, float* shift);
// The tornado's event and pair tests: 0 until the tornado is built.
int32_t gmGmkTornadoEventActive();
int32_t gmGmkTornadoPairReady();
void gmGmkPlyHooksFill(GM_PLY_HOOKS* hooks);
