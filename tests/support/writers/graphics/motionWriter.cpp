/*
 * Lays a motion out as payload bytes and lists the slots that need relocation, and also builds a
 * broad sample motion. The writer works in one forward pass: header, then the track records with
 * empty key slots, then the key arrays, whose offsets are patched back into the records once
 * known. The sample builder makes its keys from small integer formulas, so equal arguments give
 * equal keys, and hands back a description that motionChunk can turn into bytes. motionRecordAt
 * goes the other way and finds a written motion inside a finished file.
 */
#include "tests/support/writers/graphics/motionWriter.h"

#include <cmath>
#include <cstring>

#include "tests/support/writers/common/byteWriter.h"

// Offsets stored in the payload count from its own start. The header takes 20 bytes, so the tracks
// begin at 32. With a single track the records end at 72 and its keys start at 80.
ModelChunkDesc motionChunk(const MotionDesc& d, const std::string& magic) {
  ByteWriter w;
  ModelChunkDesc c{.magic = magic, .recordWord = true};
  const size_t n = d.tracks.size();
  w.u32(d.flags);
  w.f32(d.start);
  w.f32(d.end);
  w.i32(d.trackCount.value_or(static_cast<int32_t>(n)));
  const size_t trackSlot = w.size();
  w.u32(0);
  w.alignTo(16);
  const size_t tracks = w.size();
  // With no tracks and no override the slot stays zero and is left off the list, so relocation has
  // nothing to turn into a pointer.
  if (n || d.tracksAt) {
    w.put32(trackSlot, d.tracksAt.value_or(static_cast<uint32_t>(tracks)));
    c.slots.push_back(static_cast<uint32_t>(trackSlot));
  }
  for (const MotionTrackDesc& t : d.tracks) {
    w.u32(t.target);
    w.u32(t.kind);
    w.i32(t.index);
    w.f32(t.window[0]);
    w.f32(t.window[1]);
    w.f32(t.play[0]);
    w.f32(t.play[1]);
    w.u32(t.keyCount.value_or(t.keys.count()));
    w.u32(0);
    w.u32(0);  // key slot, below
  }
  for (size_t i = 0; i < n; ++i) {
    const MotionTrackDesc& t = d.tracks[i];
    // The key slot is the last word of a 40-byte record, 36 bytes in. For track 1 that is 32 + 40
    // + 36 = 108.
    const size_t slot = tracks + 40 * i + 36;
    // A track without key bytes keeps a zero, unlisted slot, unless keysAt asks for an offset to
    // be stored anyway.
    if (t.keys.bytes().empty() && !t.keysAt) continue;
    // Padding has to come before the offset is read from w.size(), or the slot would point at the
    // padding instead of the first key.
    w.alignTo(16);
    w.put32(slot, t.keysAt.value_or(static_cast<uint32_t>(w.size())));
    w.raw(t.keys.bytes().data(), t.keys.bytes().size());
    c.slots.push_back(static_cast<uint32_t>(slot));
  }
  c.payload = std::move(w.bytes);
  return c;
}

// The record word sits eight bytes into the chunk and is relative to the data base, so a word of
// 32 with a base of 96 gives 128. An out-of-range chunk number throws from at(), but the read
// itself is not checked against the file's size.
uint32_t motionRecordAt(const std::vector<uint8_t>& file, const ModelLayout& layout, size_t chunk) {
  uint32_t word;
  std::memcpy(&word, file.data() + layout.chunks.at(chunk) + 8, 4);
  return layout.dataBase + word;
}

namespace {

// Five key times over [0, frames] and a value wave per node and axis.
float keyTime(int k, float frames) { return frames * static_cast<float>(k) / 4.0f; }
// Steps of 0.25 from -1.25 to 1.25. Node 1, key 2, axis 1 gives 18 % 11 = 7, then (7 - 5) * 0.25 =
// 0.5.
float wave(int node, int k, int axis) { return static_cast<float>(((node * 7 + k * 3 + axis * 5) % 11) - 5) * 0.25f; }
// Stays within -0x4000 to 0x3FFF, so the casts to int16_t below lose nothing. Node 0, key 4, axis
// 0 gives 16396 - 16384 = 12.
int32_t angle(int node, int k, int axis) { return ((node * 977 + k * 4099 + axis * 1301) % 0x8000) - 0x4000; }

MotionTrackDesc track(uint32_t target, uint32_t kind, int node, KeyArray keys) {
  return {.target = target, .kind = kind, .index = node, .keys = std::move(keys)};
}

}  // namespace

// Fifteen nodes are enough to reach every branch below, since the rotation cycle is the longest at
// 15. A smaller nodeCount leaves some key layouts out.
MotionDesc motionSampleDesc(int nodeCount, float frames) {
  MotionDesc d{.flags = 0x1 | 0x40000, .start = 0, .end = frames};
  const uint32_t play = 0x40;  // tracks use the motion frame as it is
  for (int n = 0; n < nodeCount; ++n) {
    // The key struct is deduced from what the callback returns, which selects the matching
    // writeKeys. The callback runs at once, so capturing locals by reference is fine.
    auto times = [&](auto make) {
      using Key = decltype(make(0));
      std::vector<Key> keys;
      for (int k = 0; k < 5; ++k) keys.push_back(make(k));
      return writeKeys(keys);
    };
    auto t = [&](int k) { return keyTime(k, frames); };
    // Whole frames only: with frames = 30 the times 7.5 and 22.5 become 7 and 22. The range must
    // fit in 16 bits.
    auto st = [&](int k) { return static_cast<int16_t>(keyTime(k, frames)); };
    // Translation.
    switch (n % 4) {
      case 0:
        d.tracks.push_back(track(0x700, play | 2, n, times([&](int k) {
          return VectorKey{t(k), wave(n, k, 0), wave(n, k, 1), wave(n, k, 2)};
        })));
        break;
      case 1:
        // Handles reach frames / 12, a third of the frames / 4 between keys, so neighbouring
        // handles do not cross in time.
        d.tracks.push_back(track(0x100, play | 16, n, times([&](int k) {
          return FloatBezierKey{t(k), wave(n, k, 0), -frames / 12, 0.1f, frames / 12, -0.1f};
        })));
        break;
      case 2:
        d.tracks.push_back(track(0x200, play | 32, n, times([&](int k) {
          return FloatHermiteKey{t(k), wave(n, k, 1), 0.05f, -0.05f};
        })));
        break;
      default:
        d.tracks.push_back(track(0x400, play | 4, n, times([&](int k) { return FloatKey{t(k), wave(n, k, 2)}; })));
        break;
    }
    // Rotation.
    switch (n % 15) {
      case 0:
        d.tracks.push_back(track(0x800, play | 2, n, times([&](int k) { return IntKey{t(k), angle(n, k, 0)}; })));
        break;
      case 1:
        d.tracks.push_back(track(0x1000, play | 16, n, times([&](int k) {
          return IntBezierKey{t(k), angle(n, k, 1), -frames / 12, 100, frames / 12, -100};
        })));
        break;
      case 2:
        d.tracks.push_back(track(0x2000, play | 32, n, times([&](int k) {
          return IntHermiteKey{t(k), angle(n, k, 2), 20, -20};
        })));
        break;
      // Where the keys are 16-bit, here and in the cases below, the target carries an extra 0x10.
      // It must change together with the key struct.
      case 3:
        d.tracks.push_back(track(0x800 | 0x10, play | 2, n, times([&](int k) {
          return ShortKey{st(k), static_cast<int16_t>(angle(n, k, 0))};
        })));
        break;
      case 4:
        d.tracks.push_back(track(0x1000 | 0x10, play | 32, n, times([&](int k) {
          return ShortHermiteKey{st(k), static_cast<int16_t>(angle(n, k, 1)), 10, -10};
        })));
        break;
      case 5:
        d.tracks.push_back(track(0x2000, play | 4, n, times([&](int k) { return IntKey{t(k), angle(n, k, 2)}; })));
        break;
      case 6:
        d.tracks.push_back(track(0x3800, play | 2, n, times([&](int k) {
          return Int3Key{t(k), angle(n, k, 0), angle(n, k, 1), angle(n, k, 2)};
        })));
        break;
      case 7:
        d.tracks.push_back(track(0x3800 | 0x10, play | 4, n, times([&](int k) {
          return Short3Key{st(k), static_cast<int16_t>(angle(n, k, 0)), static_cast<int16_t>(angle(n, k, 1)),
                           static_cast<int16_t>(angle(n, k, 2))};
        })));
        break;
      case 8:
      case 9:
      // Three blend kinds share this code. Remainder 9 takes 16-bit keys and 8 and 10 take 32-bit
      // ones, so both sizes are covered.
      case 10: {
        const uint32_t kinds[3] = {512, 1024, 2048};
        const bool shortKeys = n % 15 == 9;
        if (shortKeys)
          d.tracks.push_back(track(0x3800 | 0x10, play | kinds[n % 15 - 8], n, times([&](int k) {
            return Short3Key{st(k), static_cast<int16_t>(angle(n, k, 0)), static_cast<int16_t>(angle(n, k, 1)),
                             static_cast<int16_t>(angle(n, k, 2))};
          })));
        else
          d.tracks.push_back(track(0x3800, play | kinds[n % 15 - 8], n, times([&](int k) {
            return Int3Key{t(k), angle(n, k, 0), angle(n, k, 1), angle(n, k, 2)};
          })));
        break;
      }
      default: {
        const uint32_t kinds[4] = {4, 512, 1024, 2048};
        d.tracks.push_back(track(0x4000, play | kinds[n % 15 - 11], n, times([&](int k) {
          // Unit quaternions about a tilted axis.
          const float c = 0.6f + 0.08f * static_cast<float>(k), s2 = 1.0f - c * c;
          // The axis (0.6, 0.8) has length 1, so the result does too: key 0 has c = 0.6 and s =
          // 0.8, giving (0.48, 0.64, 0, 0.6). Odd keys flip y, which tilts the axis the other way.
          const float s = s2 > 0 ? std::sqrt(s2) : 0.0f;
          return QuatKey{t(k), s * 0.6f, s * 0.8f * (k % 2 ? -1.0f : 1.0f), 0.0f, c};
        })));
        break;
      }
    }
    // Scale.
    if (n % 3 == 0)
      d.tracks.push_back(track(0x38000, play | 2, n, times([&](int k) {
        // The wave is cut to a tenth, so scales stay between 0.875 and 1.125 and never reach zero.
        return VectorKey{t(k), 1.0f + wave(n, k, 0) * 0.1f, 1.0f + wave(n, k, 1) * 0.1f, 1.0f};
      })));
    else if (n % 3 == 1)
      d.tracks.push_back(track(0x10000, play | 32, n, times([&](int k) {
        return FloatHermiteKey{t(k), 1.0f + wave(n, k, 1) * 0.1f, 0.01f, -0.01f};
      })));
    // Visibility.
    if (n % 7 == 6)
      d.tracks.push_back(track(0x100000, play | 4, n, times([&](int k) { return IntKey{t(k), k % 2}; })));
  }
  return d;
}
