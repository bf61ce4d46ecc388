/*
 * Does the angle, matrix and quaternion arithmetic. An angle is an integer with 65536 steps to a
 * turn, and its sine comes from a quarter-wave table with 16 interpolated steps between entries. A
 * matrix is four groups of four floats, the last holding the translation, and a point is a column
 * vector, so a factor multiplied on the right acts on the point first. Constructors hand radians
 * to the platform matrix functions, while the in-place rotations work on the groups with the
 * table's values. The Euler functions for matrices and quaternions share their axis orders.
 */
#include "graphics/qxMath.h"

#include <cmath>
#include <cstring>

#include "graphics/qxTrig.h"
#include "platform/plMatrix.h"

// clang-format off
const float qxSinTable[1025] = {
    0.000000f, 0.001534f, 0.003068f, 0.004602f, 0.006136f, 0.007670f, 0.009204f, 0.010738f,
    0.012272f, 0.013805f, 0.015339f, 0.016873f, 0.018407f, 0.019940f, 0.021474f, 0.023008f,
    0.024541f, 0.026075f, 0.027608f, 0.029142f, 0.030675f, 0.032208f, 0.033741f, 0.035274f,
    0.036807f, 0.038340f, 0.039873f, 0.041406f, 0.042938f, 0.044471f, 0.046003f, 0.047535f,
    0.049068f, 0.050600f, 0.052132f, 0.053664f, 0.055195f, 0.056727f, 0.058258f, 0.059790f,
    0.061321f, 0.062852f, 0.064383f, 0.065913f, 0.067444f, 0.068974f, 0.070505f, 0.072035f,
    0.073565f, 0.075094f, 0.076624f, 0.078153f, 0.079682f, 0.081211f, 0.082740f, 0.084269f,
    0.085797f, 0.087326f, 0.088854f, 0.090381f, 0.091909f, 0.093436f, 0.094963f, 0.096490f,
    0.098017f, 0.099544f, 0.101070f, 0.102596f, 0.104122f, 0.105647f, 0.107172f, 0.108697f,
    0.110222f, 0.111747f, 0.113271f, 0.114795f, 0.116319f, 0.117842f, 0.119365f, 0.120888f,
    0.122411f, 0.123933f, 0.125455f, 0.126977f, 0.128498f, 0.130019f, 0.131540f, 0.133061f,
    0.134581f, 0.136101f, 0.137620f, 0.139139f, 0.140658f, 0.142177f, 0.143695f, 0.145213f,
    0.146730f, 0.148248f, 0.149765f, 0.151281f, 0.152797f, 0.154313f, 0.155828f, 0.157343f,
    0.158858f, 0.160372f, 0.161886f, 0.163400f, 0.164913f, 0.166426f, 0.167938f, 0.169450f,
    0.170962f, 0.172473f, 0.173984f, 0.175494f, 0.177004f, 0.178514f, 0.180023f, 0.181532f,
    0.183040f, 0.184548f, 0.186055f, 0.187562f, 0.189069f, 0.190575f, 0.192080f, 0.193586f,
    0.195090f, 0.196595f, 0.198098f, 0.199602f, 0.201105f, 0.202607f, 0.204109f, 0.205610f,
    0.207111f, 0.208612f, 0.210112f, 0.211611f, 0.213110f, 0.214609f, 0.216107f, 0.217604f,
    0.219101f, 0.220598f, 0.222094f, 0.223589f, 0.225084f, 0.226578f, 0.228072f, 0.229565f,
    0.231058f, 0.232550f, 0.234042f, 0.235533f, 0.237024f, 0.238514f, 0.240003f, 0.241492f,
    0.242980f, 0.244468f, 0.245955f, 0.247442f, 0.248928f, 0.250413f, 0.251898f, 0.253382f,
    0.254866f, 0.256349f, 0.257831f, 0.259313f, 0.260794f, 0.262275f, 0.263755f, 0.265234f,
    0.266713f, 0.268191f, 0.269668f, 0.271145f, 0.272621f, 0.274097f, 0.275572f, 0.277046f,
    0.278520f, 0.279993f, 0.281465f, 0.282937f, 0.284408f, 0.285878f, 0.287347f, 0.288816f,
    0.290285f, 0.291752f, 0.293219f, 0.294685f, 0.296151f, 0.297616f, 0.299080f, 0.300543f,
    0.302006f, 0.303468f, 0.304929f, 0.306390f, 0.307850f, 0.309309f, 0.310767f, 0.312225f,
    0.313682f, 0.315138f, 0.316593f, 0.318048f, 0.319502f, 0.320955f, 0.322408f, 0.323859f,
    0.325310f, 0.326760f, 0.328210f, 0.329658f, 0.331106f, 0.332553f, 0.334000f, 0.335445f,
    0.336890f, 0.338334f, 0.339777f, 0.341219f, 0.342661f, 0.344101f, 0.345541f, 0.346980f,
    0.348419f, 0.349856f, 0.351293f, 0.352729f, 0.354164f, 0.355598f, 0.357031f, 0.358463f,
    0.359895f, 0.361326f, 0.362756f, 0.364185f, 0.365613f, 0.367040f, 0.368467f, 0.369892f,
    0.371317f, 0.372741f, 0.374164f, 0.375586f, 0.377007f, 0.378428f, 0.379847f, 0.381266f,
    0.382683f, 0.384100f, 0.385516f, 0.386931f, 0.388345f, 0.389758f, 0.391170f, 0.392582f,
    0.393992f, 0.395401f, 0.396810f, 0.398218f, 0.399624f, 0.401030f, 0.402435f, 0.403838f,
    0.405241f, 0.406643f, 0.408044f, 0.409444f, 0.410843f, 0.412241f, 0.413638f, 0.415034f,
    0.416430f, 0.417824f, 0.419217f, 0.420609f, 0.422000f, 0.423390f, 0.424780f, 0.426168f,
    0.427555f, 0.428941f, 0.430326f, 0.431711f, 0.433094f, 0.434476f, 0.435857f, 0.437237f,
    0.438616f, 0.439994f, 0.441371f, 0.442747f, 0.444122f, 0.445496f, 0.446869f, 0.448241f,
    0.449611f, 0.450981f, 0.452350f, 0.453717f, 0.455084f, 0.456449f, 0.457813f, 0.459177f,
    0.460539f, 0.461900f, 0.463260f, 0.464619f, 0.465977f, 0.467333f, 0.468689f, 0.470043f,
    0.471397f, 0.472749f, 0.474100f, 0.475450f, 0.476799f, 0.478147f, 0.479494f, 0.480839f,
    0.482184f, 0.483527f, 0.484869f, 0.486210f, 0.487550f, 0.488889f, 0.490227f, 0.491563f,
    0.492898f, 0.494232f, 0.495565f, 0.496897f, 0.498228f, 0.499557f, 0.500885f, 0.502212f,
    0.503538f, 0.504863f, 0.506187f, 0.507509f, 0.508830f, 0.510150f, 0.511469f, 0.512786f,
    0.514103f, 0.515418f, 0.516732f, 0.518044f, 0.519356f, 0.520666f, 0.521975f, 0.523283f,
    0.524590f, 0.525895f, 0.527199f, 0.528502f, 0.529804f, 0.531104f, 0.532403f, 0.533701f,
    0.534998f, 0.536293f, 0.537587f, 0.538880f, 0.540172f, 0.541462f, 0.542751f, 0.544039f,
    0.545325f, 0.546610f, 0.547894f, 0.549177f, 0.550458f, 0.551738f, 0.553017f, 0.554294f,
    0.555570f, 0.556845f, 0.558119f, 0.559391f, 0.560662f, 0.561931f, 0.563199f, 0.564466f,
    0.565732f, 0.566996f, 0.568259f, 0.569521f, 0.570781f, 0.572040f, 0.573297f, 0.574553f,
    0.575808f, 0.577062f, 0.578314f, 0.579565f, 0.580814f, 0.582062f, 0.583309f, 0.584554f,
    0.585798f, 0.587040f, 0.588282f, 0.589521f, 0.590760f, 0.591997f, 0.593232f, 0.594467f,
    0.595699f, 0.596931f, 0.598161f, 0.599389f, 0.600616f, 0.601842f, 0.603067f, 0.604290f,
    0.605511f, 0.606731f, 0.607950f, 0.609167f, 0.610383f, 0.611597f, 0.612810f, 0.614022f,
    0.615232f, 0.616440f, 0.617647f, 0.618853f, 0.620057f, 0.621260f, 0.622461f, 0.623661f,
    0.624860f, 0.626056f, 0.627252f, 0.628446f, 0.629638f, 0.630829f, 0.632019f, 0.633207f,
    0.634393f, 0.635578f, 0.636762f, 0.637944f, 0.639124f, 0.640303f, 0.641481f, 0.642657f,
    0.643832f, 0.645005f, 0.646176f, 0.647346f, 0.648514f, 0.649681f, 0.650847f, 0.652011f,
    0.653173f, 0.654334f, 0.655493f, 0.656651f, 0.657807f, 0.658961f, 0.660114f, 0.661266f,
    0.662416f, 0.663564f, 0.664711f, 0.665856f, 0.667000f, 0.668142f, 0.669283f, 0.670422f,
    0.671559f, 0.672695f, 0.673829f, 0.674962f, 0.676093f, 0.677222f, 0.678350f, 0.679476f,
    0.680601f, 0.681724f, 0.682846f, 0.683965f, 0.685084f, 0.686200f, 0.687315f, 0.688429f,
    0.689541f, 0.690651f, 0.691759f, 0.692866f, 0.693971f, 0.695075f, 0.696177f, 0.697277f,
    0.698376f, 0.699473f, 0.700569f, 0.701663f, 0.702755f, 0.703845f, 0.704934f, 0.706021f,
    0.707107f, 0.708191f, 0.709273f, 0.710353f, 0.711432f, 0.712509f, 0.713585f, 0.714659f,
    0.715731f, 0.716801f, 0.717870f, 0.718937f, 0.720003f, 0.721066f, 0.722128f, 0.723189f,
    0.724247f, 0.725304f, 0.726359f, 0.727413f, 0.728464f, 0.729514f, 0.730563f, 0.731609f,
    0.732654f, 0.733697f, 0.734739f, 0.735779f, 0.736817f, 0.737853f, 0.738887f, 0.739920f,
    0.740951f, 0.741980f, 0.743008f, 0.744034f, 0.745058f, 0.746080f, 0.747101f, 0.748119f,
    0.749136f, 0.750152f, 0.751165f, 0.752177f, 0.753187f, 0.754195f, 0.755201f, 0.756206f,
    0.757209f, 0.758210f, 0.759209f, 0.760207f, 0.761202f, 0.762196f, 0.763188f, 0.764179f,
    0.765167f, 0.766154f, 0.767139f, 0.768122f, 0.769103f, 0.770083f, 0.771061f, 0.772036f,
    0.773010f, 0.773983f, 0.774953f, 0.775922f, 0.776888f, 0.777853f, 0.778817f, 0.779778f,
    0.780737f, 0.781695f, 0.782651f, 0.783605f, 0.784557f, 0.785507f, 0.786455f, 0.787402f,
    0.788346f, 0.789289f, 0.790230f, 0.791169f, 0.792107f, 0.793042f, 0.793975f, 0.794907f,
    0.795837f, 0.796765f, 0.797691f, 0.798615f, 0.799537f, 0.800458f, 0.801376f, 0.802293f,
    0.803208f, 0.804120f, 0.805031f, 0.805940f, 0.806848f, 0.807753f, 0.808656f, 0.809558f,
    0.810457f, 0.811355f, 0.812251f, 0.813144f, 0.814036f, 0.814926f, 0.815814f, 0.816701f,
    0.817585f, 0.818467f, 0.819348f, 0.820226f, 0.821102f, 0.821977f, 0.822850f, 0.823721f,
    0.824589f, 0.825456f, 0.826321f, 0.827184f, 0.828045f, 0.828904f, 0.829761f, 0.830616f,
    0.831470f, 0.832321f, 0.833170f, 0.834018f, 0.834863f, 0.835706f, 0.836548f, 0.837387f,
    0.838225f, 0.839060f, 0.839894f, 0.840725f, 0.841555f, 0.842383f, 0.843208f, 0.844032f,
    0.844854f, 0.845673f, 0.846491f, 0.847307f, 0.848120f, 0.848932f, 0.849742f, 0.850550f,
    0.851355f, 0.852159f, 0.852961f, 0.853760f, 0.854558f, 0.855354f, 0.856147f, 0.856939f,
    0.857729f, 0.858516f, 0.859302f, 0.860085f, 0.860867f, 0.861646f, 0.862424f, 0.863199f,
    0.863973f, 0.864744f, 0.865514f, 0.866281f, 0.867046f, 0.867809f, 0.868571f, 0.869330f,
    0.870087f, 0.870842f, 0.871595f, 0.872346f, 0.873095f, 0.873842f, 0.874587f, 0.875329f,
    0.876070f, 0.876809f, 0.877545f, 0.878280f, 0.879012f, 0.879743f, 0.880471f, 0.881197f,
    0.881921f, 0.882643f, 0.883363f, 0.884081f, 0.884797f, 0.885511f, 0.886223f, 0.886932f,
    0.887640f, 0.888345f, 0.889048f, 0.889750f, 0.890449f, 0.891146f, 0.891841f, 0.892534f,
    0.893224f, 0.893913f, 0.894599f, 0.895284f, 0.895966f, 0.896646f, 0.897325f, 0.898001f,
    0.898674f, 0.899346f, 0.900016f, 0.900683f, 0.901349f, 0.902012f, 0.902673f, 0.903332f,
    0.903989f, 0.904644f, 0.905297f, 0.905947f, 0.906596f, 0.907242f, 0.907886f, 0.908528f,
    0.909168f, 0.909806f, 0.910441f, 0.911075f, 0.911706f, 0.912335f, 0.912962f, 0.913587f,
    0.914210f, 0.914830f, 0.915449f, 0.916065f, 0.916679f, 0.917291f, 0.917901f, 0.918508f,
    0.919114f, 0.919717f, 0.920318f, 0.920917f, 0.921514f, 0.922109f, 0.922701f, 0.923291f,
    0.923880f, 0.924465f, 0.925049f, 0.925631f, 0.926210f, 0.926787f, 0.927363f, 0.927935f,
    0.928506f, 0.929075f, 0.929641f, 0.930205f, 0.930767f, 0.931327f, 0.931884f, 0.932440f,
    0.932993f, 0.933544f, 0.934093f, 0.934639f, 0.935184f, 0.935726f, 0.936266f, 0.936803f,
    0.937339f, 0.937872f, 0.938404f, 0.938932f, 0.939459f, 0.939984f, 0.940506f, 0.941026f,
    0.941544f, 0.942060f, 0.942573f, 0.943084f, 0.943593f, 0.944100f, 0.944605f, 0.945107f,
    0.945607f, 0.946105f, 0.946601f, 0.947094f, 0.947586f, 0.948075f, 0.948561f, 0.949046f,
    0.949528f, 0.950008f, 0.950486f, 0.950962f, 0.951435f, 0.951906f, 0.952375f, 0.952842f,
    0.953306f, 0.953768f, 0.954228f, 0.954686f, 0.955141f, 0.955594f, 0.956045f, 0.956494f,
    0.956940f, 0.957385f, 0.957826f, 0.958266f, 0.958703f, 0.959139f, 0.959571f, 0.960002f,
    0.960431f, 0.960857f, 0.961280f, 0.961702f, 0.962121f, 0.962538f, 0.962953f, 0.963366f,
    0.963776f, 0.964184f, 0.964590f, 0.964993f, 0.965394f, 0.965793f, 0.966190f, 0.966584f,
    0.966976f, 0.967366f, 0.967754f, 0.968139f, 0.968522f, 0.968903f, 0.969281f, 0.969657f,
    0.970031f, 0.970403f, 0.970772f, 0.971139f, 0.971504f, 0.971866f, 0.972227f, 0.972584f,
    0.972940f, 0.973293f, 0.973644f, 0.973993f, 0.974339f, 0.974684f, 0.975025f, 0.975365f,
    0.975702f, 0.976037f, 0.976370f, 0.976700f, 0.977028f, 0.977354f, 0.977677f, 0.977998f,
    0.978317f, 0.978634f, 0.978948f, 0.979260f, 0.979570f, 0.979877f, 0.980182f, 0.980485f,
    0.980785f, 0.981083f, 0.981379f, 0.981673f, 0.981964f, 0.982253f, 0.982539f, 0.982824f,
    0.983105f, 0.983385f, 0.983662f, 0.983937f, 0.984210f, 0.984480f, 0.984748f, 0.985014f,
    0.985278f, 0.985539f, 0.985798f, 0.986054f, 0.986308f, 0.986560f, 0.986809f, 0.987057f,
    0.987301f, 0.987544f, 0.987784f, 0.988022f, 0.988258f, 0.988491f, 0.988722f, 0.988950f,
    0.989177f, 0.989400f, 0.989622f, 0.989841f, 0.990058f, 0.990273f, 0.990485f, 0.990695f,
    0.990903f, 0.991108f, 0.991311f, 0.991511f, 0.991710f, 0.991906f, 0.992099f, 0.992291f,
    0.992480f, 0.992666f, 0.992850f, 0.993032f, 0.993212f, 0.993389f, 0.993564f, 0.993737f,
    0.993907f, 0.994075f, 0.994240f, 0.994404f, 0.994565f, 0.994723f, 0.994879f, 0.995033f,
    0.995185f, 0.995334f, 0.995481f, 0.995625f, 0.995767f, 0.995907f, 0.996045f, 0.996180f,
    0.996313f, 0.996443f, 0.996571f, 0.996697f, 0.996820f, 0.996941f, 0.997060f, 0.997176f,
    0.997290f, 0.997402f, 0.997511f, 0.997618f, 0.997723f, 0.997825f, 0.997925f, 0.998023f,
    0.998118f, 0.998211f, 0.998302f, 0.998390f, 0.998476f, 0.998559f, 0.998640f, 0.998719f,
    0.998795f, 0.998870f, 0.998941f, 0.999011f, 0.999078f, 0.999142f, 0.999205f, 0.999265f,
    0.999322f, 0.999378f, 0.999431f, 0.999481f, 0.999529f, 0.999575f, 0.999619f, 0.999660f,
    0.999699f, 0.999735f, 0.999769f, 0.999801f, 0.999831f, 0.999858f, 0.999882f, 0.999905f,
    0.999925f, 0.999942f, 0.999958f, 0.999971f, 0.999981f, 0.999989f, 0.999995f, 0.999999f,
    1.000000f,
};
// clang-format on

const float qxLerpWeights[16] = {0.0f / 16, 1.0f / 16, 2.0f / 16,  3.0f / 16,  4.0f / 16,  5.0f / 16,
                                 6.0f / 16, 7.0f / 16, 8.0f / 16,  9.0f / 16,  10.0f / 16, 11.0f / 16,
                                 12.0f / 16, 13.0f / 16, 14.0f / 16, 15.0f / 16};

namespace {

// Radians of a whole 32-bit angle, as the constructors hand them on.
float toRadians(QX_ANGLE angle) { return static_cast<float>(angle * kQxAngleToRadians); }


// Group n is the four floats from m[4n], one column of the matrix: group 2 starts at m[8], and
// group 3 is the translation with its fourth value in m[15].
float* g(QX_MATRIX* m, int group) { return m->m + 4 * group; }
const float* g(const QX_MATRIX* m, int group) { return m->m + 4 * group; }

// The shared body of the three in-place rotations: triples ga and gb become
// ga' = c·ga + s·gb and gb' = c·gb - s·ga; the third triple (gk) is untouched.
QX_MATRIX* rotatePair(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle, int ga, int gb,
                      int gk) {
  if (angle == 0) {
    if (dst != src) *dst = *src;
    return dst;
  }
  float s, c;
  qxSinCosAngle(angle, &s, &c);
  const float* a = g(src, ga);
  const float* b = g(src, gb);
  // New triples are finished in locals before anything is stored, because dst may be src and each
  // result needs both old triples. At a quarter turn s = 1 and c = 0, so ga' = gb and gb' = -ga.
  float na[3], nb[3];
  for (int r = 0; r < 3; ++r) {
    na[r] = c * a[r] + s * b[r];
    nb[r] = c * b[r] - s * a[r];
  }
  // A separate destination still lacks the third triple, the translation and the affine fourth
  // values; in place they are there already and are left alone.
  if (dst != src) {
    for (int r = 0; r < 3; ++r) {
      g(dst, gk)[r] = g(src, gk)[r];
      dst->m[12 + r] = src->m[12 + r];
    }
    dst->m[3] = dst->m[7] = dst->m[11] = 0.0f;
    dst->m[15] = 1.0f;
  }
  for (int r = 0; r < 3; ++r) {
    g(dst, ga)[r] = na[r];
    g(dst, gb)[r] = nb[r];
  }
  return dst;
}

// The rotation quaternion of one axis, (sin(a/2)·axis, cos(a/2)), with the
// half angle a >> 1 from the table; 0 needs no lookup.
QX_QUATERNION axisQuat(int axis, QX_ANGLE angle) {
  // Half of 0x4000 is 0x2000, an eighth of a turn, so a quarter turn gives 0.707107 for both the
  // axis component and w.
  float s = 0.0f, c = 1.0f;
  if (angle != 0) qxSinCosAngle(angle >> 1, &s, &c);
  QX_QUATERNION q = {0.0f, 0.0f, 0.0f, c};
  (&q.x)[axis] = s;
  return q;
}

// q = first⊗second⊗third.
void quatChain(QX_QUATERNION* dst, const QX_QUATERNION& first, const QX_QUATERNION& second,
               const QX_QUATERNION& third) {
  // The last factor acts first on a vector, which is why the callers pass the axes in the reverse
  // of the order in their names.
  QX_QUATERNION t;
  qxQuatMultiply(&t, &first, &second);
  qxQuatMultiply(dst, &t, &third);
}

// The weights need not add up to 1 and the result is not normalised. It is built in r first, so
// dst may be one of the inputs.
void quatLerp(QX_QUATERNION* dst, const QX_QUATERNION* a, float wa, const QX_QUATERNION* b,
              float wb) {
  QX_QUATERNION r = {a->x * wa + b->x * wb, a->y * wa + b->y * wb, a->z * wa + b->z * wb,
                     a->w * wa + b->w * wb};
  *dst = r;
}

float quatDot(const QX_QUATERNION* a, const QX_QUATERNION* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

}  // namespace

// ---- Angles and float utilities ----------------------------------------

float qxSinAngle(QX_ANGLE angle) {
  // Bits 4 to 13 pick one of 1024 table steps in the quarter, bits 0 to 3 the sixteenth between
  // two entries, and bits 14 and 15 the quarter. Higher bits drop out, so whole turns and negative
  // angles wrap. For 0x2008, i is 512 and f is 8, halfway from 0.707107 to 0.708191, or 0.707649.
  int i = (angle >> 4) & 0x3FF;
  int f = angle & 0xF;
  float v, next;
  // The second and fourth quarters read the table backwards. At i = 0 this takes entry 1024, the
  // 1.0 at the peak, and at i = 1023 next is entry 0; both ends are needed, hence 1025 entries.
  if (angle & 0x4000) {
    v = qxSinTable[1024 - i];
    next = qxSinTable[1023 - i];
  } else {
    v = qxSinTable[i];
    next = qxSinTable[i + 1];
  }
  if (f != 0) v += (next - v) * qxLerpWeights[f];
  return (angle & 0x8000) ? -v : v;
}

float qxCosAngle(QX_ANGLE angle) {
  // Unsigned add: only the low 16 bits count, and no overflow at INT32_MAX.
  return qxSinAngle(static_cast<QX_ANGLE>(static_cast<uint32_t>(angle) + 0x4000u));
}

// Gets both values from one index: the sine reads the table forwards at i and the cosine backwards
// at 1024 - i, each interpolated towards its next entry. The results match qxSinAngle and
// qxCosAngle for the same angle.
void qxSinCosAngle(QX_ANGLE angle, float* sinOut, float* cosOut) {
  int i = (angle >> 4) & 0x3FF;
  int f = angle & 0xF;
  float s = qxSinTable[i];
  float c = qxSinTable[1024 - i];
  if (f != 0) {
    s += (qxSinTable[i + 1] - s) * qxLerpWeights[f];
    c += (qxSinTable[1023 - i] - c) * qxLerpWeights[f];
  }
  // The first-quarter values are swapped and signed for the quarter the angle lies in. 0x4000 has
  // i = 0, so s = 0 and c = 1, and case 1 gives sine 1 and cosine 0; -0x4000 lands in the default
  // case with sine -1.
  switch ((angle >> 14) & 3) {
    case 0: *sinOut = s; *cosOut = c; break;
    case 1: *sinOut = c; *cosOut = -s; break;
    case 2: *sinOut = -s; *cosOut = -c; break;
    default: *sinOut = -c; *cosOut = s; break;
  }
}

float qxTrunc(float x) { return std::trunc(x); }

// Rounds to the whole number further from zero: 1.2 gives 2 and -1.2 gives -2, while whole numbers
// stay.
float qxRoundAway(float x) { return x < 0.0f ? -std::ceil(-x) : std::ceil(x); }

// Keeps the sign of x, so -1.25 gives -0.25 and not 0.75.
float qxFrac(float x) {
  float whole;
  return std::modf(x, &whole);
}

void qxFill32(uint32_t* dst, int count, uint32_t value) {
  for (int i = 0; i < count; ++i) dst[i] = value;
}

// ---- Matrix constructors ------------------------------------------------

QX_MATRIX* qxMatrixIdentity(QX_MATRIX* m) {
  plMatrixIdentity(m->m);
  return m;
}

QX_MATRIX* qxMatrixCopy(QX_MATRIX* dst, const QX_MATRIX* src) {
  std::memmove(dst, src, sizeof(QX_MATRIX));
  return dst;
}

QX_MATRIX* qxMatrixRotationX(QX_MATRIX* m, QX_ANGLE angle) {
  plMatrixRotationX(m->m, toRadians(angle));
  return m;
}

QX_MATRIX* qxMatrixRotationY(QX_MATRIX* m, QX_ANGLE angle) {
  plMatrixRotationY(m->m, toRadians(angle));
  return m;
}

QX_MATRIX* qxMatrixRotationZ(QX_MATRIX* m, QX_ANGLE angle) {
  plMatrixRotationZ(m->m, toRadians(angle));
  return m;
}

QX_MATRIX* qxMatrixRotationAxis(QX_MATRIX* m, float x, float y, float z, QX_ANGLE angle) {
  plMatrixRotationAxis(m->m, x, y, z, toRadians(angle));
  return m;
}

QX_MATRIX* qxMatrixRotationQuat(QX_MATRIX* m, const QX_QUATERNION* q) {
  const float v[4] = {q->x, q->y, q->z, q->w};
  plMatrixRotationQuaternion(m->m, v);
  return m;
}

// The Euler constructors start from the identity and post-multiply each axis
// in place, outermost first, so the first-named axis acts first on a point.
QX_MATRIX* qxMatrixRotationXYZ(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  qxMatrixIdentity(m);
  return qxMatrixRotateXYZ(m, m, ax, ay, az);
}

QX_MATRIX* qxMatrixRotationXZY(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  qxMatrixIdentity(m);
  // Y, Z and X are multiplied on in that order, so X acts first on a point, then Z, then Y;
  // qxQuatRotationXZY chains its factors the same way.
  qxMatrixRotateY(m, m, ay);
  qxMatrixRotateZ(m, m, az);
  return qxMatrixRotateX(m, m, ax);
}

QX_MATRIX* qxMatrixRotationZXY(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  qxMatrixIdentity(m);
  return qxMatrixRotateZXY(m, m, ax, ay, az);
}

QX_MATRIX* qxMatrixScaling(QX_MATRIX* m, float sx, float sy, float sz) {
  plMatrixScaling(m->m, sx, sy, sz);
  return m;
}

QX_MATRIX* qxMatrixTranslation(QX_MATRIX* m, float x, float y, float z) {
  plMatrixTranslation(m->m, x, y, z);
  return m;
}

QX_MATRIX* qxMatrixPerspective(QX_MATRIX* m, QX_ANGLE fovy, float aspect, float zNear,
                               float zFar) {
  plMatrixPerspectiveFovRH(m->m, toRadians(fovy), aspect, zNear, zFar);
  return m;
}

QX_MATRIX* qxMatrixOrtho(QX_MATRIX* m, float left, float right, float bottom, float top,
                         float zNear, float zFar) {
  plMatrixOrthoOffCenterRH(m->m, left, right, bottom, top, zNear, zFar);
  return m;
}

int qxMatrixInverse(QX_MATRIX* dst, const QX_MATRIX* src) {
  // Callers never check for a singular matrix (the result is always 1), so
  // one leaves dst exactly as it was rather than half written.
  plMatrixInverse(dst->m, src->m);
  return 1;
}

QX_MATRIX* qxMatrixTranspose(QX_MATRIX* dst, const QX_MATRIX* src) {
  plMatrixTranspose(dst->m, src->m);
  return dst;
}

QX_MATRIX* qxMatrixMultiply(QX_MATRIX* dst, const QX_MATRIX* a, const QX_MATRIX* b) {
  // a·b applies b first.
  plMatrixMultiply(dst->m, b->m, a->m);
  return dst;
}

// ---- In-place operators ---------------------------------------------------

QX_MATRIX* qxMatrixRotateX(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle) {
  // X mixes groups 1 and 2 and keeps group 0, its own column, which is what multiplying an X
  // rotation on the right does.
  return rotatePair(dst, src, angle, 1, 2, 0);
}

QX_MATRIX* qxMatrixRotateY(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle) {
  // Y mixes G2 and G0 in that order: G2' = c·G2 + s·G0, G0' = c·G0 - s·G2.
  return rotatePair(dst, src, angle, 2, 0, 1);
}

QX_MATRIX* qxMatrixRotateZ(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle) {
  return rotatePair(dst, src, angle, 0, 1, 2);
}

QX_MATRIX* qxMatrixRotateXYZ(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE ax, QX_ANGLE ay,
                             QX_ANGLE az) {
  // Points at src until the first rotation has been written and at dst after it, so each later
  // axis builds on the result and zero angles are skipped. Z goes on first and X last, which makes
  // X the first to act on a point.
  const QX_MATRIX* from = src;
  if (az != 0) { qxMatrixRotateZ(dst, from, az); from = dst; }
  if (ay != 0) { qxMatrixRotateY(dst, from, ay); from = dst; }
  if (ax != 0) { qxMatrixRotateX(dst, from, ax); from = dst; }
  // Three zero angles leave nothing written, so the matrix has to be copied; a call in place
  // starts with from equal to dst and skips this.
  if (from != dst) *dst = *src;
  return dst;
}

QX_MATRIX* qxMatrixRotateZXY(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE ax, QX_ANGLE ay,
                             QX_ANGLE az) {
  const QX_MATRIX* from = src;
  // Y goes on first and Z last, so a point is turned about Z, then X, then Y.
  if (ay != 0) { qxMatrixRotateY(dst, from, ay); from = dst; }
  if (ax != 0) { qxMatrixRotateX(dst, from, ax); from = dst; }
  if (az != 0) { qxMatrixRotateZ(dst, from, az); from = dst; }
  if (from != dst) *dst = *src;
  return dst;
}

QX_MATRIX* qxMatrixRotateAxis(QX_MATRIX* dst, const QX_MATRIX* src, float x, float y, float z,
                              QX_ANGLE angle) {
  QX_MATRIX r;
  // Builds the rotation on its own and multiplies it on the right of src, so it acts before src on
  // a point. Unlike the single-axis operators it has no short cut for a zero angle.
  qxMatrixRotationAxis(&r, x, y, z, angle);
  return qxMatrixMultiply(dst, src, &r);
}

QX_MATRIX* qxMatrixRotateQuat(QX_MATRIX* dst, const QX_MATRIX* src, const QX_QUATERNION* q) {
  QX_MATRIX r;
  qxMatrixRotationQuat(&r, q);
  return qxMatrixMultiply(dst, src, &r);
}

QX_MATRIX* qxMatrixScale(QX_MATRIX* dst, const QX_MATRIX* src, float sx, float sy, float sz) {
  const float s[3] = {sx, sy, sz};
  for (int gr = 0; gr < 3; ++gr) {
    // Each column takes its own factor, which equals src times a scaling matrix: the scale acts
    // before src on a point and the translation is unchanged. qxMatrixPreScale is the counterpart
    // that acts after.
    for (int r = 0; r < 3; ++r) g(dst, gr)[r] = g(src, gr)[r] * s[gr];
    // The fourth value is forced to 0, so src has to be affine; a projection would lose its
    // perspective terms.
    g(dst, gr)[3] = 0.0f;
  }
  if (dst != src) {
    for (int r = 0; r < 3; ++r) dst->m[12 + r] = src->m[12 + r];
    dst->m[15] = 1.0f;
  }
  return dst;
}

QX_MATRIX* qxMatrixTranslate(QX_MATRIX* dst, const QX_MATRIX* src, float x, float y, float z) {
  if (dst != src) {
    *dst = *src;
    dst->m[3] = dst->m[7] = dst->m[11] = 0.0f;
  }
  // The offset is measured along the matrix's own axes, so it is scaled and turned with them: with
  // a matrix that scales by 2 and has its x translation at 10, x = 1 gives 12. The sum reads
  // columns 0 to 2 and changes column 3, so the order of r does not matter.
  for (int r = 0; r < 3; ++r) dst->m[12 + r] += x * dst->m[r] + y * dst->m[4 + r] + z * dst->m[8 + r];
  dst->m[15] = 1.0f;
  return dst;
}

QX_MATRIX* qxMatrixPreTranslate(QX_MATRIX* dst, float x, float y, float z, const QX_MATRIX* src) {
  const float t[3] = {x, y, z};
  for (int gr = 0; gr < 4; ++gr) {
    // Adds the offset in proportion to each group's fourth value, so projective matrices work as
    // well. For an affine matrix w is 0 in groups 0 to 2 and 1 in group 3, and just the
    // translation moves: 10 with x = 1 gives 11, whatever the scale.
    float w = g(src, gr)[3];
    for (int r = 0; r < 3; ++r) g(dst, gr)[r] = g(src, gr)[r] + t[r] * w;
    if (dst != src) g(dst, gr)[3] = w;
  }
  return dst;
}

QX_MATRIX* qxMatrixPreScale(QX_MATRIX* dst, float x, float y, float z, const QX_MATRIX* src) {
  const float s[3] = {x, y, z};
  for (int gr = 0; gr < 4; ++gr) {
    // Scales rows instead of columns, translation included: with x = 2 an x translation of 10
    // becomes 20. The fourth values are not scaled.
    for (int r = 0; r < 3; ++r) g(dst, gr)[r] = g(src, gr)[r] * s[r];
    if (dst != src) g(dst, gr)[3] = g(src, gr)[3];
  }
  return dst;
}

QX_MATRIX* qxMatrixMulProjection(QX_MATRIX* dst, const QX_MATRIX* proj, const QX_MATRIX* m) {
  // Computes proj·m with the zero terms left out. This holds if proj has values just on its
  // diagonal, in m[11] and in its last group, and m is affine; a projection with off-centre terms
  // in m[8] or m[9] needs qxMatrixMultiply.
  const float* p = proj->m;
  QX_MATRIX r;
  // Columns 0-2 of an affine M end in 0 and column 3 in 1, so only P's
  // diagonal meets them, plus P's last column for the translation column.
  for (int c = 0; c < 3; ++c) {
    const float* col = g(m, c);
    r.m[4 * c + 0] = p[0] * col[0];
    r.m[4 * c + 1] = p[5] * col[1];
    r.m[4 * c + 2] = p[10] * col[2];
    r.m[4 * c + 3] = p[11] * col[2];
  }
  const float* t = g(m, 3);
  r.m[12] = p[0] * t[0] + p[12];
  r.m[13] = p[5] * t[1] + p[13];
  r.m[14] = p[10] * t[2] + p[14];
  r.m[15] = p[11] * t[2] + p[15];
  *dst = r;
  return dst;
}

void qxMatrixSetTranslation(QX_MATRIX* m, const QX_VECTOR* v) {
  m->m[12] = v->x;
  m->m[13] = v->y;
  m->m[14] = v->z;
}

void qxMatrixGetTranslation(QX_VECTOR* dst, const QX_MATRIX* m) {
  *dst = {m->m[12], m->m[13], m->m[14]};
}

// ---- Quaternions ------------------------------------------------------------

QX_QUATERNION* qxQuatIdentity(QX_QUATERNION* q) {
  *q = {0.0f, 0.0f, 0.0f, 1.0f};
  return q;
}

// The product a⊗b, in which b acts first on a vector. All four values are worked out before the
// store, so dst may be a or b.
void qxQuatMultiply(QX_QUATERNION* dst, const QX_QUATERNION* a, const QX_QUATERNION* b) {
  *dst = {a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y,
          a->w * b->y - a->x * b->z + a->y * b->w + a->z * b->x,
          a->w * b->z + a->x * b->y - a->y * b->x + a->z * b->w,
          a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z};
}

int qxQuatNormalize(QX_QUATERNION* dst, const QX_QUATERNION* src) {
  float n = quatDot(src, src);
  // Length zero has no direction, so the result is all zeros, not the identity, and the return
  // value of 0 tells the caller.
  if (n == 0.0f) {
    *dst = {0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
  }
  float k = qxInvSqrt(n);
  *dst = {src->x * k, src->y * k, src->z * k, src->w * k};
  return 1;
}

int qxQuatInverse(QX_QUATERNION* dst, const QX_QUATERNION* src) {
  // The inverse is the conjugate divided by the squared length, which also covers quaternions that
  // are not of unit length: (0, 0, 0, 2) has n = 4 and gives w = 0.5.
  float n = quatDot(src, src);
  if (n == 0.0f) {
    *dst = {0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
  }
  *dst = {-src->x / n, -src->y / n, -src->z / n, src->w / n};
  return 1;
}

void qxQuatFromAxisAngle(QX_QUATERNION* dst, float x, float y, float z, QX_ANGLE angle) {
  QX_VECTOR axis = {x, y, z};
  // The axis is brought to unit length here, so callers may pass a longer or shorter one. A half
  // turn about z, 0x8000, uses the half angle 0x4000 and gives (0, 0, 1, 0).
  qxVecNormalize(&axis, &axis);
  float s, c;
  qxSinCosAngle(angle >> 1, &s, &c);
  *dst = {axis.x * s, axis.y * s, axis.z * s, c};
}

void qxQuatFromMatrix(QX_QUATERNION* dst, const QX_MATRIX* m) {
  // R(r, c) reads row r, column c of the column-stored matrix. Just the 3 by 3 part is used, and
  // it has to be a pure rotation, since scale would enter the trace.
  auto R = [m](int r, int c) { return m->m[4 * c + r]; };
  float trace = R(0, 0) + R(1, 1) + R(2, 2);
  // A positive trace means w is large enough to divide by. The identity has trace 3: s = 2, w = 1,
  // the factor is 0.25 and the differences are 0.
  if (trace > 0.0f) {
    float s = qxSqrt(trace + 1.0f);
    float w = s / 2.0f;
    s = 0.5f / s;
    *dst = {(R(2, 1) - R(1, 2)) * s, (R(0, 2) - R(2, 0)) * s, (R(1, 0) - R(0, 1)) * s, w};
    return;
  }
  // With w small or zero, the largest diagonal element picks the largest of x, y and z to divide
  // by, and j and k follow it in cyclic order. A half turn about x has the diagonal (1, -1, -1): i
  // = 0, s = sqrt(1 + 2 + 1) = 2, so x = 1 and w = 0.
  int i = R(1, 1) > R(0, 0) ? 1 : 0;
  if (R(2, 2) > R(i, i)) i = 2;
  int j = (i + 1) % 3;
  int k = (j + 1) % 3;
  float s = qxSqrt(R(i, i) - (R(j, j) + R(k, k)) + 1.0f);
  float v[3];
  v[i] = s / 2.0f;
  // Guards the division; with s at 0 the other three values become 0 too.
  if (s != 0.0f) s = 0.5f / s;
  float w = (R(k, j) - R(j, k)) * s;
  v[j] = (R(i, j) + R(j, i)) * s;
  v[k] = (R(i, k) + R(k, i)) * s;
  *dst = {v[0], v[1], v[2], w};
}

void qxQuatRotationXYZ(QX_QUATERNION* dst, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  // X acts first, then Y, then Z, the same order as qxMatrixRotationXYZ.
  quatChain(dst, axisQuat(2, az), axisQuat(1, ay), axisQuat(0, ax));
}

void qxQuatRotationXZY(QX_QUATERNION* dst, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  quatChain(dst, axisQuat(1, ay), axisQuat(2, az), axisQuat(0, ax));
}

void qxQuatRotationZXY(QX_QUATERNION* dst, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  // Z acts first, then X, then Y, as in qxMatrixRotateZXY.
  quatChain(dst, axisQuat(1, ay), axisQuat(0, ax), axisQuat(2, az));
}

int qxQuatNlerp(QX_QUATERNION* dst, const QX_QUATERNION* a, const QX_QUATERNION* b, float t) {
  // q and -q are the same rotation, so when the dot product is not positive b is taken negated,
  // which blends along the shorter arc.
  float wb = quatDot(a, b) > 0.0f ? t : -t;
  quatLerp(dst, a, 1.0f - t, b, wb);
  // A straight blend cuts inside the unit sphere: halfway between two quaternions at right angles
  // the length is 0.707, so it has to be brought back to 1. A blend of length zero passes on the 0
  // from qxQuatNormalize.
  return qxQuatNormalize(dst, dst);
}

void qxQuatSquad(QX_QUATERNION* dst, const QX_QUATERNION* q1, const QX_QUATERNION* s1,
                 const QX_QUATERNION* s2, const QX_QUATERNION* q2, float t) {
  QX_QUATERNION outer, inner;
  qxQuatSlerp(&outer, q1, q2, t);
  qxQuatSlerp(&inner, s1, s2, t);
  // The weight 2t(1 - t) is 0 at both ends and 0.5 in the middle, so the curve starts at q1, ends
  // at q2 and is drawn towards s1 and s2 in between.
  qxQuatSlerp(dst, &outer, &inner, 2.0f * t * (1.0f - t));
}

void qxQuatSquadControlPoint(QX_QUATERNION* dst, const QX_QUATERNION* prev,
                             const QX_QUATERNION* cur, const QX_QUATERNION* next) {
  QX_QUATERNION inv, toPrev, toNext, logPrev, logNext;
  // Expresses both neighbours relative to cur, takes minus a quarter of the sum of their
  // logarithms and applies its exponential to cur. With evenly spaced keys about one axis the
  // logarithms cancel, e is the identity and the control point is cur itself.
  qxQuatInverse(&inv, cur);
  qxQuatMultiply(&toPrev, &inv, prev);
  qxQuatMultiply(&toNext, &inv, next);
  qxQuatLog(&logPrev, &toPrev);
  qxQuatLog(&logNext, &toNext);
  QX_QUATERNION sum = {-(logPrev.x + logNext.x) / 4.0f, -(logPrev.y + logNext.y) / 4.0f,
                       -(logPrev.z + logNext.z) / 4.0f, -(logPrev.w + logNext.w) / 4.0f};
  QX_QUATERNION e;
  qxQuatExp(&e, &sum);
  qxQuatMultiply(dst, cur, &e);
}

void qxQuatLog(QX_QUATERNION* dst, const QX_QUATERNION* q) {
  // For a unit quaternion the arc cosine of w is half the rotation angle. It is cut to whole angle
  // steps, so the table sine and theta below belong to the same rounded angle.
  QX_ANGLE angle = qxTruncInt(qxAcos(q->w) * kQxRadiansToAngle);
  float s = qxSinAngle(angle);
  // The vector part is axis times sine, so theta / s turns it into axis times half angle. A sine
  // of 0, as for the identity or a half angle under one step, cannot be divided by and gives zero.
  if (s > 0.0f) {
    float theta = toRadians(angle);
    *dst = {q->x * theta / s, q->y * theta / s, q->z * theta / s, 0.0f};
  } else {
    *dst = {0.0f, 0.0f, 0.0f, 0.0f};
  }
}

void qxQuatExp(QX_QUATERNION* dst, const QX_QUATERNION* v) {
  // Undoes qxQuatLog: the vector's length is the half angle and its direction the axis; w of v is
  // not read.
  float len = qxSqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  float s, c;
  qxSinCosAngle(qxTruncInt(len * kQxRadiansToAngle), &s, &c);
  // A zero vector has c = 1 from angle 0, so the other branch gives the identity without dividing
  // by 0.
  if (len > 0.0f) {
    *dst = {v->x * s / len, v->y * s / len, v->z * s / len, c};
  } else {
    *dst = {0.0f, 0.0f, 0.0f, c};
  }
}
