#include "Top/Quillon_Game.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Files/Runner/Runner_Form.h"
#include "Win32/QuillonM.h"
#include "game/NebulaLink.h"

namespace {

// The link record's table of one kind of reference: one record per distinct name among the references that
// the game's files (and the programs linked with it) declare, in name order, and every reference bound to
// its record, where the loader writes the id at each load. Made once; the records never move, since the
// references and the loader keep pointers into them.
struct LinkTable {
    std::vector<ZZLinkReference> records;
    std::vector<ZZLinkReference*> table;  // null-terminated
};

LinkTable MakeTable(nebula::Ref::Kind kind) {
    std::map<std::string, size_t> byName;
    for (nebula::Ref* r = nebula::Ref::First(); r != nullptr; r = r->Next()) {
        if (r->kind() == kind) byName.emplace(r->Name(), 0);
    }
    LinkTable t;
    t.records.reserve(byName.size());
    for (auto& [name, at] : byName) {
        at = t.records.size();
        t.records.push_back(ZZLinkReference{nullptr, -1});
    }
    // The names live in the references, which live until exit.
    for (nebula::Ref* r = nebula::Ref::First(); r != nullptr; r = r->Next()) {
        if (r->kind() != kind) continue;
        ZZLinkReference& record = t.records[byName.at(r->Name())];
        record.name = r->Name();
        r->Bind(&record.id);
    }
    for (ZZLinkReference& record : t.records) t.table.push_back(&record);
    t.table.push_back(nullptr);
    return t;
}

}  // namespace

void Quillon_FillGameCodeRecord(ZZLinkRecord* record) {
    static LinkTable functions = MakeTable(nebula::Ref::Kind::kFunction);
    static LinkTable variables = MakeTable(nebula::Ref::Kind::kVariable);
    // The game's variables live in the instances' and the global object's variable lists, which take any id.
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
