// The things placed on the special-stage course: rings, dash panels, damage
// objects, springs, gate posts, marks, the emerald and the checkpoint parts.
// The course object manager makes them through the factory table (by type,
// 0 to 19), forwards the players' hit tests to them, draws and deletes them.
//
// Placement puts an object on its section: the hit point and the model point
// in the section's cross-section (angle 0 is the floor's centre, the height
// above the surface), the world matrix from the course frame at the object's
// distance, the mirror matrix reflected in the surface, and the position the
// draw fades by.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

class ssTypeContext;

class ssCourseObject {
 public:
  ssCourseObject() = default;
  ssCourseObject(const ssCourseObject&) = delete;
  ssCourseObject& operator=(const ssCourseObject&) = delete;
  virtual ~ssCourseObject() = default;

  virtual void Update() {}
  virtual void Draw(uint32_t key);
  // Player i moved from distance a at point p to distance b at point q (the
  // points in the cross-section). 1 on a hit, with the depth written.
  virtual int HitTestA(float* depth, int32_t player, float a, float b, const QX_VECTOR* p, const QX_VECTOR* q,
                       int32_t f1, int32_t f2, int32_t f3);
  virtual int HitTestB(float* depth, int32_t player, float a, float b, const QX_VECTOR* p, const QX_VECTOR* q);
  // The answer to a hit: 1 when the object is to be removed.
  virtual int React(int32_t player, float depth);

  void Init(ssTypeContext* ctx, int32_t param1, int32_t section, float distance, float angle, float height,
            int32_t param2, float hitOffset, float modelOffset, int32_t oriented, QX_ANGLE yaw);

  int32_t type = 0;
  ssTypeContext* context = nullptr;
  int32_t section = 0;
  float distance = 0.0f;
  float angle = 0.0f;
  float height = 0.0f;
  int32_t param1 = 0;
  int32_t param2 = 0;
  float frameTwist = 0.0f;
  float frameRoll = 0.0f;
  float radius = 1.0f;
  float extraRadius = 0.0f;
  float reach = 1.0f;
  float reachScale = 1.0f;
  int32_t skipOnFlag1 = 0;
  int32_t skipOnFlag2 = 0;
  int32_t skipTestB = 0;
  int32_t hit[2] = {0, 0};
  QX_VECTOR hitPoint{};
  QX_VECTOR position{};
  QX_MATRIX world{};
  QX_MATRIX mirror{};
  QX_VECTOR direction{};
  uint8_t side = 0;
  int32_t word1 = 0;
  int32_t word2 = 0;
};

inline constexpr int32_t kSsObjectTypeCount = 20;
inline constexpr int32_t kSsTypeEmerald = 15;

// The factory of a type (null: never placed): (context, section, distance,
// angle, height, parameter 1, parameter 2) -> a new object, null without room.
using SsObjectFactory = ssCourseObject* (*)(ssTypeContext*, int32_t, float, float, float, int32_t, int32_t);
extern const SsObjectFactory ssObjectFactories[kSsObjectTypeCount];

// The dash panel's yaw from its parameter 1: 0 none, else 10 to 30 degrees by
// the magnitude clamped to 3..10, with its sign.
QX_ANGLE ssDashPanelYaw(int32_t param1);

// The react operation of each type (null: the object stays, nothing happens).
using SsObjectReact = int (*)(ssCourseObject*, int32_t player, float depth);
extern SsObjectReact ssObjectReacts[kSsObjectTypeCount];
