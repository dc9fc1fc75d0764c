// quill-assetwriter: builds an asset block from a text description.
//
//   quill-assetwriter <description> <output block>
//
// The description is read line by line. A line is a keyword followed by key=value fields; blank lines and
// everything from a '#' that starts a field are ignored. A value is a bare word without spaces, or text in
// double quotes with the escapes \" \\ \n \t. Integers are decimal or 0x hexadecimal (32-bit words take -1 or
// 0xFFFFFFFF alike), booleans 0 or 1, numbers may have a fraction, lists are comma-separated without spaces.
// Every field is optional unless marked (required); an absent field keeps the writer's default. Each object,
// timeline and room takes the index of its position among the lines of its kind (empty slots included);
// physics and event lines belong to the last object, moment lines to the last timeline, and background, view,
// instance, tile and layer lines to the last room, layertile lines to the last room's last (tiles) layer.
//
//   header    version debug file config project display id guid=<32 hex digits> width height info
//             features store last_instance last_tile order=<room,room,...>
//   options   form=new|old form_version flags scale colour depth resolution frequency stored priority
//             block_offset byte_option
//   constant  name value                                     (both required)
//   string    text                                           (required) a STRG entry nothing refers to
//   script    name (required) code
//   object    name (required) sprite visible solid depth persistent parent mask
//   physics   enabled sensor shape density restitution group linear_damping angular_damping friction awake
//             kinematic points=<x,y,x,y,...>
//   event     type (0-11) subtype code
//   timeline  name (required)
//   moment    step code                                      (steps strictly ascending)
//   room      name (required) caption width height speed persistent colour show_colour code views clear_views
//             clear_display version physics gravity_x gravity_y ppm
//   background visible foreground index x y htiled vtiled hspeed vspeed stretch      (at most 8 per room)
//   view      visible xview yview wview hview xport yport wport hport hborder vborder hspeed vspeed object
//   instance  x y object id code xscale yscale colour angle  (no id: the next free instance id)
//   tile      x y background left top width height depth id xscale yscale colour    (no id: the next tile id)
//   layer     kind=background|instances|tiles (required) id order; background layers also take the background
//             fields and colour; instance layers take ids=<id,id,...>
//   layertile the tile fields
//   page      x y width height xoffset yoffset crop_width crop_height full_width full_height page
//   texture   flags, and file=<PNG file, relative to the description's folder> or hex=<bytes>
//   code      name (required) text="<byte code, lines split by \n>" locals=<name,name,...> local_slots second
//             body=<code name> start=<label> source="<source text>" line="<name> <number>": a CODE entry (its
//             position among the code lines is its code index); body/start run it inside another entry's byte
//             code; source and line go to the debug file. The assembler's syntax is in ByteCodeAssembler.h.
//   chunk     tag (required, 4 characters) hex=<bytes>: raw chunk data; a standard tag replaces that chunk
//   omit      tag (required): leave that chunk out
//   empty     kind=script|object|timeline|room (required): an empty slot
//
// A description with code lines that give a source also writes the debug file beside the block: the block's
// name with its extension replaced by ".zzdebug".
//
// Exit codes: 0 written; 1 a bad description (the message names the line) or an unwritable block; 2 usage.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "AssetWriter.h"
#include "DescriptionParser.h"

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The block's name with the extension of its last component replaced by ".zzdebug" (appended without one).
std::string DebugFileOf(const std::string& block) {
    const size_t slash = block.find_last_of('/');
    const size_t dot = block.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash + 2) || dot == 0)
        return block + ".zzdebug";
    return block.substr(0, dot) + ".zzdebug";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quill-assetwriter <description> <output block>\n");
        return 2;
    }
    const std::string description = argv[1];
    std::ifstream in(description, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quill-assetwriter: cannot read %s\n", description.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string folder = FolderOf(description);
    auto readFile = [&](const std::string& name) {
        std::string path = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
        std::ifstream file(path, std::ios::binary);
        if (!file) throw assetwriter::DescriptionError("cannot read " + path);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    try {
        assetwriter::AssetWriter writer;
        assetwriter::ParseDescription(text, writer, readFile);
        writer.WriteFile(argv[2]);
        if (writer.HasDebugSource()) writer.WriteDebugFile(DebugFileOf(argv[2]));
    } catch (const assetwriter::DescriptionError& e) {
        std::fprintf(stderr, "%s: %s\n", description.c_str(), e.what());
        return 1;
    } catch (const assetwriter::AssetWriterError& e) {
        std::fprintf(stderr, "%s: %s\n", description.c_str(), e.what());
        return 1;
    }
    return 0;
}
