/*
 * Turns a filter string, a suggested name, a folder and a title into a modal dialog request and
 * hands back the chosen path as C text. Open and save both go through one routine, and only save
 * may add an extension taken from the filter. The returned pointer refers to a single shared
 * string, so a caller must copy the path before the next successful dialog replaces it. A
 * cancelled or empty answer gives null and leaves that string as it was.
 */
#include "Files/Debug/FileDialog.h"

#include <cstring>

#include "Files/Debug/InputQuery.h"

namespace {

constexpr size_t kFileNameBytes = 259;

std::string g_chosen;  // the last chosen path

// Empty parts are kept, so "a||b" gives three parts and the name and pattern pairs stay aligned.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

const char* Run(WindowDialogKind kind, const char* filter, const char* fileName, const char* folder,
                const char* title) {
    WindowDialogRequest r;
    r.kind = kind;
    r.caption = title != nullptr ? title : "";
    r.value = Dialog_CutText(fileName, kFileNameBytes);
    r.folder = folder != nullptr ? folder : "";
    r.filters = FileDialog_Filters(filter);
    const WindowDialogAnswer a = Dialog_RunModal(r);
    if (!a.ok || a.text.empty()) return nullptr;
    g_chosen = a.text;
    if (kind == WINDOW_DIALOG_SAVE_FILE) {
        const std::string extension = FileDialog_DefaultExtension(filter);
        // Only the part after the last slash is searched for a dot, so "/my.dir/save" with the
        // extension "txt" still becomes "/my.dir/save.txt".
        const size_t slash = g_chosen.rfind('/');
        const std::string name = slash == std::string::npos ? g_chosen : g_chosen.substr(slash + 1);
        if (!extension.empty() && name.find('.') == std::string::npos) g_chosen += "." + extension;
    }
    return g_chosen.c_str();
}

}  // namespace

std::vector<WindowDialogFilter> FileDialog_Filters(const char* filter) {
    std::vector<WindowDialogFilter> out;
    if (filter == nullptr) return out;
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts are taken in pairs of name and patterns, and a last name without patterns is dropped:
    // "Text|*.txt; *.md|All" gives one filter with two patterns.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        WindowDialogFilter f;
        f.name = parts[i];
        for (const std::string& p : Split(parts[i + 1], ';')) {
            const std::string pattern = Trimmed(p);
            if (!pattern.empty()) f.patterns.push_back(pattern);
        }
        out.push_back(f);
    }
    return out;
}

// Takes what follows the first dot after the first bar, up to the next separator:
// "Text|*.txt;*.md" gives "txt".
std::string FileDialog_DefaultExtension(const char* filter) {
    if (filter == nullptr) return std::string();
    const char* bar = std::strchr(filter, '|');
    if (bar == nullptr) return std::string();
    const char* dot = std::strchr(bar + 1, '.');
    if (dot == nullptr) return std::string();
    const std::string extension(dot + 1, std::strcspn(dot + 1, "|;"));
    // A wildcard is no usable extension, so "All|*.*" gives an empty string and the saved name
    // stays as typed.
    if (extension.find_first_of("*?") != std::string::npos) return std::string();
    return extension;
}

const char* FileDialog_Open(const char* filter, const char* fileName, const char* folder, const char* title) {
    return Run(WINDOW_DIALOG_OPEN_FILE, filter, fileName, folder, title);
}

const char* FileDialog_Save(const char* filter, const char* fileName, const char* folder, const char* title) {
    return Run(WINDOW_DIALOG_SAVE_FILE, filter, fileName, folder, title);
}
