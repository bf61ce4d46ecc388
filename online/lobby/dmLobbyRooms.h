// The two room views of the lobby: the host's and the guest's. Each shows a
// frame of layout objects, the lobby's values as node times, and two player
// panels with a name (drawn into 16 text objects), a ready mark and a
// region icon. An arrangement flag swaps the panels' places.
//
// Both are five-part scene layers (Release, IsReady, IsReleased, Update,
// Draw) of one class; a room's table (dmLobbyRoomSpec) tells the two apart.
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmNamePlate.h"
#include "online/lobby/dmLobbyHostWin.h"
#include "online/net/aoLobbyData.h"
#include "ui/erLayoutObject.h"

class dmLobbyFiles;
class dmLobbyTexLists;

inline constexpr int kDmRoomFrameMax = 16;
inline constexpr int kDmRoomTextObjects = 32;
inline constexpr int kDmRoomTextPerPanel = 16;

// Room flag bits beyond alive and ready.
inline constexpr uint32_t kDmRoomUpdateOff = 0x4;
inline constexpr uint32_t kDmRoomDrawOff = 0x8;
inline constexpr uint32_t kDmRoomShown = 0x10;
inline constexpr uint32_t kDmRoomBusy = 0x20;

struct DM_ROOM_FRAME {
  int8_t asset;
  int8_t slot;
  int16_t clip;
  uint8_t flip;
};

// What tells the host room from the guest room.
struct DM_LOBBY_ROOM_SPEC {
  bool host;
  int32_t frameCount;
  const DM_ROOM_FRAME* frames;
  int32_t anchors[2];
  int32_t marks[2][2];      // per panel: the two mark objects
  int32_t markClips[2][2];  // per panel: not ready, ready
  uint32_t nameNodes[2];    // the anchor node in each panel's first mark object
  uint32_t regionNode;      // in each panel's second mark object
};
extern const DM_LOBBY_ROOM_SPEC dmLobbyHostRoomSpec;
extern const DM_LOBBY_ROOM_SPEC dmLobbyGuestRoomSpec;

// The time of a value node of the rooms and of the list window's node 615.
float dmRoomValueTime(uint32_t node, int32_t value);
// The region icon's time: the region for 0 to 3, else 3.
int32_t dmRoomRegionIcon(int32_t region);

struct DM_ROOM_PANEL {
  dmNamePlate plate;
  uint8_t shown = 0;
  uint8_t ready = 0;
  uint8_t valid = 0;
  int32_t region = 3;
  int32_t pad = -1;
};

// The host room's view for its panels' screen quads: an orthographic view
// of 720 lines, 720 times the display aspect wide, near -1, far 1.
struct DM_ROOM_VIEW {
  float width = 0;
  float height = 0;
  float nearZ = 0;
  float farZ = 0;
  float matrix[16] = {};
  uint32_t key = 0;
};

class dmLobbyRoom : public dmSceneLayer5<dmLobbyRoom> {
 public:
  explicit dmLobbyRoom(const DM_LOBBY_ROOM_SPEC& spec) : spec_(spec) {}
  ~dmLobbyRoom() override = default;

  // The holders the frame and text objects take their layouts from (not owned).
  void SetHolders(const dmLobbyFiles* files, dmLobbyTexLists* lists) {
    files_ = files;
    lists_ = lists;
  }
  // When released: alive; the frame objects and 32 text objects built and
  // hidden; both panels cleared; arrangement 1; ready. The host room also
  // prepares its view.
  void Open();
  // Host: keep the settings; private: objects 5 and 6 play clip 78; objects
  // 0 to 10 and 15 restart shown; shown and busy (until object 0's clip ends).
  void SetSettings(const DM_LOBBY_SETTINGS& settings);
  // Guest: keep the lobby; objects 0 to 8 restart shown (2 and 3 hidden
  // unless a quick match); shown and busy for one update.
  void ShowLobby(const AO_LOBBY_INFO& info, bool quickMatch);
  // Panel 0 (first) or 1: its marks hidden when not shown, else playing the
  // ready or not-ready clip; a hidden panel loses its name and shows region 3.
  void SetMarks(bool first, bool shown, bool ready);
  // Fills a panel's name (at most 16 bytes), region and pad.
  void SetPanel(bool first, const char* name, int32_t region, int32_t pad);
  void SetArrangement(bool flag) { arrangement = flag; }
  // Host, only while shown: both panels cleared, their marks hidden,
  // objects 5, 6 and 15 hidden, shown dropped.
  void Close();
  bool IsBusy() const { return (flags & kDmRoomBusy) != 0; }

  void Update() override;
  void Draw() override;

  er::script::CLayoutObject frames[kDmRoomFrameMax];
  er::script::CLayoutObject texts[kDmRoomTextObjects];
  DM_ROOM_PANEL panels[2];
  bool arrangement = true;
  DM_LOBBY_SETTINGS settings{};
  AO_LOBBY_INFO lobby{};
  bool quickMatch = false;
  DM_ROOM_VIEW view;
  const DM_LOBBY_ROOM_SPEC& Spec() const { return spec_; }

 protected:
  void ReleaseExtra() override;

 private:
  void ClearPanel(int p);
  void UpdateValues();
  void UpdatePanels();

  const DM_LOBBY_ROOM_SPEC& spec_;
  const dmLobbyFiles* files_ = nullptr;
  dmLobbyTexLists* lists_ = nullptr;
  bool busyOneUpdate_ = false;
};

class dmLobbyHostRoom final : public dmLobbyRoom {
 public:
  dmLobbyHostRoom() : dmLobbyRoom(dmLobbyHostRoomSpec) {}
};

class dmLobbyGuestRoom final : public dmLobbyRoom {
 public:
  dmLobbyGuestRoom() : dmLobbyRoom(dmLobbyGuestRoomSpec) {}
};
