// EXTN: the extension packages.
//
// EXTN data {u32 package count N, N u32 offsets of package records}; offset 0 is an empty slot. A package record
// is {folder name, name, third text (string offsets), file count M, M offsets of file records}; a file record
// {file name, final function name, init function name (string offsets), kind, function count K, K offsets of
// function records}; a function record {name (string offset), id, call type, return type, external name (string
// offset), argument count A, A argument types}. A text left unset is written as offset 0 (no text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"

namespace assetwriter {

struct ExtensionFunction {
    std::string name{};
    int32_t id = 0;
    int32_t callType = 12;
    int32_t returnType = 2;  // 1 string, 2 real
    std::string externalName{};
    std::vector<int32_t> argTypes{};  // 1 string, 2 real; their number is the argument count
};

struct ExtensionFile {
    std::string fileName{};
    std::optional<std::string> finalFunction{};
    std::optional<std::string> initFunction{};
    int32_t kind = 1;  // 1 a library, 4 functions that do nothing
    std::vector<ExtensionFunction> functions{};
};

struct ExtensionPackage {
    std::optional<std::string> folderName = std::string();
    std::string name{};
    std::optional<std::string> thirdText = std::string();
    std::vector<ExtensionFile> files{};
};

// Writes the EXTN chunk of w from these (an unset package is an empty slot).
void SetExtensionChunk(AssetWriter& w, std::vector<std::optional<ExtensionPackage>> packages);

// Nebula Raid's two packages: "AlienFX" (file "lightbridge.dll", ids 1-8) and "LogitechGArx" (file
// "arxbridge.dll", ids 9-20), every function of call type 12 with a real result.
std::vector<std::optional<ExtensionPackage>> NebulaRaidExtensionPackages();

}  // namespace assetwriter
