// The program: a thin entry over the engine, with the game's asset block linked in.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
    std::puts("quillrun: the engine runtime is being built; no game can run yet.");
    return 0;
}
