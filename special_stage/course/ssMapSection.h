// The special stage's course sections: each 500 units of tube along the
// section's local -Z axis, straight or bent about a line beside the axis and
// twisted about the axis. The maths of a section (its end frame, the frame,
// twist and roll at a distance into it, the easing of both by the
// neighbours, the bone palette that bends a straight part model onto it) and
// the submission of one section's draw.
//
// Matrices are column-vector products (A·B applies B first); Rz turns about
// the course axis; angles are QX_ANGLE units.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct QX_OBJECT;
struct QX_TEXLIST;
struct QX_DRAW_CONTEXT;

inline constexpr uint32_t kSsSectionLength = 500;
inline constexpr uint16_t kSsTubeRadius = 40;
inline constexpr int32_t kSsSectionKinds = 7;

struct SS_MAP_SECTION {
  uint32_t length;    // 500
  int16_t bendDir;    // the side toward which the section bends
  int16_t bend;       // total turn over the section; 0 straight
  uint16_t radius;    // tube radius, 40
  int16_t floorHalf;  // floor half-width of the kind; 0 a closed tube
  int32_t twist;      // rotation of the tube over the section (low 16 bits)
  int32_t rollStep;   // change of the course's roll over the section
  uint32_t kind;      // 0 to 6
};

// A row of the kind table.
struct SS_MAP_SECTION_KIND {
  int16_t floorHalf;    // 10922 (60 degrees) or 0 (closed tube)
  uint8_t decoration;   // the animated decoration part is added
  int8_t checkpoint;    // checkpoint part 0 to 2, -1 none
};
extern const SS_MAP_SECTION_KIND ssMapSectionKinds[kSsSectionKinds];

// The section used where an entry has no neighbour: 500 long, straight,
// radius 40, floor half-width 10922, kind 0.
SS_MAP_SECTION ssMapSectionDefault();

// The end frame relative to the start.
void ssMapSectionMatrix(QX_MATRIX* out, const SS_MAP_SECTION* section);
// The frame x (0 to length) into the section, without twist.
void ssMapSectionMatrixAt(QX_MATRIX* out, const SS_MAP_SECTION* section, float x);
// The frame at x, the twist reached there (in [0, 65535)) and the roll
// (negative of the roll step's share).
void ssMapSectionPose(const SS_MAP_SECTION* section, QX_MATRIX* out, float x, float* twist, float* roll);
// The same with twist and roll eased by the neighbours (ssMapEase).
void ssMapSectionPoseEased(const SS_MAP_SECTION* section, const SS_MAP_SECTION* previous, const SS_MAP_SECTION* next,
                           QX_MATRIX* out, float x, float* twist, float* roll);
// value × s(t): s is 0 for value 0; t with both neighbours non-zero;
// t + t² − t³ with only a previous one; 2t² − t³ with only a next one;
// 2t² below 0.5 and 1 − 2(1 − t)² above with neither.
float ssMapEase(float next, float t, float value, float previous);

// One section's draw: its end frame, the part model and its textures, and a
// bone palette of one matrix per model node (framework heap, freed by
// ssMapSectionDrawFree).
struct SS_MAP_SECTION_DRAW {
  QX_MATRIX frame;
  QX_OBJECT* model;
  int32_t nodeCount;
  QX_TEXLIST* texList;
  QX_MATRIX* palette;
};

// Fills the record: a single node scales the model (straight, 50 units long)
// to the section; more nodes are spread along it, eased in twist on a
// straight section, turned linearly on a bent one. Without a model or room
// for the palette the palette stays null and nothing is drawn.
void ssMapSectionBones(const SS_MAP_SECTION* section, SS_MAP_SECTION_DRAW* draw, const SS_MAP_SECTION* previous,
                       const SS_MAP_SECTION* next, QX_OBJECT* model, QX_TEXLIST* texList);
void ssMapSectionDrawFree(SS_MAP_SECTION_DRAW* draw);

// Draw flags of the near and far section passes.
inline constexpr uint32_t kSsSectionFlagsNear = 0x20020000;
inline constexpr uint32_t kSsSectionFlagsFar = 0x20000;
inline constexpr uint32_t kSsSectionFlagsB = 0x8000022;

// The material parameter of the course's meshes, from the stage row.
struct SS_MAP_MATERIAL_PARAM {
  uint8_t modes[3];
  uint8_t flag;
  float bias;
};

// Records the section as a static model (kind 8) on key 5: the camera's view
// times the game thread's current matrix as base, the palette turned by it,
// one pass with the uniform pre-call, the material hook when the stage row
// asks for it, and the near or far flags. Scale goes into user uniform 0.
void ssMapSectionDraw(const SS_MAP_SECTION_DRAW* draw, int far, float scale);

// The pass's pre-call: user uniform 0 := (-pair[0], -pair[1], 0, 0).
void ssMapUniformCall(const void* pair);
// The pass's material hook over the default material set-up: for a mesh of a
// shader-system material (flag 0x10000000 or 0x20000000) the texture entries
// are set up with the parameter's three filter modes, its flag byte as the
// anisotropy and its bias as the mip bias (mip level 0) for the duration.
int32_t ssMapMaterialHook(QX_DRAW_CONTEXT* ctx, const void* param);
// The draw call a section records before its model while the reflection pass
// exists: binds that pass's target (the pointer the datum holds) as the
// course's reflection texture.
void ssMapBindReflectCall(void* datum, uint32_t, uint32_t);

inline constexpr uint32_t kSsCourseDrawKey = 5;
