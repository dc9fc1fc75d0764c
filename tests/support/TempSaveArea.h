// A save area of a test's own: a fresh folder under /tmp becomes
// XDG_DATA_HOME while the object lives (the engine's save area is then
// <root>/<game name>/); the old value comes back and the folder is removed
// when it goes.
#pragma once

#include <stdlib.h>

#include <string>

namespace support {

class TempSaveArea {
  public:
    TempSaveArea() {
        char dir[] = "/tmp/quill_save_XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        root_ = dir;
        const char* old = getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        old_ = hadOld_ ? old : "";
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~TempSaveArea() {
        if (root_.empty()) return;
        if (hadOld_) {
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        const int rc = std::system(("rm -rf '" + root_ + "'").c_str());
        (void)rc;
    }
    TempSaveArea(const TempSaveArea&) = delete;
    TempSaveArea& operator=(const TempSaveArea&) = delete;

    // "" when no folder could be made.
    const std::string& root() const { return root_; }

  private:
    std::string root_, old_;
    bool hadOld_ = false;
};

}  // namespace support
