// The shared part of a course object type: one context a type, made by the
// course object manager's build task through the creator table, stepped
// through its resource states (idle, loading, ready, releasing) and asked to
// draw the instances its objects hand it.
//
// The base context has no model: it is ready as soon as it is asked to load
// and draws nothing. The types that show a model replace the load, release
// and draw operations.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

inline constexpr int32_t kSsObjectTypes = 20;
inline constexpr uint32_t kSsTypeInstances = 256;

enum : int32_t {
  kSsTypeIdle = 0,
  kSsTypeLoading = 1,
  kSsTypeReady = 2,
  kSsTypeReleasing = 3,
};

class ssTypeContext {
 public:
  ssTypeContext() = default;
  ssTypeContext(const ssTypeContext&) = delete;
  ssTypeContext& operator=(const ssTypeContext&) = delete;
  virtual ~ssTypeContext() = default;

  // One instance at the matrix stack's top, with the object's fade and side.
  virtual void DrawInstance(uint32_t key, float alpha, int32_t side);
  // The frame's draw pass has ended: draw what was batched, or forget it.
  virtual void EndFrame();
  virtual void StartLoad() {}
  virtual int IsLoaded() { return 1; }
  virtual void StartRelease() {}
  virtual int IsReleased() { return 1; }
  virtual void Update() {}

  // One frame of the resource states.
  void ResourceStep();
  // The top of the matrix stack in view space, appended to list 1 (side set)
  // or list 0; dropped when that list is full.
  void AddInstance(int32_t side);

  int32_t state = kSsTypeIdle;
  int32_t loadRequest = 0;
  int32_t releaseRequest = 0;
  int32_t emeraldIndex = 0;
  uint32_t count[2] = {0, 0};
  QX_MATRIX instances[2][kSsTypeInstances];
};

// The creator of a type (null: the type is never placed). Each answers a new
// context, or null when there is no room.
using SsTypeCreator = ssTypeContext* (*)();
extern const SsTypeCreator ssTypeCreators[kSsObjectTypes];
