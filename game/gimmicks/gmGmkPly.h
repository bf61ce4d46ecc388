// The player's entries as the gimmicks call them: one table, filled by
// default with the player's own functions. Gimmicks call the player only
// through gmGmkPly(), so a test can put recorders in its place that note
// each call and apply only the state and holder change the entry makes.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

struct GM_GMK_PLY {
  // Switches to state n and runs its entry; 1 if it ran.
  int (*changeState)(GM_PLY_WORK* ply, int32_t state);
  // The bookkeeping of a state change without the entry.
  int (*switchState)(GM_PLY_WORK* ply, int32_t state);
  // Clears the per-state fields (the holder among them).
  void (*stateExit)(GM_PLY_WORK* ply);
  // n rings more (may be negative) on the stage's counters.
  void (*addRings)(int32_t n);
  void (*addLife)();
  // Points to the player's score with a popup at (x, y).
  void (*addScore)(int32_t points, GM_PLY_WORK* ply, float x, float y);
  // The item box contents, for the player and its partner.
  void (*giveShield)(GM_PLY_WORK* ply);
  void (*giveSpeedUp)(GM_PLY_WORK* ply);
  void (*giveInvincible)(GM_PLY_WORK* ply);
  void (*giveRings10)(GM_PLY_WORK* ply);
  // Both players into the double move toward target object `target`.
  void (*coopGather)(GM_PLY_WORK* ply, int32_t target);
  // The goal panel's end of the act for the player.
  void (*goalEnd)(GM_PLY_WORK* ply);
  // End-of-act clean-up of power-ups.
  void (*clearPowerUps)(GM_PLY_WORK* ply);
  // Spring launch (state 101, 54 in co-op): speed, clear flag, control lock
  // frames, cart heading (-1 none), cart flag.
  void (*springLaunch)(GM_PLY_WORK* ply, float vx, float vy, int clearSpeeds, float lockFrames, int32_t cartHeading,
                       int cartFlag);
  // Motion n through the player's motion setter; 1 if set.
  int (*setMotion)(GM_PLY_WORK* ply, int32_t motion);
  // The bounce off an object hit in the homing attack.
  void (*rebound)(GM_PLY_WORK* ply);
  // Caught by a jet wall's jet: the jet float (state 143) with the wall as
  // its holder.
  void (*jetCatch)(GM_PLY_WORK* ply, GM_OBJ_WORK* wall);
};

// The table in force.
const GM_GMK_PLY& gmGmkPly();
// The player's own functions.
GM_GMK_PLY gmGmkPlyDefaults();
// Puts a table in force; null slots take the player's own function.
void gmGmkPlySet(const GM_GMK_PLY& entries);
