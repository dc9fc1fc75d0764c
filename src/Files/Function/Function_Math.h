// Numeric state shared by the maths built-ins and value comparison.
#pragma once

// Reals closer than this compare equal in value equality and in the relational
// operators of compiled scripts. Written by math_set_epsilon; main thread.
extern double Math_Epsilon;
