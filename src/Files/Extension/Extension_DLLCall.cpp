// The typed call sites of the shared-library layer: one function per
// signature, made by templates. Up to four arguments, each a real or a string,
// with a real or a string result (the 62 signatures); five to sixteen reals
// with either result (24 more). The compiler passes each argument as the
// platform's convention wants it (doubles in vector registers, pointers in
// general ones), which is the whole point of typing the call.
#include <array>
#include <cstdint>
#include <utility>

#include "Files/Extension/Extension_DLL.h"

namespace {

template <bool IsString>
struct Arg {
    using Type = double;
    static double Get(const double* d, const char* const*, size_t i) { return d[i]; }
};
template <>
struct Arg<true> {
    using Type = const char*;
    static const char* Get(const double*, const char* const* p, size_t i) { return p[i]; }
};

// Bit i of Mask set: argument i is a string.
template <class R, unsigned Mask, size_t... I>
R CallSite(void* entry, const double* d, const char* const* p) {
    using Fn = R (*)(typename Arg<((Mask >> I) & 1u) != 0>::Type...);
    (void)d;  // unread by the sites without arguments of that kind
    (void)p;
    return reinterpret_cast<Fn>(entry)(Arg<((Mask >> I) & 1u) != 0>::Get(d, p, I)...);
}

template <class R>
using Site = R (*)(void* entry, const double* d, const char* const* p);

template <class R, unsigned Mask, size_t N>
constexpr Site<R> SiteFor() {
    return []<size_t... I>(std::index_sequence<I...>) { return &CallSite<R, Mask, I...>; }
    (std::make_index_sequence<N>{});
}

// Every mask of N arguments: entry m is the site whose strings are the set
// bits of m.
template <class R, size_t N, unsigned... M>
constexpr std::array<Site<R>, sizeof...(M)> Masks(std::integer_sequence<unsigned, M...>) {
    return {SiteFor<R, M, N>()...};
}
template <class R, size_t N>
constexpr auto MaskTable() {
    return Masks<R, N>(std::make_integer_sequence<unsigned, 1u << N>{});
}

// The mixed sites, by argument count then mask.
template <class R>
struct Mixed {
    static constexpr auto k0 = MaskTable<R, 0>();
    static constexpr auto k1 = MaskTable<R, 1>();
    static constexpr auto k2 = MaskTable<R, 2>();
    static constexpr auto k3 = MaskTable<R, 3>();
    static constexpr auto k4 = MaskTable<R, 4>();
    static Site<R> Find(int32_t n, unsigned mask) {
        switch (n) {
            case 0:
                return k0[0];
            case 1:
                return k1[mask];
            case 2:
                return k2[mask];
            case 3:
                return k3[mask];
            case 4:
                return k4[mask];
            default:
                return nullptr;
        }
    }
};

// The all-real sites of 5 to 16 arguments, entry n - 5.
template <class R, size_t... N>
constexpr std::array<Site<R>, sizeof...(N)> Reals(std::index_sequence<N...>) {
    return {SiteFor<R, 0u, N + 5>()...};
}
template <class R>
constexpr auto kReals = Reals<R>(std::make_index_sequence<DLL_MAX_ARGUMENTS - 4>{});

template <class R>
Site<R> FindSite(int32_t n, const int32_t* kinds) {
    if (n < 0 || n > DLL_MAX_ARGUMENTS) return nullptr;
    unsigned mask = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (kinds[i] == DLL_KIND_STRING) mask |= 1u << i;
    }
    if (n <= 4) return Mixed<R>::Find(n, mask);
    return mask == 0 ? kReals<R>[static_cast<size_t>(n - 5)] : nullptr;
}

static_assert(2 * (1 + 2 + 4 + 8 + 16) == 62, "62 mixed signatures");

}  // namespace

bool DLL_InvokeReal(void* entry, int32_t n, const int32_t* kinds, const double* d, const char* const* p, double* out) {
    Site<double> site = FindSite<double>(n, kinds);
    if (site == nullptr) return false;
    *out = site(entry, d, p);
    return true;
}

bool DLL_InvokeString(void* entry, int32_t n, const int32_t* kinds, const double* d, const char* const* p,
                      const char** out) {
    Site<const char*> site = FindSite<const char*>(n, kinds);
    if (site == nullptr) return false;
    *out = site(entry, d, p);
    return true;
}
