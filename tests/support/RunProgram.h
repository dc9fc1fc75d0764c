// Runs one of the project's programs the way a player would, collecting its
// standard output and error together (or its standard error alone), and its
// exit code (-1 when it did not exit normally). The command line is built by
// the test from fixed parts and temporary paths it made itself.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct RunResult {
    int code;
    std::string out;
};

// The command's output stream: "2>&1" for both, "2>&1 >/dev/null" for its
// standard error alone.
inline RunResult RunWithStreams(const std::string& program, const std::string& args, const char* streams) {
    std::string cmd = program + " " + args + " " + streams;
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline RunResult RunProgram(const std::string& program, const std::string& args) {
    return RunWithStreams(program, args, "2>&1");
}
// The same with only the program's standard error in out.
inline RunResult RunProgramErrors(const std::string& program, const std::string& args) {
    return RunWithStreams(program, args, "2>&1 >/dev/null");
}

// The same with the program's standard input read from a temporary file that
// holds input (removed afterwards); code -1 when the file cannot be made.
inline RunResult RunProgramWithInput(const std::string& program, const std::string& args, const std::string& input) {
    char path[] = "/tmp/quill_input_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return RunResult{-1, "cannot make a temporary file"};
    FILE* f = fdopen(fd, "wb");
    const bool written = f != nullptr && std::fwrite(input.data(), 1, input.size(), f) == input.size();
    if (f != nullptr) std::fclose(f);
    RunResult r = written ? RunProgram(program, args + " < " + path) : RunResult{-1, "cannot write the input"};
    std::remove(path);
    return r;
}

// The standard output of a shell command, read whole ("" when it cannot be
// started); its exit code is not looked at.
inline std::string CaptureOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
