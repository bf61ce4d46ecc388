// The player's effect objects: the attach functions that put an effect of
// the stage's effect tables on a player (jump and spin balls, the spin
// trail, footsteps, the rival's burner, invincibility sparkles, the barrier,
// the lock-on marker, the death scatter and the plain dust and spray
// effects), and the per-frame, draw and destroy callbacks that keep each in
// step with its owner and end it when the owner leaves the pose it belongs
// to.
//
// Effects that belong to a slot of the player (GM_PLY_WORK::effSlot) are
// remembered there by handle; the effect's destroy clears its owner's slot
// only while the slot still names that effect. The owner is the parent when
// the parent is a player, else the slot-0 player.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;
struct GM_EFF_WORK;
struct GM_OBJ_WORK;
struct GS_TASK_HEAD;
struct GM_VEC3;

// The player's effect slots.
enum GM_PLY_EFF_SLOT : int {
  kGmPlyEffJumpBall = 0,
  kGmPlyEffSpinBall,
  kGmPlyEffSpinTrail,
  kGmPlyEffDashRing,
  kGmPlyEffWaterRun,
  kGmPlyEffBurner,
  kGmPlyEffSuperAura,
  kGmPlyEffFootstep,
};

// The zone kind of the current stage, which picks zone effects; -1 for a
// stage past the per-stage tables (no zone effects there).
int32_t gmPlyStageKind();
// Deep under water: status 0x4000000 and trunc(y) - 4 at least the water line.
bool gmPlyDeepUnderWater(const GM_PLY_WORK* ply);
// The live effect of a slot, or null.
GM_EFF_WORK* gmPlyEffInSlot(const GM_PLY_WORK* ply, int slot);

// Slot effects. A call while the slot holds a live effect re-offsets the
// jump ball and does nothing for the spin ball and trail; each returns the
// new effect or null.
GM_EFF_WORK* gmPlyAttachJumpBall(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyAttachSpinBall(GM_PLY_WORK* ply, int32_t type);
GM_EFF_WORK* gmPlyAttachSpinTrail(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffStepWalk(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffStepJog(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffStepRun(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffStepOffset(GM_PLY_WORK* ply);
// The dash ring of the spin dash: 15 frames, growing and fading.
GM_EFF_WORK* gmPlyEffDashRing(GM_PLY_WORK* ply);
// The running effect of motion 22, by facing (lead and partner only).
GM_EFF_WORK* gmPlyEffTopRun(GM_PLY_WORK* ply);

// The rival's burner (mode 0 or 1; time in frames, 0 or below never runs
// out; cue not 0 plays "RV_Burner2" in mode 1). The lead and the partner get
// none. The rival fight installs the three callbacks on its own burners.
GM_EFF_WORK* gmPlyAttachBurner(GM_PLY_WORK* ply, int32_t mode, int32_t time, int32_t cue);
// 1 while the rival's burner is attached.
inline int gmPlyHasBurner(const GM_PLY_WORK* ply) { return gmPlyEffInSlot(ply, kGmPlyEffBurner) != nullptr; }
void gmPlyBurnerMain(GM_OBJ_WORK* eff);
void gmPlyBurnerDraw(GM_OBJ_WORK* eff);
void gmPlyBurnerDestroy(GS_TASK_HEAD* head);

// Item invincibility: a holder that spawns sparkles while the timer runs.
GM_EFF_WORK* gmPlyEffInvincible(GM_PLY_WORK* ply);
// The glow object that rides with item invincibility until the owner's
// timer runs out.
GM_EFF_WORK* gmPlyEffInvincibleGlow(GM_PLY_WORK* ply);
// The barrier's two layers (4 and 5), which break into 6 when it ends.
void gmPlyEffBarrier(GM_PLY_WORK* ply);
// The marker on the slot-0 player's homing target (101; 100 as it fades).
GM_EFF_WORK* gmPlyLockOn(GM_PLY_WORK* ply);
// The death scatter (103, under water 104) at a random offset of gmRand.
GM_EFF_WORK* gmPlyEffScatter(GM_PLY_WORK* ply);

// The drowning effect (34) where the player ran out of air.
GM_EFF_WORK* gmPlyEffDrown(GM_PLY_WORK* ply);
// The spin dash's release burst: fades after 30 frames, ends at once when
// the roll does.
GM_EFF_WORK* gmPlyEffDashRelease(GM_PLY_WORK* ply);
// The super form's charge sparkle: one by facing and a burst whenever the
// state timer is 0 (reset outside the charge motions), then 20 frames.
GM_EFF_WORK* gmPlyEffSuperSparkle(GM_PLY_WORK* ply);

// Plain effects of the ground and air states.
GM_EFF_WORK* gmPlyEffBrakeDust(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffBrakeSpray(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffTakeoff(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffBalance(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffRunSpray(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffTransform(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffDashHold(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffDashCharge(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffPushBack(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffWaterRunWake(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffSwimTrail(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffCarryPull(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffReaction1(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffReaction2(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffCoopPower(GM_PLY_WORK* ply);
// Reaction 3's pair of effects by the slope band (gentle within +-0x1900);
// a change of band hands over to the pair of the new band.
GM_EFF_WORK* gmPlyEffReaction3(GM_PLY_WORK* ply);

// The dust of the co-op hold's roll (motion 67 on the floor): 16 frames,
// then a ground speed above 2 ends it.
GM_EFF_WORK* gmPlyEffCoopRoll(GM_PLY_WORK* ply);
// Carried flight and swim: the flight pose (131 / 132 by facing), the tail
// of motion 111 (133 / 134) and the flap count shown by the partner's flaps
// (160, 161, 162); the bubbles of the carried swim, tilted with the pitch.
GM_EFF_WORK* gmPlyEffFlight(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffFlightTail(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffFlightCount(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffSwimBubbles(GM_PLY_WORK* ply);
// The lead's co-op effects: the pairing spark (motion 62), and the double
// move's glow (80 frames, swelling) and its two bursts.
GM_EFF_WORK* gmPlyEffCoopSpark(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffCoopGlow(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffCoopBurst1(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffCoopBurst2(GM_PLY_WORK* ply);

// Dust where the player lands (by zone kind; none in kinds 3 to 5).
GM_EFF_WORK* gmPlyEffLandDust(GM_PLY_WORK* ply);
// The splash at the water line, and a bubble that rises to it (its drift
// draws from kyRand).
GM_EFF_WORK* gmPlyEffSurfaceSplash(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffBubble(GM_PLY_WORK* ply);
// The ring the player leaves on the water surface while its head is just out
// (the stage's water-line effect under the player).
GM_EFF_WORK* gmPlyEffRipple(GM_PLY_WORK* ply);
// The drowning countdown digit n (0..5) above the player.
GM_EFF_WORK* gmPlyEffAirCount(GM_PLY_WORK* ply, int32_t n);
// The air dash, turned by the movement; the homing dash's three effects,
// the first two turned toward the target.
GM_EFF_WORK* gmPlyEffAirDash(GM_PLY_WORK* ply);
void gmPlyEffHomingDash(GM_PLY_WORK* ply);
// Leaving the super form (on the cart: where the cart stands).
GM_EFF_WORK* gmPlyEffRevert(GM_PLY_WORK* ply);

// The super form's aura: the base layer, and the pose variants that hand
// the super-aura slot to one another (a variant already in the slot is not
// spawned again; the air variant is two layers, below stage 28 only).
GM_EFF_WORK* gmPlyEffSuperAura(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffSuperAuraStand(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffSuperAuraRoll(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffSuperAuraRun(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffSuperAuraAir(GM_PLY_WORK* ply);

// Roll dust by water case (replaced when the case changes) and the splash
// of a run over the water line (in the water-run slot, by speed band).
GM_EFF_WORK* gmPlyEffRollDust(GM_PLY_WORK* ply);
GM_EFF_WORK* gmPlyEffWaterRun(GM_PLY_WORK* ply);

// The effects the motion setter names: runs the effect of that name, or
// logs the name (platform/plCallLog.h) for a name with no routine.
void gmPlyEffect(GM_PLY_WORK* ply, const char* name);

// The lock-on marker's scale for a camera eye: its distance over the depth
// it keeps the size of (world y grows downward; the eye's does not).
inline constexpr float kGmPlyLockOnDepth = 256.0f;
float gmPlyLockOnScale(const GM_VEC3& pos, const GM_VEC3& eye);
