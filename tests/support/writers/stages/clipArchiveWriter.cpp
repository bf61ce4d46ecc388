/*
 * Builds one layout in memory from a ClipArchiveDesc and serialises it, either alone or as members
 * of an archive that also carries the texture bundle and images. Both public writers go through
 * clipLayout, so the lone file and the .KYA members come from the same layout. Tracks are laid out
 * first and objects refer to them by index: child ids point into the front of the track table,
 * roots into the part from nodeIds on.
 */
#include "tests/support/writers/stages/clipArchiveWriter.h"

#include <string>

#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace {

KyaSegment heldQuad(uint32_t length) {
  KyaSegment s;
  s.length = length;
  s.left = -8, s.top = -8, s.right = 8, s.bottom = 8;
  s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{length, {{0, 0, kyaPos(100, 100, 1)}}}}};
  return s;
}

KyaSegment pictureQuad(const ClipPicture& p, uint32_t length) {
  KyaSegment s;
  s.length = length;
  s.left = p.left, s.top = p.top, s.right = p.right, s.bottom = p.bottom;
  s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{length, {{0, 0, kyaPos(p.x, p.y, 1)}}}}};
  // The first channel picks the texture and the second the colour; with texture -1 the first keeps
  // its place but has length 0 and no keys, so the colour stays second.
  s.appearance = KyaBlock{0, {KyaChannel{p.texture >= 0 ? length : 0,
                                         p.texture >= 0 ? std::vector<KyaKey>{{0, 0, kyaTex(p.texture, 0, 0, 0, 1, 1)}}
                                                        : std::vector<KyaKey>{}},
                              KyaChannel{length, {{0, 0, kyaColour(p.colour)}}}}};
  return s;
}

}  // namespace

namespace {

KyaFile clipLayout(const ClipArchiveDesc& desc) {
  KyaFile f;
  for (uint32_t i = 0; i < desc.nodeIds + uint32_t(desc.objects); ++i) {
    // Screens that play tracks play track k, those that play objects the
    // root track of object k.
    const size_t k = i >= desc.nodeIds ? i - desc.nodeIds : i;
    f.tracks.push_back(k < desc.pictures.size() ? pictureQuad(desc.pictures[k], desc.length) : heldQuad(desc.length));
  }
  // Roots first (object n at index n), their children behind them.
  for (int n = 0; n < desc.objects; ++n) f.objects.push_back(KyaObject{-1, -1, int(desc.nodeIds) + n});
  for (int n = 0; n < desc.objects && n < int(desc.nodes.size()); ++n) {
    int previous = -1;
    for (uint32_t id : desc.nodes[n]) {
      // Links are kept as indexes because push_back may move the objects. With 3 objects and
      // nodes[2] = {39, 40}, the children land at 3 and 4, objects[2].child becomes 3 and
      // objects[3].sibling becomes 4.
      const int index = int(f.objects.size());
      f.objects.push_back(KyaObject{-1, -1, int(id)});
      if (previous < 0) {
        f.objects[n].child = index;
      } else {
        f.objects[previous].sibling = index;
      }
      previous = index;
    }
  }
  return f;
}

}  // namespace

std::vector<uint8_t> clipLayoutWrite(const ClipArchiveDesc& desc) { return kyaWrite(clipLayout(desc)); }

std::vector<uint8_t> clipArchiveWrite(const ClipArchiveDesc& desc) {
  const KyaFile f = clipLayout(desc);
  KybArchive a;
  for (int i = 0; i < desc.pairs; ++i) {
    const std::string name = i ? desc.name + std::to_string(i) : desc.name;
    a.members.push_back({.name = name + ".KYA", .data = kyaWrite(f)});
    TxbDesc names;
    for (const ClipTexture& t : desc.textures) names.textures.push_back({.name = t.name});
    const std::vector<uint8_t> bundle = desc.brokenBundle ? txbWriteBroken() : txbWrite(names);
    if (!desc.bundle) continue;
    if (desc.bundleAtTop) {
      a.members.push_back({.name = name + ".TXB", .data = bundle});
      continue;
    }
    KybArchive textures;
    textures.members.push_back({.name = name + ".TXB", .data = bundle});
    for (const ClipTexture& t : desc.textures) textures.members.push_back({.name = t.name, .data = t.image});
    a.members.push_back({.name = name + "_TEX.KYB", .data = kybWrite(textures)});
  }
  // Nested archives already hold their images, one copy per pair; otherwise the images go in here
  // once, behind all pairs, so that they do not shift the pairs' member indexes.
  if (desc.bundleAtTop || !desc.bundle) {
    for (const ClipTexture& t : desc.textures) a.members.push_back({.name = t.name, .data = t.image});
  }
  if (desc.fillerBytes) a.members.push_back({.name = "FILLER.BIN", .data = std::vector<uint8_t>(desc.fillerBytes, 7)});
  return kybWrite(a);
}
