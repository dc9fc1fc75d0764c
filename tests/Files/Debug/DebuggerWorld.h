// A byte-code game loaded the way quillrun-data loads one (data file and
// .zzdebug beside it, no compiled code), booted through the program's
// start-up with the remote debugger asked for on the command line; a fake
// stream that stands for a debugger connection, for packets handed straight
// to ProcessDebugPacket; and the Python client started beside the running
// world (it talks to the world's server over 127.0.0.1).
//
// Main thread only; one world per process at a time.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "ByteCodeAssembler.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Files/Networking/NetTestSupport.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/Sockets/test/SocketsFake.h"
#include "support/MiniWorld.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

extern char** environ;

namespace debugtest {

// A packet: {0xBE11C0DE, 44, total, command} and the payload.
inline std::vector<uint8_t> Packet(uint32_t command, const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> p(16);
    const uint32_t words[4] = {DEBUG_MAGIC, 44, static_cast<uint32_t>(16 + payload.size()), command};
    std::memcpy(p.data(), words, 16);
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}
template <typename T>
void Put(std::vector<uint8_t>* out, T value) {
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    out->insert(out->end(), b, b + sizeof value);
}
template <typename T>
T Get(const std::vector<uint8_t>& in, size_t at) {
    T v{};
    if (at + sizeof v <= in.size()) std::memcpy(&v, in.data() + at, sizeof v);
    return v;
}

class DebuggerWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Link = miniworld::Link{};
        char pattern[] = "/tmp/quill-debugger-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        StopClient();
        CloseConnection();
        world_.Stop();
        std::filesystem::remove_all(dir_);
    }

    // Writes the game and boots it with the options after the debugger's.
    bool Start(const assetwriter::AssetWriter& w, const std::vector<std::string>& options = {}) {
        w.WriteFile(dir_ + "/game.win");
        w.WriteDebugFile(dir_ + "/game.zzdebug");
        port_ = nettest::FreePort();
        std::vector<std::string> line = {"quillrun-data", "-game", dir_ + "/game.win", "-debugger",
                                         std::to_string(port_)};
        line.insert(line.end(), options.begin(), options.end());
        if (!world_.Boot(line)) return false;
        g_RunnerLoadHooks.fillLinkRecord = nullptr;
        g_RunnerHooks.assetBlockLinked = false;
        return world_.Start(std::vector<uint8_t>{});
    }

    std::string LoginFile() const {
        char path[4096];
        LoadSave_SavePath(path, sizeof path, "debugger.login");
        return path;
    }

    // ---- a connection on an in-memory stream
    void OpenConnection() {
        connection_ = new zzSocket(NET_TYPE_TCP);
        connection_->handle = peer_ = SockFake_NewStream();
        connection_->isDebugger = true;
        reply_ = new Buffer_Standard(131072, buffer_grow, 1);
    }
    void CloseConnection() {
        delete connection_;
        delete reply_;
        connection_ = nullptr;
        reply_ = nullptr;
    }
    // The bytes the runner sent for one packet.
    std::vector<uint8_t> Serve(const std::vector<uint8_t>& packet) {
        if (connection_ == nullptr) OpenConnection();
        const size_t before = SockFake_Written(peer_).size();
        // The packet lies in memory of exactly its size: a read past it is caught.
        std::vector<uint8_t> exact(packet);
        reply_->Seek(buffer_seek_start, 0);
        ProcessDebugPacket(connection_, reply_, exact.data(), static_cast<int64_t>(exact.size()));
        const std::vector<uint8_t>& all = SockFake_Written(peer_);
        return std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    // ---- the Python client beside the world
    void StartClient(const std::vector<std::string>& args) {
        const std::string out = dir_ + "/client.txt";
        std::vector<std::string> argv = {support::Python(), support::SourceDir() + "/tests/Files/Debug/debugclient.py"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        ASSERT_EQ(posix_spawn(&client_, raw[0], &files, nullptr, raw.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
    }
    // Runs frames (pump) until the client ends or seconds of real time pass;
    // its output.
    std::string FinishClient(const std::function<void()>& pump, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (client_ > 0) {
            if (waitpid(client_, &status, WNOHANG) == client_) {
                client_ = 0;
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                StopClient();
                break;
            }
            pump();
        }
        std::ifstream in(dir_ + "/client.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void StopClient() {
        if (client_ <= 0) return;
        kill(client_, SIGKILL);
        waitpid(client_, nullptr, 0);
        client_ = 0;
    }

    support::TempSaveArea save_;
    miniworld::MiniWorld world_;
    std::string dir_;
    int32_t port_ = 0;
    zzSocket* connection_ = nullptr;
    IBuffer* reply_ = nullptr;
    NetSocket peer_ = INVALID_SOCKET;
    pid_t client_ = 0;
};

// Every line of the client's output that is not "ok ..." or "done".
inline std::string Failures(const std::string& out) {
    std::istringstream in(out);
    std::string failures;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ok ", 0) != 0 && line != "done") failures += line + "\n";
    return failures;
}

}  // namespace debugtest
