// The reliable layer and the per-step pump, each beside a baseline measured
// in the same run:
//  - reliable datagrams per second from one engine socket to another
//    through the pump, acknowledgements included (each batch is sent, read,
//    acknowledged after the 1.0 s flush on the fake clock, and the
//    acknowledgement read back), beside plain POSIX sendto/recvfrom of the
//    same datagrams on a loopback pair;
//  - the pump's time per step with all 1024 slots holding UDP sockets and
//    1000 datagrams pending, beside a plain walk of the same table.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Files/Networking/NetTestSupport.h"
#include "Files/Networking/Network_Rely.h"

namespace {

constexpr int32_t kBatch = 64;
constexpr int32_t kPayload = 64;
constexpr uint64_t kFlush = 1100000;  // past the 1.0 s acknowledgement interval

void BM_ReliableThroughPump(benchmark::State& state) {
    nettest::NetWorld net;
    if (!net.Start()) std::abort();
    int64_t seen = 0;
    nettest::g_OnEvent = [&seen](const nettest::NetEvent& e) {
        if (e.type == 3 && e.size == kPayload) ++seen;
        nettest::g_Events.clear();
    };
    int32_t portA = 0, portB = 0;
    const int32_t a = nettest::BoundUdp(&portA, true);
    const int32_t b = nettest::BoundUdp(&portB, true);
    if (a < 0 || b < 0) std::abort();
    const int32_t buffer = nettest::NewBuffer(std::vector<uint8_t>(kPayload, 0x42));
    for (auto _ : state) {
        const int64_t target = seen + kBatch;
        for (int32_t k = 0; k < kBatch; ++k) {
            if (Network_SendUDP(a, "127.0.0.1", portB, buffer, kPayload, true) != kPayload) std::abort();
        }
        const uint32_t last = Rely_NextSequence() - 1;
        while (seen < target) Network_Poll();
        // b owes 64 acknowledgements: they go out at the flush, and a reads
        // them.
        nettest::Step(kFlush);
        while (Rely_OldestPendingSequence() <= last) Network_Poll();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kPayload);
}

int LoopbackUdp(sockaddr_in* bound) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        std::abort();
    *bound = a;
    return fd;
}

// The baseline: the same datagrams (12-byte header and payload) with plain
// sendto and recvfrom, and one datagram back for the acknowledgement.
void BM_PlainUdpSendRecv(benchmark::State& state) {
    sockaddr_in to{}, back{};
    const int sender = LoopbackUdp(&back);
    const int receiver = LoopbackUdp(&to);
    std::vector<uint8_t> datagram(12 + kPayload, 0x42), in(65536);
    for (auto _ : state) {
        for (int32_t k = 0; k < kBatch; ++k) {
            if (sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
                std::abort();
        }
        for (int32_t k = 0; k < kBatch; ++k) {
            if (recvfrom(receiver, in.data(), in.size(), 0, nullptr, nullptr) <= 0) std::abort();
        }
        if (sendto(receiver, in.data(), 12 + 4 * kBatch, 0, reinterpret_cast<sockaddr*>(&back), sizeof back) < 0 ||
            recvfrom(sender, in.data(), in.size(), 0, nullptr, nullptr) <= 0)
            std::abort();
        benchmark::DoNotOptimize(in.data());
    }
    close(sender);
    close(receiver);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kPayload);
}

// A world whose table is full of UDP sockets, with 1000 datagrams pending to
// a port that never answers. 1024 sockets need more descriptors than the
// usual soft limit.
struct FullTable {
    FullTable() {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        if (!net.Start()) std::abort();
        for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) {
            zzSocket* s = nettest::NewTableSocket(NET_TYPE_UDP);
            if (s == nullptr || s->handle == INVALID_SOCKET) std::abort();
        }
        Network_Slot(0)->socket->reliable = true;
        silent = LoopbackUdp(&nowhere);
        const uint8_t bytes[16] = {};
        for (int32_t k = 0; k < 1000; ++k) {
            if (Rely_SendReliable(0, "127.0.0.1", ntohs(nowhere.sin_port), bytes, sizeof bytes) != 16) std::abort();
        }
        if (Rely_PendingCount() != 1000) std::abort();
    }
    ~FullTable() { close(silent); }
    nettest::NetWorld net;
    sockaddr_in nowhere{};
    int silent = -1;
};

void BM_PumpStepFullTable(benchmark::State& state) {
    FullTable table;
    for (auto _ : state) Network_Poll();
    if (Rely_PendingCount() != 1000) std::abort();
}

// The baseline: a walk of the same 1024 slots that looks at each socket.
void BM_PlainWalkFullTable(benchmark::State& state) {
    FullTable table;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) {
            const NetworkSocketSlot* slot = Network_Slot(id);
            if (slot->inUse && slot->socket != nullptr && !slot->socket->connecting)
                sum += slot->socket->handle + slot->socket->receiveCapacity;
        }
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(BM_ReliableThroughPump)->UseRealTime();
BENCHMARK(BM_PlainUdpSendRecv)->UseRealTime();
BENCHMARK(BM_PumpStepFullTable)->UseRealTime();
BENCHMARK(BM_PlainWalkFullTable)->UseRealTime();
BENCHMARK_MAIN();
