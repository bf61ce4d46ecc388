// Effect objects owned by a class-based part: a wrapper with virtual
// operations over an effect object (kind 5) that follows its parent. The
// object's main runs Update, its draw PreDraw, the drawing and PostDraw, its
// task's end Release and deletes the wrapper. CNodeEffect shows the first
// model set's second model at a node of its parent part.
#pragma once
#include <cstdint>

#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"

struct GS_TASK_HEAD;

namespace gm::boss {
class CEffect;
}

struct GM_BOSS_CLASS_EFF_WORK {
  GM_EFF_WORK eff;
  gm::boss::CEffect* owner;  // null once the wrapper is gone
  GM_MODEL modelBuf;
  uint32_t tag;
};

gm::boss::CEffect* gmBossClassEffectOf(GM_OBJ_WORK* obj);
void gmBossClassEffectMain(GM_OBJ_WORK* obj);
void gmBossClassEffectDestroy(GS_TASK_HEAD* head);
void gmBossClassEffectDraw(GM_OBJ_WORK* obj);

namespace gm::boss {

class CEffect {
 public:
  CEffect() = default;
  virtual ~CEffect() = default;
  CEffect(const CEffect&) = delete;
  CEffect& operator=(const CEffect&) = delete;

  // The effect object following parent, the callbacks installed, Init run;
  // null (nothing run) when no object could be made: the caller deletes the
  // wrapper then.
  virtual GM_OBJ_WORK* Create(GM_OBJ_WORK* parent);
  virtual void Init() = 0;
  virtual void Update() = 0;
  virtual void Release() = 0;
  virtual void PreDraw() {}
  virtual void PostDraw() {}

  GM_OBJ_WORK* object = nullptr;  // dies with the wrapper
};

// Shows the first model set's second model at node `key` of the parent's
// part, copying the parent's flash and material animation each frame.
class CNodeEffect : public CEffect {
 public:
  explicit CNodeEffect(int32_t nodeKey) : key(nodeKey) {}
  void Init() override;
  void Update() override;
  void Release() override {}
  void PreDraw() override;

  int32_t key;
};

}  // namespace gm::boss
