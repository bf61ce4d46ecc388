// What the engine-side service tests share: the resource frame (file
// loader over a private data folder, texture requests, the recording
// device), the layout player's pools, a script player set up on an
// assembled image, the file, texture and action services registered on it,
// and fixture archives: a texture archive and a layout archive whose entry 0
// is a KYA layout.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "platform/plDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceAction.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceTexture.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/media/gbixWriter.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/media/txbWriter.h"
#include "ui/dmLayout.h"

namespace svctest {

using ayk::I;
using ayk::M;
using ayk::R;
using er::script::erNativeId;

// A texture archive: a bundle naming two images.
inline std::vector<uint8_t> textureArchive() {
  const std::vector<uint8_t> image = gbixWrite({}, std::vector<uint8_t>(32, 7));
  return kybWrite({.members = {
                       {.name = "OBJ.TXB", .data = txbWrite({.textures = {{.name = "a.gbx"}, {.name = "b.gbx"}}})},
                       {.name = "A.GBX", .data = image},
                       {.name = "B.GBX", .data = image},
                   }});
}

// A quad of 20 x 20 at (x, y) with depth z, standing still for `length` frames.
inline KyaSegment quadSegment(float x, float y, float z, uint32_t length) {
  KyaSegment s;
  s.length = length;
  s.left = -10, s.top = -10, s.right = 10, s.bottom = 10;
  s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{length, {{0, 0, kyaPos(x, y, z)}}}}};
  return s;
}

// A layout of two tracks (quads at depth z0 and z1, 10 frames long; object
// 0 shows the first with object 1, showing the second, as its child) as
// entry 0 of an archive; entry 1 is an archive of its own holding the
// layout again under the name "INNER.KYA".
inline std::vector<uint8_t> layoutArchive(float z0 = 5, float z1 = 1, float x = 100) {
  const std::vector<uint8_t> kya =
      kyaWrite({.objects = {{.child = 1, .track = 0}, {.track = 1}},
                .tracks = {quadSegment(x, 100, z0, 10), quadSegment(x + 200, 100, z1, 10)}});
  const std::vector<uint8_t> inner = kybWrite({.members = {{.name = "INNER.KYA", .data = kya}}});
  return kybWrite({.members = {{.name = "LAYOUT.KYA", .data = kya}, {.name = "INNER.KYB", .data = inner}}});
}

// On any frame built on the resource harness (the game-side services' tests
// put the stage's object system under it).
template <class Base>
class ServiceTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    dmLayoutPoolsCreate(512, 768, 256, 32);
    dmLayoutClearGlobals();
    plDebugCaptureBegin();
  }
  void TearDown() override {
    ReleaseAll();
    player.reset();
    image.reset();
    dmLayoutPoolsFree();
    dmLayoutClearGlobals();
    debug += plDebugCaptureEnd();
    Base::TearDown();
  }

  // The player set up on the assembled script, with the file, texture and
  // action services registered in the manager's order.
  void Play(const ayk::Asm& a) {
    image = std::make_unique<RegionBytes>(a.image({.entry = "main", .G = 36, .Z = 4060}));
    ASSERT_NO_FATAL_FAILURE(Bind(image->as<ER_AYK_HEADER>(), image->size()));
    assembled = a;
  }
  // The same on an image loaded elsewhere.
  void Bind(ER_AYK_HEADER* script, uint32_t size) {
    player = std::make_unique<er::script::CScriptPlayer>();
    player->SetImage(script, size);
    ASSERT_TRUE(player->Setup());
    ASSERT_TRUE(files.Register(player.get()));
    ASSERT_TRUE(textures.Register(player.get()));
    ASSERT_TRUE(actions.Register(player.get()));
  }
  // Services give everything back and the frames run until they have.
  void ReleaseAll() {
    actions.Release();
    textures.Release();
    files.Release();
    for (int i = 0; i < 20 && !(actions.IsReleased() && textures.IsReleased()); ++i) Frame();
    if (player) player->Release();
  }

  // A frame as the program runs it: the file loader, the player's phases,
  // the task pass and the render thread's part.
  void Frame() {
    kyFileUpdate();
    if (player) {
      player->PreUpdate();
      player->Update();
      player->PostUpdate();
      player->Draw();
    } else {
      actions.Update();
      textures.Update();
    }
    this->frame();
  }
  // Frames until done() holds (at most limit); the count, -1 when it never did.
  template <typename F>
  int FramesUntil(F done, int limit = 12) {
    for (int i = 1; i <= limit; ++i) {
      Frame();
      if (done()) return i;
    }
    return -1;
  }

  // Calls a command with the words as argument words (padded to 8) and
  // leaves them as the command left them.
  ER_VM_RESULT Call(uint32_t service, uint32_t command, std::vector<uint32_t>& words, uint32_t family = 0xFF) {
    if (words.size() < 8) words.resize(8, 0);
    ER_VM_ARGS args{words.data(), static_cast<uint32_t>(words.size()), &player->Machine()};
    return player->Dispatch(erNativeId(family, service, command), args);
  }
  // The same for a game-side service.
  ER_VM_RESULT CallGame(uint32_t service, uint32_t command, std::vector<uint32_t>& words) {
    return Call(service, command, words, 0xEF);
  }
  // Calls until the result is no longer a retry (at most limit frames);
  // the frames it took.
  int CallUntilDone(uint32_t service, uint32_t command, std::vector<uint32_t>& words, ER_VM_RESULT* last,
                    int limit = 12, uint32_t family = 0xFF) {
    for (int i = 0; i <= limit; ++i) {
      *last = Call(service, command, words, family);
      if (*last != ER_VM_RETRY) return i;
      Frame();
    }
    return -1;
  }
  // An open file by path address; its handle (0 when the open gave up).
  uint32_t OpenFile(uint32_t path) {
    std::vector<uint32_t> w{0, path};
    ER_VM_RESULT r = 0;
    EXPECT_GE(CallUntilDone(er::script::kServiceFileNumber, 0, w, &r), 0);
    return r == ER_VM_CONTINUE ? w[0] : 0;
  }
  // The string a pool address names, as the services see it.
  const char* Str(uint32_t address) {
    ER_VM_ARGS args{&address, 1, &player->Machine()};
    return args.String(0);
  }
  uint32_t G(uint32_t g) const { return player->Machine().globals[g]; }
  std::string Debug() {
    debug += plDebugCaptureEnd();
    plDebugCaptureBegin();
    return debug;
  }

  std::unique_ptr<RegionBytes> image;
  std::unique_ptr<er::script::CScriptPlayer> player;
  er::script::CServiceFile files;
  er::script::CServiceTexture textures;
  er::script::CServiceAction actions;
  ayk::Asm assembled;
  std::string debug;
};

using ServiceTest = ServiceTestOn<uitest::ResourceHarness>;

}  // namespace svctest
