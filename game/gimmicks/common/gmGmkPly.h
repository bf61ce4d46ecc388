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
  // The event lock that ends the tornado flight at the act's end (the
  // metal unit's).
  void (*eventLock)(GM_PLY_WORK* ply);
  // Spring launch (state 101, 54 in co-op): speed, clear flag, control lock
  // frames, cart heading (-1 none), cart flag.
  void (*springLaunch)(GM_PLY_WORK* ply, float vx, float vy, int clearSpeeds, float lockFrames, int32_t cartHeading,
                       int cartFlag);
  // Motion n through the player's motion setter; 1 if set.
  int (*setMotion)(GM_PLY_WORK* ply, int32_t motion);
  // Into the air with (vx, vy) in the player's ground frame; setMotion takes
  // the launch motion. The state number stays the caller's.
  void (*launch)(GM_PLY_WORK* ply, float vx, float vy, int setMotion);
  // The hop onto the other depth lane (state 157): turn flag, x speed.
  void (*hopLaunch)(GM_PLY_WORK* ply, uint8_t turn, float vx);
  // A dash panel's boost in direction variant 0..7.
  void (*dashPanelBoost)(GM_PLY_WORK* ply, int32_t variant);
  // The walk to the act-clear position beside (x, y); presser is 1 for the
  // player who opened the capsule.
  void (*capsuleClear)(GM_PLY_WORK* ply, float x, float y, int presser);
  // Back from super form.
  void (*revertForm)(GM_PLY_WORK* ply);

  // --- the casino and catch-and-fire gimmicks ---
  // State 120: held in the catapult's cup until it fires.
  void (*catapultLoad)(GM_PLY_WORK* ply, GM_OBJ_WORK* catapult);
  // The catapult's shot: a 0 straight up by b (state 121), else along the
  // slant (state 122).
  void (*catapultFire)(GM_PLY_WORK* ply, float a, float b);
  // State 112: drawn into the object's centre and held there.
  void (*pullIn)(GM_PLY_WORK* ply, GM_OBJ_WORK* object);
  // The falling release a holder installs as the player's frame routine.
  void (*pullInRelease)(GM_PLY_WORK* ply);
  // State 118: held `frames` frames, then sent off with (vx, vy).
  void (*catchBounce)(GM_PLY_WORK* ply, float vx, float vy, int frames, int keepFlag, float lockTime);
  // State 119: riding a flipper with (vx, vy).
  void (*catcherHold)(GM_PLY_WORK* ply, GM_OBJ_WORK* catcher, float vx, float vy);
  // State 117: kicked along with (vx, vy), control locked `lockTime` frames.
  void (*catcherSpin)(GM_PLY_WORK* ply, float vx, float vy, float lockTime);
  // State 113: sinking into the cannon; the shot out of it.
  void (*cannonEnter)(GM_PLY_WORK* ply, GM_OBJ_WORK* cannon);
  void (*cannonFire)(GM_PLY_WORK* ply, float vx, float vy);
  // States 127 and 128: held in the fluid tank; floating out of it.
  void (*fluidHold)(GM_PLY_WORK* ply);
  void (*fluidFloat)(GM_PLY_WORK* ply);
  // The bounce off an object hit in the homing attack.
  void (*rebound)(GM_PLY_WORK* ply);
  // Caught by a jet wall's jet: the jet float (state 143) with the wall as
  // its holder.
  void (*jetCatch)(GM_PLY_WORK* ply, GM_OBJ_WORK* wall);

  // The rides and holds: the pulley, the rope, the slider, the air bubble,
  // the spin area, the wall run and the roll areas.
  // State 104: hanging 40 below the handle, which takes the player's speed.
  void (*pulleyHang)(GM_PLY_WORK* ply, GM_OBJ_WORK* pulley);
  // State 107: held still by the object (motion 129 looping).
  void (*holdStill)(GM_PLY_WORK* ply, GM_OBJ_WORK* object);
  // State 108 on the slider.
  void (*waterSlide)(GM_PLY_WORK* ply, GM_OBJ_WORK* slider);
  // A breath of an air bubble (state 105, 64 in co-op), the drowning count
  // restarted, the air flying into the mouth.
  void (*bubbleBreathe)(GM_PLY_WORK* ply);
  void (*breathReset)(GM_PLY_WORK* ply);
  void (*gulpEffect)(GM_PLY_WORK* ply);
  // State 109: the spin area's forced roll.
  void (*forceSpin)(GM_PLY_WORK* ply);
  // States 148, 149, 150: up onto the wall, on it within bounds, back down.
  void (*wallEnter)(GM_PLY_WORK* ply, GM_OBJ_WORK* object, float length, float x, float y, int32_t leftward,
                    int32_t keepSpeed);
  void (*wallRun)(GM_PLY_WORK* ply, GM_OBJ_WORK* object, float left, float right, float top, float bottom);
  void (*wallLeave)(GM_PLY_WORK* ply, GM_OBJ_WORK* object, float length, float x, float top, float bottom,
                    int32_t leftward);
  // States 123 and 124: the forced roll, keeping or slowing its speed; its
  // end on the ground (run or stand) and in the air (state 138).
  void (*rollForce)(GM_PLY_WORK* ply);
  void (*rollForceSlow)(GM_PLY_WORK* ply);
  void (*rollLeave)(GM_PLY_WORK* ply);
  void (*rollLeaveAir)(GM_PLY_WORK* ply, float vx, float vy);

  // The rotary switch, the gear wheel: facing turned the other way; the hop
  // off a finished handle (state 17, launched with (0, vy), the ball motion
  // 39 looping); state 126 on the wheel's top, cameraFlag moving the camera.
  void (*flipFacing)(GM_PLY_WORK* ply);
  void (*rotaryHop)(GM_PLY_WORK* ply, float vy);
  void (*rideWheel)(GM_PLY_WORK* ply, GM_OBJ_WORK* wheel, int32_t cameraFlag);
  // The giant ring.
  // State 131: pinned at (x, y); unless noStatus, stage status bit 0x4000.
  void (*placeAt)(GM_PLY_WORK* ply, int noStatus, float x, float y);
  // Off the cart (back to the normal form).
  void (*cartExit)(GM_PLY_WORK* ply);
  // A particle burst of kind 0 to 5 from a zeroed streak descriptor.
  void (*particleBurst)(int32_t kind);
  // The oil chutes: state 160 held by the chute at `speed`; the sparks of
  // sliding alone (a co-op linked lead).
  void (*oilSlide)(GM_PLY_WORK* ply, GM_OBJ_WORK* chute, float speed);
  void (*slideSparks)(GM_PLY_WORK* ply);
  // The quicksand: on the ground at once (air flags cleared); into and out
  // of the bogged-down form (the slow form variants).
  void (*land)(GM_PLY_WORK* ply);
  void (*sinkFormEnter)(GM_PLY_WORK* ply);
  void (*sinkFormLeave)(GM_PLY_WORK* ply);
  // The pushable rock: the push (state 102, its step calls the rock's
  // wobble and roll) and the ride on top (state 103).
  void (*rockPush)(GM_PLY_WORK* ply, GM_OBJ_WORK* rock);
  void (*rockRide)(GM_PLY_WORK* ply, GM_OBJ_WORK* rock);
  // State 161 on a bar or a slide held by the object: `speed` along `angle`
  // (-0x8000: hanging, dropped straight), the bar at `barY` between left and
  // right.
  void (*barHang)(GM_PLY_WORK* ply, GM_OBJ_WORK* holder, float speed, int16_t angle, float barY, float left,
                  float right);
  // The player dies (death state 23: caught by the avalanche, a kill area);
  // state 158, riding an avalanche slab's board.
  void (*kill)(GM_PLY_WORK* ply);
  void (*avalancheRide)(GM_PLY_WORK* ply);
  // State 155: pushing the snow ball (accel a frame up to top); state 156:
  // rolled up in it, of `radius`, leaving at side speed 0 or +-4.
  void (*snowBallPush)(GM_PLY_WORK* ply, GM_OBJ_WORK* ball, float accel, float top);
  void (*snowBallCatch)(GM_PLY_WORK* ply, GM_OBJ_WORK* ball, float radius, float side);
  // The machinery: steam jets, seesaws, pipes.
  // State 130: thrown by a steam jet with (vx, vy), control locked
  // `lockFrames` frames when positive.
  void (*steamPush)(GM_PLY_WORK* ply, float vx, float vy, float lockFrames);
  // State 116: held on the seesaw as a rolling ball; thrown off with (vx, vy).
  void (*seesawCatch)(GM_PLY_WORK* ply, GM_OBJ_WORK* seesaw);
  void (*seesawRelease)(GM_PLY_WORK* ply, float vx, float vy);
  // The stick's horizontal strength, -0x8000..0x8000 (0 inside the dead zone).
  int32_t (*stickStrength)(const GM_PLY_WORK* ply);
  // State 129: swallowed by a pipe; the launch along it; out of it with vx.
  void (*pipeEnter)(GM_PLY_WORK* ply);
  void (*setLaunchSpeed)(GM_PLY_WORK* ply, float vx, float vy);
  void (*pipeExit)(GM_PLY_WORK* ply, float vx);
  // The tornado's holds: state 151 held (gmPlyTornadoHold), 152 released,
  // 153 riding, 154 piloting (gmPlyTornadoCarry); any other state nothing.
  void (*tornadoEnter)(GM_PLY_WORK* ply, GM_OBJ_WORK* tornado, int32_t state);
  // The pilot's boxes as the tornado's ram during its dash (on) and back to
  // its co-op boxes (off).
  void (*tornadoRam)(GM_PLY_WORK* ply, int32_t on);
  // The lorry: state 142, jumping into the cart and seated in it (the ride
  // then starts with the cart's map box); state 140, thrown out of a crashed
  // cart with (vx, vy), control locked `lockFrames` frames.
  void (*cartBoard)(GM_PLY_WORK* ply, GM_OBJ_WORK* cart);
  void (*cartThrow)(GM_PLY_WORK* ply, float vx, float vy, float lockFrames);
  // State 139: carried spinning by the card carrier, which holds the player
  // each frame through the card ride step (gmGmkCardCarrierHold).
  void (*cardRide)(GM_PLY_WORK* ply, GM_OBJ_WORK* carrier);
  // The propeller: state 144 held by it in its air column (top y, sides),
  // lifted by `strength` in direction `direction`, drawn to the centre with
  // centreFlag; nothing while already held by it. The column's top stays the
  // player's first reaction value.
  void (*propellerRide)(GM_PLY_WORK* ply, GM_OBJ_WORK* propeller, float top, float left, float right, float direction,
                        int32_t strength, int32_t centreFlag);
  // The light ring: state 145, flying up to the ring (nothing for a carried
  // player); state 146 holding the handle; state 147 carried by a receiver.
  void (*lightRingApproach)(GM_PLY_WORK* ply, GM_OBJ_WORK* ring);
  void (*lightRingHold)(GM_PLY_WORK* ply, GM_OBJ_WORK* handle);
  void (*lightRingTakeOver)(GM_PLY_WORK* ply, GM_OBJ_WORK* receiver);
};

// The table in force.
const GM_GMK_PLY& gmGmkPly();
// The player's own functions.
GM_GMK_PLY gmGmkPlyDefaults();
// Puts a table in force; null slots take the player's own function.
void gmGmkPlySet(const GM_GMK_PLY& entries);
