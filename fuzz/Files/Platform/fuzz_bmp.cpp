// Feeds arbitrary bytes to the BMP loader through a stream, then converts the
// result as the sprite and background loaders do.
#include <cstddef>
#include <cstdint>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStream stream(0);
    stream.Write(data, int64_t(size));
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    CBitmap32 image;
    image.InitFromTBitmapEx(&bitmap, true, true, size & 1);
    if (image.IsValid()) {
        image.Stretch(3, 2);
        TBitmap copy;
        copy.Assign(&bitmap);
    }
    return 0;
}
