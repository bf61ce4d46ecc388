// The per-mesh set-up on the recording device: the material set-up and its
// skip for the same material, culling, depth and colour writes, colours with
// the draw overrides, the logic block and forced blending, texture stages
// with their matrices, offset overrides and sampler states, bone matrices,
// and the material callback.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/qxFog.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxTexture.h"
#include "qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

// Gives neighbouring components different values, so a test can tell a shifted or swapped one.
// With base 0.2 the ambient is 0.20, 0.21, 0.22, 0.23 and the diffuse 0.30, 0.31, 0.32 with alpha
// 0.5. The flags stay zero, so specularLevel has no effect until a test sets
// kQxColorSpecularLevel.
QX_COLOR_BLOCK colors(float base) {
  QX_COLOR_BLOCK c{};
  for (int i = 0; i < 4; ++i) c.ambient[i] = base + 0.01f * i;
  for (int i = 0; i < 3; ++i) c.diffuse[i] = base + 0.1f + 0.01f * i;
  c.alpha = 0.5f;
  for (int i = 0; i < 3; ++i) c.specular[i] = 0.8f;
  c.specular4 = 0.25f;
  for (int i = 0; i < 3; ++i) c.emission[i] = 0.3f;
  c.emissionIntensity = 2.0f;
  c.shininess = 20.0f;
  c.specularLevel = 0.5f;
  return c;
}

// The two address modes differ on purpose, so U and V mixed up would show in the sampler states.
// The scale of 1 is just a filler: a test that wants scaling sets kQxTexEntryScale in the kind as
// well as the factors.
QX_TEXTURE_ENTRY texture(uint32_t kind, int32_t index, float u = 0, float v = 0) {
  QX_TEXTURE_ENTRY e{};
  e.kind = kind;
  e.texIndex = index;
  e.offset[0] = u;
  e.offset[1] = v;
  e.scale[0] = e.scale[1] = 1;
  e.addressU = PL_TADDRESS_CLAMP;
  e.addressV = PL_TADDRESS_MIRROR;
  return e;
}

class QxMeshSetupTest : public QxDeviceTest {
 protected:
  // Overrides, fog, shader matrices, the material cache, the callback and the texture slots are
  // module state that outlives a fixture object. Without these resets a test would start from
  // whatever the one before it left behind.
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxOverridesReset();
    qxFogReset();
    qxShaderMatricesReset();
    qxMaterialResetCache();
    qxSetMaterialCallback(nullptr);
    qxGlobalTexturesReset();
    qxShadowTexturesReset();
  }
  // Drops the current texture list before the rest is torn down. The derived texture fixture keeps
  // its list in a member buffer, which is gone once the fixture object is destroyed.
  void TearDown() override {
    qxSetTexList(nullptr);
    QxDeviceTest::TearDown();
  }

  // The context as object drawing fills it for mesh m of subobject s.
  QX_DRAW_CONTEXT& at(const ModelRecordBlock& f, int s, int m, uint32_t drawFlags = 0, uint32_t userValue = 0) {
    const QX_OBJECT* o = f.object();
    const QX_SUBOBJECT* sub = o->subobjects.get() + s;
    const QX_MESH* mesh = sub->meshes.get() + m;
    // Fills the one shared context and returns a reference to it, so a reference from an earlier
    // call sees the new mesh too. prevMaterial, force and palette are left as they are, which lets
    // a test carry them from one mesh to the next. The subobject and mesh numbers must exist in
    // the record, as nothing here checks them.
    ctx.object = o;
    ctx.drawFlags = drawFlags;
    ctx.userValue = userValue;
    ctx.subobject = s;
    ctx.subobjectRecord = sub;
    ctx.mesh = m;
    ctx.meshRecord = mesh;
    ctx.node = mesh->node;
    ctx.material = mesh->material;
    ctx.materialEntry = o->materials.get() + mesh->material;
    ctx.vertexList = mesh->vertexList;
    ctx.vertexListEntry = o->vertexLists.get() + mesh->vertexList;
    ctx.primListEntry = o->primLists.get() + mesh->primList;
    return ctx;
  }
  // Runs the default set-up for a mesh, then records it as drawn.
  void setup(QX_DRAW_CONTEXT& c) {
    EXPECT_EQ(qxMaterialCallbackRun(&c), 1);
    // The next set-up on this context can compare its material with this one. Without the
    // assignment two meshes of one material would not count as a repeat.
    c.prevMaterial = c.material;
  }
  // Reads the record that the material state's selector points to, so the result follows the
  // colour mode last set. A test that wants the other record calls qxMaterialGetUpload with its
  // number instead.
  QX_MATERIAL_UPLOAD upload() {
    QX_MATERIAL_UPLOAD u;
    qxMaterialGetUpload(qxMaterialState().selector, &u);
    return u;
  }

  // A one-mesh object per material description.
  static RecordObjectDesc oneMesh(std::vector<RecordMaterialDesc> materials) {
    RecordObjectDesc d;
    d.nodes = {{.matrix = 0}};
    d.materials = std::move(materials);
    d.vertexLists = {{}};
    d.primLists = {{}};
    d.subobjects = {{.passBits = 0x201}};
    // Mesh i uses material i, and the meshes share the one node, vertex list and primitive list.
    // For oneMesh({a, b}), at(f, 0, 1) is therefore the mesh drawn with b.
    for (size_t i = 0; i < d.materials.size(); ++i)
      d.subobjects[0].meshes.push_back({.material = static_cast<int32_t>(i)});
    return d;
  }

  // Value-initialised for every test, since the test framework builds a new fixture object each
  // time. That makes prevMaterial 0, which is also the index of the first material, so tests that
  // need a full set-up of mesh 0 first store -1, an index no material has.
  QX_DRAW_CONTEXT ctx{};
};

// ---- Caches -------------------------------------------------------------------------

TEST_F(QxMeshSetupTest, SameMaterialLeavesEveryStateAloneUntilForcedOrNewObject) {
  RecordMaterialDesc m{.headerFlags = 0, .colors = colors(0.2f), .textures = {texture(0x2, 0)}};
  m.logic.flags = kQxLogicBlend | kQxLogicDepthTest;
  m.logic.srcBlend = PL_BLEND_SRCALPHA;
  m.logic.dstBlend = PL_BLEND_ONE;
  m.logic.blendOp = PL_BLENDOP_ADD;
  m.logic.depthFunc = PL_CMP_LESS;
  RecordObjectDesc d = oneMesh({m});
  d.subobjects[0].meshes.push_back({.material = 0});  // the same material again
  ModelRecordBlock f(d);

  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  c.prevMaterial = -1;
  setup(c);
  ASSERT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_SRCALPHA);
  ASSERT_EQ(qxShaderMatrices.textureCount, 1);

  // Spoil what the set-up sends; the second mesh of the material must not
  // send it again.
  plDeviceSetRenderState(device, PL_RS_SRCBLEND, PL_BLEND_ZERO);
  // The spoiled values differ from what the material asks for (counter-clockwise against
  // clockwise, always against less, wrap against clamp), so a state that was sent again could not
  // pass unnoticed.
  plDeviceSetRenderState(device, PL_RS_CULLMODE, PL_CULL_CCW);
  plDeviceSetRenderState(device, PL_RS_ZFUNC, PL_CMP_ALWAYS);
  plDeviceSetSamplerState(device, 0, PL_SAMP_ADDRESSU, PL_TADDRESS_WRAP);
  // at() writes into the same context as c, where setup() stored material 0 as the previous one.
  // Mesh 1 also uses material 0, so this is the repeat under test.
  setup(at(f, 0, 1));
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_ZERO);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CCW);
  EXPECT_EQ(rs(PL_RS_ZFUNC), PL_CMP_ALWAYS);
  EXPECT_EQ(samp(0, PL_SAMP_ADDRESSU), PL_TADDRESS_WRAP);

  // The force flag empties the caches: everything is sent again.
  ctx.force = 1;
  setup(at(f, 0, 1));
  // at() does not clear the force field, so it would stay on for later set-ups with this context.
  ctx.force = 0;
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_SRCALPHA);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CW);
  EXPECT_EQ(rs(PL_RS_ZFUNC), PL_CMP_LESS);
  EXPECT_EQ(samp(0, PL_SAMP_ADDRESSU), PL_TADDRESS_CLAMP);
}

// Material b borrows both blocks of material 0, yet has an index of its own. When mesh 1 is set up
// the previous material is 0 and the current one 1, so the skip for an unchanged index cannot
// apply. If the spoiled blend and culling survive, it is because the header flags and blocks were
// recognised as those already sent.
TEST_F(QxMeshSetupTest, SharedBlocksOfDifferentMaterialsAreSentOnce) {
  RecordMaterialDesc a{.colors = colors(0.2f)};
  a.logic.flags = kQxLogicBlend;
  a.logic.srcBlend = PL_BLEND_SRCALPHA;
  RecordMaterialDesc b{.colorsOf = 0, .logicOf = 0};
  ModelRecordBlock f(oneMesh({a, b}));
  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  c.prevMaterial = -1;
  setup(c);
  plDeviceSetRenderState(device, PL_RS_SRCBLEND, PL_BLEND_ZERO);
  plDeviceSetRenderState(device, PL_RS_CULLMODE, PL_CULL_CCW);
  setup(at(f, 0, 1));
  // Another material whose header flags and blocks equal the last: the
  // textures are set up, the cached states are not.
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_ZERO);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CCW);
}

TEST_F(QxMeshSetupTest, MaterialWithoutColourOrLogicBlockDrawsWithDefaultsAndKeepsTheBlend) {
  // The file format allows both slots to be empty.
  RecordMaterialDesc a{.colors = colors(0.2f)};
  // Gives the blend a value other than the one-zero-add sent for a logic block without blending,
  // so a kept blend can be told from a reset one.
  a.logic.flags = kQxLogicBlend;
  a.logic.srcBlend = PL_BLEND_SRCALPHA;
  // The double-sided flag makes this header differ from the first. Its culling result proves that
  // the set-up ran for this mesh; otherwise the unchanged blend could just as well mean that the
  // mesh was skipped.
  RecordMaterialDesc b{.headerFlags = kQxMatDoubleSided, .hasColors = false, .hasLogic = false};
  ModelRecordBlock f(oneMesh({a, b}));
  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  c.prevMaterial = -1;
  setup(c);
  setup(at(f, 0, 1));
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_NONE);        // its header was applied
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_SRCALPHA);   // no logic: the blend in force stays
  QX_MATERIAL_UPLOAD u = upload();
  EXPECT_FLOAT_EQ(u.diffuse[0], 0.0f);  // no colours: the defaults
  EXPECT_FLOAT_EQ(u.diffuse[3], 1.0f);
}

// ---- Header states ------------------------------------------------------------------------

TEST_F(QxMeshSetupTest, CullDepthWriteAndColourWriteTable) {
  struct Case {
    uint32_t drawFlags, headerFlags;
    uint32_t cull, zwrite, colorWrite;
  };
  // Draw flags 0x20 and 0x40 form one two-bit choice: 0x20 alone turns culling off, 0x40 alone
  // gives counter-clockwise, and both together clockwise, whatever the material says. Header bits
  // 9 to 12 each take one channel out of the colour mask: 0x1200 shifted right by 9 is 0x9, and
  // 0xF without 0x9 leaves 0x6. For 0x1E00 the shifted value is 0xF, so nothing is left.
  const Case cases[] = {
      {0x00, 0x000, PL_CULL_CW, 1, 0xF},
      {0x00, 0x001, PL_CULL_NONE, 1, 0xF},  // double-sided
      {0x20, 0x000, PL_CULL_NONE, 1, 0xF},
      {0x40, 0x001, PL_CULL_CCW, 1, 0xF},
      {0x60, 0x001, PL_CULL_CW, 1, 0xF},  // clockwise even for a double-sided material
      {0x04, 0x000, PL_CULL_CW, 0, 0xF},  // draw without depth writes
      {0x00, 0x100, PL_CULL_CW, 0, 0xF},  // material without depth writes
      {0x00, 0x200 | 0x1000, PL_CULL_CW, 1, 0x6},  // red and alpha masked off
      {0x00, 0x1E00, PL_CULL_CW, 1, 0x0},
      {0x80000000, 0x000, PL_CULL_CW, 1, 0x0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "draw flags " << std::hex << t.drawFlags << " header " << t.headerFlags);
    // The remaining context fields stay zero, so a row's result depends on its two flag words
    // alone. Rows run on the same device without a reset in between, which means that a state has
    // to be sent again to leave the value of the row before.
    ctx.drawFlags = t.drawFlags;
    qxMaterialSetHeaderStates(&ctx, t.headerFlags);
    EXPECT_EQ(rs(PL_RS_CULLMODE), t.cull);
    EXPECT_EQ(rs(PL_RS_ZWRITEENABLE), t.zwrite);
    EXPECT_EQ(rs(PL_RS_COLORWRITEENABLE), t.colorWrite);
  }
}

// The switch stays on through both calls and the range is not touched again, so the density of 0
// after the second call comes from the material's flag and not from fog being off.
TEST_F(QxMeshSetupTest, FogFollowsTheSwitchUnlessTheMaterialRefusesIt) {
  qxFogSetRange(10, 20);
  qxFogEnable(1);
  qxMaterialSetHeaderStates(&ctx, 0);
  EXPECT_FLOAT_EQ(qxFogGetStart(), 10);
  qxMaterialSetHeaderStates(&ctx, kQxMatNoFog);
  EXPECT_FLOAT_EQ(qxFogGetDensity(), 0);  // fog that never reaches a point
}

// ---- Colours ----------------------------------------------------------------------------------

TEST_F(QxMeshSetupTest, ColoursFromTheBlockWithoutOverrides) {
  QX_COLOR_BLOCK b = colors(0.2f);
  b.flags = kQxColorSpecularLevel;
  qxSetDiffuseOverride(QX_OVERRIDE_REPLACE, 9, 9, 9);  // not asked for: no effect
  // The level scales the three colour components and leaves the fourth alone: 0.8 * 0.5 = 0.4,
  // while 0.25 is sent unchanged. The diffuse colour stays at 0.2 + 0.1 = 0.3 because the context
  // has no draw flag asking for the override of 9.
  qxMaterialSetColors(2, &ctx, &b);
  QX_MATERIAL_UPLOAD u = upload();
  EXPECT_FLOAT_EQ(u.ambient[3], 0.23f);
  EXPECT_FLOAT_EQ(u.diffuse[0], 0.3f);
  EXPECT_FLOAT_EQ(u.diffuse[3], 0.5f);       // the block's alpha
  EXPECT_FLOAT_EQ(u.specular[0], 0.4f);      // half the colour at level 0.5
  EXPECT_FLOAT_EQ(u.specular[3], 0.25f);
  EXPECT_FLOAT_EQ(u.emission[3], 2.0f);      // the intensity
  EXPECT_FLOAT_EQ(u.shininess, 20.0f);

  // Without the level flag the colour is sent as it is.
  b.flags = 0;
  // The block still holds a level of 0.5, so the full 0.8 shows that the flag decides, not the
  // value.
  qxMaterialSetColors(2, &ctx, &b);
  EXPECT_FLOAT_EQ(upload().specular[0], 0.8f);
}

TEST_F(QxMeshSetupTest, OverrideModesReplaceAddAndMultiply) {
  const QX_COLOR_BLOCK b = colors(0.2f);  // ambient 0.2.., diffuse 0.3.., alpha 0.5, specular 0.8
  struct Case {
    uint32_t flag;
    int32_t mode;
    float ambient[4], diffuse[4], specular[4];
  };
  // The fourth component follows its own rules. Replacing the ambient or specular colour sets it
  // to 1, while adding leaves the block's value: ambient 0.2 + 2 = 2.2, but the fourth stays 0.23.
  // Diffuse alpha has its own flag, 0x800000, so multiplying the diffuse colour gives 0.3 * 2 =
  // 0.6 with alpha still 0.5, and multiplying alpha gives 0.5 * 2 = 1 with the colour untouched.
  const Case cases[] = {
      {0x200000, QX_OVERRIDE_REPLACE, {2, 2, 2, 1}, {0.3f, 0.31f, 0.32f, 0.5f}, {0.8f, 0.8f, 0.8f, 0.25f}},
      {0x200000, QX_OVERRIDE_ADD, {2.2f, 2.21f, 2.22f, 0.23f}, {0.3f, 0.31f, 0.32f, 0.5f}, {0.8f, 0.8f, 0.8f, 0.25f}},
      {0x100000, QX_OVERRIDE_MULTIPLY, {0.2f, 0.21f, 0.22f, 0.23f}, {0.6f, 0.62f, 0.64f, 0.5f}, {0.8f, 0.8f, 0.8f, 0.25f}},
      {0x800000, QX_OVERRIDE_MULTIPLY, {0.2f, 0.21f, 0.22f, 0.23f}, {0.3f, 0.31f, 0.32f, 1.0f}, {0.8f, 0.8f, 0.8f, 0.25f}},
      {0x400000, QX_OVERRIDE_REPLACE, {0.2f, 0.21f, 0.22f, 0.23f}, {0.3f, 0.31f, 0.32f, 0.5f}, {2, 2, 2, 1}},
      {0x400000, QX_OVERRIDE_ADD, {0.2f, 0.21f, 0.22f, 0.23f}, {0.3f, 0.31f, 0.32f, 0.5f}, {2.8f, 2.8f, 2.8f, 0.25f}},
      // Draw flag 0x400 sends no specular at all, override or not.
      {0x400400, QX_OVERRIDE_REPLACE, {0.2f, 0.21f, 0.22f, 0.23f}, {0.3f, 0.31f, 0.32f, 0.5f}, {0, 0, 0, 0}},
      // Off: the block's colours.
      {0x100000, QX_OVERRIDE_OFF, {0.2f, 0.21f, 0.22f, 0.23f}, {0.3f, 0.31f, 0.32f, 0.5f}, {0.8f, 0.8f, 0.8f, 0.25f}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << std::hex << t.flag << " mode " << t.mode);
    qxOverridesReset();
    // All four overrides are loaded with the same mode and the value 2, though a row's flag asks
    // for one of them. The other columns must then show the plain block colours, which proves that
    // the flags do not spill over into each other.
    qxSetAmbientOverride(t.mode, 2, 2, 2);
    qxSetDiffuseOverride(t.mode, 2, 2, 2);
    qxSetSpecularOverride(t.mode, 2, 2, 2);
    qxSetAlphaOverride(t.mode, 2);
    ctx.drawFlags = t.flag;
    qxMaterialSetColors(2, &ctx, &b);
    QX_MATERIAL_UPLOAD u = upload();
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(u.ambient[i], t.ambient[i]) << i;
      EXPECT_FLOAT_EQ(u.diffuse[i], t.diffuse[i]) << i;
      EXPECT_FLOAT_EQ(u.specular[i], t.specular[i]) << i;
    }
  }
}

TEST_F(QxMeshSetupTest, ColourModesFillOneRecordAndDefaultTheOther) {
  const QX_COLOR_BLOCK b = colors(0.2f);
  // Mode 1 puts the block into record 1, selects it, and fills record 0 with defaults. The diffuse
  // red of 0.2 + 0.1 = 0.3 therefore appears in record 1, and record 0 holds 0.
  qxMaterialSetColors(1, &ctx, &b);
  EXPECT_EQ(qxMaterialState().selector, 1);
  EXPECT_FLOAT_EQ(qxMaterialState().colors[1].diffuse[0], 0.3f);
  EXPECT_FLOAT_EQ(qxMaterialState().colors[0].diffuse[0], 0.0f);
  EXPECT_FLOAT_EQ(qxMaterialState().colors[0].shininess, 1.0f);
  QX_MATERIAL_UPLOAD u;
  // Asks for record 0 by number although the state now selects 1, to see the defaults in upload
  // form: black diffuse still has alpha 1, so a mesh without colours is opaque.
  qxMaterialGetUpload(0, &u);
  EXPECT_FLOAT_EQ(u.diffuse[3], 1.0f);
  qxMaterialUploadInit(&u);
  EXPECT_FLOAT_EQ(u.emission[3], 1.0f);
  EXPECT_FLOAT_EQ(u.shininess, 1.0f);
}

// ---- Logic block ------------------------------------------------------------------------------

TEST_F(QxMeshSetupTest, LogicBlockBlendingAlphaTestAndDepthTest) {
  QX_LOGIC_BLOCK b{};
  // The four blend factors below are all different, so two of them exchanged would fail a check.
  // The operation is one other than add, because add is also what is sent without blending and
  // could not show that the block's value reached the alpha operation.
  b.flags = kQxLogicBlend | kQxLogicSeparateAlpha | kQxLogicAlphaTest | kQxLogicDepthTest;
  b.srcBlend = PL_BLEND_SRCALPHA;
  b.dstBlend = PL_BLEND_INVSRCALPHA;
  b.srcBlendAlpha = PL_BLEND_DESTALPHA;
  b.dstBlendAlpha = PL_BLEND_SRCCOLOR;
  b.blendOp = PL_BLENDOP_MAX;
  b.blendFactor = 0x11223344;
  b.alphaFunc = PL_CMP_GREATER;
  b.alphaRef = 0x80;
  b.depthFunc = PL_CMP_LESS;
  qxMaterialSetLogic(&ctx, &b);
  EXPECT_EQ(rs(PL_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_SRCALPHA);
  EXPECT_EQ(rs(PL_RS_DESTBLEND), PL_BLEND_INVSRCALPHA);
  EXPECT_EQ(rs(PL_RS_BLENDOP), PL_BLENDOP_MAX);
  EXPECT_EQ(rs(PL_RS_SRCBLENDALPHA), PL_BLEND_DESTALPHA);
  EXPECT_EQ(rs(PL_RS_DESTBLENDALPHA), PL_BLEND_SRCCOLOR);
  EXPECT_EQ(rs(PL_RS_BLENDOPALPHA), PL_BLENDOP_MAX);  // the colour operation for alpha too
  EXPECT_EQ(rs(PL_RS_SEPARATEALPHABLENDENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_BLENDFACTOR), 0x11223344u);
  EXPECT_EQ(rs(PL_RS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_ALPHAREF), 0x80u);
  EXPECT_EQ(rs(PL_RS_ALPHAFUNC), PL_CMP_GREATER);
  EXPECT_EQ(rs(PL_RS_ZENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_ZFUNC), PL_CMP_LESS);

  // The user value's bit 0 and draw flag 0x8 turn the tests off.
  ctx.userValue = kQxUserNoAlphaTest;
  ctx.drawFlags = kQxDrawNoDepthTest;
  // The block still asks for both tests, so the two zeros come from the context alone.
  qxMaterialSetLogic(&ctx, &b);
  EXPECT_EQ(rs(PL_RS_ALPHATESTENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_ZENABLE), 0u);

  // No blending: one-zero-add for colour and alpha.
  ctx = {};
  // Just the flags are cleared; the factors and the operation keep their earlier values. One, zero
  // and add below thus show that those fields are ignored when the block does not blend.
  b.flags = 0;
  qxMaterialSetLogic(&ctx, &b);
  EXPECT_EQ(rs(PL_RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_ONE);
  EXPECT_EQ(rs(PL_RS_DESTBLEND), PL_BLEND_ZERO);
  EXPECT_EQ(rs(PL_RS_BLENDOP), PL_BLENDOP_ADD);
  EXPECT_EQ(rs(PL_RS_SRCBLENDALPHA), PL_BLEND_ONE);
  EXPECT_EQ(rs(PL_RS_SEPARATEALPHABLENDENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_ALPHATESTENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_ZENABLE), 0u);
}

TEST_F(QxMeshSetupTest, ForcedBlendModes) {
  QX_LOGIC_BLOCK b{};  // no blending of its own
  b.blendFactor = 0x55;
  struct Case {
    int32_t mode;
    uint32_t src, dst, op;
  };
  const Case cases[] = {
      {QX_BLEND_ALPHA, PL_BLEND_SRCALPHA, PL_BLEND_INVSRCALPHA, PL_BLENDOP_ADD},
      {QX_BLEND_ADD, PL_BLEND_SRCALPHA, PL_BLEND_ONE, PL_BLENDOP_ADD},
      {QX_BLEND_SUBTRACT, PL_BLEND_SRCALPHA, PL_BLEND_ONE, PL_BLENDOP_REVSUBTRACT},
      {7, PL_BLEND_DESTCOLOR, PL_BLEND_DESTCOLOR, PL_BLENDOP_MIN},  // unknown: the three stay
  };
  ctx.drawFlags = kQxDrawForceBlend;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.mode);
    // Fills the states with values that no known mode sends, so what a mode writes can be told
    // from what it leaves. For the unknown mode 7 these three come through unchanged, while
    // blending is still enabled and the alpha factors and separate-alpha switch are still written.
    // The blend factor starts at 0 and the block holds 0x55, so a 0 afterwards means that it was
    // not sent.
    plDeviceSetRenderState(device, PL_RS_SRCBLEND, PL_BLEND_DESTCOLOR);
    plDeviceSetRenderState(device, PL_RS_DESTBLEND, PL_BLEND_DESTCOLOR);
    plDeviceSetRenderState(device, PL_RS_BLENDOP, PL_BLENDOP_MIN);
    plDeviceSetRenderState(device, PL_RS_BLENDFACTOR, 0);
    plDeviceSetRenderState(device, PL_RS_SEPARATEALPHABLENDENABLE, 1);
    qxSetBlendOverride(t.mode);
    qxMaterialSetLogic(&ctx, &b);
    EXPECT_EQ(rs(PL_RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(rs(PL_RS_SRCBLEND), t.src);
    EXPECT_EQ(rs(PL_RS_DESTBLEND), t.dst);
    EXPECT_EQ(rs(PL_RS_BLENDOP), t.op);
    EXPECT_EQ(rs(PL_RS_SRCBLENDALPHA), PL_BLEND_ONE);
    EXPECT_EQ(rs(PL_RS_SEPARATEALPHABLENDENABLE), 0u);
    EXPECT_EQ(rs(PL_RS_BLENDFACTOR), 0u);  // forced modes send no blend factor
  }
}

// ---- Texture stages ---------------------------------------------------------------------------

class QxTextureStageTest : public QxMeshSetupTest {
 protected:
  void SetUp() override {
    QxMeshSetupTest::SetUp();
    // Whole 64-bit words give the list 8-byte alignment, and the extra word covers the part lost
    // in the division. A size of 20 bytes gives 20 / 8 + 1 = 3 words, or 24 bytes; a size of 16
    // also gives 3, with one word to spare.
    listBuffer.assign(qxTexListSize(4) / 8 + 1, 0);
    qxTexListInit(&list, 4, listBuffer.data());
    // Four separate textures, one per list entry, so a bound handle tells which entry a stage
    // took.
    for (int i = 0; i < 4; ++i) {
      textures[i] = makeTexture();
      qxTexInfoReadSize(&list->entries[i], textures[i]);
    }
    qxSetTexList(list);
  }
  void TearDown() override {
    // The textures made in SetUp are released here, before the base fixture clears the current
    // list and takes the rest down.
    for (PlTexture* t : textures) plRelease(t);
    QxMeshSetupTest::TearDown();
  }
  uint32_t bound(int stage) { return mirror().texture[stage]; }
  uint32_t handle(int i) { return plResourceHandle(textures[i]); }
  // Points into the live shader matrices, so it must be called after the set-up under test or read
  // again afterwards; it does not keep a copy.
  const float* tm(int n) { return qxShaderMatrices.texture[n].m; }

  // Holds the memory that list points into. Resizing it after qxTexListInit would leave list
  // pointing at freed storage.
  std::vector<uint64_t> listBuffer;
  QX_TEXLIST* list = nullptr;
  PlTexture* textures[4] = {};
};

TEST_F(QxTextureStageTest, OffsetsScaleAndTheirOverrides) {
  // Replacing works even when the entry's no-offset flag is set, giving (2, 4), whereas adding
  // gives 0.25 + 2 and 0.5 + 4, and multiplying 0.25 * 2 and 0.5 * 4. Elements 8 and 9 weigh a
  // third coordinate and 12 and 13 a fourth, so the same offset is expected in both places.
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t drawFlags;
    int32_t overrideMode;
    float u, v;  // expected translation, in elements 8 and 9 (and 12, 13)
  };
  // Entry offsets (0.25, 0.5); stage-0 override (2, 4).
  const Case cases[] = {
      {"entry offsets", 0x2, 0, 0, 0.25f, 0.5f},
      {"no-offset flag", 0x2 | kQxTexEntryNoOffset, 0, 0, 0, 0},
      {"override off", 0x2, kQxDrawTexOffset, QX_OVERRIDE_OFF, 0.25f, 0.5f},
      {"override replaces", 0x2 | kQxTexEntryNoOffset, kQxDrawTexOffset, QX_OVERRIDE_REPLACE, 2, 4},
      {"override adds", 0x2, kQxDrawTexOffset, QX_OVERRIDE_ADD, 2.25f, 4.5f},
      {"override multiplies", 0x2, kQxDrawTexOffset, QX_OVERRIDE_MULTIPLY, 0.5f, 2},
      {"override without the flag", 0x2, 0, QX_OVERRIDE_REPLACE, 0.25f, 0.5f},
      {"two kinds under the override", 0x6, kQxDrawTexOffset, QX_OVERRIDE_REPLACE, 0, 0},
      {"dual paraboloid", 0x400, 0, 0, 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    qxSetTexOffsetOverride(0, t.overrideMode, 2, 4);
    ctx.drawFlags = t.drawFlags;
    // Uses list entry 1 and not 0, so that a set-up which ignored the entry's index would bind the
    // wrong handle.
    QX_TEXTURE_ENTRY e = texture(t.kind, 1, 0.25f, 0.5f);
    qxTextureStageSetup(0, &ctx, &e);
    EXPECT_FLOAT_EQ(tm(0)[8], t.u);
    EXPECT_FLOAT_EQ(tm(0)[9], t.v);
    EXPECT_FLOAT_EQ(tm(0)[12], t.u);
    EXPECT_FLOAT_EQ(tm(0)[13], t.v);
    EXPECT_EQ(bound(0), handle(1));
  }

  // Scale after the translation; generated coordinates (-1) without the
  // texture-matrix flag: offsets and scale, then the mirror (v -> 1 - v).
  ctx.drawFlags = 0;
  QX_TEXTURE_ENTRY e = texture(0x2 | kQxTexEntryScale, 0, 0.25f, 0.5f);
  e.scale[0] = 2;
  e.scale[1] = 3;
  e.coordSource = -1;
  qxTextureStageSetup(0, &ctx, &e);
  // The mirror applies first: (u, v) -> (u, 1 - v) -> (2u + 0.25, 3(1 - v) + 0.5).
  EXPECT_FLOAT_EQ(tm(0)[0], 2);
  // Multiplied out, 3(1 - v) + 0.5 is -3v + 3.5. The factor of v lands in element 5 and the
  // constant in element 9, so v = 0 maps to 3.5 and v = 1 to 0.5.
  EXPECT_FLOAT_EQ(tm(0)[5], -3);
  EXPECT_FLOAT_EQ(tm(0)[8], 0.25f);
  EXPECT_FLOAT_EQ(tm(0)[9], 3.5f);

  // With the flag the projection texture matrix comes between.
  QX_MATRIX p;
  qxMatrixScaling(&p, 0.5f, 0.5f, 1);
  qxSetTexMatrixOverride(0, &p);
  ctx.drawFlags = kQxDrawTexMatrix;
  e.coordSource = -2;
  qxTextureStageSetup(0, &ctx, &e);
  // The override matrix acts on the coordinates first, then the scale, then the offset: 2 * 0.5 =
  // 1 for u and 3 * 0.5 = 1.5 for v. The offset stays 0.5; applying the override last would have
  // halved it to 0.25. Element 5 is positive, so no mirror took part here.
  EXPECT_FLOAT_EQ(tm(0)[0], 1);
  EXPECT_FLOAT_EQ(tm(0)[5], 1.5f);
  EXPECT_FLOAT_EQ(tm(0)[9], 0.5f);
}

TEST_F(QxTextureStageTest, SamplerStatesFromTheEntryAndItsRecords) {
  // The value array is indexed by the state number less one. The two values set here are
  // recognisable, so the checks on stage 0 can tell that they came from the default block.
  qxDefaultSamplerStates.value[PL_SAMP_MAXMIPLEVEL - 1] = 3;
  qxDefaultSamplerStates.value[PL_SAMP_SRGBTEXTURE - 1] = 1;
  // The leading 1 in the filter and LOD entries is the index of the texture they belong to.
  // Texture 0 has neither record and shows the fallback, while texture 1 shows the records' own
  // values.
  RecordMaterialDesc m{
      .textures = {texture(0x2, 0), texture(0x4, 2)},
      .filters = {{1, QX_TEXTURE_FILTER{PL_TEXF_LINEAR, PL_TEXF_ANISOTROPIC, PL_TEXF_POINT, 8}}},
      .lods = {{1, QX_TEXTURE_LOD{2, -1.5f}}}};
  m.textures[0].borderColor = 0xFF00FF00;
  ModelRecordBlock f(oneMesh({m}));
  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  const QX_MATERIAL* h = c.materialEntry->header.get();
  ASSERT_EQ(qxTextureStagesSetup(&c, h->textures.get(), h->textureCount), 2);
  EXPECT_EQ(samp(0, PL_SAMP_ADDRESSU), PL_TADDRESS_CLAMP);
  EXPECT_EQ(samp(0, PL_SAMP_ADDRESSV), PL_TADDRESS_MIRROR);
  EXPECT_EQ(samp(0, PL_SAMP_BORDERCOLOR), 0xFF00FF00u);
  EXPECT_EQ(samp(0, PL_SAMP_MAXMIPLEVEL), 3u);  // no LOD record: the default block's
  EXPECT_EQ(samp(0, PL_SAMP_MIPMAPLODBIAS), 0u);
  EXPECT_EQ(samp(0, PL_SAMP_SRGBTEXTURE), 1u);
  EXPECT_EQ(samp(1, PL_SAMP_MINFILTER), PL_TEXF_LINEAR);
  EXPECT_EQ(samp(1, PL_SAMP_MAGFILTER), PL_TEXF_ANISOTROPIC);
  EXPECT_EQ(samp(1, PL_SAMP_MIPFILTER), PL_TEXF_POINT);
  EXPECT_EQ(samp(1, PL_SAMP_MAXANISOTROPY), 8u);
  EXPECT_EQ(samp(1, PL_SAMP_MAXMIPLEVEL), 2u);
  float bias = -1.5f;
  uint32_t bits;
  // A sampler state is a 32-bit word, so the float bias travels as its bit pattern and not as a
  // converted integer. For -1.5 that is 0xBFC00000.
  std::memcpy(&bits, &bias, 4);
  EXPECT_EQ(samp(1, PL_SAMP_MIPMAPLODBIAS), bits);
  EXPECT_EQ(bound(0), handle(0));
  EXPECT_EQ(bound(1), handle(2));
  // The default block is module state changed at the top of this test, so it is put back for the
  // tests that follow.
  qxSamplerStatesDefaultInit();
}

TEST_F(QxTextureStageTest, StagesTakeMaterialTexturesThenShadowsThenGlobalSlots) {
  QX_MATRIX shadowMatrix, globalMatrix;
  // The scale factors serve as marks: 5 in a texture matrix means that it came from a shadow slot,
  // 7 from the global slot.
  qxMatrixScaling(&shadowMatrix, 5, 5, 5);
  qxMatrixScaling(&globalMatrix, 7, 7, 7);
  QX_SAMPLER_STATES border, plain;
  qxSamplerStatesInitBorder(&border);
  qxSamplerStatesInit(&plain);
  qxSetShadowTexture(0, textures[3], &shadowMatrix, 0, 0, 0, &border);
  qxSetShadowTexture(1, textures[3], &shadowMatrix, 0, 0, 0, &border);
  qxSetGlobalTexture(2, textures[2], &globalMatrix, &plain);
  // A specular map (0x8) the user value disables, then a base texture.
  const QX_TEXTURE_ENTRY entries[2] = {texture(0x8, 0), texture(0x2, 1)};
  // The disabled specular map takes no stage, so the base texture moves up to stage 0. Two shadows
  // follow on stages 1 and 2, and global slot 2 comes next on stage 3, not on a stage of its own
  // number. That makes the returned count 1 + 2 + 1 = 4.
  ctx.userValue = 0x800 | (1u << (kQxUserGlobalShift + 2));
  ctx.drawFlags = 2u << kQxDrawShadowShift;
  // Binds something everywhere beforehand, so the zeros on stages 4 to 7 mean that the set-up
  // unbound them and not that they were empty from the start.
  for (int s = 0; s < 8; ++s) plDeviceSetTexture(device, s, textures[0]);
  ASSERT_EQ(qxTextureStagesSetup(&ctx, entries, 2), 4);
  EXPECT_EQ(bound(0), handle(1));
  EXPECT_EQ(bound(1), handle(3));
  EXPECT_EQ(bound(2), handle(3));
  EXPECT_EQ(bound(3), handle(2));
  EXPECT_FLOAT_EQ(tm(1)[0], 5);
  EXPECT_FLOAT_EQ(tm(3)[0], 7);
  EXPECT_EQ(samp(1, PL_SAMP_ADDRESSU), PL_TADDRESS_BORDER);  // the shadow slot's sampler block
  for (int s = 4; s < 8; ++s) EXPECT_EQ(bound(s), 0u) << s;  // the rest unbound
}

TEST_F(QxTextureStageTest, MoreTexturesThanStagesBindTheStagesAndNoShadows) {
  QX_MATRIX identity;
  QX_SAMPLER_STATES border;
  qxSetShadowTexture(0, textures[3], qxMatrixIdentity(&identity), 0, 0, 0, qxSamplerStatesInitBorder(&border));
  std::vector<QX_TEXTURE_ENTRY> entries(10, texture(0x2, 1));
  // Asks for one shadow although ten entries already exceed the eight stages. The last two entries
  // are dropped, the count returned is 8 and not 10, and the shadow must not push a material
  // texture off its stage: its texture is number 3, while every stage is expected to hold number
  // 1.
  ctx.drawFlags = 1u << kQxDrawShadowShift;
  ASSERT_EQ(qxTextureStageCount(), 8);
  EXPECT_EQ(qxTextureStagesSetup(&ctx, entries.data(), 10), 8);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(bound(s), handle(1)) << s;
}

TEST_F(QxTextureStageTest, NoTexturesFlagClearsEveryStage) {
  RecordMaterialDesc m{.textures = {texture(0x2, 0)}};
  ModelRecordBlock f(oneMesh({m}));
  QX_DRAW_CONTEXT& c = at(f, 0, 0, kQxDrawNoTextures);
  c.prevMaterial = -1;
  // Stage 0 starts with a texture and the material would bind another, so the zero below rules out
  // both a skipped stage and a normal set-up.
  plDeviceSetTexture(device, 0, textures[1]);
  setup(c);
  EXPECT_EQ(bound(0), 0u);
  EXPECT_EQ(qxShaderMatrices.textureCount, 0);
}

// ---- Bones --------------------------------------------------------------------------------------

TEST_F(QxMeshSetupTest, BoneMatricesFromThePaletteAtMostSixteen) {
  RecordObjectDesc d = oneMesh({{}});
  d.vertexLists[0].format = 0x7000 | 0x400 | 0x10001;
  // The bone list runs backwards, so bone i takes palette matrix 19 - i, whose x translation is
  // also 19 - i. With a list in plain order, a set-up that ignored it and copied the palette
  // straight through would give the same result.
  for (int i = 0; i < 20; ++i) d.vertexLists[0].bones.push_back(19 - i);
  d.matrixCount = 20;
  ModelRecordBlock f(d);
  std::vector<QX_MATRIX> palette(20);
  for (int i = 0; i < 20; ++i) qxMatrixTranslation(&palette[i], float(i), 0, 0);
  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  // The palette is set before the matrices are built from it, and the local vector has to outlive
  // both builds.
  qxShaderSetSkinPalette(palette.data());
  qxShaderSetBoneMatrices(&c, 0);
  EXPECT_EQ(qxShaderMatrices.boneCount, 16);
  EXPECT_FLOAT_EQ(qxShaderMatrices.boneCountFloat, 16.0f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(qxShaderMatrices.boneModelView[i].m[12], float(19 - i)) << i;

  // Transposed: the translation moves to the last row.
  qxShaderSetBoneMatrices(&c, 1);
  EXPECT_FLOAT_EQ(qxShaderMatrices.boneModelView[0].m[3], 19.0f);
}

TEST_F(QxMeshSetupTest, FirstSkinnedKindWithTwoBonesPadsToFourWithIdentity) {
  RecordObjectDesc d = oneMesh({{}});
  d.vertexLists[0].format = 0x7000 | 0x10001;  // skinned, no blend indices
  d.vertexLists[0].bones = {1, 0};
  d.matrixCount = 2;
  ModelRecordBlock f(d);
  QX_MATRIX palette[2];
  qxMatrixTranslation(&palette[0], 3, 0, 0);
  qxMatrixScaling(&palette[1], 2, 2, 2);
  // Fills the four places with a translation of 9, so the identity expected in places 2 and 3 has
  // to be written there by the set-up.
  for (int i = 0; i < 4; ++i) qxMatrixTranslation(&qxShaderMatrices.boneModelView[i], 9, 9, 9);
  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  qxShaderSetSkinPalette(palette);
  qxShaderSetBoneMatrices(&c, 0);
  EXPECT_EQ(qxShaderMatrices.boneCount, 2);
  // Bone 0 refers to palette matrix 1, the scale by 2, and bone 1 to matrix 0, the translation by
  // 3. The count stays at 2 although four matrices are written.
  EXPECT_FLOAT_EQ(qxShaderMatrices.boneModelView[0].m[0], 2);
  EXPECT_FLOAT_EQ(qxShaderMatrices.boneNormal[0].m[0], 0.5f);  // inverse transpose of the scale
  EXPECT_FLOAT_EQ(qxShaderMatrices.boneModelView[1].m[12], 3);
  for (int i = 2; i < 4; ++i) {
    EXPECT_FLOAT_EQ(qxShaderMatrices.boneModelView[i].m[12], 0) << i;
    EXPECT_FLOAT_EQ(qxShaderMatrices.boneModelView[i].m[0], 1) << i;
  }
}

TEST_F(QxMeshSetupTest, MeshMatrixFromItsPaletteSlot) {
  RecordObjectDesc d = oneMesh({{}});
  d.subobjects[0].meshes[0].slot = 1;
  d.subobjects[0].meshes.push_back({.slot = -1});
  d.matrixCount = 2;
  ModelRecordBlock f(d);
  QX_MATRIX palette[2];
  qxMatrixIdentity(&palette[0]);
  qxMatrixTranslation(&palette[1], 4, 5, 6);
  QX_DRAW_CONTEXT& c = at(f, 0, 0);
  c.palette = palette;
  // Without a base matrix the palette matrix comes through alone, so the y translation of slot 1
  // is expected as exactly 5.
  qxShaderSetBaseMatrix(nullptr);
  qxShaderSetMeshMatrix(&c, 0);
  EXPECT_FLOAT_EQ(qxShaderMatrices.modelView.m[13], 5);
  qxShaderSetMeshMatrix(&at(f, 0, 1), 0);  // a negative slot: identity
  EXPECT_FLOAT_EQ(qxShaderMatrices.modelView.m[13], 0);
}

// ---- Special passes and the callback ----------------------------------------------------------------

TEST_F(QxMeshSetupTest, SpecialPassesSetPlainStatesAndSkipTheMaterial) {
  RecordMaterialDesc m{.headerFlags = kQxMatDoubleSided};
  m.logic.flags = kQxLogicBlend;
  // A factor that the plain states do not use, so finding source alpha later proves that the
  // material's logic block was passed over.
  m.logic.srcBlend = PL_BLEND_ZERO;
  ModelRecordBlock f(oneMesh({m}));
  // Wireframe pass: plain states, the material's culling, wireframe fill.
  QX_DRAW_CONTEXT& c = at(f, 0, 0, 0x1000);
  c.prevMaterial = -1;
  setup(c);
  EXPECT_EQ(rs(PL_RS_FILLMODE), PL_FILL_WIREFRAME);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_NONE);
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_SRCALPHA);  // plain, not the material's
  EXPECT_EQ(rs(PL_RS_ZFUNC), PL_CMP_LESSEQUAL);
  // Another colour pass fills solid.
  c = at(f, 0, 0, 0x4000 | 0x40);
  // The material is the same as in the call before and setup() has recorded it, yet fill mode and
  // culling must change. A special pass is therefore not subject to the skip for an unchanged
  // material. Draw flag 0x40 also wins over the double-sided header here, as in the culling table.
  setup(c);
  EXPECT_EQ(rs(PL_RS_FILLMODE), PL_FILL_SOLID);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CCW);
}

// Shows how a callback can refuse one mesh by returning 0 and hand the others on to the default
// set-up, whose result it passes back.
int32_t skipSecond(QX_DRAW_CONTEXT* c) { return c->mesh == 1 ? 0 : qxMaterialCallbackDefault(c); }
// At namespace scope because a callback is a plain function pointer that receives nothing but the
// draw context.
int setupCalls = 0;
// Returns 7, which neither the default set-up nor skipSecond gives in this test, so the caller
// seeing 7 proves that the callback's result is passed on unchanged.
int32_t counting(QX_DRAW_CONTEXT*) { return ++setupCalls, 7; }

TEST_F(QxMeshSetupTest, MaterialCallbackReplacesTheDefaultUntilReset) {
  ModelRecordBlock f(oneMesh({{}, {}}));
  EXPECT_EQ(qxGetMaterialCallback(), nullptr);
  qxSetMaterialCallback(skipSecond);
  EXPECT_EQ(qxGetMaterialCallback(), skipSecond);
  EXPECT_EQ(qxMaterialCallbackRun(&at(f, 0, 0)), 1);
  EXPECT_EQ(qxMaterialCallbackRun(&at(f, 0, 1)), 0);
  qxSetMaterialCallback(counting);
  EXPECT_EQ(qxMaterialCallbackRun(&at(f, 0, 0)), 7);
  EXPECT_EQ(setupCalls, 1);
  // Null brings the default back, and the getter then reports null and not the default's address.
  // The call count staying at 1 shows that the old callback is no longer run.
  qxSetMaterialCallback(nullptr);
  EXPECT_EQ(qxGetMaterialCallback(), nullptr);
  EXPECT_EQ(qxMaterialCallbackRun(&at(f, 0, 1)), 1);
  EXPECT_EQ(setupCalls, 1);
}

}  // namespace
