/*
 * Writes the game header as a run of 32-bit words whose length depends on the byte-code version,
 * followed by the room order. One loop walks the byte positions and picks the field for each, so
 * the version cut-off is applied in a single place.
 */
#include "HeaderChunk.h"

namespace assetwriter {

// Returns the length in bytes of the fixed part, which is also where the loop in WriteHeaderChunk
// stops. For version 11 it is 112, so the feature flags at 112 and 116 are dropped; version 12
// gives 120 and includes them.
uint32_t RoomOrderPosition(uint8_t version) {
    if (version < 8) return 36;
    if (version < 10) return 100;
    switch (version) {
        case 10:
            return 104;
        case 11:
            return 112;
        case 12:
            return 120;
        case 13:
            return 124;
        default:
            return 128;
    }
}

void WriteHeaderChunk(ChunkContext& ctx, const Header& h, uint32_t lastInstanceId, uint32_t lastTileId,
                      const std::vector<uint32_t>& roomOrder) {
    BlockImage& img = ctx.image;
    const uint32_t orderAt = RoomOrderPosition(h.bytecodeVersion);
    // Packs four guid bytes with the lowest index in the low bits. Position 28 takes bytes 4 to 7.
    // Below version 8 the loop ends before 36, so bytes 12 to 15 are not written.
    auto guidWord = [&](uint32_t at) {
        uint32_t i = at - 24;
        return uint32_t{h.guid[i]} | uint32_t{h.guid[i + 1]} << 8 | uint32_t{h.guid[i + 2]} << 16 |
               uint32_t{h.guid[i + 3]} << 24;
    };
    // Each case must emit exactly four bytes; otherwise the later fields would no longer sit at
    // the position their label names.
    for (uint32_t at = 0; at < orderAt; at += 4) {
        switch (at) {
            case 0:
                img.PutU8(h.debugFlag);
                img.PutU8(h.bytecodeVersion);
                img.PutU16(0);
                break;
            case 4:
                img.PutStringRef(h.fileName);
                break;
            case 8:
                img.PutStringRef(h.configName);
                break;
            case 12:
                img.PutU32(lastInstanceId);
                break;
            case 16:
                img.PutU32(lastTileId);
                break;
            case 20:
                img.PutU32(h.gameId);
                break;
            case 24:
            case 28:
            case 32:
            case 36:
                img.PutU32(guidWord(at));
                break;
            case 40:
                img.PutStringRef(h.projectName);
                break;
            case 60:
                img.PutU32(h.windowWidth);
                break;
            case 64:
                img.PutU32(h.windowHeight);
                break;
            case 68:
                img.PutU32(h.infoFlags);
                break;
            case 100:
                img.PutStringRef(h.displayName);
                break;
            case 112:
                img.PutU32(static_cast<uint32_t>(h.featureFlags));
                break;
            case 116:
                img.PutU32(static_cast<uint32_t>(h.featureFlags >> 32));
                break;
            case 120:
                img.PutU32(h.storeAppId);
                break;
            default:
                img.PutU32(0);
                break;  // not interpreted by the loader
        }
    }
    img.PutU32(static_cast<uint32_t>(roomOrder.size()));
    for (uint32_t room : roomOrder) img.PutU32(room);
}

}  // namespace assetwriter
