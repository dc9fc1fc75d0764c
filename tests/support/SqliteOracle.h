// Python's sqlite3 as the oracle of an SQLite database: queries run by a
// python3 process of their own, their rows printed one a line with the
// columns joined by '|' as Python's str() writes them. One process serves a
// whole list of queries (starting Python is most of the cost); each query's
// changes are committed. And a python3 process holding the database's
// exclusive lock.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace support {

// The text as one word of a shell command.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The rows of each query, in order; an error ends the list with its text.
inline std::vector<std::string> SqlAll(const std::string& db, const std::vector<std::string>& queries) {
    const char* script =
        "import sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "for q in sys.argv[2:]:\n"
        "    try:\n"
        "        for r in c.execute(q): print('|'.join(str(v) for v in r))\n"
        "        c.commit()\n"
        "    except Exception as e:\n"
        "        print(type(e).__name__ + ': ' + str(e))\n"
        "    print('\\x1e')\n";
    std::string command = "python3 -c " + ShellQuote(script) + " " + ShellQuote(db);
    for (const std::string& q : queries) command += " " + ShellQuote(q);
    const std::string out = CaptureOutput(command + " 2>&1");
    std::vector<std::string> results;
    size_t from = 0;
    for (size_t at = out.find("\x1e\n"); at != std::string::npos; at = out.find("\x1e\n", from)) {
        results.push_back(out.substr(from, at - from));
        from = at + 2;
    }
    if (from < out.size()) results.push_back(out.substr(from));
    results.resize(queries.size());
    return results;
}

inline std::string Sql(const std::string& db, const std::string& query) { return SqlAll(db, {query})[0]; }

}  // namespace support

namespace support {

// Another process holding the database: a python3 process that takes the
// exclusive lock (BEGIN EXCLUSIVE) and keeps it until Release, or until the
// object goes. Marker files in folder tell the two processes apart.
class SqliteExclusiveLock {
  public:
    SqliteExclusiveLock(const std::string& db, const std::string& folder)
        : held_(folder + "/lock-held"), release_(folder + "/lock-release") {
        const char* script =
            "import os, sqlite3, sys, time\n"
            "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
            "c.execute('BEGIN EXCLUSIVE')\n"
            "open(sys.argv[2], 'w').close()\n"
            "while not os.path.exists(sys.argv[3]): time.sleep(0.01)\n"
            "c.execute('ROLLBACK')\n";
        process_ = popen(("python3 -c " + ShellQuote(script) + " " + ShellQuote(db) + " " + ShellQuote(held_) + " " +
                          ShellQuote(release_))
                             .c_str(),
                         "r");
        // Up to a minute for Python to start on a loaded machine.
        for (int i = 0; process_ != nullptr && i < 6000 && access(held_.c_str(), F_OK) != 0; ++i) usleep(10000);
    }
    ~SqliteExclusiveLock() { Release(); }
    SqliteExclusiveLock(const SqliteExclusiveLock&) = delete;
    SqliteExclusiveLock& operator=(const SqliteExclusiveLock&) = delete;

    bool Held() const { return process_ != nullptr && access(held_.c_str(), F_OK) == 0; }
    // Lets go of the lock; true when the process ended cleanly.
    bool Release() {
        if (process_ == nullptr) return false;
        FILE* f = std::fopen(release_.c_str(), "w");
        if (f != nullptr) std::fclose(f);
        const bool clean = pclose(process_) == 0;
        process_ = nullptr;
        return clean;
    }

  private:
    std::string held_, release_;
    FILE* process_ = nullptr;
};

}  // namespace support
