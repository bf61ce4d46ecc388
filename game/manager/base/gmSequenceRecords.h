// What the stage keeps for the two in-stage sequences that steer the player
// without a script (the scripted departure and the ending run): the
// scripted-player driver, the scene the game has queued for after the stage,
// and the ring count the ending compares against. The sequences themselves
// live in script/; these are the game's, so that the players, the stage
// start and the teardown can reach them from below.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_OBJ_WORK;

// The scripted-player driver: while the player is in the scripted state
// (141) the sequence that owns the driver calls its callback once a frame.
inline constexpr uint32_t kGmPlyDriverActive = 0x1;
inline constexpr int32_t kGmPlyStateScripted = 141;
struct GM_PLY_DRIVER {
  uint32_t flags;                      // kGmPlyDriverActive
  void (*callback)(GM_OBJ_WORK* player);  // null: nothing to run
  int32_t frames;                      // frames the driver has run its current move
  GM_OBJ_HANDLE rocket;                // the object the player boards at the end
};
extern GM_PLY_DRIVER gmPlyDriver;

// The scene the game has queued for after the stage (scene 0 with code 0:
// none). The ending clears it when it leaves the scene itself.
struct GM_PENDING_SCENE {
  int32_t scene;
  int32_t code;
};
extern GM_PENDING_SCENE gmPendingScene;

// The stage's ring threshold: the ending run's good ending needs at least
// this many rings. The stage start sets it to the number of rings the
// stage's ring layer places (0 without rings: every count reaches it).
extern int32_t gmRingThreshold;

