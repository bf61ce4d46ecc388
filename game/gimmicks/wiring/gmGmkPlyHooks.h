// The gimmicks' slots of the player's hook table: the camera-limit objects
// (gmGmkCameraLimitObj.h), the auto-scroll query (gmGmkScroll.h), the gravity
// controller (gmGmkGravity.h) and the tornado (gmGmkTornado.h).
#pragma once
#include <cstdint>

struct GM_PLY_HOOKS;

void gmGmkPlyHooksFill(GM_PLY_HOOKS* hooks);
