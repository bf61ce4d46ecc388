// What the model, effect and event service tests share: the service frame
// of erServiceFixture.h over the stage's object system (the synthetic
// stage's resource table, object services and effect instances), a script
// whose pool holds the paths and node names the tests pass, and the files
// the commands open: a model archive whose model has the nodes "camera_pos"
// and "target_pos" (or only the first), a motion, and a texture archive.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/script/erServiceFixture.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

namespace svctest {

// The sample model with its three nodes named: 0 "root", 1 "camera_pos" at
// (1, 0, 0) and 2 "target_pos" at (-1, 0, 0) (without withTarget node 2 is
// "other").
inline std::vector<uint8_t> cameraModelFile(bool withTarget = true) {
  ModelFileDesc d = modelSampleDesc();
  d.nodeNames = std::vector<ModelNodeNameDesc>{
      {0, "root"}, {1, "camera_pos"}, {2, withTarget ? "target_pos" : "other"}};
  return modelWrite(d);
}

// An archive whose entry 0 is the file.
inline std::vector<uint8_t> archiveOf(const std::string& name, const std::vector<uint8_t>& file) {
  return kybWrite({.members = {{.name = name, .data = file}}});
}

// A node motion of frames 0 to end.
inline std::vector<uint8_t> motionFile(float end) {
  return modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = end})}});
}

// What the outline requests (render request 5) were given.
struct OutlineRequest {
  QX_OBJECT* record;
  uint32_t a, b;
};
inline std::vector<OutlineRequest> gOutlineRequests;

class GameServiceTest : public ServiceTestOn<gmtest::StageDeviceTest> {
 protected:
  void SetUp() override {
    ServiceTestOn::SetUp();
    gOutlineRequests.clear();
    kyRenderRequestHandlerSet(kKyRequestModelShaders, [](KY_RENDER_REQUEST* req) {
      struct Params {
        QX_OBJECT* record;
        uint32_t a, b;
      };
      const auto* p = reinterpret_cast<const Params*>(req->params);
      gOutlineRequests.push_back({p->record, p->a, p->b});
      kyRenderRequestComplete(req);
    });
    write("SCENE/CAM.KYB", archiveOf("CAM.QZ", cameraModelFile()));
    write("SCENE/CAMNT.KYB", archiveOf("CAMNT.QZ", cameraModelFile(false)));
    write("SCENE/MOTION.KYB", archiveOf("RUN.QZ", motionFile(4)));
    write("SCENE/TEX.KYB", textureArchive());
    write("SCENE/BAD.KYB", archiveOf("BAD.QZ", std::vector<uint8_t>(64, 0)));
    ayk::Asm a;
    camPath = a.str("SCENE/CAM.KYB");
    noTargetPath = a.str("SCENE/CAMNT.KYB");
    motionPath = a.str("SCENE/MOTION.KYB");
    texPath = a.str("SCENE/TEX.KYB");
    badPath = a.str("SCENE/BAD.KYB");
    cameraName = a.str("camera_pos");
    unknownName = a.str("no_such_node");
    a.L("main").END();
    ASSERT_NO_FATAL_FAILURE(Play(a));
  }

  uint32_t camPath = 0, noTargetPath = 0, motionPath = 0, texPath = 0, badPath = 0;
  uint32_t cameraName = 0, unknownName = 0;
};

inline float F(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
inline uint32_t W(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

}  // namespace svctest
