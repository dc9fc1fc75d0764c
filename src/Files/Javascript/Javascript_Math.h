// The Math object of the script object layer: its eight constants and
// eighteen functions (flags 0 each), and the process-wide generator behind
// Math.random.
//
// Each argument a function uses is converted with ToNumber and used as it
// comes, NaN and infinities included; a failed conversion is TypeError
// "NoMessage", one that raises returns with the exception pending. round
// goes to the nearest int32 with ties to even (NaN, infinities and numbers
// outside the int32 range give -2147483648); max and min keep the first of
// equal values, +0 and -0 included.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;

// "Math" on the global object: a plain object of class "Math". After
// JS_InitString.
void JS_InitMath();

// The generator of Math.random: state := state x 214013 + 2531011 (32-bit
// wrap), r := bits 16-30 of the state. Start-up seeds it once, beside the C
// library's own generator.
void JS_SeedRandom(uint32_t seed);
// The next r, 0..32767.
int32_t JS_NextRandom();

// r / 32767: from 0 to 1, both included.
void F_JS_Math_random(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

void F_JS_Math_abs(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_acos(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_asin(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_atan(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_atan2(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_ceil(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_cos(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_exp(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_floor(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_log(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_max(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_min(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_pow(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_round(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_sin(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_sqrt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Math_tan(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Math.pow's rules on numbers: the specials first, then the C library's pow.
double JS_MathPow(double x, double y);
