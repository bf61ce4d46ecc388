// The trail ribbon: a thin tube across the course between two points of
// the tube's cross-section, following the tube's curvature and stretched
// along the course between two distances (in co-op the loop spans it
// between the two players). Rebuilt every frame from those inputs and drawn
// as one triangle strip whose colours cycle along it and over time; the
// loop reads its sample points to place effects along it.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

namespace ss {

class CTrailRibbonBase {
 public:
  virtual ~CTrailRibbonBase() = default;
  virtual void Update(const QX_VECTOR* a, const QX_VECTOR* b, float angleA, float angleB, float distanceA,
                      float distanceB) = 0;
  virtual void Draw(uint32_t key) = 0;
  virtual int32_t Count() const = 0;
  virtual const QX_VECTOR* Point(int32_t i) const = 0;
  virtual float Distance(int32_t i) const = 0;
  virtual const QX_VECTOR* PrevPoint(int32_t i) const = 0;
  virtual float PrevDistance(int32_t i) const = 0;
};

inline constexpr int32_t kSsTrailSamples = 16;
inline constexpr int32_t kSsTrailRingPoints = 6;
inline constexpr int32_t kSsTrailVertices = 230;

class CTrailRibbon final : public CTrailRibbonBase {
 public:
  // a and b are section-space offsets (only x and y are used); sample 0
  // lies at a, sample 15 at b.
  void Update(const QX_VECTOR* a, const QX_VECTOR* b, float angleA, float angleB, float distanceA,
              float distanceB) override;
  void Draw(uint32_t key) override;
  int32_t Count() const override { return kSsTrailSamples; }
  const QX_VECTOR* Point(int32_t i) const override;
  float Distance(int32_t i) const override;
  const QX_VECTOR* PrevPoint(int32_t i) const override;
  float PrevDistance(int32_t i) const override;

  // Ring i's colour (bytes R, G, B, A from the high byte down).
  uint32_t RingColor(int32_t i) const;
  const QX_VECTOR* RingPoint(int32_t i, int32_t k) const { return &rings_[i][k]; }
  uint32_t Updates() const { return updates_; }

 private:
  uint32_t updates_ = 0;
  QX_VECTOR points_[kSsTrailSamples]{};
  float distances_[kSsTrailSamples]{};
  QX_VECTOR prevPoints_[kSsTrailSamples]{};
  float prevDistances_[kSsTrailSamples]{};
  QX_VECTOR rings_[kSsTrailSamples][kSsTrailRingPoints]{};
};

}  // namespace ss

// The arc's bulge between two end points: 30 (|p0 - p1| / 80)² with the
// distance clamped to 1 to 80, less when the short arc between the angles
// spans more than 27306 (none at 32767). The middle angle of that arc and
// its span are written when asked for.
float ssTrailBulge(const QX_VECTOR* p0, const QX_VECTOR* p1, float angleA, float angleB, float* mid, float* span);

// The ribbon while the special stage is built (a shared object of the build
// list); null otherwise.
extern ss::CTrailRibbon* ssTrailRibbonInst;
void ssTrailRibbonCreate();
void ssTrailRibbonDelete();
