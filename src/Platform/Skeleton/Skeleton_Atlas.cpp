// The kit-wide settings and the atlas: hooks, y-down mode, atlas texts read
// into pages and regions, and hand-made atlases.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Platform/Skeleton/Skeleton.h"
#include "Platform/Skeleton/Skeleton_Internal.h"

namespace qsk {

namespace {

// The default read hook. If the file does not open, contents keeps its old value; once open, it is
// emptied and filled in blocks.
bool ReadWithStdio(const char* path, std::string& contents) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    contents.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) contents.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // partly read file is reported as a failure.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Do-nothing hooks stand in for unset ones, so the code that calls hooks needs no null checks.
void NoTexture(AtlasPage&, const char*) {}
void NoDispose(AtlasPage&) {}

Hooks g_hooks{NoTexture, NoDispose, ReadWithStdio};
bool g_yDown = false;

// The '\r' is dropped at the back so that lines ending in "\r\n" read like those ending in '\n'.
// The result views the same characters and owns nothing.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One integer, optionally signed, that fits 32 bits.
bool ParseInt(std::string_view s, int32_t& out) {
    // On failure out is left untouched. Blanks around the number are accepted, while a lone sign,
    // a second sign or a blank inside is refused.
    s = Trim(s);
    if (s.empty()) return false;
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Checking at each digit keeps value far from overflowing 64 bits. The bound is one above
        // INT32_MAX so that "-2147483648" gets through; the same digits without the minus are
        // refused after the sign is applied.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// "a, b" as two integers.
bool ParsePair(std::string_view s, int32_t& a, int32_t& b) {
    // Splits at the first comma, so "1, 2, 3" fails on its second part "2, 3". When the second
    // number is bad, a has already been written.
    const size_t comma = s.find(',');
    return comma != std::string_view::npos && ParseInt(s.substr(0, comma), a) && ParseInt(s.substr(comma + 1), b);
}

// Reads an atlas text line by line into an atlas. A block's first line names
// its page; "key: value" lines belong to the page until the first line
// without ':', which names a region; the lines with ':' after it are that
// region's.
class AtlasReader {
  public:
    // Keeps a reference to the atlas and a view of dir, so both must outlive the reader.
    AtlasReader(Atlas& atlas, std::string_view dir) : atlas_(atlas), dir_(dir) {}

    bool Read(std::string_view text) {
        size_t at = 0;
        // The <= lets a last line without '\n' through. A text ending in '\n' yields one more,
        // empty line, which just closes the block.
        while (at <= text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            ++line_;
            if (!Line(Trim(text.substr(at, end - at)))) return false;
            at = end + 1;
        }
        // The last region and page are still open if no empty line followed them, so they are
        // closed here before the regions are counted.
        if (!EndBlock()) return false;
        if (atlas_.Regions().empty()) return Fail("the atlas has no region");
        return true;
    }

    const std::string& Error() const { return error_; }

  private:
    bool Fail(const std::string& what) {
        error_ = "Atlas line " + std::to_string(line_) + ": " + what;
        return false;
    }

    bool Line(std::string_view line) {
        if (line.empty()) {  // the end of a block
            if (!EndBlock()) return false;
            // With no page set, the next line that is not empty names a new page. Several empty
            // lines in a row do no harm, as nothing is open any more.
            page_ = nullptr;
            return true;
        }
        const size_t colon = line.find(':');
        if (page_ == nullptr) {
            if (colon != std::string_view::npos) return Fail("a page name cannot hold ':'");
            // The page waits in pending_, outside the atlas, until its settings are read. Its size
            // starts at 0, meaning not yet known.
            pending_ = AtlasPage{std::string(line), 0, 0, -1};
            page_ = &pending_;
            pageOpen_ = true;
            return true;
        }
        if (colon == std::string_view::npos) {
            // A region is checked and placed when the next one starts, since its settings may come
            // in any order. An error in it is thus reported at the line that ended it.
            if (!EndRegion()) return false;
            EndPageSettings();
            region_ = AtlasRegion{};
            region_.name = std::string(line);
            regionOpen_ = true;
            // Only the settings that need a check or a default at the end are tracked; the others
            // keep the defaults of a fresh AtlasRegion.
            hasXy_ = hasSize_ = hasOrig_ = false;
            return true;
        }
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        return regionOpen_ ? RegionSetting(key, value) : PageSetting(key, value);
    }

    bool EndBlock() {
        if (!EndRegion()) return false;
        EndPageSettings();
        return true;
    }

    bool PageSetting(std::string_view key, std::string_view value) {
        if (key != "size") return true;  // format, filter, repeat ...: not needed here
        int32_t w, h;
        // Zero passes here because the texture hook may still supply the size; EndRegion refuses a
        // page that has none by then.
        if (!ParsePair(value, w, h) || w < 0 || h < 0) return Fail("bad page size \"" + std::string(value) + "\"");
        page_->width = w;
        page_->height = h;
        return true;
    }

    bool RegionSetting(std::string_view key, std::string_view value) {
        AtlasRegion& r = region_;
        bool ok = true;
        if (key == "rotate") {
            ok = value == "true" || value == "false";
            r.rotate = value == "true";
        } else if (key == "xy") {
            ok = ParsePair(value, r.x, r.y);
            hasXy_ = true;
        } else if (key == "size") {
            ok = ParsePair(value, r.width, r.height) && r.width >= 0 && r.height >= 0;
            hasSize_ = true;
        } else if (key == "orig") {
            ok = ParsePair(value, r.originalWidth, r.originalHeight) && r.originalWidth >= 0 && r.originalHeight >= 0;
            hasOrig_ = true;
        } else if (key == "offset") {
            ok = ParsePair(value, r.offsetX, r.offsetY);
        } else if (key == "index") {
            ok = ParseInt(value, r.index);
        }  // split, pad ...: not needed here
        if (!ok)
            return Fail("bad " + std::string(key) + " \"" + std::string(value) + "\" of region \"" + r.name + "\"");
        return true;
    }

    // A page's settings are complete at its first region or at the end of its
    // block: it joins the atlas, whose pages are exactly those the texture
    // hook was called for, and the hook may now set its size.
    void EndPageSettings() {
        // Runs once per page: later regions and the end of the block find pageOpen_ false and
        // return.
        if (!pageOpen_) return;
        pageOpen_ = false;
        // From here page_ points at the atlas's own page instead of pending_, so a size set by the
        // hook is the one EndRegion reads.
        page_ = &atlas_.AddPage(std::move(pending_.name), pending_.width, pending_.height, -1);
        page_->hookTexture = true;
        const std::string path = JoinPath(dir_, page_->name);
        // The path is a local string, so the pointer is valid only during the call; a hook that
        // needs it later must copy it.
        GetHooks().createPageTexture(*page_, path.c_str());
    }

    // Places the region read last on its page, with its texture coordinates.
    bool EndRegion() {
        if (!regionOpen_) return true;
        regionOpen_ = false;
        if (!hasXy_ || !hasSize_) return Fail("region \"" + region_.name + "\" lacks xy or size");
        if (page_->width <= 0 || page_->height <= 0) return Fail("page \"" + page_->name + "\" has no size");
        // Without "orig" the original size is taken to be the packed size.
        if (!hasOrig_) {
            region_.originalWidth = region_.width;
            region_.originalHeight = region_.height;
        }
        AtlasRegion& r = atlas_.AddRegion(*page_, std::move(region_));
        const float w = static_cast<float>(page_->width), h = static_cast<float>(page_->height);
        // A rotated region lies on its side, so width and height swap on the page. At x 64, y 0 on
        // a 256 by 128 page, a rotated 40 by 20 region spans 20 across and 40 down: u2 is 84 / 256
        // and v2 is 40 / 128. The 64-bit type keeps x + across from overflowing.
        const int64_t across = r.rotate ? r.height : r.width;
        const int64_t down = r.rotate ? r.width : r.height;
        r.u = static_cast<float>(r.x) / w;
        r.v = static_cast<float>(r.y) / h;
        r.u2 = static_cast<float>(r.x + across) / w;
        r.v2 = static_cast<float>(r.y + down) / h;
        return true;
    }

    Atlas& atlas_;
    std::string_view dir_;
    std::string error_;
    int32_t line_ = 0;
    AtlasPage* page_ = nullptr;  // the block's page: pending_ while its settings are read
    AtlasPage pending_;
    bool pageOpen_ = false;
    AtlasRegion region_;  // the region being read
    bool regionOpen_ = false, hasXy_ = false, hasSize_ = false, hasOrig_ = false;
};

}  // namespace

// A null member restores that hook's default, so SetHooks with an empty Hooks resets all three and
// g_hooks never holds a null pointer.
void SetHooks(const Hooks& hooks) {
    g_hooks.createPageTexture = hooks.createPageTexture != nullptr ? hooks.createPageTexture : NoTexture;
    g_hooks.disposePageTexture = hooks.disposePageTexture != nullptr ? hooks.disposePageTexture : NoDispose;
    g_hooks.readFile = hooks.readFile != nullptr ? hooks.readFile : ReadWithStdio;
}
const Hooks& GetHooks() { return g_hooks; }

void SetYDown(bool yDown) { g_yDown = yDown; }
bool YDown() { return g_yDown; }

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string path(dir);
    // Either kind of slash at the end of dir counts as a separator, so what DirectoryOf returns
    // can be passed in as it is.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error) {
    if (GetHooks().readFile(path.c_str(), contents)) return true;
    error = "Cannot read \"" + path + "\"";
    return false;
}

std::unique_ptr<Atlas> Atlas::Parse(std::string_view text, std::string_view dir, std::string& error) {
    auto atlas = std::make_unique<Atlas>();
    AtlasReader reader(*atlas, dir);
    // On failure the half-built atlas is destroyed on return, and its destructor hands the pages
    // already given to the texture hook to the dispose hook.
    if (!reader.Read(text)) {
        error = reader.Error();
        return nullptr;
    }
    error.clear();
    return atlas;
}

std::unique_ptr<Atlas> Atlas::ReadFile(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, text, error)) return nullptr;
    return Parse(text, DirectoryOf(path), error);
}

Atlas::~Atlas() {
    for (auto& page : pages_)
        if (page->hookTexture) GetHooks().disposePageTexture(*page);
}

AtlasPage& Atlas::AddPage(std::string name, int32_t width, int32_t height, int32_t texture) {
    auto page = std::make_unique<AtlasPage>();
    page->name = std::move(name);
    page->width = width;
    page->height = height;
    page->texture = texture;
    pages_.push_back(std::move(page));
    // Pages are allocated one by one, so this reference stays valid as more are added. The
    // regions' page pointers and the reader's page_ depend on that.
    return *pages_.back();
}

AtlasRegion& Atlas::AddRegion(AtlasPage& page, AtlasRegion region) {
    // The region keeps a plain pointer to its page, so the page must live as long as the region
    // does.
    region.page = &page;
    regions_.push_back(std::make_unique<AtlasRegion>(std::move(region)));
    return *regions_.back();
}

// A linear search in the order of adding: the first region of a name wins, and an unknown name
// gives null.
const AtlasRegion* Atlas::FindRegion(std::string_view name) const {
    for (const auto& r : regions_)
        if (r->name == name) return r.get();
    return nullptr;
}

}  // namespace qsk
