// Shared by the byte-code tests: blocks with byte code written by the asset writer's assembler, loaded through
// the program's start-up (MiniWorld), and the independent Python reader's model of the load-time fix-ups
// (tests/tools/read_block.py --fixups) to compare the loaded words with.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "ByteCodeAssembler.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Load.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace bytecode {

inline uint32_t WordAt(const uint8_t* base, uint32_t at) {
    uint32_t w;
    std::memcpy(&w, base + at, 4);
    return w;
}

// A temporary file name that is this test program's own.
inline std::string TempFile(const std::string& name) {
    return "/tmp/quill-bytecode-" + std::to_string(::getpid()) + "-" + name;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The Python model's words of every body of block: body offset -> words. names: the built-in variables and
// the callable ids the block's names resolve to in the engine.
inline std::map<uint32_t, std::vector<uint32_t>> ModelFixups(const std::vector<uint8_t>& block,
                                                             const std::vector<std::string>& builtins,
                                                             const std::vector<std::string>& functions) {
    std::string json = "{\"builtins\": {";
    for (size_t i = 0; i < builtins.size(); ++i)
        json += (i ? ", \"" : "\"") + builtins[i] + "\": " + std::to_string(Variable_BuiltIn_Find(builtins[i].c_str()));
    json += "}, \"functions\": {";
    for (size_t i = 0; i < functions.size(); ++i) {
        int32_t id = -1;
        Code_Function_Find(functions[i].c_str(), &id);
        json += (i ? ", \"" : "\"") + functions[i] + "\": " + std::to_string(id);
    }
    json += "}}";
    const std::string names = TempFile("names.json"), file = TempFile("model.win");
    std::ofstream(names) << json;
    WriteFile(file, block);
    std::istringstream out(CaptureOutput(support::Python() + " " + support::SourceDir() +
                                         "/tests/tools/read_block.py --fixups " + names + " " + file));
    std::remove(names.c_str());
    std::remove(file.c_str());
    std::map<uint32_t, std::vector<uint32_t>> bodies;
    for (std::string line; std::getline(out, line);) {
        unsigned at = 0;
        if (std::sscanf(line.c_str(), "FIXED[%u]=", &at) != 1) continue;
        std::istringstream words(line.substr(line.find('=') + 1));
        std::vector<uint32_t>& body = bodies[at];
        for (std::string w; words >> w;) body.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 16)));
    }
    return bodies;
}

// The world every byte-code test boots: the program's start-up over a linked block. reportFatal collects the
// load report's texts (the program's would show a message box).
class ByteCodeTest : public ::testing::Test {
  protected:
    void SetUp() override { miniworld::g_Link = miniworld::Link{}; }
    void TearDown() override { world_.Stop(); }

    bool Load(std::vector<uint8_t> block) {
        if (!world_.Boot()) return false;
        fatal_.clear();
        g_RunnerLoadHooks.reportFatal = [](const char* text) { Reports() += text; };
        Reports().clear();
        const bool loaded = world_.Load(std::move(block));
        fatal_ = Reports();
        return loaded;
    }
    static std::string& Reports() {
        static std::string text;
        return text;
    }
    // The loaded block's words of a body.
    static std::vector<uint32_t> LoadedWords(uint32_t at, uint32_t length) {
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i + 4 <= length; i += 4) words.push_back(WordAt(g_Game.image, at + i));
        return words;
    }

    miniworld::MiniWorld world_;
    std::string fatal_;
};

}  // namespace bytecode
