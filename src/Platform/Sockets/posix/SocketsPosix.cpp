// The POSIX side of the Sockets layer; see SocketsPosix.h and Sockets.h.
#include "Platform/Sockets/posix/SocketsPosix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace posix_net {

namespace {

// Fail and FailWith write this, and the test back end writes it through SetLastError, so injected
// failures are read back in the same way as real ones. Success leaves it unchanged, so it says
// nothing about a call that did not fail.
thread_local int32_t t_lastError = 0;

// A failed call: the Winsock number of errno becomes the last error.
int32_t Fail() {
    // errno must be read before another library call changes it, so callers return Fail() directly
    // after the system call that failed.
    t_lastError = WsaOfErrno(errno);
    return SOCKET_ERROR;
}
// For failures whose Winsock number is already known, such as a null pointer found before any
// system call; errno plays no part.
int32_t FailWith(int32_t wsa) {
    t_lastError = wsa;
    return SOCKET_ERROR;
}

// Port and address are copied without htons or htonl, so NetSockAddrIn must already hold both in
// network byte order. The caller's family field is not looked at: the result is AF_INET whatever
// it says.
sockaddr_in ToPosix(const NetSockAddrIn& a) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = a.port;
    out.sin_addr.s_addr = a.address;
    return out;
}
// The address is optional for Accept and RecvFrom: if either pointer is null nothing is written
// and the call still succeeds. The incoming *length is not read, so out must have room for a whole
// NetSockAddrIn.
void FromPosix(const sockaddr_in& a, NetSockAddrIn* out, int32_t* length) {
    if (out == nullptr || length == nullptr) return;
    NetSockAddrIn r;
    r.family = NET_AF_INET;
    r.port = a.sin_port;
    r.address = a.sin_addr.s_addr;
    std::memcpy(out, &r, sizeof r);
    *length = static_cast<int32_t>(sizeof r);
}

// Peek is the one flag accepted. Any other bit is refused before the socket is touched, so a
// refused receive takes no data off it. The platform's flags come back through out, because the
// return value only tells success from failure.
int32_t RecvFlags(int32_t flags, int* out) {
    if ((flags & ~NET_MSG_PEEK) != 0) return FailWith(WSAEOPNOTSUPP);
    *out = (flags & NET_MSG_PEEK) != 0 ? MSG_PEEK : 0;
    return 0;
}

// Winsock gives socket time-outs in milliseconds, POSIX as a timeval. 2500 ms becomes 2 s and
// 500000 us; taking the remainder first keeps tv_usec below one million. Zero stays zero, which
// means no time-out in both.
timeval TimevalOfMilliseconds(uint32_t ms) {
    timeval t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return t;
}

// The monotonic clock is used so that setting the system time during a Select can neither stretch
// nor cut its wait.
int64_t NowMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Asks the system, as the type of a socket is not recorded here. A bad descriptor gives false,
// which leaves the caller's next system call to report the error.
bool IsStream(int fd) {
    int type = 0;
    socklen_t n = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &n) == 0 && type == SOCK_STREAM;
}

}  // namespace

int32_t WsaOfErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        // A handle that is not open is "not a socket" to Winsock.
        case EBADF:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        // EWOULDBLOCK has the same value as EAGAIN on Linux, so this case covers both, and a
        // second label for it would not compile.
        case EAGAIN:
            return WSAEWOULDBLOCK;
        // A connect that has just been started does not get this number: Connect turns EINPROGRESS
        // into WSAEWOULDBLOCK before coming here.
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ECONNABORTED:
            return WSAECONNABORTED;
        // A send to a peer that has gone: Winsock reports the reset.
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            return WSASYSCALLFAILURE;
    }
}

// getaddrinfo returns numbers of its own instead of setting errno, which is why it needs a second
// table.
int32_t WsaOfAddrInfoError(int error) {
    switch (error) {
        case 0:
            return 0;
        case EAI_NONAME:
            return WSAHOST_NOT_FOUND;
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_FAIL:
            return WSANO_RECOVERY;
#ifdef EAI_NODATA
        // Not every system defines this number or EAI_ADDRFAMILY, hence the #ifdef around each.
        case EAI_NODATA:
            return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
            return WSANO_DATA;
#endif
        case EAI_FAMILY:
            return WSAEAFNOSUPPORT;
        case EAI_MEMORY:
            return WSA_NOT_ENOUGH_MEMORY;
        case EAI_SERVICE:
            return WSATYPE_NOT_FOUND;
        case EAI_SOCKTYPE:
            return WSAESOCKTNOSUPPORT;
        case EAI_BADFLAGS:
            return WSAEINVAL;
        // Here the real cause is in errno, so the translation must run before another library call
        // changes it.
        case EAI_SYSTEM:
            return WsaOfErrno(errno);
        default:
            return WSANO_RECOVERY;
    }
}

void SetLastError(int32_t error) { t_lastError = error; }
int32_t LastError() { return t_lastError; }

// Family, type and protocol are each checked alone. A pair that does not fit, such as a stream
// socket with UDP, gets past these checks and is left for socket() to refuse. Protocol 0 lets the
// system choose the usual one for the type.
NetSocket Socket(int32_t family, int32_t type, int32_t protocol) {
    if (family != NET_AF_INET) return FailWith(WSAEAFNOSUPPORT);
    int posixType = 0;
    if (type == NET_SOCK_STREAM) {
        posixType = SOCK_STREAM;
    } else if (type == NET_SOCK_DGRAM) {
        posixType = SOCK_DGRAM;
    } else {
        return FailWith(WSAESOCKTNOSUPPORT);
    }
    int posixProtocol = 0;
    if (protocol == NET_IPPROTO_TCP) {
        posixProtocol = IPPROTO_TCP;
    } else if (protocol == NET_IPPROTO_UDP) {
        posixProtocol = IPPROTO_UDP;
    } else if (protocol != 0) {
        return FailWith(WSAEPROTONOSUPPORT);
    }
    // SOCK_CLOEXEC is part of the creation itself. Setting it afterwards with fcntl would leave a
    // moment in which another thread could fork and exec and pass the descriptor on to the new
    // program.
    const int fd = socket(AF_INET, posixType | SOCK_CLOEXEC, posixProtocol);
    // The descriptor itself becomes the handle. 0 is a valid descriptor, so only a negative number
    // is a failure.
    return fd < 0 ? Fail() : fd;
}

// The supported options fall into three shapes: milliseconds for the time-outs, NetLinger for
// linger, and a 32-bit switch for broadcast and TCP_NODELAY. Each branch checks length against its
// own shape and ignores bytes beyond it. The branches leave the system's result in r for the
// shared test at the end; an option outside them fails without a system call.
int32_t SetSockOpt(NetSocket s, int32_t level, int32_t name, const void* value, int32_t length) {
    if (value == nullptr) return FailWith(WSAEFAULT);
    int r = -1;
    if (level == NET_SOL_SOCKET && (name == NET_SO_RCVTIMEO || name == NET_SO_SNDTIMEO)) {
        if (length < 4) return FailWith(WSAEFAULT);
        uint32_t ms = 0;
        std::memcpy(&ms, value, 4);
        const timeval t = TimevalOfMilliseconds(ms);
        r = setsockopt(s, SOL_SOCKET, name == NET_SO_RCVTIMEO ? SO_RCVTIMEO : SO_SNDTIMEO, &t, sizeof t);
    } else if (level == NET_SOL_SOCKET && name == NET_SO_LINGER) {
        if (length < static_cast<int32_t>(sizeof(NetLinger))) return FailWith(WSAEFAULT);
        NetLinger l;
        std::memcpy(&l, value, sizeof l);
        // Field by field, because the platform's linger has its own layout; the initialiser relies
        // on l_onoff coming before l_linger.
        const linger posix{l.onoff != 0 ? 1 : 0, l.seconds};
        r = setsockopt(s, SOL_SOCKET, SO_LINGER, &posix, sizeof posix);
    } else if ((level == NET_SOL_SOCKET && name == NET_SO_BROADCAST) ||
               (level == NET_IPPROTO_TCP && name == NET_TCP_NODELAY)) {
        if (length < 4) return FailWith(WSAEFAULT);
        int32_t v = 0;
        std::memcpy(&v, value, 4);
        const int on = v != 0 ? 1 : 0;
        // The level alone tells the two options apart, since the condition above admits just one
        // name for each level.
        r = level == NET_SOL_SOCKET ? setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on)
                                    : setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    } else {
        return FailWith(WSAENOPROTOOPT);
    }
    return r < 0 ? Fail() : 0;
}

// The options answered here all fit one 32-bit number, so 4 bytes are required and 4 are reported.
// value and *length are written only after the query has succeeded, so a failure leaves both as
// they were.
int32_t GetSockOpt(NetSocket s, int32_t level, int32_t name, void* value, int32_t* length) {
    if (value == nullptr || length == nullptr || *length < 4) return FailWith(WSAEFAULT);
    int32_t out = 0;
    if (level == NET_SOL_SOCKET && name == NET_SO_ERROR) {
        int error = 0;
        socklen_t n = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &n) < 0) return Fail();
        // SO_ERROR yields an errno value, so it needs the same translation as errno. Reading it
        // also clears the pending error in the socket, so a second query normally gives 0.
        out = WsaOfErrno(error);
    } else if (level == NET_SOL_SOCKET && (name == NET_SO_RCVTIMEO || name == NET_SO_SNDTIMEO)) {
        timeval t{};
        socklen_t n = sizeof t;
        if (getsockopt(s, SOL_SOCKET, name == NET_SO_RCVTIMEO ? SO_RCVTIMEO : SO_SNDTIMEO, &t, &n) < 0) return Fail();
        // The reverse of TimevalOfMilliseconds: 2 s and 500000 us give 2500. The system may round
        // the time it stores, so the answer can differ slightly from the value that was set.
        out = static_cast<int32_t>(t.tv_sec * 1000 + t.tv_usec / 1000);
    } else if ((level == NET_SOL_SOCKET && name == NET_SO_BROADCAST) ||
               (level == NET_IPPROTO_TCP && name == NET_TCP_NODELAY)) {
        int on = 0;
        socklen_t n = sizeof on;
        const int r = level == NET_SOL_SOCKET ? getsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, &n)
                                              : getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, &n);
        if (r < 0) return Fail();
        out = on != 0 ? 1 : 0;
    } else {
        return FailWith(WSAENOPROTOOPT);
    }
    std::memcpy(value, &out, 4);
    *length = 4;
    return 0;
}

// argument is read for NET_FIONBIO and written for NET_FIONREAD, so the null check serves both.
int32_t IoctlSocket(NetSocket s, int32_t command, uint32_t* argument) {
    if (argument == nullptr) return FailWith(WSAEFAULT);
    if (command == NET_FIONBIO) {
        // F_SETFL replaces the whole set of status flags, so the current ones are read first and
        // only O_NONBLOCK is changed in them.
        const int flags = fcntl(s, F_GETFL);
        if (flags < 0) return Fail();
        const int wanted = *argument != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return fcntl(s, F_SETFL, wanted) < 0 ? Fail() : 0;
    }
    if (command == NET_FIONREAD) {
        int n = 0;
        if (ioctl(s, FIONREAD, &n) < 0) return Fail();
        *argument = n > 0 ? static_cast<uint32_t>(n) : 0;
        return 0;
    }
    return FailWith(WSAEINVAL);
}

int32_t Bind(NetSocket s, const NetSockAddrIn* address) {
    if (address == nullptr) return FailWith(WSAEFAULT);
    // Winsock lets a listening port be bound again while closed connections
    // on it wait out TIME_WAIT; Linux does so with SO_REUSEADDR, which (unlike
    // Winsock's option of that name) never lets two sockets listen on one
    // port.
    if (IsStream(s)) {
        // Datagram sockets are left out because on Linux this option would let two of them bind
        // the same port. The result is not checked: without the option the bind can still go
        // ahead, and its own result is the one reported.
        const int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    const sockaddr_in a = ToPosix(*address);
    return bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0 ? Fail() : 0;
}

int32_t Listen(NetSocket s, int32_t backlog) { return listen(s, backlog) < 0 ? Fail() : 0; }

NetSocket Accept(NetSocket s, NetSockAddrIn* address, int32_t* length) {
    // On Linux an accepted socket does not take over the listener's non-blocking mode, while
    // Winsock's does. The listener's flags are therefore read first and the mode is handed to
    // accept4.
    const int flags = fcntl(s, F_GETFL);
    if (flags < 0) return Fail();
    sockaddr_in peer{};
    socklen_t n = sizeof peer;
    const int fd = accept4(s, reinterpret_cast<sockaddr*>(&peer), &n,
                           SOCK_CLOEXEC | ((flags & O_NONBLOCK) != 0 ? SOCK_NONBLOCK : 0));
    if (fd < 0) return Fail();
    FromPosix(peer, address, length);
    return fd;
}

// On a non-blocking socket the usual course is WSAEWOULDBLOCK here, then a Select for writing,
// then NET_SO_ERROR through GetSockOpt to learn whether the connection was made.
int32_t Connect(NetSocket s, const NetSockAddrIn* address) {
    if (address == nullptr) return FailWith(WSAEFAULT);
    const sockaddr_in a = ToPosix(*address);
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
    // A non-blocking connect under way is Winsock's "would block".
    return errno == EINPROGRESS ? FailWith(WSAEWOULDBLOCK) : Fail();
}

int32_t Send(NetSocket s, const void* data, int32_t length, int32_t flags) {
    if (flags != 0) return FailWith(WSAEOPNOTSUPP);
    // Checked before the cast, which would turn -1 into an enormous size_t.
    if (length < 0) return FailWith(WSAEINVAL);
    // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE, which ends the
    // process by default. With it the send fails with EPIPE, which WsaOfErrno reports as
    // WSAECONNRESET. Fewer bytes than asked may be taken, and the caller has to send the rest.
    const ssize_t n = send(s, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return n < 0 ? Fail() : static_cast<int32_t>(n);
}

int32_t Recv(NetSocket s, void* data, int32_t length, int32_t flags) {
    int posixFlags = 0;
    // RecvFlags has already set the last error, so a plain SOCKET_ERROR is enough.
    if (RecvFlags(flags, &posixFlags) != 0) return SOCKET_ERROR;
    if (length < 0) return FailWith(WSAEINVAL);
    const ssize_t n = recv(s, data, static_cast<size_t>(length), posixFlags);
    // On a stream, 0 for a non-zero length means that the other end has finished sending; it is
    // not an error.
    return n < 0 ? Fail() : static_cast<int32_t>(n);
}

int32_t SendTo(NetSocket s, const void* data, int32_t length, int32_t flags, const NetSockAddrIn* to) {
    if (flags != 0) return FailWith(WSAEOPNOTSUPP);
    // The destination is required even on a connected socket, because it is converted before the
    // send.
    if (to == nullptr) return FailWith(WSAEFAULT);
    if (length < 0) return FailWith(WSAEINVAL);
    const sockaddr_in a = ToPosix(*to);
    const ssize_t n =
        sendto(s, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n < 0 ? Fail() : static_cast<int32_t>(n);
}

int32_t RecvFrom(NetSocket s, void* data, int32_t length, int32_t flags, NetSockAddrIn* from, int32_t* fromLength) {
    int posixFlags = 0;
    if (RecvFlags(flags, &posixFlags) != 0) return SOCKET_ERROR;
    if (length < 0) return FailWith(WSAEINVAL);
    // Zeroed because the system may leave the address unfilled on a connected stream; the caller
    // then gets a zero address and port and not leftover stack bytes.
    sockaddr_in peer{};
    socklen_t n = sizeof peer;
    const ssize_t got =
        recvfrom(s, data, static_cast<size_t>(length), posixFlags, reinterpret_cast<sockaddr*>(&peer), &n);
    if (got < 0) return Fail();
    FromPosix(peer, from, fromLength);
    return static_cast<int32_t>(got);
}

int32_t GetPeerName(NetSocket s, NetSockAddrIn* address, int32_t* length) {
    // Here the address is the whole result, so null pointers are an error, unlike in Accept and
    // RecvFrom.
    if (address == nullptr || length == nullptr) return FailWith(WSAEFAULT);
    sockaddr_in peer{};
    socklen_t n = sizeof peer;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &n) < 0) return Fail();
    FromPosix(peer, address, length);
    return 0;
}

int32_t Shutdown(NetSocket s, int32_t how) {
    // A value other than receive or send shuts both directions. The descriptor stays open until
    // CloseSocket.
    const int posixHow = how == NET_SD_RECEIVE ? SHUT_RD : how == NET_SD_SEND ? SHUT_WR : SHUT_RDWR;
    return shutdown(s, posixHow) < 0 ? Fail() : 0;
}

int32_t CloseSocket(NetSocket s) { return close(s) < 0 ? Fail() : 0; }

// Goes over the sets twice in the same order. The first pass makes an entry for each handle and a
// pollfd for each one that extra does not claim; ppoll then waits; the second pass reads the
// answers and shrinks each set to its ready handles. The result is the sum of the new counts, so a
// handle ready in two sets counts twice, and 0 means that time ran out. Null sets are skipped.
int32_t Select(NetFdSet* read, NetFdSet* write, NetFdSet* except, const NetTimeval* timeout, ReadyFn extra) {
    NetFdSet* sets[3] = {read, write, except};
    static constexpr short kWant[3] = {POLLIN, POLLOUT, POLLPRI};
    // One entry per handle of each set (poll takes a descriptor more than
    // once), in the sets' order; claimed handles keep their readiness beside.
    struct Entry {
        bool claimed, ready;
    };
    // Kept per thread so that repeated calls reuse the memory. extra must not call Select itself,
    // as that would clear these lists in the middle of the loop.
    thread_local std::vector<Entry> entries;
    thread_local std::vector<pollfd> fds;
    entries.clear();
    fds.clear();
    bool claimedReady = false;
    for (int k = 0; k < 3; ++k) {
        if (sets[k] == nullptr) continue;
        if (sets[k]->count > static_cast<uint32_t>(NET_FD_SETSIZE)) return FailWith(WSAEINVAL);
        for (uint32_t i = 0; i < sets[k]->count; ++i) {
            const NetSocket h = sets[k]->handles[i];
            bool canRead = false, canWrite = false;
            if (extra != nullptr && extra(h, &canRead, &canWrite)) {
                // k is the set: 0 read, 1 write, 2 except. A claimed handle is never reported as
                // an exception.
                const bool ready = k == 0 ? canRead : k == 1 ? canWrite : false;
                entries.push_back(Entry{true, ready});
                claimedReady = claimedReady || ready;
            } else {
                entries.push_back(Entry{false, false});
                fds.push_back(pollfd{h, kWant[k], 0});
            }
        }
    }
    // -1 stands for no limit, which is what a null time-out asks for. Otherwise the time is in
    // microseconds: 1 s and 500000 us give 1500000.
    int64_t wait = -1;
    if (timeout != nullptr) wait = static_cast<int64_t>(timeout->sec) * 1000000 + timeout->usec;
    if (wait < -1) wait = 0;
    // With a claimed handle ready, ppoll only takes a look, so real descriptors that are ready at
    // this moment are still reported along with it.
    if (claimedReady) wait = 0;
    // Fixed once before the loop, so that a wait interrupted by signals does not start over at
    // full length.
    const int64_t deadline = wait >= 0 ? NowMicroseconds() + wait : 0;
    for (;;) {
        timespec ts{};
        timespec* tsp = nullptr;
        if (wait >= 0) {
            // Worked out again on each turn: if 500000 us were asked for and a signal arrives
            // after 200000, the next ppoll gets about 300000. Once the deadline has passed it gets
            // zero and returns at once.
            const int64_t left = deadline - NowMicroseconds();
            ts.tv_sec = left > 0 ? left / 1000000 : 0;
            ts.tv_nsec = left > 0 ? (left % 1000000) * 1000 : 0;
            tsp = &ts;
        }
        const int r = ppoll(fds.empty() ? nullptr : fds.data(), fds.size(), tsp, nullptr);
        if (r >= 0) break;
        if (errno != EINTR) return Fail();
    }
    // Two indexes are needed because fds lacks the claimed handles. With a claimed handle followed
    // by a polled one, the second is entry 1 but pollfd 0. Both passes must visit the handles in
    // the same order for the answers to match.
    size_t next = 0, at = 0;
    int32_t ready = 0;
    for (int k = 0; k < 3; ++k) {
        if (sets[k] == nullptr) continue;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < sets[k]->count; ++i) {
            const Entry& e = entries[at++];
            bool yes = e.ready;
            if (!e.claimed) {
                const short got = fds[next++].revents;
                // poll marks a descriptor that is not open in revents and still succeeds, whereas
                // select fails as a whole, so the failure is made here.
                if ((got & POLLNVAL) != 0) return FailWith(WSAENOTSOCK);
                // A failed or ended connection shows as readable and
                // writable, as POSIX select shows it; a failed one is an
                // exception too.
                if (k == 2) {
                    yes = (got & (POLLPRI | POLLERR)) != 0;
                } else {
                    yes = (got & (kWant[k] | POLLERR | POLLHUP)) != 0;
                }
            }
            // Compacts in place; kept never runs ahead of i, so no handle is overwritten before it
            // is read. {5, 7, 9} with 5 and 9 ready becomes {5, 9}.
            if (yes) sets[k]->handles[kept++] = sets[k]->handles[i];
        }
        // Set only after the loop, because count is the loop's own bound.
        sets[k]->count = kept;
        ready += static_cast<int32_t>(kept);
    }
    return ready;
}

uint32_t InetAddr(const char* text) { return text != nullptr ? inet_addr(text) : NET_INADDR_NONE; }

// The bytes are taken in memory order, which for a network-order address is the order of the
// dotted form on any host. The 16 characters hold the longest text, 15 plus the terminator. The
// next call on the same thread overwrites them, so a caller that keeps the text must copy it.
const char* InetNtoa(uint32_t address) {
    thread_local char text[16];
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

int32_t GetAddrInfo(const char* host, uint32_t* address) {
    if (host == nullptr || address == nullptr) return WSAHOST_NOT_FOUND;
    addrinfo* found = nullptr;
    // No hints are given, so the list may also hold IPv6 results and repeats for each socket type;
    // the loop takes the first IPv4 one.
    const int r = getaddrinfo(host, nullptr, nullptr, &found);
    if (r != 0) return WsaOfAddrInfoError(r);
    // Remains the answer when the host resolves but has no IPv4 address.
    int32_t result = WSANO_DATA;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            *address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            result = 0;
            break;
        }
    }
    freeaddrinfo(found);
    return result;
}

}  // namespace posix_net
