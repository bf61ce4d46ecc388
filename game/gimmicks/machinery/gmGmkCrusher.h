// The crusher arena: a boss arena of eight by five 40-unit cells. The
// controller (type 279) sits at the arena's top-left corner and makes two
// side gates (type 365) that rise to close the arena and sink to open it;
// on the boss's command it spawns up to 26 crushers (types 361 to 364, one
// per cell along the four sides) that slide in along one of seven patterns
// and are pulled back again. The arena works in zones 8 and 4 only: in any
// other zone no crusher is made and the gates get neither solid nor draw.
//
// No stage loads the crusher and gate models: gmGmkCrusherSetModels hands
// them in (tests do); without them the objects run undrawn.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkCrusherArenaType = 279;
inline constexpr uint32_t kGmGmkCrusherType = 361;  // 361 left, 362 right, 363 top, 364 bottom
inline constexpr uint32_t kGmGmkCrusherGateType = 365;
inline constexpr int32_t kGmGmkCrusherCells = 26;
inline constexpr int32_t kGmGmkCrusherPatterns = 7;
inline constexpr int32_t kGmGmkCrusherSegments = 8;
// The texture animations of the zone-4 segments and of the gate's third model.
inline constexpr int32_t kGmGmkCrusherTexAnimSlot = 2092;
inline constexpr int32_t kGmGmkCrusherGateTexAnimSlot = 2095;
// How far a gate rises.
inline constexpr float kGmGmkCrusherGateRise = 224.0f;

// Mode bits (first general word) of crushers and gates.
inline constexpr uint32_t kGmGmkCrusherModeImpact = 0x1;  // on arrival: impact effect, rumble off
inline constexpr uint32_t kGmGmkCrusherModeJolt = 0x2;    // gate, on arrival: camera jolt
inline constexpr uint32_t kGmGmkCrusherModeStart = 0x4;   // when the move starts: "Boss3_01", rumble on
inline constexpr uint32_t kGmGmkCrusherModeArrive = 0x8;  // on arrival: "Boss3_02"
inline constexpr uint32_t kGmGmkCrusherModePanel = 0x10;  // gate: draw the back panel

// The controller. Its timer is the third general word.
struct GM_GMK_CRUSHER_ARENA {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE cell[kGmGmkCrusherCells];
  GM_OBJ_HANDLE gate[2];  // left, right
  int32_t pattern;
};

// A crusher: the head is its own model, the segments are drawn behind it.
// The start delay is the third general word.
struct GM_GMK_CRUSHER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL segment[kGmGmkCrusherSegments];
  GM_OBJ_HANDLE dust;
  GM_VEC3 target;
  GM_VEC3 home;
  int32_t segments;  // segments in use (model count - 1)
  uint8_t offset[kGmGmkCrusherSegments + 1];
};

struct GM_GMK_CRUSHER_GATE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL second;
  GM_MODEL third;
  GM_OBJ_HANDLE dust;
  GM_VEC3 target;
  GM_VEC3 home;
};

// The crusher and gate model arrays (null: none). The crusher array is
// indexed by the kind tables' model lists (up to 7); the gate array needs
// three models.
// Stand-in: only tests hand in these models; the program draws none.
void gmGmkCrusherSetModels(const GM_MODEL* crushers, int32_t crusherCount, const GM_MODEL* gates, int32_t gateCount);

GM_OBJ_WORK* gmGmkCrusherArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkCrusherTypes[] = {{361, 364}};

GM_OBJ_WORK* gmGmkCrusherCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCrusherGateCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The boss's calls. The controller is the first placed object of type 279.
// Starts pattern n (0 to 6; others do nothing).
void gmGmkCrusherArenaSetPattern(GM_OBJ_WORK* arena, int32_t n);
// The frames the boss gives pattern n: trunc(T x unit + 50).
int32_t gmGmkCrusherPatternTime(int32_t n);
// Every crusher retracts; they are released 30 frames later.
void gmGmkChildrenUpdateAll(GM_OBJ_WORK* arena);
// Every crusher released next frame.
void gmGmkChildrenReleaseAll(GM_OBJ_WORK* arena);
// Both gates rise; only the first jolts the camera and plays its arrival cue.
void gmGmkCrusherGatesClose(GM_OBJ_WORK* arena);
// The gate sinks back to its home.
void gmGmkCrusherGateLower(GM_OBJ_WORK* gate);

// Crusher moves and states (second main callbacks).
void gmGmkCrusherExtend(GM_OBJ_WORK* crusher, float distance, int32_t delay);
void gmGmkCrusherRetract(GM_OBJ_WORK* crusher);
void gmGmkCrusherStop(GM_OBJ_WORK* crusher);
void gmGmkCrusherWait(GM_OBJ_WORK* crusher);
void gmGmkCrusherMove(GM_OBJ_WORK* crusher);
void gmGmkCrusherHurryAll(GM_OBJ_WORK* arena);
// Controller states.
void gmGmkCrusherArenaWait(GM_OBJ_WORK* arena);
void gmGmkCrusherArenaJolt(GM_OBJ_WORK* arena);
void gmGmkCrusherArenaReleaseWait(GM_OBJ_WORK* arena);
// Gate move.
void gmGmkCrusherGateRaise(GM_OBJ_WORK* gate);
void gmGmkCrusherGateMove(GM_OBJ_WORK* gate);
// The back panel: two triangles from (x0, top) to (x1, bottom) at z, the y
// values already negated, in one colour on key 0 with the view loaded.
struct GM_GMK_PANEL_VERTEX {
  float x, y, z;
  uint32_t colour;
};
inline constexpr uint32_t kGmGmkCrusherPanelColour = 0x000000FF;
void gmGmkCrusherBackPanelFill(GM_GMK_PANEL_VERTEX out[6], float x0, float top, float x1, float bottom, float z);
void gmGmkCrusherBackPanel(float x0, float top, float x1, float bottom, float z);
