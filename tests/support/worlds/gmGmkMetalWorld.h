// The metal unit in the gimmick test world: its model sets as the sky
// stage's set-up keeps them, and the machine and its triggers spawned.
//
// The machine set (slot 2227) holds the machine, a sample model with 69
// nodes (every node of the machine's node table, up to node 68) and a
// bounding radius of kMetalTestRadius, and a plain carried-unit model; its
// motions (slot 2229) last kMetalTestClips frames by motion number. The
// rider figure's set (slot 2231) is one plain model with figure motions of
// kMetalTestFigureClip frames (all 93 of them, up to the wave, 92).
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/manager/screens/gmStartMsg.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"

namespace gmktest {

inline constexpr float kMetalTestRadius = 10.0f;
// Machine motions 0 to 13 (idle, shot aim and fire, units out and back,
// hover, the two entries, advance, hit, beaten, turn, finish).
inline const std::vector<float> kMetalTestClips = {60, 20, 16, 30, 40, 40, 60, 30, 30, 30, 20, 60, 24, 80};
inline constexpr float kMetalTestFigureClip = 30.0f;
inline constexpr int kMetalTestNodes = 69;

// The machine's model file: the sample model with nodes 3 to 68 added as
// roots, node i at (i, 0, 0) in its own palette slot.
inline std::vector<uint8_t> metalMachineModel() {
  ModelFileDesc d = modelSampleDesc();
  d.textures.reset();
  d.nodeNames.reset();
  ModelObjectDesc& o = *d.object;
  o.sphere[3] = kMetalTestRadius;
  for (int i = int(o.nodes.size()); i < kMetalTestNodes; ++i) {
    o.nodes.push_back({.matrix = int16_t(i), .translation = {float(i), 0, 0}});
  }
  modelLinkTree(o.nodes);
  return modelWrite(d);
}

// The machine set's archive: the machine (0) and a carried unit (1).
inline std::vector<uint8_t> metalMachineArchive() {
  ModelFileDesc unit = modelSampleDesc();
  unit.textures.reset();
  KybArchive a;
  a.members.push_back({.name = "METAL.QZ", .data = metalMachineModel()});
  a.members.push_back({.name = "UNIT.QZ", .data = modelWrite(unit)});
  return kybWrite(a);
}

class GmkMetalWorld : public GmkWorld {
 public:
  // The stage with both model sets kept, as stage 12's set-up keeps them.
  // Stage 12's first visit shows its start message, which holds the
  // objects until it has gone: the frames pass first.
  void metalStage(int stage = 12, const std::vector<float>& clips = kMetalTestClips) {
    begin(stage);
    if (!started) return;
    passStartMessage();
    metalSets(clips);
    restart();
  }
  void metalSets(const std::vector<float>& clips = kMetalTestClips) {
    modelSetOf(kGmGmkMetalModelSlot, metalMachineArchive(), clips, kGmGmkMetalMotionSlot, 3);
    modelSetOf(kGmGmkMetalFigureSlot, stageModelArchive({0}), std::vector<float>(93, kMetalTestFigureClip),
               kGmGmkMetalFigureMotionSlot, 12, 12);
  }
  // The machine, spawned hidden when none lives (null when none could be
  // made).
  static GM_GMK_METAL* machine() { return gmGmkMetalGet(); }
  static GM_OBJ_WORK* machineObj() { return gmGmkObj(gmGmkMetalFind()); }
  // A command trigger (or end point) of `type` placed at (x, y) with its
  // record flags and parameter bytes 6 to 9.
  GM_OBJ_WORK* trigger(uint16_t type, float x, float y, uint16_t flags = 0, int8_t p6 = 0, int8_t p7 = 0,
                       uint8_t p8 = 0, uint8_t p9 = 0) {
    GmkRec r{.type = type, .x = x, .y = y, .flags = flags};
    r.p[0] = uint8_t(p6);
    r.p[1] = uint8_t(p7);
    r.p[2] = p8;
    r.p[3] = p9;
    return spawn(r);
  }
};

}  // namespace gmktest
