// The overlay strip of a map layer: eight vertices in four rows over the
// map's picture, drawn in the 0..1 square (y down) from a copy of its draw
// parameters. Queued under its own draw key (flags bit 2) or as a plain
// deferred call; drawn at once on the render thread.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "ui/dmPart.h"
#include "ui/dmPrimPass.h"
#include "ui/dmScreenCapture.h"

struct KY_RENDER_TARGET;

inline constexpr uint32_t kDmScenePassReady = 0x1;
inline constexpr uint32_t kDmScenePassHidden = 0x2;
inline constexpr uint32_t kDmScenePassAsCommand = 0x4;
inline constexpr int kDmScenePassVertices = 8;

class dmMapScenePass final : public gm::CReleasePart,
                             public gm::CIsReadyPart,
                             public gm::CIsReleasedPart,
                             public gm::CDrawPart {
 public:
  // A textured strip of eight (cleared) vertices with alpha blending, the
  // 0..1 projection and the identity matrix, queued under key; ready.
  void Init(uint32_t key);
  // The picture the strip samples: colour texture 0 of target.
  void SetTarget(const KY_RENDER_TARGET* target) { pass.target = target; }
  void Release() override { flags &= ~kDmScenePassReady; }
  bool IsReady() const override { return (flags & kDmScenePassReady) != 0; }
  bool IsReleased() const override { return !IsReady(); }
  // When ready and not hidden: at once on the render thread, else a copy
  // queued.
  void Draw() override;

  uint32_t flags = 0;
  uint32_t drawKey = 0;
  uint16_t priority = 4096;
  DM_PRIM_PASS pass{};
  DM_QUAD_VERTEX vertices[kDmScenePassVertices]{};
  KY_MATRIX world{};
};
