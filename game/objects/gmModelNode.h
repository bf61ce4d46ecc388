// A model node's world matrix while the model is drawn: the node callbacks
// of the players and bosses read where a hand, a foot or a hold point is.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct QX_OBJECT;

// The node's matrix in the palette's space: its palette slot with the
// inverse bind taken off. 0 (out untouched) for a node outside the model or
// one without a slot.
int gmModelNodeMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node);
// out = identity x the calling thread's current matrix (kyMatrixCurrent),
// then the node's matrix (gmModelNodeMatrix). A node outside the model, or
// one without a palette slot, gives the current matrix alone.
void gmModelNodeWorldMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node);
