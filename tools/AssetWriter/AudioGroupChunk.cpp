/*
 * Serialises audio groups in two independent ways: their names as a chunk of the asset block, and
 * the sounds of one group as a file of its own. AddAudioGroups hands the writer a function that
 * owns the name list and calls WriteAudioGroupChunk with it. WriteAudioGroupFile saves what
 * BuildAudioGroupFile returns, and that builds the whole image in memory, since the lengths and
 * offsets near the front are known only once the records behind them are placed.
 */
#include "AudioGroupChunk.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace assetwriter {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

uint32_t Fits32(size_t n) {
    if (n > 0xFFFFFFFFu) throw AssetWriterError("audio group file larger than 4 GiB");
    return static_cast<uint32_t>(n);
}

}  // namespace

void WriteAudioGroupChunk(ChunkContext& ctx, const std::vector<std::optional<std::string>>& names) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(names.size()));
    for (uint32_t i = 0; i < names.size(); ++i) {
        if (!names[i]) continue;
        table.Set(i, img.Pos());
        img.PutStringRef(*names[i]);
    }
}

void AddAudioGroups(AssetWriter& writer, std::vector<std::optional<std::string>> names) {
    writer.SetChunkWriter("AGRP", [names = std::move(names)](ChunkContext& ctx) { WriteAudioGroupChunk(ctx, names); });
}

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::optional<AudioData>>& records) {
    std::vector<uint8_t> out;
    PutTag(out, "FORM");
    PutU32(out, 0);
    PutTag(out, "AUDO");
    PutU32(out, 0);
    const size_t dataStart = out.size();
    PutU32(out, Fits32(records.size()));
    const size_t table = out.size();
    // Zero fill makes a skipped record read as offset 0, so the loop only patches the slots in
    // use.
    out.resize(out.size() + 4 * records.size(), 0);
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        // The slot is patched before the record is appended, while the size is still the record's
        // start. A single record of 5 bytes starts at 24 and ends at 33, padded to 36, which makes
        // the FORM length 28 and the AUDO length 20.
        PatchU32(out, table + 4 * i, Fits32(out.size()));
        const std::vector<uint8_t>& bytes = records[i]->bytes;
        PutU32(out, Fits32(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    PatchU32(out, 4, Fits32(out.size() - 8));
    PatchU32(out, 12, Fits32(out.size() - dataStart));
    return out;
}

void WriteAudioGroupFile(const std::string& path, const std::vector<std::optional<AudioData>>& records) {
    const std::vector<uint8_t> bytes = BuildAudioGroupFile(records);
    const std::string temp = path + ".tmp";
    {
        // The inner scope closes the file before the rename.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::remove(temp.c_str());
            throw AssetWriterError("cannot write " + temp);
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw AssetWriterError("cannot rename " + temp + " to " + path);
    }
}

}  // namespace assetwriter
