// The least of the gimmicks that the player calls: the tornado. The gimmicks
// built later replace this file; the camera-limit objects (gmGmkCameraLimitObj.h), the auto-scroll
// query (gmGmkScroll.h) and the gravity controller (gmGmkGravity.h) are real.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;

// The tornado object: none yet.
GM_OBJ_WORK* gmGmkTornadoObj();
// The tornado's event and pair tests: 0 until the tornado is built.
int32_t gmGmkTornadoEventActive();
int32_t gmGmkTornadoPairReady();
void gmGmkPlyHooksFill(GM_PLY_HOOKS* hooks);
