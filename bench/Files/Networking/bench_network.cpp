// Framed 64-byte packets per second from a loopback client through zzServer
// to a script's data-event handler, beside a raw POSIX loopback pair moving
// the same bytes in the same run; the ratio is the figure to watch. Each
// iteration sends kBatch packets in one write and polls the server until the
// handler has seen all of them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Files/Networking/NetTestSupport.h"

namespace {

constexpr int32_t kBatch = 64;
constexpr int32_t kPayload = 64;

// kBatch framed packets of kPayload bytes, back to back.
std::vector<uint8_t> Batch() {
    std::vector<uint8_t> out;
    for (int32_t k = 0; k < kBatch; ++k) {
        const uint32_t header[3] = {NET_PACKET_MAGIC, NET_PACKET_HEADER_SIZE, kPayload};
        const auto* h = reinterpret_cast<const uint8_t*>(header);
        out.insert(out.end(), h, h + sizeof header);
        for (int32_t i = 0; i < kPayload; ++i) out.push_back(static_cast<uint8_t>(k + i));
    }
    return out;
}

void SendAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) std::abort();
        sent += static_cast<size_t>(n);
    }
}

void BM_ServerFramedPackets(benchmark::State& state) {
    nettest::NetWorld net;
    if (!net.Start()) std::abort();
    int64_t seen = 0, bytes = 0;
    nettest::g_OnEvent = [&seen, &bytes](const nettest::NetEvent& e) {
        if (e.type == 3) {
            ++seen;
            bytes += e.size;
        }
        nettest::g_Events.clear();
    };
    const int32_t port = nettest::FreePort();
    zzServer* server = nettest::NewTableServer(NET_TYPE_TCP, port, 4, true);
    zzSocket* client = nettest::NewTableSocket(NET_TYPE_TCP);
    if (server == nullptr || client->ConnectTCP("127.0.0.1", port) != 0) std::abort();
    server->Process();  // the accept
    const std::vector<uint8_t> batch = Batch();
    for (auto _ : state) {
        const int64_t target = seen + kBatch;
        SendAll(client->handle, batch);
        while (seen < target) server->Process();
    }
    if (bytes != state.iterations() * kBatch * kPayload) std::abort();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
}

// The baseline: the same bytes over a plain loopback pair, received in
// reads as large as the socket gives.
void BM_RawLoopbackPair(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        std::abort();
    const int sender = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    const int receiver = accept(listener, nullptr, nullptr);
    const std::vector<uint8_t> batch = Batch();
    std::vector<uint8_t> in(65536);
    for (auto _ : state) {
        SendAll(sender, batch);
        for (size_t got = 0; got < batch.size();) {
            const ssize_t r = recv(receiver, in.data(), in.size(), 0);
            if (r <= 0) std::abort();
            got += static_cast<size_t>(r);
        }
        benchmark::DoNotOptimize(in.data());
    }
    close(receiver);
    close(sender);
    close(listener);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
}

}  // namespace

BENCHMARK(BM_ServerFramedPackets)->UseRealTime();
BENCHMARK(BM_RawLoopbackPair)->UseRealTime();
BENCHMARK_MAIN();
