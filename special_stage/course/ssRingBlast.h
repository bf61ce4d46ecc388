// The ring blast: when a player is hit and loses rings, up to ten rings
// burst out of the player, fly along the course falling back while they
// spin, and vanish after two seconds. One object made on first use; its
// ring model loads and unloads through the tasks "ss::ringblast::build" and
// "ss::ringblast::release".
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "shell/aoModelCtrl.h"
#include "special_stage/base/ssKeptStepTask.h"

inline constexpr int32_t kSsBlastRings = 10;
inline constexpr int32_t kSsBlastLife = 120;

struct SS_BLAST_RING {
  int32_t life;  // frames; 0 free
  float distance;
  float speed;
  QX_VECTOR offset;    // in the course frame at the distance
  QX_VECTOR velocity;
};

class ssRingBlast final : public ss::CKeptStepTask {
 public:
  ssRingBlast();
  ~ssRingBlast() override;
  void Load();
  void Unload();

  AO_MODEL_CTRL ctrl;
  SS_BLAST_RING rings[2][kSsBlastRings] = {};
  int32_t spin = 0;
  uint8_t built = 0;
};

// The blast (made on first use or by the build list's shared step); null
// once deleted.
extern ssRingBlast* ssRingBlastInst;
void ssRingBlastCreate();
void ssRingBlastDelete();

// The module operations (build pair 10, release pair 11).
void ssRingBlastBuild();
int ssRingBlastIsBuilt();
void ssRingBlastRelease();
int ssRingBlastIsReleased();

// A blast of n rings (at most 10) for player p (0 or 1) from the offset at
// course distance d; it replaces that player's rings.
void ssRingBlastSpawn(int32_t player, const QX_VECTOR* offset, float d, int32_t n);
// Every ring gone.
void ssRingBlastClear();
// 1 while a ring lives.
int ssRingBlastAnyLive();
// One frame of the rings' flight.
void ssRingBlastStep();
// Every live ring on key 6.
void ssRingBlastDraw();
