// The native forms of the module's built-ins, shared between the files that
// implement them and the one registration table in Function_Math.cpp.
// Internal to Files/Function.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

// Declares or defines a native in the BuiltinProc form; a definition may leave
// any of the five parameters unused.
#define QUILL_MATH_BUILTIN(name)                                                                  \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                  \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

// Function_Type.cpp: kind tests, arrays, random numbers.
QUILL_MATH_BUILTIN(F_IsBool);
// Followed by a semicolon the macro only declares; followed by a body it defines. Both uses expand
// to the same five parameters, so a declaration here and its definition cannot drift apart, and
// the address of each fits a BuiltinProc field.
QUILL_MATH_BUILTIN(F_IsReal);
QUILL_MATH_BUILTIN(F_IsString);
QUILL_MATH_BUILTIN(F_IsArray);
QUILL_MATH_BUILTIN(F_IsUndefined);
QUILL_MATH_BUILTIN(F_IsInt32);
QUILL_MATH_BUILTIN(F_IsInt64);
QUILL_MATH_BUILTIN(F_IsPtr);
QUILL_MATH_BUILTIN(F_IsVec3);
QUILL_MATH_BUILTIN(F_IsVec4);
QUILL_MATH_BUILTIN(F_IsMatrix);
QUILL_MATH_BUILTIN(F_ArrayLength1D);
QUILL_MATH_BUILTIN(F_ArrayLength2D);
QUILL_MATH_BUILTIN(F_ArrayHeight2D);
QUILL_MATH_BUILTIN(F_ArrayGet);
QUILL_MATH_BUILTIN(F_ArraySet);
QUILL_MATH_BUILTIN(F_ArraySetPre);
QUILL_MATH_BUILTIN(F_ArraySetPost);
QUILL_MATH_BUILTIN(F_ArrayGet2D);
QUILL_MATH_BUILTIN(F_ArraySet2D);
QUILL_MATH_BUILTIN(F_ArraySet2DPre);
QUILL_MATH_BUILTIN(F_ArraySet2DPost);
// The random natives work on generator state kept in plain globals, so each draw changes what the
// next one gives, and they belong on the main thread.
QUILL_MATH_BUILTIN(F_Random);
QUILL_MATH_BUILTIN(F_RandomRange);
QUILL_MATH_BUILTIN(F_IRandom);
QUILL_MATH_BUILTIN(F_IRandomRange);
QUILL_MATH_BUILTIN(F_RandomUseOldVersion);
QUILL_MATH_BUILTIN(F_RandomSetSeed);
QUILL_MATH_BUILTIN(F_RandomGetSeed);
QUILL_MATH_BUILTIN(F_Randomize);
QUILL_MATH_BUILTIN(F_Choose);

// Function_Math.cpp: numbers.
QUILL_MATH_BUILTIN(F_Abs);
QUILL_MATH_BUILTIN(F_Round);
QUILL_MATH_BUILTIN(F_Floor);
QUILL_MATH_BUILTIN(F_Ceil);
QUILL_MATH_BUILTIN(F_Sign);
QUILL_MATH_BUILTIN(F_Frac);
QUILL_MATH_BUILTIN(F_Sqrt);
QUILL_MATH_BUILTIN(F_Sqr);
QUILL_MATH_BUILTIN(F_Exp);
QUILL_MATH_BUILTIN(F_Ln);
QUILL_MATH_BUILTIN(F_Log2);
QUILL_MATH_BUILTIN(F_Log10);
QUILL_MATH_BUILTIN(F_Sin);
QUILL_MATH_BUILTIN(F_Cos);
QUILL_MATH_BUILTIN(F_Tan);
QUILL_MATH_BUILTIN(F_ArcSin);
QUILL_MATH_BUILTIN(F_ArcCos);
QUILL_MATH_BUILTIN(F_ArcTan);
QUILL_MATH_BUILTIN(F_ArcTan2);
QUILL_MATH_BUILTIN(F_DSin);
QUILL_MATH_BUILTIN(F_DCos);
QUILL_MATH_BUILTIN(F_DTan);
QUILL_MATH_BUILTIN(F_DArcSin);
QUILL_MATH_BUILTIN(F_DArcCos);
QUILL_MATH_BUILTIN(F_DArcTan);
QUILL_MATH_BUILTIN(F_DArcTan2);
QUILL_MATH_BUILTIN(F_DegToRad);
QUILL_MATH_BUILTIN(F_RadToDeg);
QUILL_MATH_BUILTIN(F_Power);
QUILL_MATH_BUILTIN(F_LogN);
// args is a bare pointer to values lying side by side, so argc alone tells a native with a varying
// number of arguments where they end. The plain entry Math_Min takes an array of pointers to
// values instead, so args cannot be handed to it as it stands.
QUILL_MATH_BUILTIN(F_Min);
QUILL_MATH_BUILTIN(F_Max);
QUILL_MATH_BUILTIN(F_Min3);
QUILL_MATH_BUILTIN(F_Max3);
QUILL_MATH_BUILTIN(F_Mean);
QUILL_MATH_BUILTIN(F_Median);
QUILL_MATH_BUILTIN(F_Clamp);
QUILL_MATH_BUILTIN(F_Lerp);
QUILL_MATH_BUILTIN(F_PointDistance);
QUILL_MATH_BUILTIN(F_PointDirection);
QUILL_MATH_BUILTIN(F_LengthdirX);
QUILL_MATH_BUILTIN(F_LengthdirY);
QUILL_MATH_BUILTIN(F_PointDistance3D);
QUILL_MATH_BUILTIN(F_DotProduct);
QUILL_MATH_BUILTIN(F_DotProductNormalised);
QUILL_MATH_BUILTIN(F_DotProduct3D);
QUILL_MATH_BUILTIN(F_DotProduct3DNormalised);
// The epsilon set here is the one that equality between values reads, so a change reaches
// comparisons well outside the maths built-ins.
QUILL_MATH_BUILTIN(F_MathSetEpsilon);
QUILL_MATH_BUILTIN(F_MathGetEpsilon);
QUILL_MATH_BUILTIN(F_AngleDifference);

// Function_String.cpp: conversions and text.
QUILL_MATH_BUILTIN(F_Real);
// String_FromValue promises the same text as this native, so a change to the format here must be
// matched there, and it also shows in whatever prints through that entry.
QUILL_MATH_BUILTIN(F_String);
QUILL_MATH_BUILTIN(F_Int64);
QUILL_MATH_BUILTIN(F_Ptr);
QUILL_MATH_BUILTIN(F_StringFormat);
QUILL_MATH_BUILTIN(F_Chr);
QUILL_MATH_BUILTIN(F_AnsiChar);
QUILL_MATH_BUILTIN(F_Ord);
QUILL_MATH_BUILTIN(F_StringLength);
QUILL_MATH_BUILTIN(F_StringPos);
QUILL_MATH_BUILTIN(F_StringCopy);
QUILL_MATH_BUILTIN(F_StringCharAt);
QUILL_MATH_BUILTIN(F_StringOrdAt);
QUILL_MATH_BUILTIN(F_StringByteLength);
QUILL_MATH_BUILTIN(F_StringByteAt);
QUILL_MATH_BUILTIN(F_StringSetByteAt);
QUILL_MATH_BUILTIN(F_StringDelete);
QUILL_MATH_BUILTIN(F_StringInsert);
QUILL_MATH_BUILTIN(F_StringLower);
QUILL_MATH_BUILTIN(F_StringUpper);
QUILL_MATH_BUILTIN(F_StringRepeat);
QUILL_MATH_BUILTIN(F_StringLetters);
QUILL_MATH_BUILTIN(F_StringDigits);
QUILL_MATH_BUILTIN(F_StringLettersDigits);
QUILL_MATH_BUILTIN(F_StringReplace);
QUILL_MATH_BUILTIN(F_StringReplaceAll);
QUILL_MATH_BUILTIN(F_StringCount);

// Result helpers shared by the three files.
inline void SetReal(RValue& result, double d) {
    // Free must come before the new kind is written: it releases what the value holds according to
    // its present kind, and a string or array would leak once that kind was overwritten. The
    // number arrives by value, so it survives even when it was read from result itself.
    result.Free();
    // The kind and val change together, since a reader picks the field to look at by the kind.
    result.kind = KIND_REAL;
    result.val = d;
}
