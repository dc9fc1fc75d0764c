// Binary and text file slots, the legacy single file, files and folders, file
// finding, file names, programs, parameters and the environment, and the one
// registration table of the file family (INI in _Ini.cpp; HTTP, JSON and
// ZIP in _Net.cpp and _Json.cpp).
#include "Files/Function/Function_File.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/IO/FOpen/FOpenFile.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"

using filefn::BundlePathOf;
using filefn::OwnedText;
using filefn::ReadPathOf;
using filefn::SavePathOf;
using filefn::SetReal;
using filefn::SetText;

namespace filefn {

// The given size can only shorten the limit, never exceed the local buffer. Callers treat an empty
// string as no usable path.
std::string SavePathOf(const char* name, int size) {
    char path[kPathBytes];
    LoadSave_SavePath(path, size < kPathBytes ? size : kPathBytes, name);
    return path;
}

std::string BundlePathOf(const char* name, int size) {
    char path[kPathBytes];
    LoadSave_BundlePath(path, size < kPathBytes ? size : kPathBytes, name);
    return path;
}

// The save area comes first, so a file the game has written hides the one of the same name that
// came with it. An empty result means that neither place has it.
std::string ReadPathOf(const char* name) {
    if (name == nullptr) return std::string();
    if (LoadSave_SaveFileExists(name)) return SavePathOf(name);
    if (LoadSave_BundleFileExists(name)) return BundlePathOf(name);
    return std::string();
}

OwnedText::~OwnedText() {
    // The destructor frees the block, so an OwnedText must hold MemoryManager text that nobody
    // else frees.
    if (text != nullptr) MEM_FREE(text);
}

}  // namespace filefn

namespace {

// Slot 0 is not handed out to scripts, so valid numbers are 1 to 31 and at most 31 binary and 31
// text files are open at once.
constexpr int kSlots = 32;
constexpr const char* kMaximumExceeded = "Cannot open another file (maximum exceeded).";

// Binary slot. mode: 0 read, 1 write, 2 read-write.
struct BinarySlot {
    // A slot counts as usable only when open is set and file is not null; OpenBinary tests both.
    bool open = false;
    std::string path;
    int32_t mode = 0;
    FOpenFile* file = nullptr;
};

enum TextState : int32_t { TEXT_CLOSED = 0, TEXT_READ = 1, TEXT_WRITE = 2 };

// Text slot; slot 0 is the legacy file and uses legacy instead of file.
struct TextSlot {
    int32_t state = TEXT_CLOSED;
    std::string path;
    FOpenFile* file = nullptr;
    // A plain C stream, closed with fclose, while file goes through FOpen_Close; DropText handles
    // both.
    std::FILE* legacy = nullptr;
};

BinarySlot g_Binary[kSlots];
TextSlot g_Text[kSlots];

// The whole result of a search is gathered at the start, and cursor then walks through names. Only
// one search exists at a time.
struct FindState {
    std::vector<std::string> names;
    size_t cursor = 0;
    bool active = false;
} g_Find;

// Both stay null until File_SetCommandLineTokens is called; until then the program has no
// parameters for scripts.
int (*g_TokenCount)() = nullptr;
const char* (*g_Token)(int) = nullptr;

// ------------------------------------------------------------ table state

void DropBinary(BinarySlot& s, bool writeBack) {
    if (s.file != nullptr) {
        // The flag must be cleared before FOpen_Close, which is the last point where it can
        // matter. Resetting the slot afterwards makes a second drop harmless.
        if (!writeBack) s.file->writeBack = 0;
        FOpen_Close(s.file);
    }
    s = BinarySlot{};
}

void DropText(TextSlot& s, bool writeBack) {
    if (s.file != nullptr) {
        if (!writeBack) s.file->writeBack = 0;
        FOpen_Close(s.file);
    }
    if (s.legacy != nullptr) std::fclose(s.legacy);
    s = TextSlot{};
}

void ResetTables() {
    // Whatever was open is abandoned without write-back, so a restart of the function tables does
    // not store half-made files.
    for (BinarySlot& s : g_Binary) DropBinary(s, false);
    for (TextSlot& s : g_Text) DropText(s, false);
    g_Find = FindState{};
}

// A binary slot open on argument 0, or null after message.
BinarySlot* OpenBinary(const RValue* args, const char* message) {
    const int32_t n = ZZGetInt32(args, 0);
    // The number is checked against the table before it is used as an index. After null the caller
    // returns without touching the file.
    if (n < 1 || n >= kSlots || !g_Binary[n].open || g_Binary[n].file == nullptr) {
        Error_ReportNonFatal(message);
        return nullptr;
    }
    return &g_Binary[n];
}

// The text slot (1..31) of argument 0 in state, or null after message.
TextSlot* TextIn(const RValue* args, int32_t state, const char* message) {
    const int32_t n = ZZGetInt32(args, 0);
    // A slot open for writing is refused for reading and the reverse, because the state must match
    // exactly.
    if (n < 1 || n >= kSlots || g_Text[n].state != state || g_Text[n].file == nullptr) {
        Error_ReportNonFatal(message);
        return nullptr;
    }
    return &g_Text[n];
}

// Finds the lowest free number from 1 up. The slot is not reserved: it stays closed until the
// caller stores its state, so a failed open needs no undo.
int32_t FreeTextSlot() {
    for (int32_t n = 1; n < kSlots; ++n) {
        if (g_Text[n].state == TEXT_CLOSED) {
            DropText(g_Text[n], false);  // nothing is left open in a closed slot
            return n;
        }
    }
    Error_ReportNonFatal(kMaximumExceeded);
    return -1;
}

void FailedToOpen(const std::string& what) {
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", what.c_str());
}

// ----------------------------------------------------------- binary files

const char* const kBinaryModes[] = {"rb", "wb", "rw"};

QUILL_FILE_BUILTIN(F_FileBinOpen) {
    // The failure value is stored first, so each early return below leaves -1.
    SetReal(result, -1);
    const char* name = ZZGetString(args, 0);
    const int32_t mode = ZZGetInt32(args, 1);
    int32_t n = 1;
    while (n < kSlots && g_Binary[n].open) ++n;
    if (n >= kSlots) {
        Error_ReportNonFatal(kMaximumExceeded);
        return;
    }
    BinarySlot& s = g_Binary[n];
    DropBinary(s, true);  // a stale file left in the slot
    std::string path = ReadPathOf(name);
    // A name found in neither place is tried in the save area, where a writing mode can make it.
    if (path.empty()) path = SavePathOf(name);
    // Any mode other than 0 and 1 is treated as read-write, which also keeps the index into
    // kBinaryModes in range.
    const int32_t m = mode == 0 ? 0 : (mode == 1 ? 1 : 2);
    // Reading must not leave new folders behind, so parents are made only for the writing modes.
    if (m != 0 && !path.empty()) File_CreateParentDirectory(path.c_str());
    FOpenFile* f = path.empty() ? nullptr : FOpen_Open(path.c_str(), kBinaryModes[m]);
    if (f == nullptr) {
        g_pDebugConsole->Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return;
    }
    // The slot is filled only after the open succeeded; until then it stays free for the next
    // call.
    s.open = true;
    s.path = path;
    s.mode = m;
    s.file = f;
    SetReal(result, n);
}

QUILL_FILE_BUILTIN(F_FileBinRewrite) {
    BinarySlot* s = OpenBinary(args, "Trying to rewrite unopened file.");
    if (s == nullptr) return;
    FOpen_Close(s->file);
    // The old handle is closed first, then the same path is opened anew and emptied.
    s->file = FOpen_Open(s->path.c_str(), "wb+");
    // Mode 1 makes file_bin_read_byte refuse the slot until the file is closed and opened again.
    s->mode = 1;
    // Without a new handle the slot is cleared, so its number is free again.
    if (s->file == nullptr) *s = BinarySlot{};
}

QUILL_FILE_BUILTIN(F_FileBinClose) {
    if (BinarySlot* s = OpenBinary(args, "Trying to close unopened file.")) DropBinary(*s, true);
}

QUILL_FILE_BUILTIN(F_FileBinSeek) {
    if (BinarySlot* s = OpenBinary(args, "File is not opened.")) FOpen_Seek(s->file, ZZGetInt32(args, 1), 0);
}

QUILL_FILE_BUILTIN(F_FileBinPosition) {
    if (BinarySlot* s = OpenBinary(args, "File is not opened.")) SetReal(result, FOpen_Tell(s->file));
}

QUILL_FILE_BUILTIN(F_FileBinSize) {
    BinarySlot* s = OpenBinary(args, "File is not opened.");
    if (s == nullptr) return;
    // The size is the position at the end of the file. The old position is remembered and put
    // back, so asking for the size does not disturb later reads or writes.
    const int32_t at = FOpen_Tell(s->file);
    const int32_t size = FOpen_Seek(s->file, 0, 2);
    FOpen_Seek(s->file, at, 0);
    SetReal(result, size);
}

QUILL_FILE_BUILTIN(F_FileBinReadByte) {
    BinarySlot* s = OpenBinary(args, "File is not opened.");
    if (s == nullptr) return;
    SetReal(result, 0);
    uint8_t byte = 0;
    // A file in write mode is refused before any read is tried. The result is then the 0 stored
    // above, together with the error message.
    if (s->mode == 1 || FOpen_Read(&byte, 1, 1, s->file) != 1) {
        Error_ReportNonFatal("Error reading byte.");
        return;
    }
    SetReal(result, byte);
}

QUILL_FILE_BUILTIN(F_FileBinWriteByte) {
    BinarySlot* s = OpenBinary(args, "File is not opened.");
    // A file opened for reading ignores the write without a message.
    if (s == nullptr || s->mode == 0) return;
    const double d = std::trunc(ZZGetReal(args, 1));
    // The low byte of the truncated number; out-of-range values wrap as
    // their low bits would.
    const int64_t whole = std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0;
    // 300 becomes 44, -1 becomes 255, and 256.9 is cut to 256 and becomes 0. A NaN or an infinity
    // has already been turned into 0.
    const uint8_t byte = static_cast<uint8_t>(static_cast<uint64_t>(whole) & 0xFF);
    FOpen_Write(&byte, 1, 1, s->file);
}

// ------------------------------------------------------------- text files

QUILL_FILE_BUILTIN(F_FileTextOpenFromString) {
    SetReal(result, -1);
    // Numbers are not converted to text here: anything but a string gives a console message and
    // -1.
    if ((args[0].kind & KIND_MASK) != KIND_STRING) {
        g_pDebugConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t n = FreeTextSlot();
    if (n < 0) return;
    const char* text = args[0].GetString();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // The length is tested before it is narrowed to 32 bits for the buffer. The slot found above
    // stays free.
    if (length > static_cast<size_t>(BUFFER_MAX_SIZE)) return;
    // The zeroed record leaves writeBack at 0, so this file in memory has nothing to store when it
    // is closed.
    auto* file = static_cast<FOpenFile*>(MEM_ALLOC_ZERO(sizeof(FOpenFile)));
    file->buffer = new Buffer_Standard(static_cast<int32_t>(length), buffer_grow, 1);
    if (length > 0) std::memcpy(file->buffer->data, text, length);
    // usedSize marks where the text ends; the terminating zero byte of the string is not part of
    // it.
    file->buffer->usedSize = static_cast<int32_t>(length);
    file->textMode = 1;
    TextSlot& s = g_Text[n];
    s.state = TEXT_READ;
    s.path = "FileFromString";
    s.file = file;
    SetReal(result, n);
}

QUILL_FILE_BUILTIN(F_FileTextOpenRead) {
    SetReal(result, -1);
    const char* name = ZZGetString(args, 0);
    const int32_t n = FreeTextSlot();
    if (n < 0) return;
    const std::string path = ReadPathOf(name);
    // Only an existing file can be read, so an unresolved name ends here and no slot is taken.
    if (path.empty()) {
        FailedToOpen(name != nullptr ? name : "");
        return;
    }
    FOpenFile* f = FOpen_Open(path.c_str(), "rt");
    if (f == nullptr) {
        FailedToOpen(path);
        return;
    }
    g_Text[n] = TextSlot{TEXT_READ, path, f, nullptr};
    SetReal(result, n);
}

// file_text_open_write and file_text_open_append.
void OpenTextForWriting(RValue& result, const RValue* args, bool append) {
    SetReal(result, -1);
    const char* name = ZZGetString(args, 0);
    const int32_t n = FreeTextSlot();
    if (n < 0) return;
    // Writing always goes to the save area, even when the game folder has a file of that name.
    const std::string path = SavePathOf(name);
    if (path.empty()) {
        FailedToOpen(name != nullptr ? name : "");
        return;
    }
    // The folder has to exist before either the copy or the open below can create a file in it.
    File_CreateParentDirectory(path.c_str());
    // Without this step an append to a file that exists only in the game folder would begin with
    // an empty file and hide the original text from later reads.
    if (append && !LoadSave_FileExists(path.c_str())) {
        // The game folder's copy becomes the save area's, to append to.
        int32_t length = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &length);
        if (bytes != nullptr) {
            LoadSave_WriteFile(path.c_str(), bytes, length);
            MEM_FREE(bytes);
        }
    }
    // "a+" keeps the present content and "w" starts from nothing.
    FOpenFile* f = FOpen_Open(path.c_str(), append ? "a+" : "w");
    if (f == nullptr) {
        FailedToOpen(path);
        return;
    }
    g_Text[n] = TextSlot{TEXT_WRITE, path, f, nullptr};
    SetReal(result, n);
}

QUILL_FILE_BUILTIN(F_FileTextOpenWrite) { OpenTextForWriting(result, args, false); }
QUILL_FILE_BUILTIN(F_FileTextOpenAppend) { OpenTextForWriting(result, args, true); }

QUILL_FILE_BUILTIN(F_FileTextClose) {
    const int32_t n = ZZGetInt32(args, 0);
    if (n < 1 || n >= kSlots) {
        Error_ReportNonFatal("Trying to close text file that has not been opened.");
        return;
    }
    // Closing a slot in range that is already closed does nothing and gives no message.
    DropText(g_Text[n], true);
}

constexpr const char* kNotForReading = "File is not opened for reading.";
constexpr const char* kNotForWriting = "File not opened for writing.";

QUILL_FILE_BUILTIN(F_FileTextEof) {
    if (TextSlot* s = TextIn(args, TEXT_READ, kNotForReading)) SetReal(result, FOpen_Eof(s->file) ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_FileTextEoln) {
    if (TextSlot* s = TextIn(args, TEXT_READ, kNotForReading)) SetReal(result, FOpen_Eoln(s->file) ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_FileTextReadString) {
    TextSlot* s = TextIn(args, TEXT_READ, kNotForReading);
    if (s == nullptr) return;
    std::string text;
    while (!FOpen_Eof(s->file)) {
        const int32_t c = FOpen_ReadChar(s->file);
        if (c == '\r' || c == '\n') {
            // The line end stays for file_text_readln.
            FOpen_Seek(s->file, -1, 1);
            break;
        }
        if (c != 0xFF) text.push_back(static_cast<char>(c));
    }
    SetText(result, text);
}

QUILL_FILE_BUILTIN(F_FileTextReadReal) {
    TextSlot* s = TextIn(args, TEXT_READ, kNotForReading);
    if (s == nullptr) return;
    double d = 0;
    // d starts at 0, so a read that stores no number gives 0.
    FOpen_ReadReal(s->file, &d);
    SetReal(result, d);
}

QUILL_FILE_BUILTIN(F_FileTextReadln) {
    TextSlot* s = TextIn(args, TEXT_READ, kNotForReading);
    if (s == nullptr) return;
    std::string text;
    while (!FOpen_Eof(s->file)) {
        const int32_t c = FOpen_ReadChar(s->file);
        // The line end is kept in the result, and reading stops only after '\n', so "\r\n" is
        // taken as a whole.
        text.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    SetText(result, text);
}

QUILL_FILE_BUILTIN(F_FileTextWriteString) {
    TextSlot* s = TextIn(args, TEXT_WRITE, kNotForWriting);
    if (s == nullptr) return;
    const char* text = ZZGetString(args, 1);
    if (text != nullptr) FOpen_WriteText(s->file, text);
}

QUILL_FILE_BUILTIN(F_FileTextWriteReal) {
    TextSlot* s = TextIn(args, TEXT_WRITE, kNotForWriting);
    if (s == nullptr) return;
    char text[64];
    // %g keeps six significant digits: 3.14159265 is written as "3.14159 " and 1234567 as
    // "1.23457e+06 ". The trailing space parts the number from what is written next.
    std::snprintf(text, sizeof text, "%g ", ZZGetReal(args, 1));
    FOpen_WriteText(s->file, text);
}

QUILL_FILE_BUILTIN(F_FileTextWriteln) {
    if (TextSlot* s = TextIn(args, TEXT_WRITE, kNotForWriting)) FOpen_WriteText(s->file, "\n");
}

// ------------------------------------------------------ legacy single file

TextSlot& Legacy() { return g_Text[0]; }

void LegacyOpen(const char* name, const char* mode) {
    // There is only one legacy file, so opening another closes the present one and keeps what was
    // written to it.
    DropText(Legacy(), true);
    // The name goes to fopen as it is, without the save area or the game folder.
    std::FILE* f = std::fopen(name, mode);
    if (f != nullptr) {
        Legacy().legacy = f;
        Legacy().path = name;
        // The first letter of the mode decides the state, so "w+" and "a+" both count as writing
        // and are refused by the reading built-ins.
        Legacy().state = mode[0] == 'r' ? TEXT_READ : TEXT_WRITE;
    }
}

QUILL_FILE_BUILTIN(F_FileOpenRead) {
    const char* name = ZZGetString(args, 0);
    // The present file is closed even when the new name turns out to be missing; a null name for
    // writing or appending, by contrast, leaves it open.
    DropText(Legacy(), true);
    if (name == nullptr || !File_Exists(name)) return;
    LegacyOpen(name, "r");
}

QUILL_FILE_BUILTIN(F_FileOpenWrite) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) {
        Error_ReportNonFatal("Error opening file for writing.");
        return;
    }
    LegacyOpen(name, "w+");
}

QUILL_FILE_BUILTIN(F_FileOpenAppend) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) {
        Error_ReportNonFatal("Error opening file for appending.");
        return;
    }
    LegacyOpen(name, "a+");
}

QUILL_FILE_BUILTIN(F_FileClose) { DropText(Legacy(), true); }

// Gives the stream only when the legacy slot is in the wanted state; otherwise it reports the
// message, and the caller leaves result alone.
std::FILE* LegacyIn(int32_t state, const char* message) {
    if (Legacy().state != state || Legacy().legacy == nullptr) {
        Error_ReportNonFatal(message);
        return nullptr;
    }
    return Legacy().legacy;
}

QUILL_FILE_BUILTIN(F_FileEof) {
    std::FILE* f = LegacyIn(TEXT_READ, kNotForReading);
    if (f == nullptr) return;
    // The end shows only by trying to read, so one character is taken and put back. An empty file
    // therefore answers 1 at once.
    const int c = std::fgetc(f);
    if (c != EOF) std::ungetc(c, f);
    SetReal(result, c == EOF ? 1 : 0);
}

constexpr const char* kLegacyNotForReading = "File not opened for reading.";
constexpr int kLegacyLine = 1024;

QUILL_FILE_BUILTIN(F_FileReadString) {
    std::FILE* f = LegacyIn(TEXT_READ, kLegacyNotForReading);
    if (f == nullptr) return;
    std::string text;
    // At 1,024 characters the reading stops, and the rest of a longer line is left for the next
    // call.
    while (static_cast<int>(text.size()) < kLegacyLine) {
        const int c = std::fgetc(f);
        // The character that ends the line is consumed here, unlike in file_text_read_string, so
        // the next call starts behind it.
        if (c == EOF || c == '\r' || c == '\n') break;
        text.push_back(static_cast<char>(c));
    }
    SetText(result, text);
}

QUILL_FILE_BUILTIN(F_FileReadReal) {
    std::FILE* f = LegacyIn(TEXT_READ, kLegacyNotForReading);
    if (f == nullptr) return;
    double d = 0;
    // Text that is not a number gives 0, and so does the end of the file.
    if (std::fscanf(f, "%lf", &d) != 1) d = 0;
    SetReal(result, d);
}

QUILL_FILE_BUILTIN(F_FileReadln) {
    std::FILE* f = LegacyIn(TEXT_READ, kLegacyNotForReading);
    if (f == nullptr) return;
    std::string text;
    while (static_cast<int>(text.size()) < kLegacyLine) {
        const int c = std::fgetc(f);
        if (c == EOF) break;
        text.push_back(static_cast<char>(c));
        // The '\n' is stored before the loop ends, so the caller gets the line with its end.
        if (c == '\n') break;
    }
    SetText(result, text);
}

QUILL_FILE_BUILTIN(F_FileWriteString) {
    std::FILE* f = LegacyIn(TEXT_WRITE, kNotForWriting);
    // The argument is read only when the stream is there; otherwise the null text skips the write.
    const char* text = f != nullptr ? ZZGetString(args, 0) : nullptr;
    if (text != nullptr) std::fputs(text, f);
}

QUILL_FILE_BUILTIN(F_FileWriteReal) {
    // The number is padded to ten characters with four decimals: 3.14159 becomes "    3.1416". No
    // separator follows it.
    if (std::FILE* f = LegacyIn(TEXT_WRITE, kNotForWriting)) std::fprintf(f, "%10.4f", ZZGetReal(args, 0));
}

QUILL_FILE_BUILTIN(F_FileWriteln) {
    if (std::FILE* f = LegacyIn(TEXT_WRITE, kNotForWriting)) std::fputc('\n', f);
}

// ------------------------------------------------------- files and folders

QUILL_FILE_BUILTIN(F_FileExists) {
    const char* name = ZZGetString(args, 0);
    SetReal(result, name != nullptr && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name)) ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_FileDelete) {
    const char* name = ZZGetString(args, 0);
    SetReal(result, 0);
    // Only the save area's file can go. If the game folder has one of the same name, it is found
    // again afterwards.
    if (name != nullptr && LoadSave_SaveFileExists(name)) {
        SetReal(result, LoadSave_DeleteFile(SavePathOf(name).c_str()) ? 1 : 0);
    }
}

QUILL_FILE_BUILTIN(F_FileRename) {
    const char* from = ZZGetString(args, 0);
    const char* to = ZZGetString(args, 1);
    SetReal(result, 0);
    // A file that exists only in the game folder is not renamed: both source and target lie in the
    // save area.
    if (from == nullptr || to == nullptr || !LoadSave_SaveFileExists(from)) return;
    const std::string source = SavePathOf(from), target = SavePathOf(to);
    struct stat st;
    // Never over a folder: a rename would replace an empty one.
    if (target.empty() || (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return;
    // An existing target file is replaced, as the POSIX rename does.
    SetReal(result, std::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_FileCopy) {
    const char* from = ZZGetString(args, 0);
    const char* to = ZZGetString(args, 1);
    // Success is 0 and failure -1 here, unlike the 1 and 0 of file_rename and file_delete.
    SetReal(result, -1);
    const std::string source = ReadPathOf(from);
    int32_t length = 0;
    // The source may come from either place and is read whole before anything is written, so a
    // copy onto itself does not lose its data.
    uint8_t* bytes = source.empty() ? nullptr : LoadSave_ReadFile(source.c_str(), &length);
    if (bytes == nullptr) {
        g_pDebugConsole->Output("Unable to open source file %s\n", from != nullptr ? from : "");
        return;
    }
    const std::string target = SavePathOf(to);
    if (!target.empty()) File_CreateParentDirectory(target.c_str());
    // One whole-file write: the destination is replaced only when all of it
    // was written.
    const bool written = !target.empty() && LoadSave_WriteFile(target.c_str(), bytes, length);
    MEM_FREE(bytes);
    if (!written) {
        g_pDebugConsole->Output("Unable to open destination file %s\n", to != nullptr ? to : "");
        return;
    }
    SetReal(result, 0);
}

QUILL_FILE_BUILTIN(F_DirectoryExists) {
    const char* name = ZZGetString(args, 0);
    bool exists = false;
    if (name != nullptr) {
        const std::string save = SavePathOf(name);
        // The save area is asked first, and the game folder only when that fails.
        exists = (!save.empty() && File_DirectoryExists(save.c_str()));
        if (!exists) {
            const std::string bundle = BundlePathOf(name);
            exists = !bundle.empty() && File_DirectoryExists(bundle.c_str());
        }
    }
    SetReal(result, exists ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_DirectoryCreate) {
    const char* name = ZZGetString(args, 0);
    const std::string path = name != nullptr ? SavePathOf(name) : std::string();
    SetReal(result, !path.empty() && File_CreateDirectoryTree(path.c_str()) ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_DirectoryDestroy) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return;
    const std::string path = SavePathOf(name);
    // The path comes from the save area alone, so a folder of the game itself is not resolved
    // here.
    if (!path.empty()) File_DeleteDirectoryTree(path.c_str());
}

// Attribute bits of a file as the find and attribute built-ins give them:
// read-only 1 (the owner may not write), hidden 2 (the name begins with
// '.'), directory 16, archive 32 (every regular file: nothing here tracks
// backups); system 4 never.
int32_t AttributesOf(const char* name, const struct stat& st) {
    // The bits are summed: a regular file named ".cfg" that its owner may not write gives 1 + 2 +
    // 32 = 35.
    int32_t bits = 0;
    if ((st.st_mode & S_IWUSR) == 0) bits |= 1;
    if (name[0] == '.') bits |= 2;
    if (S_ISDIR(st.st_mode)) bits |= 16;
    if (S_ISREG(st.st_mode)) bits |= 32;
    return bits;
}

QUILL_FILE_BUILTIN(F_FileAttributes) {
    const char* name = ZZGetString(args, 0);
    SetReal(result, 0);
    if (name == nullptr) return;
    for (const std::string& path : {SavePathOf(name), BundlePathOf(name)}) {
        struct stat st;
        // The first path that exists decides, with the save area before the game folder; if
        // neither does, the 0 stored above remains.
        if (path.empty() || stat(path.c_str(), &st) != 0) continue;
        OwnedText base(File_GetName(path.c_str()));
        SetReal(result, AttributesOf(base.c_str(), st));
        return;
    }
}

// ------------------------------------------------------------ file finding

void FileFind_AddName(std::vector<std::string>* list, const char* name) {
    // Every folder lists these two, and a search for "*" would otherwise return them.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    for (const std::string& n : *list) {
        // A name found in both the save area and the game folder is listed once, at its first
        // place.
        if (n == name) return;
    }
    list->push_back(name);
}

// The matches of one resolved mask: the mask's last component is a pattern
// ('*' and '?') over the names of its folder, ignoring ASCII case as the
// Windows find does; "*.*" matches every name.
void ScanMask(std::vector<std::string>* list, const std::string& mask, int32_t attributes) {
    if (mask.empty()) return;
    const size_t slash = mask.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : mask.substr(0, slash));
    std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    if (pattern.empty()) return;
    // As a plain pattern "*.*" would miss names without a dot, so it is widened.
    if (pattern == "*.*") pattern = "*";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> found;
    while (const dirent* e = readdir(dir)) found.push_back(e->d_name);
    // The names are copied out and the folder closed before the slower checks of each file begin.
    closedir(dir);
    // Directory order is the file system's; a sorted walk gives every run the
    // same order.
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        // FNM_NOESCAPE makes a backslash an ordinary character. Without FNM_PERIOD a '*' also
        // matches names that begin with a dot.
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) != 0) continue;
        struct stat st;
        const std::string path = folder + "/" + name;
        // A name that cannot be examined, such as a link whose target is gone, is left out.
        if (stat(path.c_str(), &st) != 0) continue;
        const int32_t bits = AttributesOf(name.c_str(), st);
        if (S_ISDIR(st.st_mode)) {
            // Folders appear only when 16 is asked for. For other entries 16 is ignored: 0 and 16
            // both let every file through, 2 only hidden ones, and 18 hidden files plus folders.
            if ((attributes & 16) == 0) continue;
        } else if ((attributes & ~16) != 0 && (attributes & bits & 0x37) == 0) {
            continue;
        }
        FileFind_AddName(list, name.c_str());
    }
}

void FileFind_Scan(std::vector<std::string>* list, const char* mask1, const char* mask2, double attributes) {
    // A NaN or an infinity has no integer form and counts as 0, the plain search for files.
    const int32_t bits = std::isfinite(attributes) ? static_cast<int32_t>(attributes) : 0;
    // mask1 is scanned first, so its names precede those of mask2; each part is sorted by itself.
    ScanMask(list, mask1, bits);
    ScanMask(list, mask2, bits);
}

QUILL_FILE_BUILTIN(F_FileFindFirst) {
    const char* mask = ZZGetString(args, 0);
    const double attributes = ZZGetReal(args, 1);
    // A new search throws away the old one, even when the mask is null and nothing is found.
    g_Find = FindState{};
    if (mask != nullptr) {
        const std::string save = SavePathOf(mask, filefn::kShortPathBytes);
        const std::string bundle = BundlePathOf(mask, filefn::kShortPathBytes);
        // The list holds bare names without their folder, so a script cannot tell from it which
        // place a file came from.
        FileFind_Scan(&g_Find.names, save.c_str(), bundle.c_str(), attributes);
    }
    g_Find.active = !g_Find.names.empty();
    SetText(result, g_Find.active ? g_Find.names[0] : std::string());
}

QUILL_FILE_BUILTIN(F_FileFindNext) {
    std::string name;
    if (g_Find.active) {
        // file_find_first has already given entry 0, so the cursor moves before it is read. Past
        // the end the answer is an empty string on each further call.
        ++g_Find.cursor;
        if (g_Find.cursor < g_Find.names.size()) name = g_Find.names[g_Find.cursor];
    }
    SetText(result, name);
}

QUILL_FILE_BUILTIN(F_FileFindClose) { g_Find = FindState{}; }

// -------------------------------------------------------------- file names

void SetOwned(RValue& result, char* text) {
    // Takes ownership of text, which is freed when the function returns; callers must not use it
    // afterwards.
    OwnedText owned(text);
    ZZSetString(&result, owned.c_str());
}

QUILL_FILE_BUILTIN(F_FilenameName) {
    const char* path = ZZGetString(args, 0);
    SetOwned(result, path != nullptr ? File_GetName(path) : nullptr);
}

// The folder part of path with the separator that followed it, or of the
// path resolved for reading; empty strings when there is none.
void FolderOf(const char* path, std::string* folder, char* separator) {
    // For a folder "a" taken from "a/b.txt", path[1] is the separator, so the script gets back the
    // kind of slash it used. A bare name has no folder and is looked up for reading instead.
    OwnedText dir(File_GetDirectoryName(path));
    *folder = dir.c_str();
    *separator = folder->empty() ? '/' : path[folder->size()];
    if (!folder->empty()) return;
    const std::string resolved = ReadPathOf(path);
    if (resolved.empty()) return;
    OwnedText again(File_GetDirectoryName(resolved.c_str()));
    *folder = again.c_str();
    *separator = '/';
}

QUILL_FILE_BUILTIN(F_FilenamePath) {
    const char* path = ZZGetString(args, 0);
    if (path == nullptr) {
        Error_ReportFatal("null string passed to filename_path");
        SetText(result, "");
        return;
    }
    std::string folder;
    char separator = '/';
    FolderOf(path, &folder, &separator);
    // An empty folder stays empty; adding the separator would turn it into the root.
    SetText(result, folder.empty() ? folder : folder + separator);
}

QUILL_FILE_BUILTIN(F_FilenameDir) {
    const char* path = ZZGetString(args, 0);
    if (path == nullptr) {
        Error_ReportFatal("null string passed to filename_dir");
        SetText(result, "");
        return;
    }
    std::string folder;
    char separator = '/';
    FolderOf(path, &folder, &separator);
    // The closing separator is cut, but a folder of one character is kept, so "/" stays the root.
    if (folder.size() >= 2 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    SetText(result, folder);
}

QUILL_FILE_BUILTIN(F_FilenameDrive) {
    const char* path = ZZGetString(args, 0);
    SetOwned(result, path != nullptr ? File_GetDrive(path) : nullptr);
}

QUILL_FILE_BUILTIN(F_FilenameExt) {
    const char* path = ZZGetString(args, 0);
    SetOwned(result, path != nullptr ? File_GetExtension(path) : nullptr);
}

QUILL_FILE_BUILTIN(F_FilenameChangeExt) {
    const char* path = ZZGetString(args, 0);
    const char* extension = ZZGetString(args, 1);
    if (path == nullptr) {
        SetText(result, "");
        return;
    }
    const std::string p = path;
    const std::string e = extension != nullptr ? extension : "";
    const size_t dot = p.rfind('.');
    if (dot == std::string::npos) {
        // Without an old extension a missing dot is added: "save" with "bak" gives "save.bak", and
        // an empty extension leaves the name alone.
        SetText(result, e.empty() || e[0] == '.' ? p + e : p + "." + e);
    } else {
        // The text from the last dot on is replaced by the extension as given, which has to bring
        // its own dot: "save.dat" with ".bak" gives "save.bak".
        SetText(result, p.substr(0, dot) + e);
    }
}

// ------------------------------------------- programs, parameters, environment

QUILL_FILE_BUILTIN(F_ExecuteProgram) {
    const char* program = ZZGetString(args, 0);
    const char* arguments = ZZGetString(args, 1);
    const bool wait = ZZGetBool(args, 2);
    // The program is started in the game's present folder; the text is freed when the handler
    // ends.
    OwnedText cwd(File_GetCurrentDirectory());
    const bool ok = File_ExecuteProcess(program, arguments, cwd.c_str(), wait);
    if (!ok) g_pDebugConsole->Output("Cannot execute %s\n", program != nullptr ? program : "");
    // 0 means the call succeeded and -1 that it failed; the program's exit code is not passed on.
    SetReal(result, ok ? 0 : -1);
}

QUILL_FILE_BUILTIN(F_ExecuteShell) {
    const char* file = ZZGetString(args, 0);
    const char* parameters = ZZGetString(args, 1);
    // A null file name returns this 0 without trying to open anything.
    SetReal(result, 0);
    if (file == nullptr) return;
    OwnedText cwd(File_GetCurrentDirectory());
    if (!File_ShellOpen(file, parameters, cwd.c_str())) {
        g_pDebugConsole->Output("Cannot execute %s\n", file);
        SetReal(result, -1);
    }
}

int TokenCount() { return g_TokenCount != nullptr ? g_TokenCount() : 0; }

QUILL_FILE_BUILTIN(F_ParameterCount) { SetReal(result, TokenCount()); }

QUILL_FILE_BUILTIN(F_ParameterString) {
    const int32_t n = ZZGetInt32(args, 0);
    // The index is tested against the count before the callback is asked, so a bad index gives an
    // empty string.
    const char* token = n >= 0 && n < TokenCount() && g_Token != nullptr ? g_Token(n) : nullptr;
    SetText(result, token != nullptr ? token : "");
}

QUILL_FILE_BUILTIN(F_EnvironmentGetVariable) {
    const char* name = ZZGetString(args, 0);
    SetOwned(result, name != nullptr ? Platform_GetEnv(name) : nullptr);
}

// ------------------------------------------------------------ registration

const FileRecord kFileFunctions[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_eof", F_FileEof, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
};

}  // namespace

void InitFileFunctions() {
    // Slots are cleared before anything is registered, so scripts start with no open file and no
    // search.
    ResetTables();
    FileIni_Reset();
    // The three tables go in one after the other: this one, then INI, then the network one. Moving
    // a loop or an entry changes the order of registration.
    for (const FileRecord& r : kFileFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
    for (int i = 0; i < kFileIniFunctionCount; ++i) {
        const FileRecord& r = kFileIniFunctions[i];
        Code_Function_Register(r.name, r.function, r.argCount, 0);
    }
    for (int i = 0; i < kFileNetFunctionCount; ++i) {
        const FileRecord& r = kFileNetFunctions[i];
        Code_Function_Register(r.name, r.function, r.argCount, 0);
    }
}

// Binary files are always written back. After a fatal error text and INI files are closed without
// it, so unfinished content does not replace the stored one.
void File_CloseAll(bool afterFatalError) {
    for (BinarySlot& s : g_Binary) DropBinary(s, true);
    for (TextSlot& s : g_Text) DropText(s, !afterFatalError);
    g_Find = FindState{};
    FileIni_CloseAll(!afterFatalError);
    FileHttp_ReleaseAll();
}

// Either pointer may be null: a missing count gives 0 parameters, and a missing token function
// gives empty strings. The functions are called anew at each request, so they must stay valid
// while scripts run.
void File_SetCommandLineTokens(int (*count)(), const char* (*token)(int index)) {
    g_TokenCount = count;
    g_Token = token;
}
