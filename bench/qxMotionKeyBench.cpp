// Key evaluation at motion scale: a 60-node motion whose tracks use every
// key layout and kind (translation vectors, rotations as single and triple
// angles, Euler triples and quaternions, scale components, visibility),
// evaluated at 10,000 frames; and each kind alone. Keys every 10 frames over
// a 300-frame motion, fixed pseudo-random values, built by the fixture writer.
#include <benchmark/benchmark.h>

#include <functional>
#include <iterator>
#include <vector>

#include "graphics/qxMotionKey.h"
#include "tests/support/writers/graphics/motionKeyWriter.h"

namespace {

// Generates key tracks from seeds and times the key evaluators on them. makeTrack picks a key
// layout from the type and kind, fills it with pseudo-random values and returns the keys tagged
// with both, and evaluate uses that tag to call the matching evaluator. motion60 combines the
// tables of variants into a whole motion for one benchmark, while the BM_Track template times a
// single type and kind. Tracks are built before the timed loops, and results go into a reused
// Pose.
constexpr int kNodes = 60;
constexpr int kFrames = 10000;
// The last key has index 30 and so sits at 10 * 30 = 300; a longer motion needs more keys or a
// wider spacing.
constexpr int kKeys = 31;  // frames 0, 10, ..., 300

// Advances s, with wrapping 32-bit arithmetic, and maps its top 24 bits to [-1, 1). Those 24 bits
// fit a float exactly, so 1 is never returned. Starting from s = 1, the state becomes 1015568748,
// the shifted value 3967065, and the result about -0.527.
float pseudo(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
}

// Scaling by 32000 keeps the result inside the int16_t range, and the cast truncates toward zero:
// from s = 1 the value is -16866.
int16_t angle16(uint32_t& s) { return static_cast<int16_t>(pseudo(s) * 32000); }

// Selects both the key layout and the evaluator. Int3 and Euler32 share one layout, as do Short3
// and Euler16; they differ only in the function evaluate calls and the output it fills.
enum class Type { Float, Vector, Int, Int3, Short, Short3, Euler16, Euler32, Quat, IntFrames };

struct Track {
  Type type;
  uint32_t kind;
  KeyArray keys;
};

// The seed is taken by value, so a track's keys depend on its own seed and not on tracks built
// earlier. It goes to make by reference, so the sequence continues from one key to the next.
template <class Key>
KeyArray keysOf(uint32_t seed, const std::function<Key(float, uint32_t&)>& make) {
  std::vector<Key> list;
  for (int i = 0; i < kKeys; ++i) list.push_back(make(10.0f * i, seed));
  return writeKeys<Key>(list);
}

// The layout written here must be the one that evaluate's function expects for the same type and
// kind, since the keys are passed on as an untyped pointer. Bezier and Hermite kinds with their
// own layout are tested first, and the remaining kinds of a type share its plain layout.
Track makeTrack(Type type, uint32_t kind, uint32_t seed) {
  switch (type) {
    case Type::Float:
      if (kind == kQxKeyBezier)
        return {type, kind, keysOf<FloatBezierKey>(seed, [](float t, uint32_t& s) {
                  // A braced list is evaluated left to right, so successive values from s land in
                  // the fields in a fixed order.
                  return FloatBezierKey{t, pseudo(s), -3.0f, pseudo(s), 3.0f, pseudo(s)};
                })};
      if (kind == kQxKeyHermite)
        return {type, kind, keysOf<FloatHermiteKey>(seed, [](float t, uint32_t& s) {
                  return FloatHermiteKey{t, pseudo(s), pseudo(s) * 0.1f, pseudo(s) * 0.1f};
                })};
      return {type, kind, keysOf<FloatKey>(seed, [](float t, uint32_t& s) {
                return FloatKey{t, pseudo(s)};
              })};
    case Type::Vector:
      return {type, kind, keysOf<VectorKey>(seed, [](float t, uint32_t& s) {
                return VectorKey{t, pseudo(s), pseudo(s), pseudo(s)};
              })};
    case Type::Int:
      if (kind == kQxKeyBezier)
        return {type, kind, keysOf<IntBezierKey>(seed, [](float t, uint32_t& s) {
                  return IntBezierKey{t, angle16(s), -3.0f, pseudo(s) * 100, 3.0f, pseudo(s) * 100};
                })};
      if (kind == kQxKeyHermite)
        return {type, kind, keysOf<IntHermiteKey>(seed, [](float t, uint32_t& s) {
                  return IntHermiteKey{t, angle16(s), pseudo(s) * 50, pseudo(s) * 50};
                })};
      return {type, kind, keysOf<IntKey>(seed, [](float t, uint32_t& s) {
                return IntKey{t, angle16(s)};
              })};
    case Type::Int3:
    case Type::Euler32:
      return {type, kind, keysOf<Int3Key>(seed, [](float t, uint32_t& s) {
                return Int3Key{t, angle16(s), angle16(s), angle16(s)};
              })};
    case Type::Short:
      if (kind == kQxKeyHermite)
        return {type, kind, keysOf<ShortHermiteKey>(seed, [](float t, uint32_t& s) {
                  // Key times are multiples of ten up to 300, so the cast to int16_t loses
                  // nothing.
                  return ShortHermiteKey{static_cast<int16_t>(t), angle16(s), pseudo(s) * 50,
                                         pseudo(s) * 50};
                })};
      return {type, kind, keysOf<ShortKey>(seed, [](float t, uint32_t& s) {
                return ShortKey{static_cast<int16_t>(t), angle16(s)};
              })};
    case Type::Short3:
    case Type::Euler16:
      return {type, kind, keysOf<Short3Key>(seed, [](float t, uint32_t& s) {
                return Short3Key{static_cast<int16_t>(t), angle16(s), angle16(s), angle16(s)};
              })};
    case Type::Quat:
      return {type, kind, keysOf<QuatKey>(seed, [](float t, uint32_t& s) {
                // The four components come from a rotation by three angles instead of four
                // separate random values, which would not in general form a unit quaternion.
                QX_QUATERNION q;
                qxQuatRotationXYZ(&q, angle16(s), angle16(s), angle16(s));
                return QuatKey{t, q.x, q.y, q.z, q.w};
              })};
    case Type::IntFrames:
      return {type, kind, keysOf<IntKey>(seed, [](float t, uint32_t& s) {
                // Values above 0.8 cover a tenth of the range from -1 to 1, so about one key in
                // ten is 1 and the others are 0.
                return IntKey{t, pseudo(s) > 0.8f ? 1 : 0};
              })};
  }
  // The cases above all return, so this line serves only a value outside the enumeration and
  // yields a track with no keys.
  return {type, kind, writeKeys<FloatKey>({})};
}

// What the node step writes into.
struct Pose {
  // Tracks overwrite each other's results in these members, so a Pose holds the latest output of
  // each sort and not a pose per node.
  float f[4];
  int32_t i[3];
  QX_QUATERNION q;
};

// Dispatches on the type at run time and hands the kind to the evaluator, so the cost of this
// switch is part of every measured evaluation.
inline void evaluate(const Track& t, float frame, Pose& p) {
  const void* k = t.keys.data();
  const uint32_t n = t.keys.count();
  switch (t.type) {
    case Type::Float:
      qxKeyFloat(t.kind, k, n, frame, p.f);
      break;
    case Type::Vector:
      qxKeyVector(t.kind, k, n, frame, p.f);
      break;
    case Type::Int:
      qxKeyInt(t.kind, k, n, frame, p.i);
      break;
    case Type::Int3:
      qxKeyInt3(t.kind, k, n, frame, p.i);
      break;
    case Type::Short:
      qxKeyShort(t.kind, k, n, frame, p.i);
      break;
    case Type::Short3:
      qxKeyShort3(t.kind, k, n, frame, p.i);
      break;
    case Type::Euler16:
      qxKeyEuler16(t.kind, k, n, frame, 0x100, &p.q);
      break;
    case Type::Euler32:
      qxKeyEuler32(t.kind, k, n, frame, 0x400, &p.q);
      break;
    case Type::Quat:
      qxKeyQuat(t.kind, k, n, frame, &p.q);
      break;
    case Type::IntFrames:
      qxKeyIntFrames(t.kind, k, n, frame, p.i);
      break;
  }
}

struct Variant {
  Type type;
  uint32_t kind;
};

// Rotation and scale tracks cycle through every kind across the nodes.
const Variant kRotations[] = {
    {Type::Euler16, kQxKeySquad}, {Type::Euler32, kQxKeySlerp}, {Type::Quat, kQxKeyNlerp},
    {Type::Quat, kQxKeySquad},    {Type::Euler16, kQxKeyNlerp}, {Type::Int3, kQxKeyLinear},
    {Type::Short3, kQxKeyLinear}, {Type::Quat, kQxKeySlerp},    {Type::Quat, kQxKeyStep}};
// Six entries over 60 nodes give each variant ten tracks; changing the table's length changes that
// mix and the cost of the combined benchmark.
const Variant kSingleAngles[] = {{Type::Short, kQxKeyLinear}, {Type::Short, kQxKeyHermite},
                                 {Type::Int, kQxKeyBezier},   {Type::Int, kQxKeyHermite},
                                 {Type::Int, kQxKeyLinear},   {Type::Short, kQxKeyStep}};
const Variant kScales[] = {{Type::Float, kQxKeyBezier},
                           {Type::Float, kQxKeyHermite},
                           {Type::Float, kQxKeyLinear},
                           {Type::Float, kQxKeyStep}};

std::vector<Track> motion60() {
  std::vector<Track> tracks;
  uint32_t seed = 1;
  for (int node = 0; node < kNodes; ++node) {
    tracks.push_back(makeTrack(Type::Vector, kQxKeyLinear, seed++));
    // The tables have different lengths, so their combinations shift from node to node. Node 10
    // takes rotation 10 % 9 = 1 (Euler32 slerp), single angle 10 % 6 = 4 (Int linear) and scale 10
    // % 4 = 2 (Float linear).
    const Variant& r = kRotations[node % std::size(kRotations)];
    tracks.push_back(makeTrack(r.type, r.kind, seed++));
    const Variant& a = kSingleAngles[node % std::size(kSingleAngles)];
    tracks.push_back(makeTrack(a.type, a.kind, seed++));
    const Variant& s = kScales[node % std::size(kScales)];
    tracks.push_back(makeTrack(s.type, s.kind, seed++));
    // Only nodes 0, 10, 20, 30, 40 and 50 get this extra track, which makes 60 * 4 + 6 = 246
    // tracks with seeds 1 to 246.
    if (node % 10 == 0) tracks.push_back(makeTrack(Type::IntFrames, kQxKeyStep, seed++));
  }
  return tracks;
}

// One item is one pose of the 60 nodes at one frame.
void BM_Motion60Nodes(benchmark::State& state) {
  const std::vector<Track> tracks = motion60();
  Pose pose{};
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      // Frames run from 0 to 299.5 in half steps and then wrap, so each lies inside the keyed
      // range and stays short of the final key at 300.
      const float frame = static_cast<float>(i % 600) * 0.5f;
      for (const Track& t : tracks) evaluate(t, frame, pose);
      benchmark::DoNotOptimize(pose);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["tracks"] = static_cast<double>(tracks.size());
}
BENCHMARK(BM_Motion60Nodes)->Unit(benchmark::kMillisecond);

// One item is one track evaluation.
template <Type T, uint32_t Kind>
void BM_Track(benchmark::State& state) {
  // The fixed seed gives a variant the same keys on every run, so repeated measurements evaluate
  // the same data.
  const Track track = makeTrack(T, Kind, 7);
  // One track writes only part of the Pose; zeroing it first keeps the other members defined when
  // the whole object is handed to DoNotOptimize.
  Pose pose{};
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      evaluate(track, static_cast<float>(i % 600) * 0.5f, pose);
      benchmark::DoNotOptimize(pose);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK_TEMPLATE(BM_Track, Type::Float, kQxKeyLinear);
BENCHMARK_TEMPLATE(BM_Track, Type::Float, kQxKeyBezier);
BENCHMARK_TEMPLATE(BM_Track, Type::Float, kQxKeyHermite);
BENCHMARK_TEMPLATE(BM_Track, Type::Vector, kQxKeyLinear);
BENCHMARK_TEMPLATE(BM_Track, Type::Int, kQxKeyBezier);
BENCHMARK_TEMPLATE(BM_Track, Type::Short, kQxKeyLinear);
BENCHMARK_TEMPLATE(BM_Track, Type::Short, kQxKeyHermite);
BENCHMARK_TEMPLATE(BM_Track, Type::Short3, kQxKeyLinear);
BENCHMARK_TEMPLATE(BM_Track, Type::Euler16, kQxKeyNlerp);
BENCHMARK_TEMPLATE(BM_Track, Type::Euler16, kQxKeySquad);
BENCHMARK_TEMPLATE(BM_Track, Type::Euler32, kQxKeySlerp);
BENCHMARK_TEMPLATE(BM_Track, Type::Quat, kQxKeySlerp);
BENCHMARK_TEMPLATE(BM_Track, Type::Quat, kQxKeySquad);
BENCHMARK_TEMPLATE(BM_Track, Type::IntFrames, kQxKeyStep);

}  // namespace
