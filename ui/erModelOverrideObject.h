// A model object whose draws override the material colours: the owner
// writes the pending block on the game thread; each draw takes a copy of it,
// and the material callback hands the copy to the library's override
// setters at the start of every draw pass.
#pragma once
#include <cstdint>

#include "ui/erModelObject.h"

namespace er::script {

// Modes are the library's override modes: 0 off, 1 replace, 2 add, 3 multiply.
struct ErOverrideBlock {
  int32_t diffuseMode;
  int32_t alphaMode;
  float diffuse[3];
  float alpha;
  int32_t ambientMode;
  float ambient[3];
  int32_t specularMode;
  float specular[3];
};
static_assert(sizeof(ErOverrideBlock) == 56);

// The draw flags of the four overrides (diffuse, ambient, specular, alpha).
inline constexpr uint32_t kErOverrideDrawFlags = 0xF00000;

class CModelOverrideObject : public CModelObject {
 public:
  // The block the next draw copies.
  ErOverrideBlock pending{};

  // Stores the sources (flag word A with the override flags added) and
  // builds; when the build started, every mode of the pending block is off
  // and no node has been seen.
  bool BuildWith(void* image, uint32_t imageSize, const KY_ARCHIVE* texArchive, void* nodeMotion,
                 uint32_t nodeMotionSize, void* materialMotion, uint32_t materialMotionSize, uint32_t flagsA,
                 uint32_t flagsB);

  void Draw() override;
  bool MaterialCallback(QX_DRAW_CONTEXT* context) override;

  const ErOverrideBlock& Current() const { return m_current; }

 protected:
  void FillRenderCopy(RenderCopy* copy) const override;
  void BeginRenderCopy(const RenderCopy* copy) override;

 private:
  int32_t m_lastNode = -1;  // node of the last mesh seen (render thread)
  ErOverrideBlock m_current{};
};
static_assert(sizeof(ErOverrideBlock) <= sizeof(CModelObject::RenderCopy::extra));

}  // namespace er::script
