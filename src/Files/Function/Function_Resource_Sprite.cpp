// The sprite and background rows of the resource built-ins, with the
// prefetching and the PNG saves both families share.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace resourcefn {
namespace {

// ------------------------------------------------------------ helpers

CSprite* SpriteArg(const RValue* args, int n = 0) { return Sprite_Data(ZZGetInt32(args, n)); }
// A flag argument counts as set from 1 upwards, so a negative number reads as false here, unlike
// in a plain non-zero test. Several background built-ins read their flags with ZZGetBool instead.
bool Above0(const RValue* args, int n) { return ZZGetInt32(args, n) > 0; }
// Vector and skeleton sprites both fail this test. The refusals built on it speak of vector
// sprites, yet they stop skeleton sprites too.
bool IsBitmapSprite(const CSprite* s) { return s->kind == SPRITE_KIND_BITMAP; }

// Every instance of the current room, active or deactivated, that shows the
// sprite has its bounding box recomputed at its next use.
void MarkInstancesOf(int32_t sprite) {
    // Without a current room there are no instance lists to walk and nothing to mark.
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    // Deactivated instances are walked as well, since one that is activated again would otherwise
    // still carry a box worked out from the sprite's old data.
    for (InstanceList* list : {&room->m_active, &room->m_deactivated})
        for (CInstance* i = list->first; i != nullptr; i = i->next)
            if (i->spriteIndex == sprite) i->bboxDirty = true;
}

// The screen rectangle as a 32-bit bitmap (caller deletes); null when none
// of it is visible.
TBitmap* GrabScreen(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The pixels live in this local grab, so the bitmap has to be made before the function
    // returns.
    GR_Grab grab;
    if (!GR_GrabScreenRect(x, y, width, height, &grab)) return nullptr;
    // The size comes from the grab, not from the arguments. The loader is released on return,
    // while the bitmap it made passes to the caller as a raw pointer.
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(grab.pixels.data(), grab.width, grab.height));
    return loader != nullptr ? loader->NewBitmap(0) : nullptr;
}

// The RGBA bytes of a 32-bit bitmap whose pixel bytes are R, G, B, A, cut
// or padded (transparent black) to width x height.
std::vector<uint8_t> RgbaOf(TBitmap* bitmap, int32_t width, int32_t height) {
    // The zero fill is what provides the transparent black padding. The factors are widened before
    // multiplying, so the byte count is not worked out in 32 bits.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // Copying stops at the narrower of the two widths. With width 10 and a bitmap 8 pixels wide,
    // row 1 copies 32 bytes to offset 40, and the last two pixels of that row stay zero.
    const int32_t w = std::min(width, bitmap->GetWidth());
    for (int32_t row = 0; row < std::min(height, bitmap->GetHeight()); ++row) {
        uint8_t* line = nullptr;
        int32_t stride = 0;
        bitmap->GetScanLine(row, &line, &stride);
        // A row for which no line address comes back is left transparent. The target offset uses
        // the requested width, because the output rows are packed without the bitmap's stride.
        if (line != nullptr)
            std::memcpy(&rgba[static_cast<size_t>(row) * static_cast<size_t>(width) * 4], line,
                        static_cast<size_t>(w) * 4);
    }
    return rgba;
}

// Creates the device texture behind a script texture value now; a value
// that names no texture in use is skipped.
void PrefetchTexture(int64_t value) {
    // The script value is first resolved to a texture id; a negative id means there is nothing to
    // load.
    const int32_t id = GR_Texture_Resolve(value);
    if (id < 0) return;
    // A texture id without a device texture is passed over silently.
    if (DeviceTexture* t = GR_Texture_GetDeviceTexture(id)) GR_D3D_PrefetchTexture(t);
}

// Works through the frames in order and leaves each frame's texture to PrefetchTexture, which
// skips values that name none. A sprite with no frames does nothing.
void PrefetchSprite(const CSprite* s) {
    for (int32_t f = 0; f < s->frameCount; ++f) PrefetchTexture(s->GetTexture(f));
}

// The _multi forms: the result is -1, then 0 once every entry of the
// one-row array is done. An entry that is not a real is logged and skipped;
// prefetch gets the others' indices and returns false to end the list at
// once (the result stays -1).
void PrefetchEach(RValue& result, const RValue* arg, const char* builtin, const char* notArray,
                  bool (*prefetch)(int32_t index)) {
    // Set first, so that each early return below leaves -1 in the result without setting it again.
    SetReal(result, -1);
    if (arg->Kind() != KIND_ARRAY) return (void)g_pDebugConsole->Output("%s: %s\n", builtin, notArray);
    const RefCountedArray* a = arg->pArray;
    // Only an array with exactly one row is accepted. A row of length 0 passes this test, runs no
    // iteration and ends with 0.
    if (a == nullptr || a->rows == nullptr || a->rowCount != 1)
        return (void)g_pDebugConsole->Output("%s: array parameter invalid\n", builtin);
    const ArrayRow& row = a->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const RValue& e = row.values[i];
        // The kind has to be exactly KIND_REAL, so a number stored as another kind, such as
        // KIND_INT64, is logged as a wrong type. Such an entry does not stop the list or change
        // the final 0.
        if (e.Kind() != KIND_REAL) {
            g_pDebugConsole->Output("%s: array entry %d has wrong type\n", builtin, i);
        } else if (!prefetch(ZZGetInt32(&e, 0))) {
            // Entries before this one have already been prefetched and stay so; just the result
            // tells the script that the list was cut short.
            return;
        }
    }
    SetReal(result, 0);
}

// ------------------------------------------------------------ sprite queries

RESOURCE_EXISTS(F_SpriteExists, Sprite_Exists)
RESOURCE_NAME(F_SpriteName, Sprite_Name)
RESOURCE_GETTER(F_SpriteGetNumber, Sprite_Data, -1, r.frameCount)
RESOURCE_GETTER(F_SpriteGetWidth, Sprite_Data, -1, r.width)
RESOURCE_GETTER(F_SpriteGetHeight, Sprite_Data, -1, r.height)
RESOURCE_GETTER(F_SpriteGetTransparent, Sprite_Data, -1, r.transparent ? 1 : 0)
RESOURCE_GETTER(F_SpriteGetSmooth, Sprite_Data, -1, r.smooth ? 1 : 0)
RESOURCE_GETTER(F_SpriteGetPreload, Sprite_Data, -1, r.preload ? 1 : 0)
RESOURCE_GETTER(F_SpriteGetXOffset, Sprite_Data, -1, r.xOrigin)
RESOURCE_GETTER(F_SpriteGetYOffset, Sprite_Data, -1, r.yOrigin)
RESOURCE_GETTER(F_SpriteGetBBoxMode, Sprite_Data, -1, r.bboxMode)
RESOURCE_GETTER(F_SpriteGetBBoxLeft, Sprite_Data, -1, r.bboxLeft)
RESOURCE_GETTER(F_SpriteGetBBoxRight, Sprite_Data, -1, r.bboxRight)
RESOURCE_GETTER(F_SpriteGetBBoxTop, Sprite_Data, -1, r.bboxTop)
RESOURCE_GETTER(F_SpriteGetBBoxBottom, Sprite_Data, -1, r.bboxBottom)
RESOURCE_GETTER(F_SpriteGetPrecise, Sprite_Data, -1, r.preciseCollision ? 1 : 0)

// The cache and page-entry rows are kept for old games: no effect, 0.
void F_ReturnZero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, 0); }
// Shared by several table rows. Unlike F_ReturnZero it logs a line and yields -1, so a script can
// tell that the call did nothing.
void F_Unsupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    g_pDebugConsole->Output("unsupported function\n");
    SetReal(result, -1);
}

// ------------------------------------------------------------ boxes and masks

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // A missing sprite is ignored without a message, while one of the wrong kind is reported.
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    if (!IsBitmapSprite(s)) return Report("sprite_collision_mask: not supported for vector sprites");
    // The four box values are arguments 3 to 6 and are passed on in script order, between the mode
    // in argument 2 and the last two values in arguments 7 and 8.
    const int32_t box[4] = {ZZGetInt32(args, 3), ZZGetInt32(args, 4), ZZGetInt32(args, 5), ZZGetInt32(args, 6)};
    // Precise collision is switched on by this built-in whatever the other arguments are, and
    // before the masks are worked on.
    s->preciseCollision = true;
    s->CollisionMask(Above0(args, 1), ZZGetInt32(args, 2), box, ZZGetInt32(args, 7), ZZGetInt32(args, 8));
}

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // The index is kept rather than going through SpriteArg, because MarkInstancesOf compares it
    // with each instance's spriteIndex.
    const int32_t index = ZZGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    s->xOrigin = ZZGetInt32(args, 1);
    s->yOrigin = ZZGetInt32(args, 2);
    // The radius has to follow the origin: both coordinates are stored first, then it is
    // recomputed, and only then are the instances marked.
    s->ComputeCullRadius();
    MarkInstancesOf(index);
}

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    // The mode goes to the sprite unchecked by this function. Instances that show the sprite are
    // marked afterwards, as their boxes may rest on the old mode.
    s->SetBBoxMode(ZZGetInt32(args, 1));
    MarkInstancesOf(index);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    // Script arguments 1 to 4 become box[0] to box[3] in the same order, which is the order
    // SetBBox receives.
    const int32_t box[4] = {ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4)};
    s->SetBBox(box);
    MarkInstancesOf(index);
}

void F_SpriteSetPrecise(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    const bool precise = Above0(args, 1);
    // Only switching precise collision on can be refused. A bitmap sprite always passes, and
    // another kind passes once its masks are present; switching it off needs no masks.
    if (precise && !IsBitmapSprite(s) && !s->MasksPresent())
        return Report(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
    s->SetPrecise(precise);
    MarkInstancesOf(index);
}

// ------------------------------------------------------------ editing

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Both sprites are looked up before either is tested, so a missing one ends the call silently
    // whichever it is. When both are of the wrong kind, the message names the destination.
    CSprite* dest = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    if (dest == nullptr || source == nullptr) return;
    if (!IsBitmapSprite(dest))
        return Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    if (!IsBitmapSprite(source))
        return Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is "
            "a vector sprite");
    dest->SetAlphaFromSprite(*source);
}

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = ZZGetString(args, 0);
    const int32_t frames = ZZGetInt32(args, 1);
    // Both flags follow the Above0 rule, so -1 leaves them off.
    const bool removeBack = Above0(args, 2), smooth = Above0(args, 3);
    // The script receives whatever number Sprite_Add returns, with no check here of the name or
    // the frame count.
    SetReal(result,
            Sprite_Add(name, frames, false, removeBack, smooth, false, ZZGetInt32(args, 4), ZZGetInt32(args, 5)));
}

// sprite_create_from_screen and _surface: a new sprite, filled with the
// capture when there is one (it stays empty otherwise).
void CreateFromCapture(RValue& result, TBitmap* capture, bool removeBack, bool smooth, bool preload, int32_t xorig,
                       int32_t yorig) {
    // The sprite is created before the capture is looked at, so the script gets a new index even
    // when nothing could be captured.
    const int32_t index = Sprite_CreateNew();
    SetReal(result, index);
    if (capture == nullptr) return;
    // The final flag is always the opposite of removeBack, so exactly one of the two is set in
    // each call. The same pairing is used wherever a capture is turned into a sprite or
    // background.
    if (CSprite* s = Sprite_Data(index))
        s->CreateFromBitmap(capture, true, removeBack, smooth, preload, xorig, yorig, !removeBack);
    // This function owns the capture and frees it even when the index gave no sprite.
    // CreateFromBitmap therefore must not keep the pointer.
    delete capture;
}

void F_SpriteCreateFromScreen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The capture is taken before CreateFromCapture makes the sprite, and its ownership goes along
    // with the call.
    TBitmap* capture = GrabScreen(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3));
    // Preload is true for the screen form and false for the surface form below. The background
    // pair has the two values the other way round, so the four calls can't share one constant.
    CreateFromCapture(result, capture, Above0(args, 4), Above0(args, 5), true, ZZGetInt32(args, 6),
                      ZZGetInt32(args, 7));
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The surface comes first in the arguments, which shifts the rest by one against the screen
    // form: the flags are 5 and 6 here, not 4 and 5.
    TBitmap* capture = GR_Surface_GrabBitmap(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2),
                                             ZZGetInt32(args, 3), ZZGetInt32(args, 4));
    CreateFromCapture(result, capture, Above0(args, 5), Above0(args, 6), false, ZZGetInt32(args, 7),
                      ZZGetInt32(args, 8));
}

void F_SpriteAddFromScreen(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Nothing is written to the result on any path of this built-in; it changes the sprite in
    // place.
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    if (!IsBitmapSprite(s)) return Report("sprite_add_from_screen: not supported with vector sprites");
    // The screen is read only after the sprite has passed its tests, so a refused call costs no
    // grab. The smart pointer frees the capture at the end, so AddFromBitmap must not keep it.
    std::unique_ptr<TBitmap> capture(
        GrabScreen(ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4)));
    const bool removeBack = Above0(args, 5);
    // The null of a failed grab is not filtered out here but left to AddFromBitmap, which also
    // receives the name of the built-in.
    s->AddFromBitmap(capture.get(), removeBack, Above0(args, 6), !removeBack, "sprite_add_from_screen");
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    if (!IsBitmapSprite(s)) return Report("sprite_add_from_surface: not supported with vector sprites");
    // As in the screen form, the grab waits until the sprite is known to be usable, and the
    // capture is released when the function ends.
    std::unique_ptr<TBitmap> capture(GR_Surface_GrabBitmap(
        ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4), ZZGetInt32(args, 5)));
    const bool removeBack = Above0(args, 6);
    s->AddFromBitmap(capture.get(), removeBack, Above0(args, 7), !removeBack, "sprite_add_from_surface");
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // A missing sprite gives -1, while an attempted replacement gives a boolean, so a script that
    // tests only for non-zero would take the missing case for a success.
    if (!Sprite_Exists(index)) return SetReal(result, -1);
    const char* name = ZZGetString(args, 1);
    const int32_t frames = ZZGetInt32(args, 2);
    const bool removeBack = Above0(args, 3), smooth = Above0(args, 4);
    // Two of the fixed flags are true here where sprite_add passes false, so the two calls do not
    // load an image under the same settings.
    SetBool(result, Sprite_Replace(index, name, frames, true, removeBack, smooth, true, ZZGetInt32(args, 5),
                                   ZZGetInt32(args, 6)));
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // The same three outcomes as sprite_replace: -1 for a missing sprite, otherwise true or false
    // from the deletion.
    if (!Sprite_Exists(index)) return SetReal(result, -1);
    SetBool(result, Sprite_Delete(index));
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    const CSprite* s = Sprite_Data(index);
    // Only this refusal sets -1. The two kind refusals below report and leave the result as it was
    // on entry.
    if (s == nullptr) return SetReal(result, -1);
    if (s->kind == SPRITE_KIND_VECTOR) return Report("sprite_duplicate: not supported for vector sprites");
    if (s->kind == SPRITE_KIND_SKELETON) return Report("sprite_duplicate: not supported for skeleton based sprites");
    // The sprite pointer served for the tests alone; the copy is made by index, and the value
    // returned becomes the result.
    SetReal(result, Sprite_Duplicate(index));
}

// The refusals of assign and merge, tested in their order: a missing sprite,
// then vector destination and source, then skeleton destination and source.
// True when one was reported.
bool RefusedPair(const CSprite* dest, const CSprite* source, const char* missing, const char* builtin) {
    // This test has to come first, because the table below reads the kind through both pointers.
    // The text is reported as given, without the built-in's name in front.
    if (dest == nullptr || source == nullptr) {
        Report(missing);
        return true;
    }
    // The longest text the two callers produce is 97 characters, for sprite_assign with a skeleton
    // destination. A longer built-in name would be cut by snprintf rather than overrun the buffer.
    char text[160];
    const struct {
        const CSprite* sprite;
        int32_t kind;
        const char* what;
        const char* which;
    } checks[] = {
        {dest, SPRITE_KIND_VECTOR, "vector sprites", "destination sprite is a vector sprite"},
        {source, SPRITE_KIND_VECTOR, "vector sprites", "source sprite is a vector sprite"},
        {dest, SPRITE_KIND_SKELETON, "skeleton based sprites", "destination sprite is a skeleton sprite"},
        {source, SPRITE_KIND_SKELETON, "skeleton based sprites", "source sprite is a skeleton sprite"},
    };
    // The order of the table decides which message wins. With a skeleton destination and a vector
    // source, the source is reported, because both vector rows come before the skeleton rows.
    for (const auto& c : checks) {
        if (c.sprite->kind != c.kind) continue;
        std::snprintf(text, sizeof text, "%s: not supported for %s - %s", builtin, c.what, c.which);
        // The buffer is local, so Report has to be finished with the text before this function
        // returns.
        Report(text);
        return true;
    }
    return false;
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // The indices are kept because Sprite_Assign works on them; the looked-up sprites serve only
    // for the refusals.
    const int32_t dest = ZZGetInt32(args, 0), source = ZZGetInt32(args, 1);
    if (RefusedPair(Sprite_Data(dest), Sprite_Data(source), "Cannot assign to or from non-existing sprite",
                    "sprite_assign"))
        return;
    // Reached only when both sprites exist and neither is a vector or skeleton sprite, so this
    // message covers the failures of the assignment itself.
    if (!Sprite_Assign(dest, source)) Report("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* dest = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    // Once this test is passed both pointers are non-null, which the dereference below relies on.
    if (RefusedPair(dest, source, "Cannot merge to or from non-existing sprite", "sprite_merge")) return;
    dest->Merge(*source);
}

// ------------------------------------------------------------ saving

void F_SpriteSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    if (!IsBitmapSprite(s)) return Report("sprite_save: not supported for vector sprites");
    const int32_t frame = ZZGetInt32(args, 1);
    const char* name = ZZGetString(args, 2);
    // The frame's bitmap belongs to this function and is freed on every return. The frame number
    // is not range-checked here: a frame without a bitmap ends in the message below.
    std::unique_ptr<TBitmap> bitmap(s->GetFrameBitmap(frame));
    if (bitmap == nullptr) return g_pDebugConsole->Output("sprite_save() failed - no bitmap data available\n");
    // Tested after the bitmap, so a call with neither bitmap nor name still logs the missing
    // bitmap.
    if (name == nullptr) return;
    // The image always has the sprite's size. A frame bitmap of another size is cut or padded to
    // it, never scaled.
    const std::vector<uint8_t> rgba = RgbaOf(bitmap.get(), s->width, s->height);
    write_png_file(name, rgba.data(), s->width, s->height);
}

// The strip is (width x frames) by height on opaque black, frame i at
// x = i x width. Its size is worked out in 64 bits: a strip wider than a
// PNG row can be, or one no allocation can hold, writes nothing.
void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const CSprite* s = SpriteArg(args);
    const char* name = ZZGetString(args, 1);
    // A missing sprite and a missing name both end the call without a message or a file.
    if (s == nullptr || name == nullptr) return;
    if (!IsBitmapSprite(s)) return Report("sprite_save_strip: not supported for vector sprites");
    // A sprite without frames would make a strip of width 0, so it writes no file and logs
    // nothing.
    if (s->frameCount <= 0) return;
    // Widened before any multiplication, so that the products below are formed in 64 bits.
    const int64_t width = s->width, height = s->height, frames = s->frameCount;
    int64_t stripWidth = 0, words = 0;
    // For 10 frames of 64 x 32, stripWidth is 640 and words is 20480 pixels, or 81920 bytes. The
    // division by 4 matters: a width and height both near 2^31 give about 2^62 pixels, which fits
    // 64 bits, but its byte count would not.
    if (width <= 0 || height <= 0 || __builtin_mul_overflow(width, frames, &stripWidth) ||
        stripWidth > std::numeric_limits<int32_t>::max() || __builtin_mul_overflow(stripWidth, height, &words) ||
        words > std::numeric_limits<int64_t>::max() / 4)
        return g_pDebugConsole->Output("sprite_save_strip() failed - the strip is too large\n");
    // Every frame's bitmap first: a sprite without them (its frames on
    // texture pages) never asks for the strip's memory.
    std::vector<std::unique_ptr<TBitmap>> bitmaps;
    for (int32_t f = 0; f < s->frameCount; ++f) {
        bitmaps.emplace_back(s->GetFrameBitmap(f));
        // One missing frame abandons the whole strip, and the bitmaps collected so far are freed
        // with the vector.
        if (bitmaps.back() == nullptr)
            return g_pDebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
    }
    // Bytes R, G, B, A, as the frames' bitmaps hold them.
    std::unique_ptr<uint8_t[]> strip(new (std::nothrow) uint8_t[static_cast<size_t>(words) * 4]);
    // The nothrow form turns a failed allocation into null, so the script gets a log line instead
    // of an exception.
    if (strip == nullptr) return g_pDebugConsole->Output("sprite_save_strip() failed - the strip is too large\n");
    // The new array starts uninitialised, so every pixel needs a value before the frames go in.
    // Whatever a smaller frame does not cover stays black with alpha 255.
    for (int64_t i = 0; i < words; ++i) std::memcpy(&strip[static_cast<size_t>(i) * 4], "\0\0\0\xff", 4);
    for (int32_t f = 0; f < s->frameCount; ++f) {
        TBitmap* b = bitmaps[static_cast<size_t>(f)].get();
        // Without this limit a bitmap wider than the sprite would run into the next frame's cell,
        // or past the end of the strip in the last row.
        const int32_t w = std::min<int32_t>(s->width, b->GetWidth());
        for (int32_t row = 0; row < std::min<int32_t>(s->height, b->GetHeight()); ++row) {
            uint8_t* line = nullptr;
            int32_t stride = 0;
            b->GetScanLine(row, &line, &stride);
            // The copy replaces all four bytes and does not blend, so a transparent frame pixel
            // stays transparent in the strip. For frame 2, row 3 of the 640-wide example the
            // target is pixel 3 x 640 + 2 x 64 = 2048, byte 8192.
            if (line != nullptr)
                std::memcpy(&strip[static_cast<size_t>((row * stripWidth + f * width) * 4)], line,
                            static_cast<size_t>(w) * 4);
        }
    }
    // Narrowing stripWidth loses nothing, since it was tested against the int32 maximum above.
    write_png_file(name, strip.get(), static_cast<int32_t>(stripWidth), static_cast<int32_t>(height));
}

// ------------------------------------------------------------ prefetching

void F_SpritePrefetch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // Of the paths below only the refusal of a non-bitmap sprite leaves this -1 standing. A sprite
    // that is not found is logged but still ends with 0.
    SetReal(result, -1);
    const CSprite* s = Sprite_Data(index);
    if (s != nullptr && !IsBitmapSprite(s))
        return g_pDebugConsole->Output("sprite_prefetch: not supported for vector sprites (sprite id %d)\n", index);
    if (s == nullptr)
        g_pDebugConsole->Output("sprite_prefetch: Sprite id %d not found\n", index);
    else
        PrefetchSprite(s);
    SetReal(result, 0);
}

void F_SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // PrefetchEach takes a plain function pointer, so this lambda can't capture anything; the
    // built-in's name is therefore repeated in its messages.
    PrefetchEach(result, &args[0], "sprite_prefetch_multi", "parameter should be array of sprite indices",
                 [](int32_t index) {
                     const CSprite* s = Sprite_Data(index);
                     if (s == nullptr) {
                         // A missing sprite is logged and the list goes on, so it does not keep
                         // the result from becoming 0.
                         g_pDebugConsole->Output("sprite_prefetch_multi: Sprite id %d not found\n", index);
                     } else if (!IsBitmapSprite(s)) {
                         g_pDebugConsole->Output(
                             "sprite_prefetch_multi: not supported for vector sprites (sprite id %d)\n", index);
                         // Ends the list here: later entries are not prefetched and the result
                         // stays -1.
                         return false;
                     } else {
                         PrefetchSprite(s);
                     }
                     return true;
                 });
}

// ------------------------------------------------------------ backgrounds

CBackground* BackgroundArg(const RValue* args, int n = 0) { return Background_Data(ZZGetInt32(args, n)); }

RESOURCE_EXISTS(F_BackgroundExists, Background_Exists)
RESOURCE_NAME(F_BackgroundName, Background_Name)
RESOURCE_GETTER(F_BackgroundGetWidth, Background_Data, -1, r.GetWidth())
RESOURCE_GETTER(F_BackgroundGetHeight, Background_Data, -1, r.GetHeight())
RESOURCE_GETTER(F_BackgroundGetTransparent, Background_Data, -1, r.GetTransparent() ? 1 : 0)
RESOURCE_GETTER(F_BackgroundGetSmooth, Background_Data, -1, r.GetSmooth() ? 1 : 0)
RESOURCE_GETTER(F_BackgroundGetPreload, Background_Data, -1, r.GetPreload() ? 1 : 0)

void F_BackgroundSetAlphaFromBackground(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CBackground* dest = BackgroundArg(args, 0);
    const CBackground* source = BackgroundArg(args, 1);
    // If either background is missing the call does nothing and says nothing.
    if (dest != nullptr && source != nullptr) dest->SetAlphaFrom(*source);
}

void F_BackgroundCreateColour(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The empty background is added first and its index returned, then it is filled in place. The
    // result is therefore set even if the lookup below finds nothing.
    const int32_t index = Background_AddEmpty();
    SetReal(result, index);
    if (CBackground* b = Background_Data(index))
        b->CreateSolid(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), true);
}

void F_BackgroundCreateGradient(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Follows the same steps as the solid form, with five script arguments instead of three ahead
    // of the fixed flag.
    const int32_t index = Background_AddEmpty();
    SetReal(result, index);
    if (CBackground* b = Background_Data(index))
        b->CreateGradient(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3),
                          ZZGetInt32(args, 4), true);
}

void F_BackgroundReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // The fallback value passed is 0 here and for deletion, where success is a boolean, but -1 for
    // duplication, where the result is an index.
    if (RefuseMissing(result, Background_Exists(index), "Trying to replace non-existing background.", 0)) return;
    // The flags are read with ZZGetBool, whereas sprite_replace uses Above0, so the two families
    // need not agree on every flag value.
    SetBool(result, Background_Replace(index, ZZGetString(args, 1), ZZGetBool(args, 2), ZZGetBool(args, 3), true));
}

void BackgroundFromCapture(RValue& result, TBitmap* capture, bool removeBack, bool smooth, bool preload) {
    // Works as CreateFromCapture does for sprites: the index is returned even without a capture,
    // which leaves the background empty.
    const int32_t index = Background_AddEmpty();
    SetReal(result, index);
    if (capture == nullptr) return;
    if (CBackground* b = Background_Data(index)) b->CreateFromBitmap(capture, removeBack, smooth, preload, !removeBack);
    // Ownership of the capture ends here whether or not the background was found, so
    // CreateFromBitmap must not keep the pointer.
    delete capture;
}

void F_BackgroundCreateFromScreen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TBitmap* capture = GrabScreen(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3));
    // Preload is false for the screen and true for the surface, the reverse of the sprite pair.
    BackgroundFromCapture(result, capture, Above0(args, 4), Above0(args, 5), false);
}

void F_BackgroundCreateFromSurface(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    TBitmap* capture = GR_Surface_GrabBitmap(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2),
                                             ZZGetInt32(args, 3), ZZGetInt32(args, 4));
    // The surface form reads its flags with ZZGetBool, while the screen form above uses Above0.
    BackgroundFromCapture(result, capture, ZZGetBool(args, 5), ZZGetBool(args, 6), true);
}

void F_BackgroundAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, Background_Add(ZZGetString(args, 0), ZZGetBool(args, 1), ZZGetBool(args, 2), true));
}

void F_BackgroundDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // The existence test keeps Background_Delete from being called with an index that names no
    // background.
    if (RefuseMissing(result, Background_Exists(index), "Trying to delete non-existing background.", 0)) return;
    SetBool(result, Background_Delete(index));
}

void F_BackgroundDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    if (RefuseMissing(result, Background_Exists(index), "Trying to duplicate non-existing background.", -1)) return;
    SetReal(result, Background_Duplicate(index));
}

void F_BackgroundAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Neither index is tested here; any failure, a missing background included if it is refused,
    // shows only as a false return from Background_Assign.
    if (!Background_Assign(ZZGetInt32(args, 0), ZZGetInt32(args, 1))) Report("Error assigning a background.");
}

void F_BackgroundSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const CBackground* b = BackgroundArg(args);
    const char* name = ZZGetString(args, 1);
    // A missing name ends in the same message as a missing background.
    if (b == nullptr || name == nullptr) return Report("Trying to save non-existing background bitmap.");
    // The bitmap is borrowed from the background and not freed here, unlike the frame bitmaps that
    // the sprite saves own.
    const CBitmap32* bitmap = b->GetBitmap();
    if (bitmap == nullptr || !bitmap->IsValid())
        return g_pDebugConsole->Output("background_save() failed - no bitmap data available\n");
    // The bitmap is the background's image: its size is the background's.
    SavePixelsAsPng(name, bitmap->Pixels(), bitmap->GetWidth(), bitmap->GetHeight());
}

void F_BackgroundPrefetch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    if (const CBackground* b = Background_Data(index))
        PrefetchTexture(b->GetTexture());
    else
        g_pDebugConsole->Output("background_prefetch: Background id %d not found\n", index);
    // The result is 0 whether or not the background was found; the log line is the only sign of a
    // missing one.
    SetReal(result, 0);
}

void F_BackgroundPrefetchMulti(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    PrefetchEach(result, &args[0], "background_prefetch_multi", "array parameter invalid", [](int32_t index) {
        if (const CBackground* b = Background_Data(index))
            PrefetchTexture(b->GetTexture());
        else
            g_pDebugConsole->Output("background_prefetch_multi: Background id %d not found\n", index);
        // Nothing about a background ends the list early, so once the array itself is accepted the
        // result is always 0.
        return true;
    });
}

// Each row ties a script name to its handler and an argument count. The handlers ignore the count
// they are passed, so the number must cover the highest index read: sprite_collision_mask reads up
// to args[8] and has 9. Two names may share a handler, as sprite_name and sprite_get_name do.
const Row kSprites[] = {
    {"sprite_name", F_SpriteName, 1},
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_ReturnZero, 2},
    {"sprite_set_cache_size_ext", F_ReturnZero, 3},
    {"font_set_cache_size", F_ReturnZero, 2},
    {"sprite_get_tpe", F_ReturnZero, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_add_sprite", F_Unsupported, 1},
    {"sprite_replace_sprite", F_Unsupported, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
};

// The same layout as the sprite table. Both spellings of color lead to one handler, so a change to
// it affects both names.
const Row kBackgrounds[] = {
    {"background_name", F_BackgroundName, 1},
    {"background_exists", F_BackgroundExists, 1},
    {"background_get_name", F_BackgroundName, 1},
    {"background_get_width", F_BackgroundGetWidth, 1},
    {"background_get_height", F_BackgroundGetHeight, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColour, 3},
    {"background_create_colour", F_BackgroundCreateColour, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_add", F_BackgroundAdd, 3},
    {"background_add_background", F_Unsupported, 1},
    {"background_replace_background", F_Unsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},
    {"background_prefetch", F_BackgroundPrefetch, 1},
    {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1},
};

}  // namespace

// The handlers and tables sit in the unnamed namespace, so these two functions are the way out to
// the rest of the program. A new handler needs a row in one of the tables to be registered here.
void RegisterSpriteRows() { RegisterRows(kSprites); }
void RegisterBackgroundRows() { RegisterRows(kBackgrounds); }

}  // namespace resourcefn
