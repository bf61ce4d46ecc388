// The course's ring model: a torus standing in the model's YZ plane (its
// axis along x, so that the quarter turn every stage model gets about y
// shows it face on), one node, its one material textured with the texture
// list's one texture, kRingModelTexture, a gold image. The ring archive
// holds the model file as member 0; the texture archive holds the image.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/graphics/modelWriter.h"

// Model units: stage 0 draws a model 3.2 times its size, so the ring is
// about 20 units across, a little wider than the ring's collision box (18).
inline constexpr float kRingModelRadius = 2.5f;  // of the tube's middle
inline constexpr float kRingModelTube = 0.6f;
inline constexpr int kRingModelSegments = 16;  // around the ring
inline constexpr int kRingModelSides = 6;      // around the tube
inline constexpr const char* kRingModelTexture = "RING.DDS";
// The shader permutations its two passes (its own and the outline pass) ask
// for on a course stage, as a shader archive names them; a change to its
// material or to the shader key changes them, and the program then prints
// the names it lacks.
inline constexpr const char* kRingModelShaders[2] = {"0000000000000RDMRC00002244", "00000000000K0RDMRC00000004"};

ModelFileDesc ringModelDesc();
std::vector<uint8_t> ringModelArchive();
std::vector<uint8_t> ringTextureArchive();
