// The window of the lobbies a search found: 59 layout objects built from the
// lobby list node table (frame, marks and eight rows of six value objects)
// and 128 text objects (16 per row) in which each row writes its lobby's
// name. A row shows its record's values as the times of its six objects;
// the selected row plays its own clips.
//
// A six-part scene layer with an entry step, a closing step (set by the
// lobby together with the busy bit) and a release step. Game thread only.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "online/net/aoLobbyData.h"
#include "ui/erLayoutObject.h"

struct DM_TEX_HOLDER;
struct DM_LAYOUT_FILE;

inline constexpr int kDmListNodeCount = 59;
inline constexpr int kDmListRowObjects = 128;
inline constexpr int kDmListRows = 8;
inline constexpr int kDmListRowNodes = 6;
inline constexpr int kDmListTextPerRow = 16;
inline constexpr int kDmListFirstRowNode = 11;

class dmLobbyListWin;
struct DM_LOBBY_LIST_NODE;
using dmLobbyNodeBuildFn = void (*)(dmLobbyListWin& win, er::script::CLayoutObject& object,
                                    const DM_LOBBY_LIST_NODE& node);

// A record of the node table: the alternate layout pair, flip, the clip,
// the build callback and the y of a row anchor.
struct DM_LOBBY_LIST_NODE {
  uint8_t alternate;
  uint8_t flip;
  int32_t clip;
  dmLobbyNodeBuildFn build;
  float y;
};
extern const DM_LOBBY_LIST_NODE dmLobbyListNodes[kDmListNodeCount];

// The node builds: the primary or alternate layout, clip and flip, restarted.
void dmLobbyNodeClip(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node);
// The same, hidden.
void dmLobbyNodeClipHidden(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node);
// The same, placed at x 480 and the record's y (a row's text anchor).
void dmLobbyNodeClipWide(dmLobbyListWin& win, er::script::CLayoutObject& object, const DM_LOBBY_LIST_NODE& node);

// The time of a row's value object k (0 region, 1 act, 2 player, 3 change,
// 4 mode, 5 the word after the region) for value v.
float dmLobbyListValueTime(int32_t k, int32_t v);

// Writes at most 16 bytes of text into 16 text objects starting at (x, y):
// object i shows byte i (its time), the rest are hidden. A longer text (a
// lobby name holds up to 19 bytes) is cut.
void dmLobbyTextObjects(er::script::CLayoutObject* objects, const char* text, float x, float y,
                        uint32_t colour = 0xFFFFFFFFu);

struct DM_LOBBY_LIST_ROW {
  AO_LOBBY_INFO info{};
  int32_t position = 0;
  uint8_t valid = 0;
};

class dmLobbyListWin final : public dmSceneLayer6<dmLobbyListWin> {
 public:
  dmLobbyListWin() = default;
  ~dmLobbyListWin() override = default;

  // Releases first when built; then alive, selected row 0, no records, the
  // 59 node objects and 128 row objects built, no arrows; the entry step;
  // ready and busy.
  void Open();
  // The lobby's closing: busy; released on the third update from now.
  void StartClosing();
  // Arrow marks (nodes 711, 712 up; 713, 714 down), only on a wide display.
  void SetArrows(bool up, bool down);
  void ClearRows();
  void SetRow(int32_t k, const AO_LOBBY_INFO& info);

  void Release() override;
  void Update() override;
  void Draw() override;

  // Set by the owner before Open: the primary, alternate and row layouts
  // with their texture lists.
  const DM_LAYOUT_FILE* primary = nullptr;
  DM_TEX_HOLDER* primaryTex = nullptr;
  const DM_LAYOUT_FILE* alternate = nullptr;
  DM_TEX_HOLDER* alternateTex = nullptr;
  const DM_LAYOUT_FILE* rowLayout = nullptr;
  DM_TEX_HOLDER* rowTex = nullptr;

  er::script::CLayoutObject nodes[kDmListNodeCount];
  er::script::CLayoutObject rowObjects[kDmListRowObjects];
  DM_LOBBY_LIST_ROW rows[kDmListRows];
  int32_t selected = 0;
  int32_t privateFlag = 0;
  bool arrowUp = false, arrowDown = false;

  void StEntry();
  void StClosing();
  void StRelease();

 private:
  void ReleaseObjects();
};
