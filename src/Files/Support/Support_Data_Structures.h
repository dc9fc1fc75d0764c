// Three-way comparison of script values shared by the containers and by the
// relational operators of compiled code, and the containers' epsilon.
//
// Thread: main thread only.
#pragma once

#include "Files/Code/Code_Value.h"

// The containers' comparison epsilon (ds_set_precision), 1e-8 at start.
extern double g_DsEpsilon;
// Stores |x|.
void SetDsEpsilon(double x);

// -1, 0 or 1 as a sorts before, equal to or after b. Reals compare at single
// precision: equal when epsilon > |float difference|. Compiled code passes
// Math_Epsilon, the containers g_DsEpsilon.
int CompareValues(const RValue* a, const RValue* b, double epsilon);
