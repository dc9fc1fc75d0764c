/*
 * Builds a blank vector sprite in memory, low byte first: a header, then one empty record per
 * frame.
 */
#include "VectorData.h"

#include <cstring>

namespace assetwriter {

namespace {
void Word(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void Float(std::vector<uint8_t>* out, float f) {
    uint32_t v;
    // Copies the bit pattern; a cast would convert the value instead.
    std::memcpy(&v, &f, 4);
    Word(out, v);
}
void Bounds(std::vector<uint8_t>* out, int32_t width, int32_t height) {
    // The order is minimum x, maximum x, minimum y, maximum y, at 20 twips per pixel: width 32
    // gives 640.
    Float(out, 0);
    Float(out, float(width) * 20.0f);
    Float(out, 0);
    Float(out, float(height) * 20.0f);
}
}  // namespace

std::vector<uint8_t> BlankVectorData(int32_t width, int32_t height, int32_t frames) {
    std::vector<uint8_t> out;
    Word(&out, 0);  // tables length 0, version 4
    Word(&out, 0);  // no items
    Word(&out, 0);  // header: the word not read
    Word(&out, uint32_t(frames));
    Bounds(&out, width, height);
    Word(&out, 0);  // no masks
    Word(&out, uint32_t(width));
    Word(&out, uint32_t(height));
    // Each frame adds 20 bytes to the 44 already written, so one frame gives 64.
    for (int32_t f = 0; f < frames; ++f) {
        Word(&out, 0);  // no display items
        Bounds(&out, width, height);
    }
    return out;
}

}  // namespace assetwriter
