// Secure map files: ds_map_secure_save writes a ds_map to the save area as
// an 80-character header bound to this machine followed by the base64 text of
// the map's JSON form (with its terminating zero byte); ds_map_secure_load
// accepts a file only when its header equals the one this machine builds.
// The content is not enciphered: the header only ties the file to the
// machine, so a file copied to another machine does not load there.
//
// The machine identity is the text of /etc/machine-id; where that file is
// missing or empty, a random identity made once and kept in the save area
// (".machine_identity") serves instead, so no two machines share a fixed
// text.
//
// Nothing is reported on any path: a missing file, a header of another
// machine, a short file or content that does not parse all load as -1 and
// make no map; a failed write leaves the save's result at 0.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Installs the two built-ins' handlers (DsMapSecure_SetHandlers).
void DsMapSecure_Install();

// The machine identity as a new MemoryManager text the caller frees; never
// empty.
void Platform_GetMachineId(char** out);
// Where the identity is read first; null restores /etc/machine-id. Tests
// point it at a file of their own (an empty or missing one falls back to the
// save area's kept identity).
void DsMapSecure_SetMachineIdFile(const char* path);

// This machine's header: a new 81-byte MemoryManager block (80 lower-case
// hexadecimal characters and a zero byte) the caller frees.
char* DsMapSecure_BuildHeader();
// Whether the 80 bytes equal this machine's header.
uint8_t DsMapSecure_CheckHeader(const char* header);
