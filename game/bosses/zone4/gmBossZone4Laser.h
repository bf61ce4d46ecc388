// The zone 4 boss's laser (type 751, parts 3-18): one beam spawned by the
// timed-event lists. It charges, ramps its beam to full length, fires,
// fades, bursts in sparks along its length and deletes itself once its
// effects are gone. Modes 0 and 1 fire from a muzzle node of the body, mode
// 2 from the view's right edge leftward (lane 2 bends the beam), mode 3
// from the left edge rightward and never hurts. Its box shows a spark where
// it touches the tornado.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossClassEffect.h"
#include "game/bosses/common/parts/gmBossClassPart.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Events.h"

inline constexpr int32_t kGmBossZone4LaserType = 751;
inline constexpr uint32_t kGmZ4LaserEmitStart = 0x1;
inline constexpr uint32_t kGmZ4LaserEmitting = 0x2;
inline constexpr uint32_t kGmZ4LaserFading = 0x4;
inline constexpr uint32_t kGmZ4LaserFadeAsked = 0x8;
inline constexpr int32_t kGmZ4EventFade = 2;
inline constexpr int32_t kGmZ4EventVanish = 3;
inline constexpr int32_t kGmZ4LaserRamp = 20;
inline constexpr int32_t kGmZ4LaserFade = 10;

namespace gm::boss {

class CZone4Laser : public CPart {
 public:
  using Step = void (CZone4Laser::*)();
  explicit CZone4Laser(int32_t partId) : CPart(partId) {}
  ~CZone4Laser() override;
  void Init() override;
  void Update() override;
  void Release() override;
  void PreDraw() override;
  void PostDraw() override;
  void OnEvent(int32_t id) override;

  void ChargeStart();
  void StepCharge();
  void StepRamp();
  void StepFire();
  void StepFade();
  void StepWait();
  void Shape();
  void Place();
  void EmitterStep();
  void SparkStep();
  void Burst();

  Step step = nullptr;
  int32_t creation = -1;
  uint32_t flags = 0;
  int32_t mode = 0, kind = 0, lane = 0, charge = 0, firing = 0;
  int32_t frames = 0;
  uint8_t harmful = 0;
  float width = 0.0f, length = 0.0f;
  QX_VECTOR segPivot{0, 0, 0}, segTranslation{0, 0, 0};
  QX_QUATERNION segRotation{0, 0, 0, 1};
  QX_VECTOR segScale{1, 1, 1};
  QX_MATRIX saved;
  bool savedValid = false;
  uint8_t hasLength = 0;
  QX_VECTOR recorded{0, 0, 0};
  // Set each frame by the live effects: burst, flare, core glow, spark.
  uint8_t alive[4]{};
  GM_OBJ_HANDLE flare{}, core{}, spark{}, chargeFx{}, glow{};
  uint8_t contact = 0, contactOff = 0;
  QX_VECTOR contactAt{0, 0, 0};
  int32_t contactAngle = 0;
  GM_BOSS_EMITTER emitter{};
  GM_BOSS_EMITTER_PARAM emitterParam{};
  int32_t chargeLeft = 0;
  bool charging = false;
};

// The glow along the beam: the boss set's second model, facing the camera.
class CZone4LaserGlow : public CEffect {
 public:
  explicit CZone4LaserGlow(CZone4Laser* owner) : laser(owner) {}
  void Init() override;
  void Update() override {}
  void Release() override {}
  void PreDraw() override;

  CZone4Laser* laser;  // read only while the laser's object is the parent
};

}  // namespace gm::boss

GM_OBJ_WORK* gmBossZone4LaserCreate(GM_EVT_REC* rec, float x, float y, int32_t mode);
int gmBossZone4LaserBoxAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Lane heights (added to the view's middle y), lanes 0 to 4.
float gmBossZone4LaneHeight(int32_t lane);
