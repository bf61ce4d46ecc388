/*
 * Renders one map into a texture and composes that texture on screen through a quad and a strip.
 * The build runs over several updates: the cursor first, then the render texture, quad and strip,
 * which are linked once all are ready. Each frame, Update places the vertices from the shared
 * tables plus the offset, DrawScene fills the texture on the render thread, and Draw records the
 * composing commands. Those of the quads run later, once for both layers, in dmMapLayersDraw.
 */
#include "frontend/worldmap/dmMapLayer.h"

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyThread.h"
#include "frontend/layers/dmLayerDeferred.h"

DM_MAP_VERTEX_TABLES dmMapVertexTables{};

namespace {

// Heights of the strip's four vertex rows. The low colour byte is 0 on the outer rows and 0xff on
// the inner ones, so it ramps between 0.29 and 0.32 and back between 0.82 and 0.85.
constexpr float kOverlayRows[4] = {0.29f, 0.32f, 0.82f, 0.85f};
constexpr uint32_t kOverlayOuter = 0xffffff00u;
constexpr uint32_t kOverlayInner = 0xffffffffu;

}  // namespace

// Each table has its own bit and is filled once; a later call with other offsets changes nothing
// until the reset clears the bits.
void dmMapVertexTablesFill(float hu, float hv) {
  DM_MAP_VERTEX_TABLES& t = dmMapVertexTables;
  if (!(t.filled & 0x1)) {
    const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
      t.quad[i] = {corner[i][0], corner[i][1], 0.0f, 0xffffffffu, corner[i][0] + hu, corner[i][1] + hv};
    t.filled |= 0x1;
  }
  if (!(t.filled & 0x2)) {
    for (int r = 0; r < 4; ++r) {
      const float y = kOverlayRows[r] + hv;
      const uint32_t colour = (r == 0 || r == 3) ? kOverlayOuter : kOverlayInner;
      // Row r fills vertices 2r and 2r + 1, its left and right ends: row 1 gives vertices 2 and 3.
      t.overlay[2 * r] = {0.0f, y, 0.0f, colour, hu, y};
      t.overlay[2 * r + 1] = {1.0f, y, 0.0f, colour, 1.0f + hu, y};
    }
    t.filled |= 0x2;
  }
}

void dmMapVertexTablesReset() { dmMapVertexTables.filled = 0; }

dmMapLayer::dmMapLayer(bool early) : cursor(early) { members.Hold(&cursor); }

int dmMapLayer::Build() {
  if (!BeginBuild(&dmMapLayer::StateBuild)) return 0;
  offset = 0.0f;
  cursor.Build();
  return 1;
}

void dmMapLayer::StateBuild() {
  if (!cursor.IsReady()) return;
  state.Set(&dmMapLayer::StateRenderSetup);
}

void dmMapLayer::StateRenderSetup() {
  // The first frame of this state starts the creation; later frames only wait until all three
  // parts are usable.
  if (state.frame == 0) {
    render.texture.screenFormat = 1;
    render.Create(kDmMapTexWidth, kDmMapTexHeight);
    dmScreenQuad::Init(&quad);
    quad.drawKey = kDmMapQuadKey;
    quad.priority = kDmMapQuadPriority;
    quad.flags |= kDmQuadAsCommand;
    scene.Init(kDmMapOverlayKey);
    return;
  }
  if (!render.IsReady() || quad.IsReleased() || !scene.IsReady()) return;
  dmMapVertexTablesFill(0.5f / kDmMapTexWidth, 0.5f / kDmMapTexHeight);
  for (int i = 0; i < 4; ++i) quad.vertices[i] = dmMapVertexTables.quad[i];
  for (int i = 0; i < 8; ++i) scene.vertices[i] = dmMapVertexTables.overlay[i];
  quad.SetTarget(render.texture.ReadyTarget());
  scene.SetTarget(render.texture.ReadyTarget());
  EndBuild(nullptr);
}

void dmMapLayer::ReleaseExtra() {
  render.Release();
  quad.Release();
  scene.Release();
}

// One part still releasing keeps this false.
bool dmMapLayer::ExtraReleased() const { return render.IsReleased() && quad.IsReleased() && scene.IsReleased(); }

// Cursor, quad and strip each test their own flags, so all are changed here together with the
// layer's.
void dmMapLayer::SetHidden(bool hidden) {
  const uint32_t bit = kDmLayerHidden;
  flags = hidden ? flags | bit : flags & ~bit;
  cursor.flags = hidden ? cursor.flags | bit : cursor.flags & ~bit;
  quad.flags = hidden ? quad.flags | kDmQuadHidden : quad.flags & ~kDmQuadHidden;
  scene.flags = hidden ? scene.flags | kDmScenePassHidden : scene.flags & ~kDmScenePassHidden;
}

// A hidden layer still steps: its cursor's effects and highlight go on.
void dmMapLayer::Update() {
  if (IsReleased()) return;
  StepState();
  if (IsReady()) {
    // Computed from the table each time, not added to the last x, so the offset does not pile up.
    // At -1 the quad spans -1 to 0; u and v stay, so the picture moves with it.
    for (int i = 0; i < 4; ++i) quad.vertices[i].x = dmMapVertexTables.quad[i].x + offset;
    for (int i = 0; i < 8; ++i) scene.vertices[i].x = dmMapVertexTables.overlay[i].x + offset;
  }
  // Runs during the build too, since StateBuild waits for the cursor to become ready.
  if (!cursor.IsReleased()) cursor.Update();
}

void dmMapLayer::DrawScene() {
  if (IsReleased() || !IsReady() || (flags & (kDmLayerDrawOff | kDmLayerHidden))) return;
  if (!kyIsRenderThread(0)) {
    // On the game thread the method queues itself, and the state checks above run again when the
    // queued call arrives.
    dmLayerSceneCallPush(this, &dmMapLayer::DrawScene);
    return;
  }
  KY_RENDER_TARGET* previous = kyRenderSetTarget(render.texture.ReadyTarget(), 0, nullptr, 1.0f, 0);
  cursor.Draw();
  kyRenderSetTarget(previous, 0, nullptr, 1.0f, 0);
}

// Both layers record under the same two keys, so a layer's own Draw on the
// render thread runs nothing: the program runs the quads' key once for both
// (dmMapLayersDraw) and the menu layer the overlay strips' key.
void dmMapLayer::Draw() {
  if (!IsReady() || (flags & kDmLayerDrawOff) || kyIsRenderThread(0)) return;
  cursor.Draw();
  dmScreenQuad::Draw(&quad);
  scene.Draw();
}

void dmMapLayersDraw(const dmMapLayer& a, const dmMapLayer& b) {
  auto draws = [](const dmMapLayer& l) { return l.IsReady() && !(l.flags & kDmLayerDrawOff); };
  // One ready layer is enough. Running the key once per layer would draw both quads twice.
  if (!draws(a) && !draws(b)) return;
  kyDrawExecute(kDmMapQuadKey, 0, 0);
  kyDrawSortedFlush();
}
