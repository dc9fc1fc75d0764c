// Calls of built-ins with real arguments for the tests of the display, window
// and tile families, the reals of a one-row array result, and a Python
// oracle that answers one line per case line. GoogleTest programs only.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FunctionTestSupport.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace builtincalls {

inline RValue CallWith(const char* name, const std::vector<double>& args) {
    std::vector<RValue> values;
    for (double a : args) values.push_back(fntest::Real(a));
    return fntest::Call(name, std::move(values));
}
// A real result, which it must be.
inline double CallReal(const char* name, const std::vector<double>& args = {}) {
    RValue r = CallWith(name, args);
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    const double d = r.val;
    r.Free();
    return d;
}
// A setter or an operation: it sets no result.
inline void CallVoid(const char* name, const std::vector<double>& args = {}) {
    RValue r = CallWith(name, args);
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name << " sets no result";
    r.Free();
}
// The reals of a one-row array, released; a failure when it is no array.
inline std::vector<double> Reals(RValue r) {
    std::vector<double> out;
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_ARRAY));
    for (int32_t i = 0; r.Kind() == KIND_ARRAY; ++i) {
        RValue e;
        if (!ZZArrayGet(&e, &r, i)) break;
        out.push_back(e.val);
        e.Free();
    }
    r.Free();
    return out;
}
// The numbers of each answer line of tests/Files/Function/<script> run over
// the case lines; a failure when it does not run.
inline std::vector<std::vector<double>> OracleNumbers(const char* script, const std::vector<std::string>& cases) {
    const std::string in = "/tmp/quill_oracle_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream f(in);
        for (const std::string& c : cases) f << c << "\n";
    }
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/Files/Function/" + script + " < " + in);
    std::remove(in.c_str());
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::vector<double>> answers;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        std::istringstream numbers(line);
        std::vector<double> values;
        for (double v; numbers >> v;) values.push_back(v);
        answers.push_back(values);
    }
    EXPECT_EQ(answers.size(), cases.size()) << run.out;
    answers.resize(cases.size());
    return answers;
}

}  // namespace builtincalls
