#include "Top/Quillon_Game.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Runner/Runner_Form.h"
#include "Win32/QuillonM.h"
#include "game/NebulaLink.h"

namespace {

// The loader fills in ZZLinkReference records; the game reads each id through its Ref's pointer.
struct References {
    std::vector<ZZLinkReference> records;
    std::vector<ZZLinkReference*> table;  // null-terminated
};

References Bind(nebula::Ref* const* refs) {
    References r;
    size_t n = 0;
    while (refs[n] != nullptr) ++n;
    r.records.reserve(n);  // never grows again: the game keeps pointers into it
    for (size_t i = 0; i < n; ++i) {
        r.records.push_back(ZZLinkReference{refs[i]->name, -1});
        refs[i]->id = &r.records.back().id;
    }
    for (ZZLinkReference& record : r.records) r.table.push_back(&record);
    r.table.push_back(nullptr);
    return r;
}

}  // namespace

void Quillon_FillGameCodeRecord(ZZLinkRecord* record) {
    static References functions = Bind(nebula::kFunctionRefs);
    static References variables = Bind(nebula::kVariableRefs);
    record->globalCount = 0;
    record->instanceSlotCount = 0;
    record->functionCount = kNebulaFunctionCount;
    record->functions = kNebulaFunctions;
    record->functionRefs = functions.table.data();
    record->variableRefs = variables.table.data();
}

void Quillon_FillGameLinkRecord(ZZLinkRecord* record) {
    Quillon_FillGameCodeRecord(record);
    static std::vector<uint8_t> pristine;
    uint8_t* block = nebula::Block();
    const uint32_t length = nebula::BlockLength();
    if (pristine.empty())
        pristine.assign(block, block + length);
    else
        std::memcpy(block, pristine.data(), length);
    record->block = block;
    record->blockLength = length;
}

void Quillon_InstallGame() {
    g_RunnerLoadHooks.fillLinkRecord = Quillon_FillGameLinkRecord;
    g_RunnerHooks.assetBlockLinked = true;
}

void Quillon_InstallGameCodeForBesideData(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && std::strcmp(argv[i], "-game") == 0) return;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    std::string beside(self, static_cast<size_t>(n));
    beside = beside.substr(0, beside.find_last_of('/') + 1) + "data.win";
    if (access(beside.c_str(), R_OK) == 0) g_RunnerLoadHooks.fillLinkRecord = Quillon_FillGameCodeRecord;
}
