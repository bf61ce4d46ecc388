// Joint solvers for one- and two-joint chains: a limb's joints are turned so
// that the chain's end reaches a target position. The node walks hand in
// world and local matrices; the solvers write world matrices back.
//
// Matrices follow graphics/qxMath.h: the triples 0-2, 4-6 and 8-10 are the x,
// y and z axes, 12-14 the translation. A joint's bone lies along its x axis,
// and the x scale of a joint's local matrix (its element 0) is the bone's
// length factor.
#pragma once
#include "graphics/qxMath.h"

// The triangle with sides a, b, c: cos1 = (b² + a² - c²) / 2ab is the angle
// between a and b, cos2 = (a² + c² - b²) / 2ac the angle between a and c.
// Cosines beyond ±1 are clamped with sine 0, else sine = sqrt(1 - cos²).
// Returns 1; a side of length 0 has no angles and returns 0 with the outputs
// unchanged.
int qxIKLawOfCosines(float* sin1, float* cos1, float* sin2, float* cos2, float a, float b, float c);

// Turns m about its own z and then its y axis so that its x axis points along
// v (given in m's own frame). For v on the z axis the z turn has no direction
// to take and is skipped; the y turn alone still aims along ±z. A zero v
// leaves m unchanged.
void qxMatrixAim(QX_MATRIX* m, const QX_VECTOR* v);

// One joint: jointWorld starts as the parent's world matrix and ends as the
// joint's, aimed at end's translation; end receives the joint's 3x3 part with
// its own 3x3 on top, placed at the bone's tip (k times the joint's x scale
// along the aimed x axis). Returns 1; a local x scale of 0 returns 0 and
// changes nothing.
int qxIKSolve1(QX_MATRIX* jointWorld, const QX_MATRIX* jointLocal, QX_MATRIX* end, float k);

// Two joints: rootWorld starts as the parent's world matrix and ends as the
// root joint's; middleWorld receives the middle joint's. The chain bends by
// the law of cosines towards +y of the root's aimed frame when bendSide is
// set, else towards -y; a target out of reach straightens it and end is moved
// onto the chain's line. a and b are the root's and the middle's bone
// lengths before scaling. Returns 1; when a length, an x scale or the target
// distance is 0 the chain has no shape: returns 0 and changes nothing.
int qxIKSolve2(QX_MATRIX* rootWorld, const QX_MATRIX* rootLocal, QX_MATRIX* middleWorld,
               const QX_MATRIX* middleLocal, QX_MATRIX* end, float a, float b, int bendSide);
