// The frame as the program runs it, on one thread, for the ui tests: the
// frame of uiFrameEnv.h with the built-in executors and a stand-in for the
// graphics library that records the primitive drawer's calls.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyScreen.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace uitest {

// One draw call of the primitive drawer.
struct PrimDraw {
  bool is3D;
  int mode;                 // 0 list, 1 strip
  std::vector<float> xy;    // x, y of each vertex
  std::vector<float> uv;    // u, v of each vertex (3D textured)
  std::vector<uint32_t> colour;
  QX_TEXLIST* texList;      // texture set when it was drawn
  int texIndex;
  uint32_t clampU, clampV;
};

inline std::vector<PrimDraw> gDraws;
inline std::vector<std::string> gLog;
inline QX_TEXLIST* gTexList = nullptr;
inline int gTexIndex = -1;
inline uint32_t gClampU = 0, gClampV = 0;
// The kinds of the last prim2DBegin and prim3DBegin: they give the vertex layout.
inline int g2DKind = 2, g3DKind = 4;

inline std::string num(uint32_t v) { return std::to_string(v); }

inline KY_DRAW_BACKEND recordingBackend() {
  KY_DRAW_BACKEND b{};
  b.fogEnable = [](int on) { gLog.push_back("fog " + num(on)); };
  b.primSetTexture = [](QX_TEXLIST* list, int index) {
    gTexList = list;
    gTexIndex = index;
  };
  b.primSetTextureMode = [](int, int, uint32_t u, uint32_t v) {
    gClampU = u;
    gClampV = v;
  };
  b.prim2D.alphaTestEnable = [](int on) { gLog.push_back("p2 alphatest " + num(on)); };
  b.prim3D.alphaTestEnable = [](int on) { gLog.push_back("p3 alphatest " + num(on)); };
  b.prim2D.depthTestEnable = [](int on) { gLog.push_back("p2 ztest " + num(on)); };
  b.prim2D.depthFunc = [](uint32_t c) { gLog.push_back("p2 zfunc " + num(c)); };
  b.prim2D.depthMask = [](int on) { gLog.push_back("p2 zwrite " + num(on)); };
  b.prim2D.blendFunc = [](uint32_t s, uint32_t d, uint32_t e) {
    gLog.push_back("p2 blend " + num(s) + " " + num(d) + " " + num(e));
  };
  b.prim3D.depthTestEnable = [](int on) { gLog.push_back("p3 ztest " + num(on)); };
  b.prim3D.depthMask = [](int on) { gLog.push_back("p3 zwrite " + num(on)); };
  b.prim3D.blendFunc = [](uint32_t s, uint32_t d, uint32_t e) {
    gLog.push_back("p3 blend " + num(s) + " " + num(d) + " " + num(e));
  };
  b.prim2DBegin = [](int kind, int blend) {
    g2DKind = kind;
    gLog.push_back("p2 begin " + num(kind) + " " + num(blend));
  };
  b.prim3DBegin = [](int kind, int blend, int shading, int cull) {
    g3DKind = kind;
    gLog.push_back("p3 begin " + num(kind) + " " + num(blend) + " " + num(shading) + " " + num(cull));
  };
  b.primEnd = [] { gLog.push_back("end"); };
  b.prim2DDraw = [](int mode, const void* v, int count, float) {
    // Kind 1: x, y, colour; kind 2 adds u, v.
    PrimDraw d{false, mode, {}, {}, {}, gTexList, gTexIndex, gClampU, gClampV};
    const size_t stride = g2DKind == 2 ? 20 : 12;
    for (int i = 0; i < count; ++i) {
      const uint8_t* at = static_cast<const uint8_t*>(v) + stride * i;
      float p[2];
      uint32_t c;
      std::memcpy(p, at, sizeof p);
      std::memcpy(&c, at + 8, sizeof c);
      d.xy.insert(d.xy.end(), {p[0], p[1]});
      d.colour.push_back(c);
      if (g2DKind == 2) {
        float uv[2];
        std::memcpy(uv, at + 12, sizeof uv);
        d.uv.insert(d.uv.end(), {uv[0], uv[1]});
      }
    }
    gDraws.push_back(d);
    gLog.push_back("p2 draw");
  };
  b.prim3DDraw = [](int mode, const void* v, int count) {
    // By the current 3D kind: 1 position and normal, 2 position and colour,
    // 3 position, normal, u, v, 4 position, colour, u, v. Kinds without a
    // colour record white.
    static constexpr size_t kStride[5] = {0, 24, 16, 32, 24};
    PrimDraw d{true, mode, {}, {}, {}, gTexList, gTexIndex, gClampU, gClampV};
    const int kind = g3DKind >= 1 && g3DKind <= 4 ? g3DKind : 4;
    for (int i = 0; i < count; ++i) {
      const uint8_t* at = static_cast<const uint8_t*>(v) + kStride[kind] * i;
      float p[2];
      uint32_t c = 0xFFFFFFFFu;
      std::memcpy(p, at, sizeof p);
      d.xy.insert(d.xy.end(), {p[0], p[1]});
      if (kind == 2 || kind == 4) std::memcpy(&c, at + 12, sizeof c);
      d.colour.push_back(c);
      if (kind >= 3) {
        float uv[2];
        std::memcpy(uv, at + (kind == 3 ? 24 : 16), sizeof uv);
        d.uv.insert(d.uv.end(), {uv[0], uv[1]});
      }
    }
    gDraws.push_back(d);
    gLog.push_back("p3 draw");
  };
  return b;
}

class DrawHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(heapAndTasksStart(8u << 20, 64));
    ASSERT_NO_FATAL_FAILURE(drawListsStart());
    kyDrawBackendSet(recordingBackend());
    kyRenderExecutorsInstall();
    kyScreen = KY_SCREEN{};
    gDraws.clear();
    gLog.clear();
  }
  void TearDown() override {
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    drawListsStop();
    heapAndTasksStop();
  }
  // One game frame: the task pass, then the list is closed.
  static void gameFrame() { uitest::gameFrame(); }
  // The render thread's part for the next list: its DRAW tasks run.
  static void renderPass() {
    renderAcquire();
    renderRun();
  }
  // The two halves, for tests that let the game thread go on in between.
  static void renderAcquire() { kyDrawListAcquire(); }
  static void renderRun() {
    gDraws.clear();
    gLog.clear();
    renderPassReset();
    renderPassDraw();
  }
};

}  // namespace uitest
