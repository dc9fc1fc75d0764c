/*
 * Sends formatted messages to stdout, hooks and log files, or gathers them in memory. A static
 * console formats a message in full for stdout and again into a fixed buffer, whose text goes to
 * the hooks and the log. Both static consoles share the quiet flag and the capture hook; the debug
 * flag picks the log file and adds the debug sink.
 */
#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"

namespace {

constinit TConsole s_debugConsole(true);
constinit TConsole s_outputConsole(false);

bool g_quiet = false;
ConsoleCaptureFn g_capture = nullptr;
ConsoleCaptureFn g_debugSink = nullptr;
// std::string, not memory-manager blocks: the log names outlive the memory
// manager's shutdown leak report.
std::string g_debugLogFile;
std::string g_outputLogFile;

void AppendToFile(const std::string& path, const char* text) {
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "a+")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

}  // namespace

tagIConsole* g_pDebugConsole = &s_debugConsole;
tagIConsole* g_pOutputConsole = &s_outputConsole;

void Console_SetQuiet(bool quiet) { g_quiet = quiet; }
bool Console_IsQuiet() { return g_quiet; }
void Console_SetDebugLogFile(const char* path) { g_debugLogFile = path ? path : ""; }
void Console_SetOutputLogFile(const char* path) { g_outputLogFile = path ? path : ""; }
void Console_SetDebuggerCapture(ConsoleCaptureFn fn) { g_capture = fn; }
void Console_SetDebugSink(ConsoleCaptureFn fn) { g_debugSink = fn; }

void TConsole::Output(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    if (!g_quiet) {
        // vfprintf uses up the list it is given, so stdout gets a copy and args stays usable for
        // the buffer below.
        va_list copy;
        va_copy(copy, args);
        std::vfprintf(stdout, format, copy);
        va_end(copy);
    }
    char text[kMessageSize];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Reached even when quiet, which silences stdout alone; text longer than the buffer arrives
    // cut.
    if (g_capture) g_capture(text);
    if (m_debugLog && g_debugSink) g_debugSink(text);
    AppendToFile(m_debugLog ? g_debugLogFile : g_outputLogFile, text);
    std::fflush(stdout);
}

void Console_DebugAndStderr(const char* format, ...) {
    char text[TConsole::kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text is already formatted, so it goes through "%s"; a percent sign in it would otherwise
    // be read as a conversion.
    g_pDebugConsole->Output("%s", text);
    std::fputs(text, stderr);
    if (text[0] != '\0' && text[std::strlen(text) - 1] != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity), m_used(0), m_text(static_cast<char*>(MEM_ALLOC_ZERO(kInitialCapacity))) {}

TErrStreamConsole::~TErrStreamConsole() { MEM_FREE(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
    if (format == nullptr) return;
    char scratch[kScratchSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, so a cut message is limited to
    // what scratch holds.
    int32_t length = n < kScratchSize ? n : kScratchSize - 1;
    // Growing by the message plus 1024 bytes spares small messages a reallocation each. m_used
    // leaves out the terminator, so the next message overwrites it and the text stays one string.
    if (m_used + length + 2 >= m_capacity) {
        m_capacity = length + m_capacity + 1024;
        m_text = static_cast<char*>(MEM_REALLOC(m_text, m_capacity));
    }
    std::memcpy(m_text + m_used, scratch, length);
    m_used += length;
    m_text[m_used] = '\0';
}
