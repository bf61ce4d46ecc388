// The game-main commands on the gimmick test world: the real stage start on
// the synthetic stage with its players, camera, HUD and map, objects spawned
// by type, and a script player with the file, event and game-main services
// registered. Commands are called with argument words, no script. The
// game-main service is the script manager's own, whose held players' end
// hook finds it there.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/game/gmScriptServiceEvent.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/gmScriptManager.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/common/regionBytes.h"

namespace scripttest {

// A command's argument words, as a script passes them.
using Words = std::vector<uint32_t>;

inline uint32_t W(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}
inline float F(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class ScriptCmdWorld : public gmktest::GmkWorld {
 protected:
  void TearDown() override {
    stopScript();
    GmkWorld::TearDown();
    gmScriptManagerDelete();
  }
  // The stage, then the script's player and services.
  void beginScript(int stage = 4) {
    begin(stage);
    ayk::Asm a;
    a.L("main").END();
    image = std::make_unique<RegionBytes>(a.image({.entry = "main"}));
    player = std::make_unique<er::script::CScriptPlayer>();
    player->SetImage(image->as<ER_AYK_HEADER>(), image->size());
    ASSERT_TRUE(player->Setup());
    ASSERT_TRUE(files.Register(player.get()));
    ASSERT_TRUE(events.Register(player.get()));
    gameMainPtr = gmScriptManagerGet()->GameMain();
    ASSERT_TRUE(gameMain().Register(player.get()));
  }
  void stopScript() {
    if (!player) return;
    gameMain().Release();
    for (int i = 0; i < 40 && !gameMain().IsReleased(); ++i) frame();
    files.Release();
    events.Release();
    for (int i = 0; i < 40 && !events.IsReleased(); ++i) frame();
    player->Release();
    player.reset();
  }
  // Command n of the game-main service with the words (padded to 12).
  ER_VM_RESULT Cmd(uint32_t n, std::vector<uint32_t>& w) {
    if (w.size() < 12) w.resize(12, 0);
    ER_VM_ARGS args{w.data(), uint32_t(w.size()), &player->Machine()};
    return gameMain().Call(0xEF000000u | n, args);
  }
  // Calls a multi-frame command until it answers something else than 5;
  // the frames it took, -1 when it never did.
  int CmdUntilDone(uint32_t n, std::vector<uint32_t>& w, ER_VM_RESULT* last, int limit = 60) {
    for (int i = 0; i <= limit; ++i) {
      *last = Cmd(n, w);
      if (*last != ER_VM_RETRY) return i;
      frame();
    }
    return -1;
  }
  // One frame: the script player's phases, then the game's frame.
  void frame() {
    if (player) {
      player->PreUpdate();
      player->Update();
      player->PostUpdate();
    }
    step();
  }
  // A file handle holding a copy of the bytes in the framework heap,
  // relocated when it is an archive (as the file service hands files out).
  // A command that takes the file over frees it; otherwise *kept (when
  // given) receives the block for the test to free.
  uint32_t adopt(const std::vector<uint8_t>& bytes, void** kept = nullptr) {
    void* block = kyHeapAlloc(uint32_t(bytes.size()), 0);
    if (kept) *kept = block;
    std::memcpy(block, bytes.data(), bytes.size());
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "#KYB", 4) == 0) {
      EXPECT_GE(kyArchiveRelocateAll(block, uint32_t(bytes.size())), 0);
    }
    return files.AdoptData(block);
  }

  std::unique_ptr<RegionBytes> image;
  std::unique_ptr<er::script::CScriptPlayer> player;
  er::script::CServiceFile files;
  gm::script::CServiceEvent events;
  gm::script::CServiceGameMain* gameMainPtr = nullptr;
  gm::script::CServiceGameMain& gameMain() { return *gameMainPtr; }
};

}  // namespace scripttest
