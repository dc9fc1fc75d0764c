// Atlas texts: a text that reads keeps every region on one of its pages, and
// every page the texture hook made is disposed once, whether the text reads
// or not. Each region also takes a region attachment, whose corners are
// finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Skeleton/Skeleton.h"

namespace {

int g_made = 0, g_disposed = 0;

void Made(qsk::AtlasPage& page, const char*) {
    page.texture = ++g_made;
    if (g_made % 3 == 0) page.width = 0;  // a hook that found no image size
}
void Disposed(qsk::AtlasPage&) { ++g_disposed; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qsk::SetHooks({Made, Disposed, nullptr});
    g_made = g_disposed = 0;
    std::string error;
    {
        auto atlas = qsk::Atlas::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "dir", error);
        if (atlas == nullptr) {
            if (error.empty()) std::abort();
        } else {
            if (atlas->Regions().empty() || static_cast<int>(atlas->Pages().size()) != g_made) std::abort();
            for (const auto& r : atlas->Regions()) {
                bool onAPage = false;
                for (const auto& p : atlas->Pages()) onAPage = onAPage || r->page == p.get();
                if (!onAPage || atlas->FindRegion(r->name) == nullptr) std::abort();
                qsk::RegionAttachment a("a", *r);
                for (float v : a.offset)
                    if (!std::isfinite(v)) std::abort();
            }
        }
    }
    if (g_disposed != g_made) std::abort();
    return 0;
}
