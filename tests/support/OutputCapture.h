// The engine's output console (library load failures, show_debug_message,
// the error log) captured while the object lives: every message, in order.
// One capture at a time; main thread.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Files/Base/Console.h"

namespace support {

class OutputCapture : public tagIConsole {
  public:
    OutputCapture() : previous_(g_pOutputConsole) { g_pOutputConsole = this; }
    ~OutputCapture() override { g_pOutputConsole = previous_; }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        text_ += text;
    }
    // What was written since the last call.
    std::string Take() {
        std::string t;
        t.swap(text_);
        return t;
    }

  private:
    tagIConsole* previous_;
    std::string text_;
};

}  // namespace support
