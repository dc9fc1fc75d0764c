// The program without a linked-in asset block: it loads a data file instead.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
    std::puts("quillrun-data: the engine runtime is being built; no game can run yet.");
    return 0;
}
