// Arbitrary bytes as the string arguments of every forwarding export of the
// bridge, against the fake SDK. The input's first byte picks the fake's
// answer; the rest splits at NUL bytes into up to three strings.
//
// Checked for every call: the answer comes back as 1.0 or 0.0, the fake sees
// well-formed UTF-16 (glibc's iconv reads it back), and a string that is valid
// UTF-8 by iconv comes back from the fake's log as the same bytes.
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GArx/FakeArxLog.h"
#include "support/ArxBridgeFolder.h"

namespace {

support::ArxFolder* g_Folder;
support::ArxBridge* g_Bridge;
iconv_t g_FromUtf8, g_FromUtf16;

// Converts in whole through cd; false when iconv refuses any of it.
bool Convert(iconv_t cd, const char* in, size_t inLength, std::string* out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out->assign(inLength * 4 + 4, '\0');
    char* src = const_cast<char*>(in);
    char* dst = out->data();
    size_t left = inLength, room = out->size();
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return false;
    out->resize(out->size() - room);
    return true;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_Folder = new support::ArxFolder;
    Check(g_Folder->PutBridge(ARXBRIDGE_SO, FAKE_ARX_SDK));
    g_Bridge = new support::ArxBridge(g_Folder->Path("arxbridge.so"));
    Check(g_Bridge->ok() && g_Bridge->api.InitializeDLL() == 1.0);
    g_FromUtf8 = iconv_open("UTF-16LE", "UTF-8");
    g_FromUtf16 = iconv_open("UTF-8", "UTF-16LE");
    Check(g_FromUtf8 != reinterpret_cast<iconv_t>(-1) && g_FromUtf16 != reinterpret_cast<iconv_t>(-1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool answer = (data[0] & 1) != 0;
    std::vector<std::string> texts(3);
    size_t t = 0;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            if (++t == texts.size()) break;
        } else {
            texts[t].push_back(static_cast<char>(data[i]));
        }
    }
    const char* args[3] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};

    fakearx::Reset();
    fakearx::SetAnswer(answer);
    for (const auto& f : support::kArxForwarding) {
        Check(f.call(g_Bridge->api, args) == (answer ? 1.0 : 0.0));
        const fakearx::Call& c = fakearx::Calls().back();
        Check(c.entry == f.entry && c.args.size() == static_cast<size_t>(f.argc));
        for (int a = 0; a < f.argc; ++a) {
            const std::u16string& units = c.args[a];
            std::string back, unused;
            Check(Convert(g_FromUtf16, reinterpret_cast<const char*>(units.data()), units.size() * 2, &back));
            if (Convert(g_FromUtf8, texts[a].data(), texts[a].size(), &unused)) Check(back == texts[a]);
        }
    }
    return 0;
}
