// The ini_* built-ins over the one open INI file (Files/Base/IniFile.h), whose
// named texts start-up routes through the file sandbox: read from the save
// area, else the game folder; written to the save area.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MemoryManager.h"

using filefn::OwnedText;
using filefn::SetReal;
using filefn::SetText;

namespace {

// Script calls act on one INI document held in memory, and null here means that none is open.
// Opening fills this pointer, reads and edits work on the object behind it, and CloseIni asks for
// its text to be written when told to, then frees it. Both ways of opening go through CloseIni
// first, so changes to the previous document are written before it is replaced. With nothing open,
// reads report a non-fatal error and give the default or 0, while edits report and do nothing.
IniFile* g_Ini = nullptr;

constexpr const char* kUndefinedRead = "Trying to read from undefined INI file";
constexpr const char* kUndefinedChange = "Trying to change undefined INI file";

// Writes the open file back when changed (writeBack), frees it; the whole
// text it holds is returned when wanted (a MemoryManager text, else null).
char* CloseIni(bool writeBack, bool wantText) {
    if (g_Ini == nullptr) return nullptr;
    char* text = nullptr;
    if (writeBack) {
        // Must run before the delete, since the text comes from the object. Without writeBack no
        // text is made, so the result is null even if wantText is set.
        text = g_Ini->WriteOut();
    }
    delete g_Ini;
    g_Ini = nullptr;
    // A text the caller did not ask for is freed here; otherwise ownership passes to the caller.
    if (!wantText && text != nullptr) {
        MEM_FREE(text);
        text = nullptr;
    }
    return text;
}

// The default argument as text (a real prints as an integer when integral).
std::string DefaultText(const RValue* value) {
    // The returned string is a copy, made before OwnedText frees the converted text.
    OwnedText text(String_FromValue(value));
    return text.c_str();
}

QUILL_FILE_BUILTIN(F_IniOpenFromString) {
    const char* text = ZZGetString(args, 0);
    CloseIni(true, false);
    g_Ini = new IniFile();
    g_Ini->ParseText(text != nullptr ? text : "");
}

QUILL_FILE_BUILTIN(F_IniOpen) { Ini_Open(ZZGetString(args, 0)); }

QUILL_FILE_BUILTIN(F_IniClose) {
    // With nothing open CloseIni gives null, which c_str() turns into an empty string result.
    OwnedText text(CloseIni(true, true));
    SetText(result, text.c_str());
}

QUILL_FILE_BUILTIN(F_IniReadString) {
    const char* section = ZZGetString(args, 0);
    const char* key = ZZGetString(args, 1);
    const IniKey* found = nullptr;
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedRead);
    } else {
        found = g_Ini->FindKey(section, key);
    }
    if (found != nullptr) {
        // A key that exists without a value reads as empty text; the default is for a missing key
        // or no open file.
        SetText(result, found->value != nullptr ? found->value : "");
    } else {
        SetText(result, DefaultText(&args[2]));
    }
}

QUILL_FILE_BUILTIN(F_IniReadReal) {
    SetReal(result, Ini_ReadReal(ZZGetString(args, 0), ZZGetString(args, 1), ZZGetReal(args, 2)));
}

void WriteValue(const RValue* args, const char* value) {
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedRead);
        return;
    }
    g_Ini->Write(ZZGetString(args, 0), ZZGetString(args, 1), value);
}

QUILL_FILE_BUILTIN(F_IniWriteString) {
    // The value argument is converted only with a file open; otherwise WriteValue reports the
    // error and never uses the null.
    const char* value = g_Ini != nullptr ? ZZGetString(args, 2) : nullptr;
    WriteValue(args, value);
}

QUILL_FILE_BUILTIN(F_IniWriteReal) {
    // "%f" writes the largest double as 309 digits, a point and six decimals, so 400 bytes hold
    // any value. Decimals past the sixth are rounded: 0.1234567 is stored as 0.123457.
    char text[400];
    std::snprintf(text, sizeof text, "%f", g_Ini != nullptr ? ZZGetReal(args, 2) : 0.0);
    WriteValue(args, text);
}

QUILL_FILE_BUILTIN(F_IniKeyExists) {
    // Set first so that the early return below still answers 0.
    SetReal(result, 0);
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedRead);
        return;
    }
    SetReal(result, g_Ini->FindKey(ZZGetString(args, 0), ZZGetString(args, 1)) != nullptr ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_IniSectionExists) {
    SetReal(result, 0);
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedRead);
        return;
    }
    SetReal(result, g_Ini->FindSection(ZZGetString(args, 0)) != nullptr ? 1 : 0);
}

QUILL_FILE_BUILTIN(F_IniKeyDelete) {
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedChange);
        return;
    }
    g_Ini->DeleteKey(ZZGetString(args, 0), ZZGetString(args, 1));
}

QUILL_FILE_BUILTIN(F_IniSectionDelete) {
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedChange);
        return;
    }
    g_Ini->DeleteSection(ZZGetString(args, 0));
}

}  // namespace

// The last column must cover the highest args index the function reads, such as 3 for args[2].
const FileRecord kFileIniFunctions[] = {
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
};
const int kFileIniFunctionCount = static_cast<int>(sizeof kFileIniFunctions / sizeof kFileIniFunctions[0]);

// Unwritten changes are dropped.
void FileIni_Reset() { CloseIni(false, false); }

void FileIni_CloseAll(bool writeBack) { CloseIni(writeBack, false); }

void Ini_Open(const char* name) {
    // A null name leaves the current file open and unwritten.
    if (name == nullptr) return;
    CloseIni(true, false);
    g_Ini = new IniFile(name, false);
}

double Ini_ReadReal(const char* section, const char* key, double def) {
    if (g_Ini == nullptr) {
        Error_ReportNonFatal(kUndefinedRead);
        return def;
    }
    const IniKey* found = g_Ini->FindKey(section, key);
    if (found == nullptr) return def;
    // strtod takes the leading number, so "12abc" gives 12 and "abc" gives 0, not def.
    return found->value != nullptr ? std::strtod(found->value, nullptr) : 0.0;
}
