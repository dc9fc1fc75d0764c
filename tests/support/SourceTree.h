// Where a test finds the project's files and the interpreter of its Python
// oracles. QUILL_TEST_SOURCE_DIR is set by CTest for every test; a test run
// by hand from the source root works without it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace support {

// The source root, without a trailing slash ("." when the variable is unset).
inline std::string SourceDir() {
    const char* s = std::getenv("QUILL_TEST_SOURCE_DIR");
    return s != nullptr ? s : ".";
}

// The system interpreter first: it carries Debian's numpy, PIL and freetype,
// which a virtual environment first on the path may not.
inline std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

}  // namespace support
