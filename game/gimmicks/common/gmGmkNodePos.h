// Where a posed model's node is: read from a model's node hook on the game
// thread, while the model's matrix is current.
#pragma once
#include <cstdint>

struct KY_MOTION;
struct QX_OBJECT;

// The translation of model node n's world matrix (y up), from a model's node
// hook (game thread): the current matrix alone for a node outside the model.
void gmGmkNodePos(float out[3], const KY_MOTION* motion, const QX_OBJECT* obj, int32_t node);
