// The readers of "options.ini" over arbitrary file contents, in a game loaded
// the way the program loads it (its constants registered, for the virtual
// buttons' VK_ and MB_ names): the bytes parsed as the runner parses the
// file, then the [DEFAULT] and [Windows] readers and the virtual-button
// sections, as start-up runs them. The buttons are cleared after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Files/Base/IniFile.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "FuzzCall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzcall::Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    IniFile ini;
    ini.ParseBytes(data, static_cast<int32_t>(size));
    ReadDefaultOptions(&ini);
    IO_LoadVirtualButtons(&ini);
    IO_ClearVirtualKeys();
    fuzzworld::EndInput();
    return 0;
}
