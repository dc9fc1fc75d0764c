// node as the oracle of the script object layer: one node run evaluates a
// list of expressions (after a prelude that may declare what they share) and
// gives each value in a canonical text, which the test builds the same way
// from the layer's answers:
//   number:<the 16 hex digits of its IEEE bits>   (numbers compare as bits)
//   string:<its JSON text>   boolean:true|false   undefined   null
//   object   function   error:<the message of what it threw>
// The script is written to a temporary file made by the test; expressions are
// the test's own fixed texts. Thread: the test's.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace support {

inline bool NodeAvailable() { return std::system("node --version >/dev/null 2>&1") == 0; }

// The canonical text of a number as the layer gives it.
inline std::string NodeNumber(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    char text[32];
    std::snprintf(text, sizeof text, "number:%016llx", static_cast<unsigned long long>(bits));
    return text;
}
inline std::string NodeBoolean(bool b) { return b ? "boolean:true" : "boolean:false"; }

// One line per expression, in order; empty when node could not run.
inline std::vector<std::string> NodeValues(const std::string& prelude, const std::vector<std::string>& expressions) {
    char path[] = "/tmp/quill-node-XXXXXX.js";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return {};
    std::ostringstream js;
    js << "'use strict';\n" << prelude << "\n";
    js << "const canon = (v) => {\n"
          "  switch (typeof v) {\n"
          "    case 'number': { const d = new DataView(new ArrayBuffer(8)); d.setFloat64(0, v);\n"
          "      return 'number:' + d.getBigUint64(0).toString(16).padStart(16, '0'); }\n"
          "    case 'string': return 'string:' + JSON.stringify(v);\n"
          "    case 'boolean': return 'boolean:' + v;\n"
          "    case 'undefined': return 'undefined';\n"
          "    case 'function': return 'function';\n"
          "    default: return v === null ? 'null' : 'object';\n"
          "  }\n"
          "};\n"
          "const out = [];\n";
    for (const std::string& e : expressions) {
        js << "try { out.push(canon((" << e << "))); } catch (e) { out.push('error:' + e.message); }\n";
    }
    js << "process.stdout.write(out.join('\\n') + '\\n');\n";
    const std::string text = js.str();
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    std::vector<std::string> lines;
    if (written) {
        std::istringstream in(CaptureOutput(std::string("node ") + path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    unlink(path);
    if (lines.size() != expressions.size()) lines.clear();
    return lines;
}

}  // namespace support
