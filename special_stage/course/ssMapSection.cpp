/*
 * Works out how a course section bends and twists and draws its model to match. ssMapSectionMatrix
 * gives the section's far end and ssMapSectionMatrixAt a point along it, both from the same bend
 * circle. ssMapSectionBones makes a palette that bends the model likewise; it must run before
 * ssMapSectionDraw, which skips a section without one, and ssMapSectionDrawFree releases it. The
 * draw puts its data in draw memory and pushes it on the course's key, with callbacks for textures
 * and uniforms.
 */
#include "special_stage/course/ssMapSection.h"

#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxShaderSelect.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/base/ssUtil.h"

const SS_MAP_SECTION_KIND ssMapSectionKinds[kSsSectionKinds] = {
    {10922, 1, -1}, {10922, 1, -1}, {0, 1, -1}, {10922, 0, -1}, {10922, 0, 0}, {10922, 0, 1}, {10922, 0, 2},
};

SS_MAP_SECTION ssMapSectionDefault() {
  return SS_MAP_SECTION{kSsSectionLength, 0, 0, kSsTubeRadius, 10922, 0, 0, 0};
}

namespace {

// The bend's circle: radius R (65535, not 65536, per turn), the pivot
// v = Rz(dir)·(0, R, 0) and the axis w = Rz(dir)·(1, 0, 0).
struct BendArc {
  QX_VECTOR pivot;
  QX_VECTOR axis;
};

// Needs a bend other than 0. A bend of 8192 over 500 gives a radius of about 637; a negative bend
// gives a negative radius, which puts the pivot on the other side.
BendArc bendArc(const SS_MAP_SECTION* s) {
  const float r = 65535.0f / float(s->bend) * float(s->length) / 3.1415927f * 0.5f;
  float sn, cs;
  qxSinCosAngle(s->bendDir, &sn, &cs);
  return BendArc{{-sn * r, cs * r, 0.0f}, {cs, sn, 0.0f}};
}

// T(v)·Raxis(w, angle)·T(-v).
void bendTurn(QX_MATRIX* out, const BendArc& arc, QX_ANGLE angle) {
  qxMatrixTranslation(out, arc.pivot.x, arc.pivot.y, arc.pivot.z);
  qxMatrixRotateAxis(out, out, arc.axis.x, arc.axis.y, arc.axis.z, angle);
  qxMatrixTranslate(out, out, -arc.pivot.x, -arc.pivot.y, -arc.pivot.z);
}

}  // namespace

void ssMapSectionMatrix(QX_MATRIX* out, const SS_MAP_SECTION* section) {
  if (section->bend == 0)
    qxMatrixTranslation(out, 0.0f, 0.0f, -float(section->length));
  else
    bendTurn(out, bendArc(section), section->bend);
  // Applied last, so the twist turns about the section's own end axis. ssMapSectionMatrixAt leaves
  // the twist out, and the pose functions return it as a separate number.
  qxMatrixRotateZ(out, out, section->twist);
}

void ssMapSectionMatrixAt(QX_MATRIX* out, const SS_MAP_SECTION* section, float x) {
  if (section->bend == 0) {
    qxMatrixTranslation(out, 0.0f, 0.0f, -x);
    return;
  }
  bendTurn(out, bendArc(section), qxTruncInt(x * float(section->bend) / float(section->length)));
}

void ssMapSectionPose(const SS_MAP_SECTION* section, QX_MATRIX* out, float x, float* twist, float* roll) {
  ssMapSectionMatrixAt(out, section, x);
  const float len = float(section->length);
  *twist = ssWrapAngle(float(section->twist) * x / len);
  *roll = -(x * float(section->rollStep) / len);
}

void ssMapSectionPoseEased(const SS_MAP_SECTION* section, const SS_MAP_SECTION* previous, const SS_MAP_SECTION* next,
                           QX_MATRIX* out, float x, float* twist, float* roll) {
  ssMapSectionMatrixAt(out, section, x);
  const float t = x / float(section->length);
  *twist = ssWrapAngle(ssMapEase(float(next->twist), t, float(section->twist), float(previous->twist)));
  *roll = -ssMapEase(float(next->rollStep), t, float(section->rollStep), float(previous->rollStep));
}

// Returns value times a curve that runs from 0 to 1 as t does. The curve is flat at an end whose
// neighbour is 0 and has slope 1 where the neighbour is not. For 1000 at t = 0.5 it gives 500 with
// both neighbours, 625 with only the previous, 375 with only the next and 500 with neither.
float ssMapEase(float next, float t, float value, float previous) {
  if (value == 0.0f) return 0.0f;
  float s;
  if (previous != 0.0f && next != 0.0f)
    s = t;
  else if (previous != 0.0f)
    s = t + t * t - t * t * t;
  else if (next != 0.0f)
    s = 2.0f * t * t - t * t * t;
  else if (t < 0.5f)
    s = 2.0f * t * t;
  else
    s = 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  return value * s;
}

// Overwrites the palette pointer, so a palette already held must go through ssMapSectionDrawFree
// first. Without a model, with more than 65536 nodes or without memory the palette stays null.
void ssMapSectionBones(const SS_MAP_SECTION* section, SS_MAP_SECTION_DRAW* draw, const SS_MAP_SECTION* previous,
                       const SS_MAP_SECTION* next, QX_OBJECT* model, QX_TEXLIST* texList) {
  ssMapSectionMatrix(&draw->frame, section);
  draw->model = model;
  draw->texList = texList;
  draw->palette = nullptr;
  draw->nodeCount = model ? model->nodeCount : 0;
  const int32_t k = draw->nodeCount;
  if (k <= 0 || k > 0x10000) return;
  draw->palette = static_cast<QX_MATRIX*>(kyHeapAlloc(uint32_t(k) * sizeof(QX_MATRIX), 0));
  if (!draw->palette) return;
  const float zScale = float(section->length) / 50.0f;
  QX_MATRIX scale;
  qxMatrixScaling(&scale, 10.0f, 10.0f, zScale);
  // One node would make the shares below divide by k - 1 = 0.
  if (k == 1) {
    draw->palette[0] = scale;
    return;
  }
  for (int32_t i = 0; i < k; ++i) {
    QX_MATRIX& bone = draw->palette[i];
    if (section->bend == 0) {
      const float t = float(i) / float(k - 1);
      const QX_ANGLE angle =
          qxTruncInt(ssMapEase(float(next->twist), t, float(section->twist), float(previous->twist)));
      qxMatrixRotationZ(&bone, angle);
      qxMatrixMultiply(&bone, &bone, &scale);
      continue;
    }
    const float s = float(i) / float(k - 1) * float(section->length);
    const QX_ANGLE bendI = int32_t(section->bend) * i / (k - 1);
    // The twist times i can pass 32 bits, hence the 64-bit product; a 16-bit bend times an index
    // below 65536 cannot.
    const QX_ANGLE twistI = int32_t(int64_t(section->twist) * i / (k - 1));
    bendTurn(&bone, bendArc(section), bendI);
    qxMatrixRotateZ(&bone, &bone, twistI);
    // The matrices act from last to first: after the scale, this shift brings the slice at z = -s
    // to the origin, then twist and bend carry it to its place on the arc. Index 5 of 11 nodes has
    // s = 250.
    qxMatrixTranslate(&bone, &bone, 0.0f, 0.0f, s);
    qxMatrixMultiply(&bone, &bone, &scale);
  }
}

void ssMapSectionDrawFree(SS_MAP_SECTION_DRAW* draw) {
  kyHeapFree(draw->palette);
  draw->palette = nullptr;
}

void ssMapUniformCall(const void* pair) {
  const float* p = static_cast<const float*>(pair);
  qxSetUserUniform(0, -p[0], -p[1], 0.0f, 0.0f);
}

// Shader-system materials take the stage's filter modes and mip bias for
// their textures during the default set-up; any other mesh gets it plain.
int32_t ssMapMaterialHook(QX_DRAW_CONTEXT* ctx, const void* datum) {
  const auto* param = static_cast<const SS_MAP_MATERIAL_PARAM*>(datum);
  const QX_MATERIAL_ENTRY* entry = ctx->materialEntry;
  if (!param || !entry || !(entry->flags & (kQxMaterialShaded | kQxMaterialHasProfile)))
    return qxMaterialCallbackDefault(ctx);
  const QX_TEXTURE_FILTER filter{param->modes[0], param->modes[1], param->modes[2], param->flag};
  const QX_TEXTURE_LOD lod{0, param->bias};
  qxSetTexFilterOverride(&filter, &lod);
  const int32_t drawn = qxMaterialCallbackDefault(ctx);
  // Lifted at once, else later materials would take these filters too.
  qxSetTexFilterOverride(nullptr, nullptr);
  return drawn;
}

void ssMapBindReflectCall(void* datum, uint32_t, uint32_t) {
  const KY_RENDER_TARGET* target;
  // The datum holds the pointer itself, not the target; copying its bytes asks nothing of the
  // datum's alignment.
  std::memcpy(&target, datum, sizeof target);
  ssReflectBindTexture(target);
}

namespace {

uint8_t samplerMode(int32_t v) {
  return v >= 0 && v <= 3 ? uint8_t(v) : uint8_t(2);
}

// The pass list and its arrays in one block of draw memory.
struct SectionPasses {
  // The passes point at other members of this block, so it must stay in place until the draw has
  // run.
  SS_DRAW_PASSES passes;
  SS_PASS_CALL preCall;
  const void* preData;
  SS_MATERIAL_HOOK hook;
  const void* hookData;
  uint32_t flags[1][2];
  float pair[2];
  SS_MAP_MATERIAL_PARAM param;
};

}  // namespace

void ssMapSectionDraw(const SS_MAP_SECTION_DRAW* draw, int far, float scale) {
  if (!draw->model || !draw->palette) return;
  auto* p = static_cast<SectionPasses*>(kyDrawAlloc(sizeof(SectionPasses)));
  auto* model = static_cast<SS_DRAW_MODEL*>(kyDrawAlloc(sizeof(SS_DRAW_MODEL)));
  auto* view = static_cast<QX_MATRIX*>(kyDrawAlloc(sizeof(QX_MATRIX) * (1 + uint32_t(draw->nodeCount))));
  if (!p || !model || !view) return;
  *p = SectionPasses{};
  if (const ss::gr::CReflect* reflect = ssReflectInst) {
    const KY_RENDER_TARGET* target = &reflect->target;
    kyDrawPushCall(kSsCourseDrawKey, ssMapBindReflectCall, &target, sizeof target);
  }
  const int32_t* row = ssMapSeams.stageParams ? ssMapSeams.stageParams() : nullptr;
  // Without a row, or with its sampler switch at 0, the hook stays null and the passes get none.
  // The bias is in tenths: 15 gives 1.5.
  if (row && row[kSsParamSamplerOn] != 0) {
    for (int i = 0; i < 3; ++i) p->param.modes[i] = samplerMode(row[kSsParamSampler1 + i]);
    p->param.flag = uint8_t(row[kSsParamSamplerFlag]);
    p->param.bias = float(row[kSsParamSamplerBias]) / 10.0f;
    p->hook = ssMapMaterialHook;
    p->hookData = &p->param;
  }
  p->pair[0] = 300.0f;
  p->pair[1] = scale * 100.0f;
  p->preCall = ssMapUniformCall;
  p->preData = p->pair;
  p->flags[0][0] = far ? kSsSectionFlagsFar : kSsSectionFlagsNear;
  p->flags[0][1] = kSsSectionFlagsB;
  p->passes = SS_DRAW_PASSES{1, &p->preCall, &p->preData, p->hook ? &p->hook : nullptr,
                             p->hook ? &p->hookData : nullptr, p->flags, nullptr};
  // Camera and matrix stack are read now, so both must already stand for this section. Slot 0
  // takes the view and the bones follow from slot 1.
  qxMatrixMultiply(&view[0], ssCameraView(), kyMatrixCurrent());
  QX_MATRIX* palette = view + 1;
  for (int32_t i = 0; i < draw->nodeCount; ++i) qxMatrixMultiply(&palette[i], &view[0], &draw->palette[i]);
  *model = SS_DRAW_MODEL{draw->model, draw->texList, &view[0], palette, nullptr, &p->passes, 0};
  kyDrawPush(kSsCourseDrawKey, kSsDrawModel, model);
}
