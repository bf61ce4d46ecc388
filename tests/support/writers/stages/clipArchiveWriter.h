// Writes the layout archives that clip holders load (menu kits, the notice
// picture, the fixed loading picture, the screens' pictures): a "#KYB"
// archive whose entry 0 is a "KYA" layout and entry 1 an archive of the
// layout's texture bundle and its textures. ClipArchiveDesc::bundleAtTop
// writes the other form, with the bundle and the textures members of the
// layout archive itself.
//
// Object n of the layout is a tree: its root shows a track of its own (so
// the object has a length and finishes), and one child per id in nodes[n]
// shows track `id`, so that dmLayoutFindNode finds that child by id (node
// ids are track-table indexes). Every track is a quad held for `length`
// frames.
//
//   std::vector<uint8_t> kyb = clipArchiveWrite({.objects = 26, .nodes = {{}, {}, {39, 40}}});
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture an object's root shows in place of the plain quad: a rectangle
// (left, top, right, bottom around its place) at (x, y) in the layout's
// 1280 x 720 space, in a colour (0xRRGGBBAA), with texture `texture` of the
// bundle over it whole (-1: none).
struct ClipPicture {
  float x = 0, y = 0;
  float left = -8, top = -8, right = 8, bottom = 8;
  uint32_t colour = 0xFFFFFFFF;
  int32_t texture = -1;
};

// A texture the bundle names; its image is stored as the archive member of
// that name.
struct ClipTexture {
  std::string name{};
  std::vector<uint8_t> image{};
};

struct ClipArchiveDesc {
  int objects = 1;
  uint32_t length = 30;                        // frames of every track
  std::vector<std::vector<uint32_t>> nodes{};  // per object: ids of its child nodes (below nodeIds)
  bool bundle = true;                          // false: no texture bundle member
  std::string name = "LAYOUT";                 // base name of the members
  uint32_t fillerBytes = 0;                    // a third member of this size (big files)
  int pairs = 1;                               // layout and textures repeated (members 2n and 2n + 1)
  // The bundle and the textures are members of the layout archive (member 1
  // the bundle, the textures behind the pairs) rather than of an archive in
  // member 1.
  bool bundleAtTop = false;
  bool brokenBundle = false;  // every bundle with one wrong byte in its tag
  // Track ids free for children (0 to nodeIds - 1); object n's root shows
  // track nodeIds + n.
  uint32_t nodeIds = 64;
  // Track n and object n's root track show pictures[n] where given (others
  // the plain quad): screens play either.
  std::vector<ClipPicture> pictures{};
  std::vector<ClipTexture> textures{};  // the bundle's textures (none: an empty bundle)
};

// Node ids 0 to 63 are free for children by default; the roots' own tracks
// follow (ClipArchiveDesc::nodeIds moves them).
inline constexpr uint32_t kClipArchiveNodeIds = 64;

std::vector<uint8_t> clipArchiveWrite(const ClipArchiveDesc& desc);
// The layout member alone (a plain "KYA" file).
std::vector<uint8_t> clipLayoutWrite(const ClipArchiveDesc& desc);
