// The world map's data on the kit frame: the twelve archives written as
// small "#KYB" files whose members sit at the catalogue's indexes (a member
// holds {'M', archive, entry low, entry high}, or a layout and its texture
// archive where the map's windows, clips and texture lists need them), the two
// exchanged progress records and the persona name behind the hook tables,
// and player 1's device.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyInput.h"
#include "framework/kyInputConfig.h"
#include "frontend/dmFrontHooks.h"
#include "frontend/worldmap/dmWorldMapAssets.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/ui/dmKitTestSupport.h"

namespace maptest {

// The records the rules read: [0] own, [1] peer.
struct Progress {
  uint32_t open[2] = {1, 1};
  uint32_t cleared[2] = {0, 0};
  uint32_t marked[2] = {0, 0};
  uint32_t flags[2] = {0, 0};
  int entry[2][7] = {{36, 36, 36, 36, 36, 36, 36}, {36, 36, 36, 36, 36, 36, 36}};
  std::string persona = "Persona";
};
inline Progress gProgress;

// Both records alike, as offline play has them.
inline void openBoth(uint32_t mask) { gProgress.open[0] = gProgress.open[1] = mask; }
inline void clearedBoth(uint32_t mask) { gProgress.cleared[0] = gProgress.cleared[1] = mask; }

inline void installProgressHooks() {
  GS_SYS_HOOKS sys{};
  sys.netOpenMask = [](int slot) { return gProgress.open[slot & 1]; };
  gsSysSetHooks(sys);
  DM_KIT_HOOKS kit = dmKitHooks();
  kit.netClearedMask = [](int slot) { return gProgress.cleared[slot & 1]; };
  kit.netFlagBoth = [](int n) { return static_cast<int>((gProgress.flags[0] & gProgress.flags[1]) >> n & 1u); };
  kit.netFlagSet = [](int n) {
    gProgress.flags[0] |= 1u << n;
    gProgress.flags[1] |= 1u << n;
  };
  dmKitSetHooks(kit);
  DM_FRONT_HOOKS front{};
  front.netMarkedMask = [](int slot) { return gProgress.marked[slot & 1]; };
  front.netEntryStage = [](int slot, int k) { return gProgress.entry[slot & 1][k]; };
  front.personaName = [] { return gProgress.persona.c_str(); };
  dmFrontSetHooks(front);
}

// The highest entry the catalogue names in each archive.
inline int lastEntry(int archive) {
  int last = -1;
  for (const DM_WORLDMAP_RES& r : dmWorldMapResTable)
    if (r.archive == archive && r.entry > last) last = r.entry;
  return last;
}

// A texture archive: a "#KYB" holding a bundle of `textures` textures.
inline std::vector<uint8_t> texArchive(int textures) {
  TxbDesc b;
  for (int i = 0; i < textures; ++i) b.textures.push_back({.name = "T" + std::to_string(i) + ".DDS"});
  return kybWrite({.members = {{.name = "LIST.TXB", .data = txbWrite(b)}}});
}

// Frame tracks: object n of the window layout shows track 64 + n; the frame
// (object 10) holds the plates' nodes 1 and 2; `frameLength` frames each.
inline std::vector<uint8_t> windowLayout(uint32_t length) {
  ClipArchiveDesc d{.objects = 24, .length = length};
  d.nodes.resize(24);
  d.nodes[10] = {1, 2};
  return clipLayoutWrite(d);
}

// The maps' clip layout (resource 26): the highlight's clips 64 to 72 are the
// roots of objects 0 to 8; the plate's clips 53 to 56 and 61 to 63 children
// of object 9.
inline std::vector<uint8_t> mapClipLayout() {
  ClipArchiveDesc d{.objects = 10, .length = 20};
  d.nodes.resize(10);
  d.nodes[9] = {53, 54, 55, 56, 61, 62, 63};
  return clipLayoutWrite(d);
}

inline std::vector<uint8_t> marker(int archive, int entry) {
  return {'M', static_cast<uint8_t>(archive), static_cast<uint8_t>(entry & 0xFF), static_cast<uint8_t>(entry >> 8)};
}

// Archive n as the map finds it: members 0 to lastEntry(n); where a texture
// list takes its resource, that member is a texture archive of list + 1
// textures; archives 0 and 1 begin with the window layout and its textures.
inline std::vector<uint8_t> mapArchive(int n, uint32_t layoutLength) {
  KybArchive a;
  for (int e = 0; e <= std::max(lastEntry(n), 0); ++e) {
    KybMember m{.name = "E" + std::to_string(e) + ".BIN", .data = marker(n, e)};
    for (int list = 0; list < kDmWorldMapTexListCount; ++list) {
      const DM_WORLDMAP_RES& r = dmWorldMapResTable[dmWorldMapTexListRes[list]];
      if (r.archive == n && r.entry == e) m = {.name = "L" + std::to_string(e) + ".KYB", .data = texArchive(list + 1)};
    }
    if ((n == 0 || n == 1) && e == 0) m = {.name = "WINDOW.KYA", .data = windowLayout(layoutLength)};
    if (n == 8 && e == 0) m = {.name = "MAP.KYA", .data = mapClipLayout()};
    a.members.push_back(m);
  }
  return kybWrite(a);
}

class MapFrame : public uitest::KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    gProgress = Progress{};
    gsLanguage = 1;
    gmPlayMode = 0;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    gsSysRecordReset(&gsSysRecord);
    installProgressHooks();
    playerOneOn(0);
  }
  void TearDown() override {
    gsSysSetHooks(GS_SYS_HOOKS{});
    dmFrontSetHooks(DM_FRONT_HOOKS{});
    gmPlayMode = 0;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    playerOneOn(0);
    gsSysRecordReset(&gsSysRecord);
    KitFrame::TearDown();
  }

  // Player 1 on the keyboard (1) or pad 0.
  static void playerOneOn(int keyboard) {
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    cfg.padIndex[0] = keyboard ? -1 : 0;
    kyInputConfigSet(cfg, rows);
  }

  // Writes the archives under the names the loaders use now, but those in
  // `missing`.
  void writeArchives(std::vector<int> missing = {}, uint32_t layoutLength = 30) {
    for (int n = 0; n < kDmWorldMapArchiveCount; ++n) {
      if (std::find(missing.begin(), missing.end(), n) != missing.end()) continue;
      char path[kDmWorldMapPathMax];
      dmWorldMapArchivePath(n, path);
      writeFile(path, mapArchive(n, layoutLength));
    }
  }

  // Starts the asset set and steps frames until it is ready.
  void loadAssets(dmWorldMapAssets& assets) {
    ASSERT_EQ(assets.Start(), 1);
    ASSERT_TRUE(frameUntil([&] { return assets.IsReady(); }, 400));
  }
  void loadLists(dmWorldMapAssets& assets, dmWorldMapTexLists& lists) {
    lists.SetAssets(&assets);
    ASSERT_EQ(lists.Start(), 1);
    ASSERT_TRUE(frameUntil([&] { return lists.IsReady(); }, 400));
  }
  void unload(dmWorldMapAssets& assets, dmWorldMapTexLists& lists) {
    lists.Release();
    ASSERT_TRUE(frameUntil([&] { return lists.IsReleased(); }, 400));
    assets.Release();
    EXPECT_TRUE(assets.IsReleased());
  }
};

}  // namespace maptest
