// The echo demo (network_demo_main.cpp), the data-file program on the real
// sockets back end, watched from outside: its script opens a server, a
// Python client logs in with the agreed bytes and sends a framed packet, the
// script echoes it back and ends the game, and the client sees the echo and
// then the end of the stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AssetWriter.h"
#include "Files/Networking/NetTestSupport.h"
#include "support/RunProgram.h"

namespace {

using namespace nettest;

TEST(NetworkDemo, AScriptEchoesAFramedPacketToAClientThatLoggedIn) {
#ifndef QUILLRUN_NETDEMO
    GTEST_SKIP() << "built without the real platform layers";
#else
    char pattern[] = "/tmp/quill-netdemo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.header().projectName = "NetDemo";
    w.AddObject({.name = "obj_echo",
                 .events = {{.type = 0, .subtype = 0, .codeIndex = 0},
                            {.type = 7, .subtype = 68, .codeIndex = 1},
                            {.type = 3, .subtype = 0, .codeIndex = 2}}});
    w.AddRoom({.name = "rm_echo", .speed = 60, .instances = {{.x = 0, .y = 0, .object = 0}}});
    const std::string game = dir + "/netdemo.win";
    w.WriteFile(game);

    const int32_t port = FreePort();
    PythonPeer client("c = login(" + std::to_string(port) + R"(, proto, wait=20)
c.sendall(framed(b'echo me'))
say(recv_exactly(c, 19).hex())
say('EOF' if recv_to_end(c) == b'' else 'MORE')
)");
    setenv("QUILL_NETDEMO_PORT", std::to_string(port).c_str(), 1);
    const RunResult r = RunProgram(QUILLRUN_NETDEMO, "-game " + game);
    unsetenv("QUILL_NETDEMO_PORT");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.code, 0) << r.out;
    size_t at = 0;
    for (const char* s : {"server=0\n", "Client(1) Connected: 127.0.0.1\n", "event type=1 id=0\n",
                          "event type=3 id=1\n", "echo=19\n"}) {
        const size_t found = r.out.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << r.out;
        at = found + 1;
    }
    EXPECT_EQ(r.out.find("timeout"), std::string::npos) << r.out;
    EXPECT_EQ(client.ReadLine(), Hex(Bytes(std::string("\xde\xc0\xad\xde\x0c\0\0\0\x07\0\0\0echo me", 19))));
    EXPECT_EQ(client.ReadLine(), "EOF") << "the program closed its sockets as it ended";
#endif
}

}  // namespace
