// Writes one character kind's five resources in memory: the look 0 models
// and their textures, the look 1 models and their textures, and the motion
// list, a "#KYB" archive of motion files with chosen clip lengths.
//
//   PlyCharSet set = plyCharSetWrite({.clipLengths = {10, 20, 30}});
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PlyCharSetDesc {
  int models = 4;                          // per look (the sample model each)
  std::vector<float> clipLengths{10, 20};  // one motion file per length (frames 0..length)
  bool lookOne = true;                     // false: no look 1 resources (empty)
};

// Resources 0..4 in the order the player keeps them; an empty one is absent.
using PlyCharSet = std::array<std::vector<uint8_t>, 5>;

PlyCharSet plyCharSetWrite(const PlyCharSetDesc& desc = {});
// One motion file of the given length, as the list holds them.
std::vector<uint8_t> plyCharMotionFile(float length);

// A character's resources as a stage's load list names them
// (G_COM/PLY/<name>_MDL.KYB, _TEX.KYB, _MTN.KYB): four models without
// textures whose rigid quad spans kPlyCharStageWidth by the character's
// height (kPlyCharStageHeights: the lead's ZEP and SZEP, the partner's VNT,
// any other) from the origin, so a draw of it can be told from the other
// models' unit quads and from the other characters', an empty texture
// archive, and a motion list of
// kPlyCharStageMotions looping node motions of kPlyCharStageMotionFrames
// frames that move node 2. With `boxes` the models are boxes of the same
// width and height, kPlyCharStageWidth deep around z 0, in a colour of the
// character's own (modelBoxDesc), so that a draw turned about y still
// covers pixels. False for any other path.
inline constexpr float kPlyCharStageWidth = 20.0f;
inline constexpr float kPlyCharStageHeights[3] = {40.0f, 30.0f, 50.0f};
inline constexpr int kPlyCharStageMotions = 256;
inline constexpr float kPlyCharStageMotionFrames = 60.0f;
bool plyCharStageFile(const std::string& path, std::vector<uint8_t>* out, bool boxes = false);
