// The resource built-ins' registration, the shared result and report
// helpers, and the sound, font and asset rows.
#include "Files/Function/Function_Resource.h"

#include <cstdio>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"

namespace resourcefn {

// Holds the result and report helpers that resource built-ins share, and the built-ins for sounds,
// fonts and asset names. A built-in reads its arguments by index, checks that the resource exists
// where a message is wanted, calls the resource module and stores the answer through SetReal,
// SetBool or SetText. SetReal frees what the result held before overwriting it. The sound
// functions also depend on the newAudio option, read at each call. InitResourceFunctions registers
// the rows family by family.
void SetReal(RValue& result, double value) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = value;
}
// Booleans reach scripts as the reals 1 and 0.
void SetBool(RValue& result, bool value) { SetReal(result, value ? 1.0 : 0.0); }
void SetText(RValue& result, const char* text) { ZZSetString(&result, text); }
void Report(const char* text) { Error_ReportNonFatal(text); }

// True means the caller must stop: the message has been reported and the result holds the given
// value. When the resource exists, the result is left untouched.
bool RefuseMissing(RValue& result, bool exists, const char* text, double value) {
    if (exists) return false;
    Report(text);
    SetReal(result, value);
    return true;
}

// The pixels must be packed row after row with no padding, width times height of them. The return
// value is the PNG writer's, and a failure is not reported here.
bool SavePixelsAsPng(const char* name, const uint32_t* pixels, int32_t width, int32_t height) {
    // The casts come before the multiplication, so the size is not computed in int32: 30000 by
    // 20000 pixels need 2400000000 bytes, which would overflow it.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
        // A pixel is 0xAARRGGBB and the writer gets the bytes as red, green, blue, alpha:
        // 0x80FF4020 becomes FF 40 20 80. Shifting makes this independent of the machine's byte
        // order.
        const uint32_t p = pixels[i];
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    return write_png_file(name, rgba.data(), width, height);
}

namespace {

// ------------------------------------------------------------ sounds
// With new audio the legacy table is empty: the names come from the audio
// assets, and the legacy operations do nothing.

bool NewAudio() { return g_GameOptions.newAudio; }

void F_SoundExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // The same index is asked of a different table depending on the option, so a number valid in
    // one mode need not be in the other.
    SetBool(result, NewAudio() ? Audio_Exists(index) : Sound_Exists(index));
}
void F_SoundName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    SetText(result, NewAudio() ? Audio_GetName(index) : Sound_GetName(index));
}
// These two have no branch for new audio and go to the legacy lookup in either mode.
RESOURCE_GETTER(F_SoundGetKind, Sound_Get, -1, r.kind)
RESOURCE_GETTER(F_SoundGetPreload, Sound_Get, 0, r.preload ? 1 : 0)
void F_SoundDiscard(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (NewAudio()) return;
    // Unloads the sound but leaves its entry in the table, so F_SoundRestore can load it again. An
    // unknown index is passed over without a message.
    if (CSound* s = Sound_Get(ZZGetInt32(args, 0))) s->Unload();
}
void F_SoundRestore(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (NewAudio()) return;
    if (CSound* s = Sound_Get(ZZGetInt32(args, 0))) s->Load();
}
void F_SoundAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Leaves before the result is set, so with new audio the script gets the result as it stood on
    // entry.
    if (NewAudio()) return;
    const char* name = ZZGetString(args, 0);
    const int32_t kind = ZZGetInt32(args, 1);
    SetReal(result, Sound_Add(name, kind, ZZGetBool(args, 2)));
}
void F_SoundReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (NewAudio()) return;
    const int32_t index = ZZGetInt32(args, 0);
    const char* name = ZZGetString(args, 1);
    const int32_t kind = ZZGetInt32(args, 2);
    const bool preload = ZZGetBool(args, 3);
    // Sound_Replace is called only for an existing index; otherwise the result is 0 with no
    // message, while F_SoundDelete reports the same case.
    SetBool(result, Sound_Exists(index) && Sound_Replace(index, name, kind, preload));
}
void F_SoundDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (NewAudio()) return;
    const int32_t index = ZZGetInt32(args, 0);
    // A refused delete gives 0, the same number as a delete that returns false; the report is the
    // difference.
    if (RefuseMissing(result, Sound_Exists(index), "Trying to delete non-existing sound.", 0)) return;
    SetBool(result, Sound_Delete(index));
}

// ------------------------------------------------------------ fonts

const CFontQL* FindFont(int32_t index) { return Font_Exists(index) ? Font_Data(index) : nullptr; }

RESOURCE_EXISTS(F_FontExists, Font_Exists)
RESOURCE_NAME(F_FontName, Font_Name)
void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // FindFont asks Font_Exists before fetching the data and gives null for a missing font, so
    // GetFontName is called only on a font that was found.
    const CFontQL* f = FindFont(ZZGetInt32(args, 0));
    SetText(result, f != nullptr ? f->GetFontName() : "");
}
// These look the font up through FindFont, so the existence test comes before the data is touched.
RESOURCE_GETTER(F_FontGetSize, FindFont, 0, r.GetSize())
RESOURCE_GETTER(F_FontGetBold, FindFont, 0, r.GetBold() ? 1 : 0)
RESOURCE_GETTER(F_FontGetItalic, FindFont, 0, r.GetItalic() ? 1 : 0)
RESOURCE_GETTER(F_FontGetFirst, FindFont, -1, r.GetFirst())
RESOURCE_GETTER(F_FontGetLast, FindFont, -1, r.GetLast())

void F_FontAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // No font has to exist beforehand, so nothing is refused here and the result is whatever
    // Font_Add returns.
    SetReal(result, Font_Add(ZZGetString(args, 0), ZZGetInt32(args, 1), ZZGetBool(args, 2), ZZGetBool(args, 3),
                             ZZGetInt32(args, 4), ZZGetInt32(args, 5)));
}

void F_FontReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // A missing font ends this replacement, while the two sprite replacements below report it and
    // go on.
    if (RefuseMissing(result, Font_Exists(index), "Trying to replace non-existing font.", 0)) return;
    SetBool(result, Font_Replace(index, ZZGetString(args, 1), ZZGetInt32(args, 2), ZZGetBool(args, 3),
                                 ZZGetBool(args, 4), ZZGetInt32(args, 5), ZZGetInt32(args, 6)));
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t sprite = ZZGetInt32(args, 0);
    // The result is otherwise a font number, so a refusal gives -1; the built-ins that answer yes
    // or no refuse with 0.
    if (RefuseMissing(result, Sprite_Exists(sprite), "Trying to create font from non-existing sprite.", -1)) return;
    SetReal(result, Font_AddSprite(sprite, ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3)));
}

void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t sprite = ZZGetInt32(args, 0);
    if (RefuseMissing(result, Sprite_Exists(sprite), "Trying to create font from non-existing sprite.", -1)) return;
    const char* text = ZZGetString(args, 1);
    // Font_AddSpriteExt gets a valid pointer even when the argument yields no string.
    SetReal(result, Font_AddSpriteExt(sprite, text != nullptr ? text : "", ZZGetInt32(args, 2), ZZGetInt32(args, 3)));
}

// The sprite-font replacements go on past a missing font (a slot that
// font_delete emptied is still replaced); a missing sprite stops them.
bool ReplaceSpriteChecks(RValue& result, int32_t font, int32_t sprite) {
    // Reports without stopping. When font and sprite are both missing, the script gets two
    // messages and the result 0.
    if (!Font_Exists(font)) Report("Trying to replace non-existing font.");
    // Turns the sense of RefuseMissing round: here true means go on.
    return !RefuseMissing(result, Sprite_Exists(sprite), "Trying to replace font from non-existing sprite.", 0);
}

void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t font = ZZGetInt32(args, 0), sprite = ZZGetInt32(args, 1);
    // On false the result has been set to 0, so returning at once is enough.
    if (!ReplaceSpriteChecks(result, font, sprite)) return;
    SetBool(result, Font_ReplaceSprite(font, sprite, ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4)));
}

void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t font = ZZGetInt32(args, 0), sprite = ZZGetInt32(args, 1);
    if (!ReplaceSpriteChecks(result, font, sprite)) return;
    const char* text = ZZGetString(args, 2);
    SetBool(result,
            Font_ReplaceSpriteExt(font, sprite, text != nullptr ? text : "", ZZGetInt32(args, 3), ZZGetInt32(args, 4)));
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // Existence is checked first so that Font_Delete runs only for a font that is there.
    if (RefuseMissing(result, Font_Exists(index), "Trying to delete non-existing font.", 0)) return;
    SetBool(result, Font_Delete(index));
}

// ------------------------------------------------------------ assets

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = ZZGetString(args, 0);
    RValue value;
    // The name is resolved as a code constant, not searched kind by kind as in F_AssetGetType. A
    // null or unknown name gives -1; the null test must come first, since the resolver is handed
    // the pointer.
    if (name == nullptr || !Code_Constant_Resolve(name, &value)) return SetReal(result, -1);
    // Releases what the result held before it is overwritten.
    result.Free();
    result = value;
    value.Free();
}

// The asset_* kinds, in the order the names are tried.
void F_AssetGetType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = ZZGetString(args, 0);
    // Pairs a lookup by name with the type number to report when it succeeds.
    struct Kind {
        int32_t (*find)(const char*);
        int32_t type;
    };
    // The first match wins, so this order decides for a name used by several kinds: one shared by
    // a sound and a path gives 2, not 5. The rows are not sorted by type number, rooms being tried
    // last with 3, and sorting them would change such answers. Legacy sounds and audio assets both
    // report 2.
    static const Kind kKinds[] = {{Object_Find, 0},     {Sprite_Find, 1}, {Sound_Find, 2}, {Audio_Find, 2},
                                  {Background_Find, 4}, {Path_Find, 5},   {Font_Find, 7},  {TimeLine_Find, 8},
                                  {Script_Find, 6},     {Room_Find, 3}};
    // Stays -1 for a null name or one that no lookup knows.
    double type = -1;
    if (name != nullptr) {
        for (const Kind& k : kKinds) {
            // Index 0 is a valid hit, so the test is for a non-negative number.
            if (k.find(name) >= 0) {
                type = k.type;
                break;
            }
        }
    }
    SetReal(result, type);
}

// sound_name and sound_get_name are two script names for one function. The counts must cover the
// highest index read: sound_replace reads 0 to 3 and has 4.
const Row kSounds[] = {
    {"sound_name", F_SoundName, 1},
    {"sound_exists", F_SoundExists, 1},
    {"sound_get_name", F_SoundName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
};

// font_get_name gives the same as font_name, the resource's name, while font_get_fontname asks the
// font data. The replace rows have one argument more than their add rows, for the font to replace.
const Row kFonts[] = {
    {"font_name", F_FontName, 1},
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add", F_FontAdd, 6},
    {"font_replace", F_FontReplace, 7},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

const Row kAssets[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

}  // namespace

// The sound rows are registered in either audio mode; the functions look at the option when they
// are called.
void RegisterSoundRows() { RegisterRows(kSounds); }
void RegisterFontRows() { RegisterRows(kFonts); }
void RegisterAssetRows() { RegisterRows(kAssets); }

}  // namespace resourcefn

// Adds the resource families in a fixed sequence. A new family needs its own register function and
// a call here, or scripts will not find its built-ins.
void InitResourceFunctions() {
    using namespace resourcefn;
    RegisterSpriteRows();
    RegisterBackgroundRows();
    RegisterSoundRows();
    RegisterFontRows();
    RegisterScriptRows();
    RegisterPathRows();
    RegisterTimelineRows();
    RegisterObjectRows();
    RegisterRoomRows();
    RegisterAssetRows();
}
