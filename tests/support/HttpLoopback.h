// What the HTTP tests share: waiting for the client's workers while stepping
// the engine, and a Python server on 127.0.0.1 run from one of the tests'
// scripts, which prints the port it listens on as its first line.
//
// Main thread only; no GoogleTest here.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Digest.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "support/SourceTree.h"

extern char** environ;

namespace support {

// Calls step until done() holds, pausing a millisecond between steps; false
// when timeoutMs passed first.
inline bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The async pass as a frame runs it, for tests that do not boot: the HTTP
// client's poll, then the request pass.
inline void PumpHttp() {
    HTTP_Poll();
    HandleAsync();
}

// The SHA-1 of bytes in lower-case hex, as hashlib's hexdigest writes it.
inline std::string Sha1Hex(const std::string& bytes) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, bytes.data(), bytes.size());
    if (!SHA1Result(&c)) return "<corrupted>";
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 8, 9, "%08x", c.Intermediate_Hash[i]);
    return text;
}

// A port on 127.0.0.1 that nothing listens on: bound, read and closed again.
inline int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
        port = ntohs(a.sin_port);
    }
    close(fd);
    return port;
}

// A Python server on 127.0.0.1 that names its port in the first line it
// prints: that line is the number, or holds " port <number>" (as http.server
// run as a module says it). Killed and reaped when the object goes.
class LoopbackServer {
  public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { Stop(); }

    // python3 <script> <args...>, script relative to the source root. False
    // when it did not start or printed no port.
    bool Start(const std::string& script, const std::vector<std::string>& args = {}) {
        std::vector<std::string> words = {SourceDir() + "/" + script};
        words.insert(words.end(), args.begin(), args.end());
        return StartPython(words);
    }
    // python3 -u <args...>; quiet sends its standard error to /dev/null.
    bool StartPython(const std::vector<std::string>& args, bool quiet = false) {
        Stop();
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {Python(), "-u"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            return false;
        }
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        const size_t named = line.find(" port ");
        port_ = std::atoi(line.c_str() + (named != std::string::npos ? named + 6 : 0));
        return port_ > 0;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        port_ = 0;
    }

    int port() const { return port_; }

    // The body of a plain HTTP/1.0 GET of path, over a socket of its own
    // (not through the client under test); "" when it failed.
    std::string Fetch(const std::string& path) const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const std::string ask = "GET " + path + " HTTP/1.0\r\n\r\n";
            if (send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size())) {
                char buf[4096];
                ssize_t got;
                while ((got = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(got));
            }
        }
        close(fd);
        const size_t body = reply.find("\r\n\r\n");
        return body == std::string::npos ? std::string() : reply.substr(body + 4);
    }
    // "<scheme>://127.0.0.1:<port>/<path>"; a path may begin with '/' or not.
    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + (path.rfind('/', 0) == 0 ? "" : "/") +
               path;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace support
