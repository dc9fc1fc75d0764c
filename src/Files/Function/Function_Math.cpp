#include "Files/Function/Function_Math.h"

double Math_Epsilon = 1e-10;
