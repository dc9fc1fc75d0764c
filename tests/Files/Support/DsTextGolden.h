// The golden ds texts, built with Python's struct by ds_text_oracle.py
// independently of the engine: name -> expected text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "../../support/RunProgram.h"

namespace dstest {

// The oracle runs once per process, at the first lookup, and later calls share its result.
inline const std::map<std::string, std::string>& Golden() {
    static const std::map<std::string, std::string> golden = [] {
        std::map<std::string, std::string> out;
        const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
        // Without the variable the map stays empty, and each lookup then fails in Expected with a
        // hint at the cause.
        if (root == nullptr) return out;
        const RunResult run = RunProgram("python3", std::string(root) + "/tests/Files/Support/ds_text_oracle.py");
        std::istringstream lines(run.out);
        // Reading by whitespace cannot yield an empty word, so the oracle writes a lone dash for
        // an empty text.
        std::string name, text;
        while (lines >> name >> text) out[name] = text == "-" ? "" : text;
        return out;
    }();
    return golden;
}

inline std::string Expected(const std::string& name) {
    auto it = Golden().find(name);
    EXPECT_NE(it, Golden().end()) << "the oracle gave no " << name << " (is QUILL_TEST_SOURCE_DIR set?)";
    // EXPECT_NE does not stop the function, so a missing name must not be dereferenced.
    return it != Golden().end() ? it->second : "?";
}

}  // namespace dstest
