// The machinery of the earlier campaign's fourth zone: turning cogs players
// stand on (type 182), the big drive gear (185) that a rolling gear wheel
// (183, gmGmkGearWheel.h) meshes with to wind a shared switch down, and the
// invisible markers (184) that bound a wheel's path. Also the zone's gear
// resources and its second light.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/gimmicks/common/gmGmkLight.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkCogType = 182;
inline constexpr uint16_t kGmGmkGearWheelType = 183;
inline constexpr uint16_t kGmGmkGearMarkerType = 184;
inline constexpr uint16_t kGmGmkBigGearType = 185;
// The gear archive (profiles) and the model archives.
inline constexpr int32_t kGmGmkGearArchiveSlot = kGmSlotGmkGearArchive;
inline constexpr int32_t kGmGmkGearCogSlot = kGmSlotGmkGear;  // textures in 2044
inline constexpr int32_t kGmGmkGearTexSlot = kGmSlotGmkGear + 1;
inline constexpr int32_t kGmGmkGearWheelSlot = kGmSlotGmkGear2;
inline constexpr int32_t kGmGmkGearPartsSlot = kGmSlotGmkGear2Opt;
// Profile pairs of the gear archive: the cog's eight tooth phases (entries
// 0, 2 .. 14 with their angle bytes), then the wheel's and big gear's
// (entries 16 and 17).
inline constexpr int32_t kGmGmkGearPairs = 9;
inline constexpr int32_t kGmGmkGearBodyPair = 8;
extern GM_GMK_PROFILE gmGmkGearParts[kGmGmkGearPairs];

struct GM_GMK_GEAR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL part1, part2;  // the wheel's and big gear's optional parts
  // cog
  int32_t tooth;
  float speed;  // angle units a frame
  float acc;
  uint16_t lastAngle;
  // big gear
  int32_t progress;    // 0..0x10000
  int32_t rewindRate;  // 0x10000 / (p3 x 30), 0 without a rewind time
  uint16_t angle;      // the big gear's own angle (g)
  int16_t rock;
  // gear wheel (gmGmkGearWheel.h)
  uint16_t turn, prevTurn;
  int16_t step;
  int16_t rockAngle, rockStart;
  int16_t rockState, rockCount;
  float rockSpeed;
  float mountTimer;
  float blockTimer;
  float topSpeed;
  int32_t rumbled;
  float limitX, limitY;
  GM_OBJ_HANDLE rider;
  GM_OBJ_HANDLE marker;  // wheel's marker (184 with flag 0x1)
  GM_OBJ_HANDLE wheel;   // linked wheel of a marker or a big gear
  GM_OBJ_HANDLE gear;    // wheel's big gear
};

// Stage set-up and exit of stages 31 to 33.
void gmGmkGearBuild();
void gmGmkGearRelease();
// The model arrays the build queued (null before it), with their counts.
const GM_MODEL* gmGmkGearModels(int32_t which, int32_t* count);
enum : int32_t { kGmGmkGearSetCog, kGmGmkGearSetWheel, kGmGmkGearSetBig, kGmGmkGearSetParts };

// The zone's second parallel light (zone 9).
void gmGmkGearLightSet();
const GM_GMK_LIGHT& gmGmkGearLight();

GM_OBJ_WORK* gmGmkGearCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkGearMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkGearTurn(GM_OBJ_WORK* obj);
// The big gear once meshed: its teeth set to interlock with the wheel's,
// then driven by the wheel's step, winding its switch (analog value
// progress / 65536, on while it winds down).
void gmGmkBigGearAlign(GM_OBJ_WORK* obj);
void gmGmkBigGearDrive(GM_OBJ_WORK* obj);
// The base volume of a gear's cue by its distance from the camera: full
// within 300 of a reach of `reach2` (the square), 0 from `cut` away on an
// axis.
float gmGmkGearVolume(float dx, float dy, float reach2, float cut);
// The "Speed" control for a turning amount a.
float gmGmkGearSpeedControl(float a);
// Moves a player standing on (top rider) or pushing (side rider) a turning
// gear or wheel by the angle change a.
void gmGmkGearCarryPlayer(GM_OBJ_WORK* player, GM_OBJ_WORK* gear, int32_t a);
