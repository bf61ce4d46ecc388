/*
 * Checks how shader source and assembly become code, how a constant table is read from that code,
 * and how both reach the device. A test compiles or assembles into a buffer, takes a constant
 * table and a shader from it, looks up handles by name and sets values through them. The values
 * land in the device's constant registers, which the tests read back from the record of a draw.
 * Compile records and injected failures live outside the fixture, so they are cleared before each
 * fixture test. The refusal tests damage bytes that were good before and expect the table reader
 * and the device to turn them down with different error codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/plDebug.h"
#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"
#include "platform/plShader.h"
#include "platform/plShaderBytecode.h"
#include "tests/support/writers/graphics/shaderBytecodeWriter.h"

namespace {

// The tests count on the register layout this text gives. The include comes first, so u_FogColor
// takes register 0 and the matrix 1 to 4. Ten lights of three registers each take 5 to 34, seven
// user vectors 35 to 41, and u_NumParallelLight 42. Adding, removing or reordering a used uniform
// moves the numbers expected below.
const char kSource[] = R"(#include "common.h"
// Lights as the library declares them.
struct Light { float4 ambient; float4 position; float spotExponent; };
uniform float4x4 u_ModelViewMatrix;
uniform Light u_LightSource[MAX_LIGHT];
uniform float4 u_UserUniform[MAX_USER_UNIFORM];
uniform float u_Unused;
uniform int u_NumParallelLight;
sampler2D s_Tex;
float4 main(float4 p : POSITION) : POSITION {
  /* u_Unused is mentioned only in comments */
  return mul(u_ModelViewMatrix, p) + u_LightSource[0].ambient + u_UserUniform[0] * u_NumParallelLight
       + tex2D(s_Tex, p.xy) + u_FogColor;
}
)";

// Serves includes from memory and counts the calls, so a test can see that what was opened was
// also closed.
struct FileInclude : PlShaderInclude {
  std::map<std::string, std::string> files;
  int opens = 0, closes = 0;
  // The data handed out points into the map's own string, so an entry must not be changed or
  // erased while a compile may still read it. An unknown name fails before the count goes up, so
  // opens counts only includes that were delivered.
  PlResult open(PlIncludeType, const char* name, const void*, const void** data, uint32_t* bytes) override {
    auto it = files.find(name);
    if (it == files.end()) return kPlErrFail;
    ++opens;
    *data = it->second.data();
    *bytes = static_cast<uint32_t>(it->second.size());
    return kPlOk;
  }
  PlResult close(const void*) override {
    ++closes;
    return kPlOk;
  }
};

class ShaderTest : public ::testing::Test {
 protected:
  PlDevice* dev = nullptr;
  FileInclude inc;
  // The pair of nulls ends the list. MAX_LIGHT is not here because it comes from common.h, so
  // kSource compiles only if both the macros and the include take effect.
  const PlShaderMacro macros[2] = {{"MAX_USER_UNIFORM", "7"}, {nullptr, nullptr}};

  void SetUp() override {
    // The headless settings, pending failures and compile records outlast a test. Without these
    // resets a failure left over could hit the next test, and the exact compile counts checked
    // below would be off.
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    plHeadlessClearCompiles();
    PlPresentParams pp{};
    pp.windowed = true;
    ASSERT_EQ(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &pp, &dev), kPlOk);
    inc.files["common.h"] = "#define MAX_LIGHT 10\nuniform float4 u_FogColor;\n";
  }
  void TearDown() override {
    // A test must release the shaders it creates before it ends, or the count is not zero here.
    // The check has to come before the device itself is released.
    EXPECT_EQ(plDeviceLiveCount(dev), 0u);
    plDeviceRelease(dev);
  }

  // Always passes the fixture's macros and include handler. Callers may give null for errors or
  // table when they do not need them.
  PlResult compile(const char* src, const char* profile, PlBuffer** code, PlBuffer** errors, PlConstantTable** table,
                   const char* entry = "main") {
    return plShaderCompile(src, std::strlen(src), macros, &inc, entry, profile, 0, code, errors, table);
  }

  // The vertex constants in force, read through a one-point draw.
  std::map<uint32_t, std::vector<float>> vsConstants() {
    // One point at the origin is enough, since only the recorded state matters; the stride of 12
    // is its three floats. The map holds just the registers listed by the draw's record, so a
    // caller that wants to know whether a register was written must use count(), as operator[]
    // would add an empty entry.
    float pt[3] = {};
    plDeviceSetFVF(dev, PL_FVF_XYZ);
    EXPECT_EQ(plDeviceDrawPrimitiveUP(dev, PL_PT_POINTLIST, 1, pt, 12), kPlOk);
    std::map<uint32_t, std::vector<float>> out;
    for (const auto& r : plDeviceRecord(dev).draws.back().vsConstants)
      out[r.index] = {r.value[0], r.value[1], r.value[2], r.value[3]};
    return out;
  }
};

TEST_F(ShaderTest, CompiledCodeDeclaresTheSourceUniformsInDeclarationOrder) {
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  PlConstantTable* table = nullptr;
  ASSERT_EQ(compile(kSource, "vs_3_0", &code, &errors, &table), kPlOk);
  EXPECT_EQ(errors, nullptr);
  // One include delivered and one closed: the compiler has to give back what it opened.
  EXPECT_EQ(inc.opens, 1);
  EXPECT_EQ(inc.closes, 1);
  ASSERT_EQ(plHeadlessCompiles().size(), 1u);
  const PlCompileRecord& rec = plHeadlessCompiles()[0];
  EXPECT_EQ(rec.profile, "vs_3_0");
  EXPECT_EQ(rec.macros, "MAX_USER_UNIFORM=7;");
  EXPECT_EQ(rec.includes, std::vector<std::string>{"common.h"});

  struct Want {
    const char* name;
    PlRegisterSet set;
    uint32_t index, count, elements;
  };
  // Columns are name, register set, first register, register count and element count. A scalar
  // such as u_NumParallelLight still takes a whole register. u_Unused stays in the table with no
  // registers, since a mention in a comment is no use. Samplers are numbered apart from the float
  // registers, so s_Tex also starts at 0.
  const Want wants[] = {
      {"u_FogColor", PL_RS_SET_FLOAT4, 0, 1, 1},       {"u_ModelViewMatrix", PL_RS_SET_FLOAT4, 1, 4, 1},
      {"u_LightSource", PL_RS_SET_FLOAT4, 5, 30, 10},   {"u_UserUniform", PL_RS_SET_FLOAT4, 35, 7, 7},
      {"u_Unused", PL_RS_SET_FLOAT4, 0, 0, 1},          {"u_NumParallelLight", PL_RS_SET_FLOAT4, 42, 1, 1},
      {"s_Tex", PL_RS_SET_SAMPLER, 0, 1, 1},
  };
  for (const Want& w : wants) {
    // A null parent means the lookup is among the top-level constants.
    PlConstantHandle h = plConstantTableGetByName(table, nullptr, w.name);
    ASSERT_NE(h, nullptr) << w.name;
    PlConstantDesc d;
    uint32_t n = 1;
    ASSERT_EQ(plConstantTableGetDesc(table, h, &d, &n), kPlOk);
    EXPECT_STREQ(d.name, w.name);
    EXPECT_EQ(d.registerSet, w.set) << w.name;
    EXPECT_EQ(d.registerIndex, w.index) << w.name;
    EXPECT_EQ(d.registerCount, w.count) << w.name;
    EXPECT_EQ(d.elements, w.elements) << w.name;
  }
  EXPECT_EQ(plConstantTableGetByName(table, nullptr, "u_Missing"), nullptr);
  PlConstantHandle lights = plConstantTableGetByName(table, nullptr, "u_LightSource");
  // The last of ten lights is element 9; asking for element 10 gives null rather than a handle
  // past the array.
  PlConstantHandle last = plConstantTableGetElement(table, lights, 9);
  EXPECT_EQ(plConstantTableGetElement(table, lights, 10), nullptr);
  EXPECT_EQ(plConstantTableGetByName(table, lights, "ambient"), nullptr) << "members belong to elements";
  PlConstantHandle pos = plConstantTableGetByName(table, last, "position");
  PlConstantDesc d;
  uint32_t n = 1;
  ASSERT_EQ(plConstantTableGetDesc(table, pos, &d, &n), kPlOk);
  // The array starts at 5, the nine lights before this one take 9 * 3 = 27 registers, and ambient
  // takes one more, so position of element 9 is at register 33.
  EXPECT_EQ(d.registerIndex, 5u + 27 + 1);
  EXPECT_EQ(d.registerCount, 1u);

  // The device takes the code and remembers what it was made for.
  PlVertexShader* vs = nullptr;
  ASSERT_EQ(plDeviceCreateVertexShader(dev, plBufferPointer(code), plBufferSize(code), &vs), kPlOk);
  PlPixelShader* ps = nullptr;
  plDebugCaptureBegin();
  // Code compiled for a vertex profile must not become a pixel shader. The refusal is expected, so
  // debug output is captured around it and dropped.
  EXPECT_EQ(plDeviceCreatePixelShader(dev, plBufferPointer(code), plBufferSize(code), &ps), kPlErrInvalidCall);
  plDebugCaptureEnd();
  plDeviceSetVertexShader(dev, vs);
  const PlShaderInfo& info = plDeviceRecord(dev).state.vertexShader;
  EXPECT_TRUE(info.vertex);
  EXPECT_EQ(info.profile, "vs_3_0");
  EXPECT_EQ(info.macros, "MAX_USER_UNIFORM=7;");
  // Seven names are in the table above; without u_Unused six remain, and the sampler counts among
  // them.
  EXPECT_EQ(info.uniforms.size(), 6u);  // all but the dropped one
  // The shader is taken off the device before it is released, and the state then shows handle 0
  // for no shader.
  plDeviceSetVertexShader(dev, nullptr);
  EXPECT_EQ(plDeviceRecord(dev).state.vertexShader.handle, 0u);
  plRelease(vs);
  plBufferRelease(code);
  plConstantTableRelease(table);
}

TEST_F(ShaderTest, SettersWriteOnlyTheRegistersTheConstantOwns) {
  PlBuffer* code = nullptr;
  PlConstantTable* table = nullptr;
  ASSERT_EQ(compile(kSource, "vs_2_0", &code, nullptr, &table), kPlOk);
  auto h = [&](const char* name) { return plConstantTableGetByName(table, nullptr, name); };
  float m[16];
  // Each value equals its place in the array, so the registers show directly which element went
  // where.
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  ASSERT_EQ(plConstantTableSetMatrix(table, dev, h("u_ModelViewMatrix"), m), kPlOk);
  // The integer is set before the array on purpose of the check below: u_NumParallelLight sits in
  // register 42, right after the array's last register, so a write that ran over the end would
  // replace the 2.
  ASSERT_EQ(plConstantTableSetInt(table, dev, h("u_NumParallelLight"), 2), kPlOk);
  float vecs[9 * 4];
  for (int i = 0; i < 36; ++i) vecs[i] = 100.0f + i;
  // Nine vectors go to an array of seven. Vector v starts at 100 + 4v, so register 41 gets vector
  // 6, which begins with 124, and vectors 7 and 8 must be left out without an error.
  ASSERT_EQ(plConstantTableSetVectorArray(table, dev, h("u_UserUniform"), vecs, 9), kPlOk);
  // Element 9 starts at 5 + 27 = 32 and spotExponent is its third register, so the value is
  // expected in register 34 with the other three components zero.
  PlConstantHandle exp9 =
      plConstantTableGetByName(table, plConstantTableGetElement(table, h("u_LightSource"), 9), "spotExponent");
  ASSERT_EQ(plConstantTableSetFloat(table, dev, exp9, 3.5f), kPlOk);
  float v4[4] = {9, 9, 9, 9};
  // A dropped constant is accepted, so callers need not know what the compiler left out, while a
  // sampler or a null handle is an error.
  EXPECT_EQ(plConstantTableSetVector(table, dev, h("u_Unused"), v4), kPlOk);  // dropped: nothing written
  EXPECT_EQ(plConstantTableSetVector(table, dev, h("s_Tex"), v4), kPlErrInvalidCall);
  EXPECT_EQ(plConstantTableSetVector(table, dev, nullptr, v4), kPlErrInvalidCall);

  auto regs = vsConstants();
  // Column-major matrix: register 1 + c holds column c of the stored matrix.
  EXPECT_EQ(regs[1], (std::vector<float>{0, 4, 8, 12}));
  EXPECT_EQ(regs[2], (std::vector<float>{1, 5, 9, 13}));
  EXPECT_EQ(regs[4], (std::vector<float>{3, 7, 11, 15}));
  EXPECT_EQ(regs[35], (std::vector<float>{100, 101, 102, 103}));
  EXPECT_EQ(regs[41], (std::vector<float>{124, 125, 126, 127}));
  EXPECT_EQ(regs[42], (std::vector<float>{2, 0, 0, 0})) << "the array's extra vectors stop at its end";
  EXPECT_EQ(regs[34], (std::vector<float>{3.5f, 0, 0, 0}));
  // The table gives register 0 for the dropped u_Unused, and u_FogColor, which owns that register,
  // is not set here. A setter that ignored the register count of 0 would show up in this place.
  EXPECT_EQ(regs.count(0), 0u);
  plBufferRelease(code);
  plConstantTableRelease(table);
}

TEST_F(ShaderTest, CompileFailuresComeBackWithTheirText) {
  struct Case {
    const char* src;
    const char* profile;
    const char* entry;
    const char* text;
  };
  // Each case breaks one thing: the profile, the entry point (kSource defines only main), the
  // include, which the map does not hold, and an array size that no macro defines.
  const Case cases[] = {
      {kSource, "vs_9_9", "main", "invalid profile"},
      {kSource, "ps_2_0", "pixelMain", "entry point"},
      {"#include \"missing.h\"\nvoid main() {}", "ps_2_0", "main", "cannot open include file"},
      {"uniform float4 a[NOT_DEFINED];\nvoid main() { a[0]; }", "ps_2_0", "main", "not a constant"},
  };
  for (const Case& c : cases) {
    PlBuffer* code = nullptr;
    PlBuffer* errors = nullptr;
    EXPECT_EQ(compile(c.src, c.profile, &code, &errors, nullptr, c.entry), kPlErrFail) << c.text;
    // A failed compile leaves the code pointer null and gives the reason in the errors buffer,
    // which the caller must release.
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(plBufferPointer(errors))).find(c.text), std::string::npos);
    plBufferRelease(errors);
  }
  // An injected failure on the second compile.
  plHeadlessFailNext(PL_FAIL_COMPILE, 1, 1);
  plHeadlessSetCompileError("X3000: syntax error");
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  // The injected failure lets one compile through and fails the next, so this call succeeds and
  // the same call below fails with the text set above.
  ASSERT_EQ(compile(kSource, "ps_3_0", &code, &errors, nullptr), kPlOk);
  plBufferRelease(code);
  EXPECT_EQ(compile(kSource, "ps_3_0", &code, &errors, nullptr), kPlErrFail);
  EXPECT_STREQ(static_cast<const char*>(plBufferPointer(errors)), "X3000: syntax error");
  plBufferRelease(errors);
  EXPECT_EQ(plHeadlessCompiles().back().result, kPlErrFail);
  // Four failing cases and the two compiles after them make six: failed compiles are recorded too,
  // even one with an invalid profile.
  EXPECT_EQ(plHeadlessCompiles().size(), 6u);
}

TEST_F(ShaderTest, DamagedCodeIsRefused) {
  PlBuffer* code = nullptr;
  ASSERT_EQ(compile(kSource, "ps_3_0", &code, nullptr, nullptr), kPlOk);
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(plBufferPointer(code)),
                             static_cast<const uint8_t*>(plBufferPointer(code)) + plBufferSize(code));
  plBufferRelease(code);
  PlConstantTable* t = nullptr;
  // Tries every shorter length, from no bytes at all to one byte too few, so a cut at any field
  // must be noticed.
  for (size_t n = 0; n < bytes.size(); ++n)
    ASSERT_EQ(plShaderGetConstantTable(bytes.data(), n, &t), kPlErrInvalidData) << n;
  // A struct member that names a later type would let nesting loop.
  std::vector<uint8_t> loop = bytes;
  // The fixed offsets follow the layout of the compiled code: the type count at byte 28, 12-byte
  // type records from byte 44, then the member records. With 3 types the first member is at 44 +
  // 36 = 80 and its type index at 84. A change of that layout has to be carried over here.
  uint32_t types;
  std::memcpy(&types, &loop[28], 4);
  // With no types, types - 1 would wrap round, and the test would write an index that means
  // something else.
  ASSERT_GT(types, 0u);
  size_t member0 = 44 + size_t(types) * 12;
  uint16_t last = static_cast<uint16_t>(types - 1);
  std::memcpy(&loop[member0 + 4], &last, 2);
  EXPECT_EQ(plShaderGetConstantTable(loop.data(), loop.size(), &t), kPlErrInvalidData);
  plDebugCaptureBegin();
  PlPixelShader* ps = nullptr;
  // The device reports damaged code as an invalid call, where the table reader says invalid data.
  EXPECT_EQ(plDeviceCreatePixelShader(dev, bytes.data(), bytes.size() - 1, &ps), kPlErrInvalidCall);
  EXPECT_NE(plDebugCaptureEnd().find("shader refused"), std::string::npos);
  // The untouched bytes are still accepted, which shows that the damage was what caused the
  // refusals.
  ASSERT_EQ(plShaderGetConstantTable(bytes.data(), bytes.size(), &t), kPlOk);
  plConstantTableRelease(t);
}

}  // namespace

// Shader assembly made into bytecode: its constant table is read by name the
// same way (a matrix by columns, an array whose unused tail the table leaves
// out), the device takes it, and what MojoShader or the limits refuse is
// refused by the device and the table alike.
TEST_F(ShaderTest, AssembledBytecodeCarriesItsConstantTable) {
  const char src[] =
      "vs_2_0\n"
      "dcl_position v0\n"
      "dp4 oPos.x, v0, c0\n"
      "dp4 oPos.y, v0, c1\n"
      "dp4 oPos.z, v0, c2\n"
      "dp4 oPos.w, v0, c3\n"
      "mov oD0, c4\n";
  // After the name come register set, first register, register count, class, type, rows, columns
  // and elements. u_Colors declares three elements but owns one register, c4, as a compiler writes
  // it when only the first element is used.
  const PlAsmConstant constants[] = {
      {"u_ModelViewProjectionMatrix", PL_RS_SET_FLOAT4, 0, 4, PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 4, 1},
      {"u_Colors", PL_RS_SET_FLOAT4, 4, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 3},  // only element 0 used
  };
  PlBuffer* code = nullptr;
  // The length leaves out the string's closing null.
  ASSERT_EQ(plShaderAssemble(src, sizeof src - 1, constants, 2, &code, nullptr), kPlOk);
  PlVertexShader* vs = nullptr;
  ASSERT_EQ(plDeviceCreateVertexShader(dev, plBufferPointer(code), plBufferSize(code), &vs), kPlOk);
  PlConstantTable* table = nullptr;
  ASSERT_EQ(plShaderGetConstantTable(plBufferPointer(code), plBufferSize(code), &table), kPlOk);
  PlConstantHandle m = plConstantTableGetByName(table, nullptr, "u_ModelViewProjectionMatrix");
  PlConstantHandle colors = plConstantTableGetByName(table, nullptr, "u_Colors");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(colors, nullptr);
  PlConstantDesc desc{};
  uint32_t n = 1;
  // Element 1 would lie at register 5, beyond the one register the table gives u_Colors. It can
  // still be described, but with no registers.
  plConstantTableGetDesc(table, plConstantTableGetElement(table, colors, 1), &desc, &n);
  EXPECT_EQ(desc.registerCount, 0u);  // past the table's count
  float mat[16];
  for (int i = 0; i < 16; ++i) mat[i] = float(i);
  EXPECT_EQ(plConstantTableSetMatrix(table, dev, m, mat), kPlOk);
  plDeviceSetVertexShader(dev, vs);
  auto regs = vsConstants();
  EXPECT_EQ(regs[0], (std::vector<float>{0, 4, 8, 12}));  // column 0
  EXPECT_EQ(plDeviceRecord(dev).draws.back().state.vertexShader.profile, "vs_2_0");
  plDeviceSetVertexShader(dev, nullptr);
  plConstantTableRelease(table);
  plRelease(vs);
  plBufferRelease(code);

  // Refused: a pixel shader reading past the pixel constant registers, bytes
  // MojoShader rejects, and an assembly error (with its text).
  const char tooMany[] = "ps_2_0\nmov oC0, c230\n";
  // The assembler takes c230 without complaint; the limit on constant registers is applied when
  // the device creates the shader.
  ASSERT_EQ(plShaderAssemble(tooMany, sizeof tooMany - 1, nullptr, 0, &code, nullptr), kPlOk);
  PlPixelShader* ps = nullptr;
  plDebugCaptureBegin();
  EXPECT_EQ(plDeviceCreatePixelShader(dev, plBufferPointer(code), plBufferSize(code), &ps), kPlErrInvalidCall);
  // The bytes are copied out before the buffer is released, since the damaged version is built
  // from them.
  std::vector<uint8_t> damaged(static_cast<const uint8_t*>(plBufferPointer(code)),
                               static_cast<const uint8_t*>(plBufferPointer(code)) + plBufferSize(code));
  plBufferRelease(code);
  // Bytes 0 to 3 are the version token. Bytes 4 and 5 are the low half of the token after it,
  // where the opcode lies.
  damaged[4] = 0xEE;  // an opcode MojoShader does not know
  damaged[5] = 0xEE;
  EXPECT_EQ(plDeviceCreatePixelShader(dev, damaged.data(), damaged.size(), &ps), kPlErrInvalidCall);
  EXPECT_EQ(plShaderGetConstantTable(damaged.data(), damaged.size(), &table), kPlErrInvalidData);
  EXPECT_NE(plDebugCaptureEnd().find("shader refused"), std::string::npos);
  PlBuffer* errors = nullptr;
  EXPECT_EQ(plShaderAssemble("ps_2_0\nbogus r0\n", 16, nullptr, 0, &code, &errors), kPlErrFail);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(plBufferPointer(errors))).find("error"), std::string::npos);
  plBufferRelease(errors);
}

// A structure array in assembled bytecode, typed as a compiler types it (the
// structure's columns count all its members' components, beyond 4): the
// members are found by name per element, on the registers that follow from
// the member types.
TEST_F(ShaderTest, AssembledStructureMembersByName) {
  const char src[] =
      "vs_2_0\n"
      "dcl_position v0\n"
      "mov oPos, v0\n"
      "add oD0, c3, c5\n";
  // The members' own register numbers are left at 0, because their places follow from the types in
  // order: diffuse takes one register, view four and position one, six in all.
  const PlAsmConstant members[] = {
      {"diffuse", PL_RS_SET_FLOAT4, 0, 0, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
      {"view", PL_RS_SET_FLOAT4, 0, 0, PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 4, 1},
      {"position", PL_RS_SET_FLOAT4, 0, 0, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
  };
  // Two elements of six registers make 12, and the columns add up to 4 + 16 + 4 = 24.
  const PlAsmConstant constants[] = {
      {"u_Light", PL_RS_SET_FLOAT4, 0, 12, PL_PC_STRUCT, PL_PT_VOID, 1, 24, 2, members, 3},
  };
  PlBuffer* code = nullptr;
  ASSERT_EQ(plShaderAssemble(src, sizeof src - 1, constants, 1, &code, nullptr), kPlOk);
  PlVertexShader* vs = nullptr;
  ASSERT_EQ(plDeviceCreateVertexShader(dev, plBufferPointer(code), plBufferSize(code), &vs), kPlOk);
  PlConstantTable* table = nullptr;
  ASSERT_EQ(plShaderGetConstantTable(plBufferPointer(code), plBufferSize(code), &table), kPlOk);
  PlConstantHandle light = plConstantTableGetByName(table, nullptr, "u_Light");
  ASSERT_NE(light, nullptr);
  struct Case {
    uint32_t element;
    const char* member;
    uint32_t reg;
  };
  // The expected register is element * 6 plus the member's place: position is at 5 within its
  // element, so in element 1 it is at 6 + 5 = 11.
  for (const Case& c : {Case{0, "diffuse", 0}, Case{0, "view", 1}, Case{0, "position", 5}, Case{1, "diffuse", 6},
                        Case{1, "position", 11}}) {
    PlConstantHandle h = plConstantTableGetByName(table, plConstantTableGetElement(table, light, c.element), c.member);
    ASSERT_NE(h, nullptr) << c.element << " " << c.member;
    PlConstantDesc desc{};
    uint32_t n = 1;
    plConstantTableGetDesc(table, h, &desc, &n);
    EXPECT_EQ(desc.registerIndex, c.reg) << c.element << " " << c.member;
  }
  plConstantTableRelease(table);
  plRelease(vs);
  plBufferRelease(code);
}

// Every length and offset of bytecode is checked before MojoShader reads it,
// which follows them without checks: lengths past the buffer, a missing end
// token, an unsupported version, a preshader, and constant-table offsets that
// leave their comment (or nest without end) are refused as not shader code,
// by the reader, the constant table and the device alike.
TEST_F(ShaderTest, BytecodeWhoseLengthsOrTableOffsetsLeaveTheirBlockIsRefused) {
  // The eight columns are the four components of each of the two members, and each member takes
  // one of the constant's two registers.
  BytecodeTypeDesc light{.parameterClass = 5, .type = 0, .rows = 1, .columns = 8,
                         .members = {{"ambient"}, {"position"}}};
  const ShaderBytecodeDesc sound{.constants = std::vector<BytecodeConstantDesc>{
                                     {.name = "u_Light", .registerCount = 2, .type = light}}};
  // Filled in by the writer with the byte position of each part, so that every case below can aim
  // its damage at one field.
  ShaderBytecodeLayout at;
  const std::vector<uint8_t> good = shaderBytecodeWrite(sound, &at);
  PlShaderBytecode read;
  std::string error;
  // The undamaged bytes must read well first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(plShaderBytecodeRead(good.data(), good.size(), &read, &error)) << error;
  ASSERT_EQ(read.constants.constantNames, std::vector<std::string>{"u_Light"});

  // Inside these helpers at is a plain byte position and hides the layout of the same name. memcpy
  // is used because a position in a byte vector need not suit a direct 32-bit or 16-bit write.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  uint32_t memberRecords = 0;
  // This is an offset from the start of the table, not from the start of the code, so the cases
  // add at.table to reach the member records.
  std::memcpy(&memberRecords, &good[at.firstType + 12], 4);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* why;
  };
  // Several values are picked to slip past a careless check. 0xFFFFFFF0 plus 16 wraps to 0 in 32
  // bits, so a sum made in that width would look small. Adding 0x10000 to memberRecords leaves its
  // low 16 bits as they were, so a reader that keeps only those would see the good offset. The
  // last case points a member at the structure that holds it, which would be followed without end.
  const Case cases[] = {
      {"shader model 1", [&](auto& b) { put32(b, 0, 0xFFFE0101); }, "version"},
      {"shader model 4", [&](auto& b) { put32(b, 0, 0xFFFF0400); }, "version"},
      {"no end token", [&](auto& b) { b.resize(b.size() - 4); }, "no end token"},
      {"instruction past the end", [&](auto& b) { put32(b, at.instructions, 0x0F000001); }, "instruction runs past"},
      {"top bit of an instruction", [&](auto& b) { put32(b, at.instructions, 0x82000001); }, "top bit"},
      {"comment past the end", [&](auto& b) { put16(b, at.comment + 2, 0x7FFF); }, "comment runs past"},
      {"preshader comment", [&](auto& b) { std::memcpy(&b[at.comment + 4], "PRES", 4); }, "preshader"},
      {"table header size", [&](auto& b) { put32(b, at.table, 32); }, "constant table"},
      {"creator outside", [&](auto& b) { put32(b, at.table + 4, 0x10000); }, "constant table"},
      {"constant records outside", [&](auto& b) { put32(b, at.table + 16, 0xFFFFFFF0); }, "constant table"},
      {"constant count past the comment", [&](auto& b) { put32(b, at.table + 12, 0x10000000); }, "constant table"},
      {"name outside", [&](auto& b) { put32(b, at.constantInfo, 0x7FFFFFFF); }, "constant table"},
      {"type outside", [&](auto& b) { put32(b, at.constantInfo + 12, 0x1000); }, "constant table"},
      {"default value outside", [&](auto& b) { put32(b, at.constantInfo + 16, 0x1000); }, "constant table"},
      {"member records beyond 16 bits", [&](auto& b) { put32(b, at.firstType + 12, memberRecords + 0x10000); },
       "constant table"},
      {"more members than records", [&](auto& b) { put16(b, at.firstType + 10, 0x4000); }, "constant table"},
      {"member name outside", [&](auto& b) { put32(b, at.table + memberRecords, 0x1000); }, "constant table"},
      {"a member of its own type", [&](auto& b) { put32(b, at.table + memberRecords + 4, uint32_t(at.firstType - at.table)); },
       "constant table"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so the damage does not add up from one to the next.
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    EXPECT_FALSE(plShaderBytecodeRead(bad.data(), bad.size(), &read, &error)) << c.name;
    // The message is checked as well as the refusal, so a case cannot pass by being turned down
    // for some other reason.
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    PlConstantTable* table = nullptr;
    EXPECT_EQ(plShaderGetConstantTable(bad.data(), bad.size(), &table), kPlErrInvalidData) << c.name;
    PlVertexShader* vs = nullptr;
    plDebugCaptureBegin();
    EXPECT_EQ(plDeviceCreateVertexShader(dev, bad.data(), bad.size(), &vs), kPlErrInvalidCall) << c.name;
    plDebugCaptureEnd();
  }
}

// A ps_3_0 source's input declarations keep their usages in the assembled
// bytecode (the pixel shader is linked to the vertex shader's outputs by
// them); comments and sampler declarations around them are left alone.
TEST(ShaderAssemble, PixelShaderModel3InputsKeepTheirUsages) {
  // The input declarations are mixed on purpose of coverage: one has a write mask, one is indented
  // and in capitals, and a sampler declaration stands between them.
  const char src[] =
      "ps_3_0\n"
      "def c0, 1, 0, 0, 1\n"
      "dcl_texcoord1 v0.xy\n"
      "  DCL_COLOR0 v1\n"
      "dcl_2d s0\n"
      "dcl_texcoord3 v2\n"
      "texld r0, v0, s0\n"
      "mul r0, r0, v1\n"
      "add oC0, r0, v2\n";
  PlBuffer* code = nullptr;
  ASSERT_EQ(plShaderAssemble(src, sizeof src - 1, nullptr, 0, &code, nullptr), kPlOk);
  PlShaderBytecode read;
  std::string error;
  ASSERT_TRUE(plShaderBytecodeRead(plBufferPointer(code), plBufferSize(code), &read, &error)) << error;
  // The buffer goes before the results are looked at, so what was read must not point into it.
  plBufferRelease(code);
  std::map<std::pair<int, int>, int> inputs;
  // Counting rather than collecting makes an input that is reported twice show up as 2 instead of
  // vanishing into a set.
  for (const PlBytecodeInput& in : read.inputs) ++inputs[{in.usage, in.index}];
  EXPECT_EQ(inputs, (std::map<std::pair<int, int>, int>{{{PL_DECLUSAGE_TEXCOORD, 1}, 1},
                                                         {{PL_DECLUSAGE_COLOR, 0}, 1},
                                                         {{PL_DECLUSAGE_TEXCOORD, 3}, 1}}));
  // dcl_2d must come out as the one sampler and not as a fourth input.
  ASSERT_EQ(read.samplers.size(), 1u);
}
