// The maker logo's 3D scene: the stage environment it borrows from the game
// layer (object system, resource table, two parallel lights, camera 0, the
// effect server), the two character sets (the lead and the partner with its
// companion), the common effect archive with its three texture lists, the
// trail program that steps and draws the lead's trail, and the three running
// characters the scene program drives.
//
// Kind 14's load, ready, release and gone steps call the steps here; a
// character or effect archive that is missing or refused counts as settled
// (one debug line), and the scene then runs without the 3D part of it.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_OBJ_WORK;

inline constexpr float kDmMakerViewScale = 0.29972595f;
inline constexpr int32_t kDmMakerResSlots = 5;
inline constexpr uint32_t kDmMakerSysFlags = 0x410008;
// The logo scale, 128/15 on each axis, and the light scale: the binary32
// just below 15/128 (0.11718749), as the scene has always used it.
inline constexpr float kDmMakerLogoScale = 128.0f / 15.0f;
inline constexpr float kDmMakerLightScale = 0.11718749f;
inline constexpr int32_t kDmMakerCamera = 0;
inline constexpr uint16_t kDmMakerCameraPriority = 6144;
inline constexpr uint16_t kDmMakerTrailGroup = 1;
inline constexpr int32_t kDmMakerJumpFrames = 9;
inline constexpr int32_t kDmMakerJumpAt = 7;
inline constexpr int32_t kDmMakerLandAt = 16;
inline constexpr float kDmMakerRunStep = -106.0f;
inline constexpr float kDmMakerReturnStep = 120.0f;

// One effect object hung on a character: a game object at its owner's
// position, scaled by the owner's scale, the logo scale and the row's scale,
// with the row's effect data, texture list and model; drawType and
// drawFlags are the effect's mode and option bits, the angle its z angle.
struct DM_MAKER_EFFECT_ROW {
  int32_t entry;      // effect data of the effect archive
  int32_t texSlot;    // -1 none
  int32_t modelSlot;  // -1 none
  int32_t drawType;
  uint32_t drawFlags;
  float offset[3];
  uint16_t angle;
  float scale;
};
extern const DM_MAKER_EFFECT_ROW dmLogoEffectTable[4];

// The partner's jump: its y and motion on each of the nine frames.
extern const float dmMakerJumpY[kDmMakerJumpFrames];
extern const uint32_t dmMakerJumpMotion[kDmMakerJumpFrames];

// The scale each axis of the logo and the lights use while the environment
// stands (0 otherwise).
extern float dmMakerLogoScaleXyz[3];
extern float dmMakerLightScaleXyz[3];

// Kind 14's steps for the 3D part.
void dmMakerStageLoad();
int dmMakerStageReady();
void dmMakerStageRelease();
int dmMakerStageGone();
// 1 while the environment stands.
int dmMakerStageBuilt();
// 1 while the trail program exists.
int dmMakerTrailProgramExists();

// The scene program's turns: the Run state's Enter, each counted frame
// (the counter just stepped), and its Leave.
void dmMakerActorsStart();
void dmMakerActorsFrame(int32_t counter);
void dmMakerActorsEnd();
// The characters, null when absent.
GM_OBJ_WORK* dmMakerLead();
GM_OBJ_WORK* dmMakerPartner();
GM_OBJ_WORK* dmMakerCompanion();
// The effect object hung on the lead or the partner (null when none), and
// the effect table row an effect object was made from (-1 for any other
// object).
GM_OBJ_WORK* dmMakerEffectOf(const GM_OBJ_WORK* character);
int32_t dmMakerEffectRow(const GM_OBJ_WORK* effect);
// The partner's node 2 as its node hook last posed it (from its reversal
// on); 0 before that.
int dmMakerPartnerNode2(KY_MATRIX* out);
