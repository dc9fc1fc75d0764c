// Shared fixture of the file built-in tests: a throw-away sandbox (game
// folder as the current directory, save area, temporary folder), the file
// and ds families registered on an empty function table, calls by name,
// every report and debug-console line recorded, and a check that engine
// memory is given back.
#pragma once

#include <string>
#include <vector>

#include "../IO/Win32/SandboxFixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

namespace filetest {

inline std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}
inline std::string& DebugLog() {
    static std::string d;
    return d;
}

class FileTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        CRC32_InitTable();
        Code_Function_Free();
        InitFileFunctions();
        InitDataStructureFunctions();
        DsNested_SetTables(DsTables_Nested());
        fntest::Errors().clear();
        ZZError_SetReportHandler(fntest::RecordError);
        Reports().clear();
        DebugLog().clear();
        Error_SetReportSink([](const char* text, bool fatal) {
            Reports().push_back(std::string(fatal ? "FATAL " : "") + text);
        });
        Console_SetDebugSink([](const char* text) { DebugLog() += text; });
        mkdir(save.c_str(), 0755);
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        File_CloseAll(false);
        DsTables_FreeAll();
        EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart_) << "engine memory not given back";
        File_SetHttpClient(nullptr);
        DsNested_SetTables(nullptr);
        Console_SetDebugSink(nullptr);
        Error_SetReportSink(nullptr);
        ZZError_SetReportHandler(nullptr);
        Code_Function_Free();
        SandboxTest::TearDown();
    }
    static bool Reported(const std::string& text) {
        for (const std::string& r : Reports()) {
            if (r == text) return true;
        }
        return false;
    }
    int64_t bytesAtStart_ = 0;
};

// Built-ins by name, arguments released afterwards.
inline double N(const char* name, std::initializer_list<RValue> args) { return fntest::CallReal(name, args); }
inline std::string T(const char* name, std::initializer_list<RValue> args) { return fntest::CallText(name, args); }
inline void Do(const char* name, std::initializer_list<RValue> args) { fntest::Call(name, args).Free(); }
using fntest::Real;
using fntest::Str;

}  // namespace filetest
