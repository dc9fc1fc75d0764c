// Window layer, sdl back end: dialogs. Each dialog is a yad process started
// with posix_spawnp from an argument vector; its standard output is a pipe
// read without blocking as the message pump runs, and its exit status is the
// button: 0 OK (or Yes), anything else Cancel (or No). The login dialog's
// initial user name and password reach it on its standard input, one line
// each, which yad's form reads into its fields (--cycle-read).
#include "Platform/Window/sdl/Dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Child {
    int32_t id = 0;
    pid_t pid = -1;
    int out = -1;  // read end of the dialog's standard output; -1 once at its end
    std::string output;
    WindowDialogKind kind = WINDOW_DIALOG_MESSAGE;
    WindowDialogDoneFn done = nullptr;
    void* user = nullptr;
    bool exited = false;
    int status = 0;
};

std::vector<Child> g_children;
int32_t g_nextId = 1;

bool HaveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// yad reads backslash escapes in --text (a "\n" becomes a line break):
// backslashes are doubled so the text shows as given. Windows line breaks
// (CR LF, or CR alone as '#' makes them) become line feeds.
std::string ShownText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// An edit holds one line: a value read from standard input ends at its first
// line break (or form feed, which would clear yad's form).
std::string OneLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n\f")); }

std::string InitialFile(const WindowDialogRequest& r) {
    if (r.folder.empty()) return r.value;
    std::string path = r.folder;
    if (path.back() != '/') path += '/';
    return path + r.value;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there; false once the pipe is at its end (or broken).
bool Drain(Child& c) {
    if (c.out < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(c.out, buffer, sizeof buffer);
        if (n > 0) {
            c.output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        close(c.out);
        c.out = -1;
        return false;
    }
}

bool Reap(Child& c, int options) {
    if (c.exited) return true;
    for (;;) {
        const pid_t r = waitpid(c.pid, &c.status, options);
        if (r == c.pid) break;
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return false;
        // Not our child any more (someone reaped it): no status to read.
        c.status = -1;
        break;
    }
    c.exited = true;
    return true;
}

std::string WithoutFinalLineFeed(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

WindowDialogAnswer AnswerOf(const Child& c) {
    WindowDialogAnswer a;
    a.ok = c.status != -1 && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
    if (!a.ok) return a;
    switch (c.kind) {
        case WINDOW_DIALOG_INPUT:
            a.text = WithoutFinalLineFeed(c.output);
            break;
        case WINDOW_DIALOG_LOGIN: {
            // Each field followed by the separator, a line feed.
            const size_t user = c.output.find('\n');
            a.text = c.output.substr(0, user);
            if (user != std::string::npos) {
                const size_t pass = c.output.find('\n', user + 1);
                a.password = c.output.substr(user + 1, pass == std::string::npos ? std::string::npos : pass - user - 1);
            }
            break;
        }
        case WINDOW_DIALOG_OPEN_FILE:
        case WINDOW_DIALOG_SAVE_FILE:
            a.text = WithoutFinalLineFeed(c.output);
            a.ok = !a.text.empty();
            break;
        default:
            break;
    }
    return a;
}

void Stop(Child& c) {
    if (!c.exited) {
        kill(c.pid, SIGTERM);
        // A dialog ends at once on SIGTERM; one that does not within a second
        // is killed.
        for (int i = 0; i < 100 && !Reap(c, WNOHANG); ++i) usleep(10000);
        if (!c.exited) {
            kill(c.pid, SIGKILL);
            Reap(c, 0);
        }
    }
    if (c.out >= 0) close(c.out);
    c.out = -1;
}

}  // namespace

std::vector<std::string> Dialogs_Arguments(const WindowDialogRequest& r) {
    std::vector<std::string> a{"yad"};
    std::string title = r.caption;
    if (title.empty() && r.kind == WINDOW_DIALOG_OPEN_FILE) title = "Open";
    if (title.empty() && r.kind == WINDOW_DIALOG_SAVE_FILE) title = "Save As";
    a.push_back("--title=" + title);
    a.push_back("--no-markup");
    a.push_back("--center");
    if (r.width > 0) a.push_back("--width=" + std::to_string(r.width));
    if (r.height > 0) a.push_back("--height=" + std::to_string(r.height));
    switch (r.kind) {
        case WINDOW_DIALOG_QUESTION:
            a.push_back("--text=" + ShownText(r.text));
            a.push_back("--button=Yes:0");
            a.push_back("--button=No:1");
            break;
        case WINDOW_DIALOG_INPUT:
            a.push_back("--entry");
            a.push_back("--text=" + ShownText(r.text));
            a.push_back("--entry-text=" + r.value);
            break;
        case WINDOW_DIALOG_MESSAGE:
            a.push_back("--text=" + ShownText(r.text));
            a.push_back("--button=OK:0");
            break;
        case WINDOW_DIALOG_LOGIN:
            a.push_back("--form");
            a.push_back("--field=Username");
            a.push_back("--field=Password:H");
            a.push_back("--cycle-read");
            a.push_back("--separator=\n");
            break;
        case WINDOW_DIALOG_OPEN_FILE:
        case WINDOW_DIALOG_SAVE_FILE: {
            a.push_back("--file");
            if (r.kind == WINDOW_DIALOG_SAVE_FILE) {
                a.push_back("--save");
                a.push_back("--confirm-overwrite");
            }
            const std::string initial = InitialFile(r);
            if (!initial.empty()) a.push_back("--filename=" + initial);
            for (const WindowDialogFilter& f : r.filters) {
                std::string patterns;
                for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : " ") + p;
                a.push_back("--file-filter=" + f.name + " | " + patterns);
            }
            break;
        }
    }
    return a;
}

int32_t Window_DialogOpen(const WindowDialogRequest& request, WindowDialogDoneFn done, void* user, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return 0;
    };
    if (!HaveDisplay()) return fail("no display to show it on");
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return fail(std::string("no pipe: ") + std::strerror(errno));
    // The login's texts go through a socket, written with MSG_NOSIGNAL: a
    // dialog gone before it reads must not end the game with SIGPIPE.
    int in[2] = {-1, -1};
    const bool login = request.kind == WINDOW_DIALOG_LOGIN;
    if (login ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0
              : (in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
        const std::string reason = std::string("no input: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return fail(reason);
    }
    const int childIn = login ? in[1] : in[0];

    const std::vector<std::string> args = Dialogs_Arguments(request);
    std::vector<char*> argv;
    for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, childIn, 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    // Nothing else of the game's (sockets, files) reaches the dialog.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(childIn);
    if (spawned != 0) {
        close(out[0]);
        if (login) close(in[0]);
        return fail(std::string("cannot start yad: ") + std::strerror(spawned));
    }
    if (login) {
        const std::string lines = OneLine(request.value) + "\n" + OneLine(request.password) + "\n";
        // Two lines of at most a few kilobytes fit the socket's buffer.
        const ssize_t sent = send(in[0], lines.data(), lines.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)sent;  // a dialog that is already gone answers Cancel when reaped
        shutdown(in[0], SHUT_WR);
        close(in[0]);
    }
    SetNonBlocking(out[0]);
    Child c;
    c.id = g_nextId++;
    c.pid = pid;
    c.out = out[0];
    c.kind = request.kind;
    c.done = done;
    c.user = user;
    g_children.push_back(c);
    return c.id;
}

void Dialogs_Poll() {
    for (size_t i = 0; i < g_children.size();) {
        Child& c = g_children[i];
        const bool open = Drain(c);
        if (!Reap(c, WNOHANG)) {
            ++i;
            continue;
        }
        // Ended: what it wrote before it ended is all there is.
        if (open) Drain(c);
        if (c.out >= 0) close(c.out);
        const Child ended = c;
        g_children.erase(g_children.begin() + static_cast<std::ptrdiff_t>(i));
        if (ended.done != nullptr) ended.done(ended.user, AnswerOf(ended));
    }
}

void Window_DialogWait(int32_t ms) {
    std::vector<pollfd> fds;
    for (const Child& c : g_children) {
        if (c.exited) return;
        if (c.out >= 0) fds.push_back({c.out, POLLIN, 0});
    }
    if (g_children.empty()) return;
    // The pipes at their end only wait for the exit: a short nap.
    if (fds.empty()) {
        usleep(static_cast<useconds_t>(std::min<int32_t>(ms, 5)) * 1000);
        return;
    }
    poll(fds.data(), fds.size(), ms);
}

void Window_DialogClose(int32_t id) {
    for (size_t i = 0; i < g_children.size(); ++i) {
        if (g_children[i].id != id) continue;
        Stop(g_children[i]);
        g_children.erase(g_children.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}
