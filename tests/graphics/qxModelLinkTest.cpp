/*
 * Drives model load and release requests from the framework through to device objects on the
 * headless device. A model file and a texture archive are built in memory and a load is requested;
 * once a frame has run, the record, its buffers and its textures are inspected, then a release
 * request undoes them. The ticket ties each request to its completion, so results are read only
 * after frameAndPass(). Broken models take the other path: the load call itself returns -1 and
 * nothing is left pending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxTexture.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "tests/graphics/qxTexListDeviceTest.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/media/gbixWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

// The framework's model and texture requests carried out by the library on
// the headless device.
class QxModelLink : public QxTexListDeviceTest {
 protected:
  // The base fixture is set up first, and the library's request handlers are installed on top of
  // it.
  void SetUp() override {
    QxTexListDeviceTest::SetUp();
    kyModelRequestsInstall();
  }
  void TearDown() override {
    // The hooks are cleared before the base fixture is torn down, in the reverse of the set-up
    // order, so they do not stay installed for later tests.
    kyModelHooksSet({});
    QxTexListDeviceTest::TearDown();
  }
};

}  // namespace

TEST_F(QxModelLink, TheSampleModelAndItsTexturesAreMadeAndReleased) {
  // A library image whose texels start at 2048: the bytes in between must not be read.
  const std::vector<uint8_t> texels = gbixCountingRows(4, 4, 4, 1);
  std::vector<uint8_t> gbix = gbixWrite({.pixelFormat = 6, .layout = 0x72, .dataWord = 0}, texels);
  // The first 64 bytes stay as written. If texels were taken from anywhere in the filled range,
  // the row comparison further down would see 0xCD and fail.
  std::fill(gbix.begin() + 64, gbix.begin() + 2048, 0xCD);
  RegionBytes archive(kybWrite({.members = {{.name = "TEX_A.GBX", .data = gbix},
                                            {.name = "TEX_B.DDS", .data = ddsWrite({.width = 8, .height = 2})}}}));
  // Relocation works on the archive's own bytes and must succeed before the same memory is passed
  // to the load as a KY_ARCHIVE.
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  RegionBytes file(modelWrite(modelSampleDesc()));
  // A baseline, so that the later checks count only the textures this model adds: two after the
  // load, none after the release.
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);

  QX_OBJECT* record = nullptr;
  QX_TEXLIST* list = nullptr;
  void* memory = nullptr;
  const KY_REQUEST_TICKET t = kyModelLoad(&record, &list, &memory, file.data(), file.size(), 0, 0, nullptr,
                                          archive.as<KY_ARCHIVE>());
  // A negative ticket means refusal, and there would be nothing to wait for.
  ASSERT_GE(t, 0);  // the library's validation accepts the sample
  frameAndPass();
  ASSERT_EQ(kyRenderRequestDone(t), 1);

  // The device record: a copy with its buffers.
  const QX_VERTEX_LIST* rigid = record->vertexLists.get()[0].plain();
  EXPECT_NE(qxVertexListGetBuffer(rigid), nullptr);
  EXPECT_NE(qxPrimListGetBuffer(record->primLists.get()[0].list.get()), nullptr);
  EXPECT_EQ(record->nodeCount, 3);

  ASSERT_EQ(list->count, 2);
  auto* a = static_cast<PlTexture*>(qxTexInfoTexture(&list->entries[0]));
  ASSERT_NE(a, nullptr);
  PlLockedRect locked{};
  ASSERT_TRUE(plSucceeded(plTextureLockRect(a, 0, &locked, nullptr, 0)));
  // One row is 4 texels of 4 bytes, 16 in all. Comparing just that row avoids relying on the pitch
  // of the locked surface.
  EXPECT_EQ(std::memcmp(locked.bits, texels.data(), 16), 0);  // the first row, from +2048
  plTextureUnlockRect(a, 0);
  ASSERT_NE(qxTexInfoTexture(&list->entries[1]), nullptr);
  uint16_t width = 0;
  // The width is a 16-bit field inside raw header bytes, so it is copied out instead of read
  // through a cast pointer. The 8 comes from the 8 by 2 DDS image.
  std::memcpy(&width, list->entries[1].header + kQxTexHeaderWidth, 2);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 2);

  // The release is a request too: the buffers and textures are checked as gone only after another
  // frame has run.
  const KY_REQUEST_TICKET released = kyModelRelease(record, list);
  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(released), 1);
  EXPECT_EQ(qxVertexListGetBuffer(rigid), nullptr);
  EXPECT_EQ(qxTexInfoTexture(&list->entries[0]), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
  // The release leaves the record's memory to the caller. Freeing it has to wait until here
  // because rigid points into it and list is still read above.
  kyHeapFree(record);
  kyHeapFree(memory);
}

TEST_F(QxModelLink, AModelTheLibraryRefusesIsNeverQueued) {
  ModelFileDesc cycle = modelSampleDesc();
  cycle.object->nodes[2].sibling = 1;  // 1 -> 2 -> 1 ...
  // Sizing the device copy would read through the missing header.
  ModelFileDesc headerless = modelSampleDesc();
  headerless.object->materials[0].noHeader = true;
  // Guards the premise of the case: the sample's material 0 must carry kQxMaterialShaded, or
  // removing its header would not test what is meant.
  ASSERT_TRUE(headerless.object->materials[0].entryFlags & kQxMaterialShaded);
  const std::pair<ModelFileDesc, const char*> cases[] = {{cycle, "cycle"}, {headerless, "without a header"}};
  for (const auto& [d, why] : cases) {
    RegionBytes file(modelWrite(d));
    // Fresh null outputs for each case, so the check on record below shows that a refused load did
    // not set it.
    QX_OBJECT* record = nullptr;
    QX_TEXLIST* list = nullptr;
    void* memory = nullptr;
    plDebugCaptureBegin();
    EXPECT_EQ(kyModelLoad(&record, &list, &memory, file.data(), file.size(), 0, 0, "TEX/", nullptr), -1);
    // One line: the file and what was wrong with its model object.
    const std::string out = plDebugCaptureEnd();
    // rfind with a start position of 0 can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(out.rfind("kyModel: refused ", 0), 0u) << out;
    EXPECT_NE(out.find(why), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(record, nullptr);
    // No frame is run here: the refusal has to happen inside the load call, before anything
    // reaches the queue.
    EXPECT_EQ(kyRenderRequestsPending(), 0u);
  }
}
