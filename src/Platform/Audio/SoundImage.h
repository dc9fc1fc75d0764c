// The shape a sound file image must have before a back end's
// qalutCreateBufferFromFileImage decodes it: every length the image states
// is checked against the bytes it really has, so the decoder never reserves
// memory for data the image does not hold and never reads past its end
// (freealut's memory reader bounds its reads by the whole image, not by what
// is left of it, and reserves a stated data length before reading it).
//
// WAV ("RIFF" ... "WAVE"): the chunks from byte 12 on, each an 8-byte header
// and its data padded to an even length, must lie inside the image up to a
// "data" chunk, and a "fmt " chunk of at least 16 bytes must come before it.
// AU (".snd"): the 24-byte header, a data offset from 24 to the image's end,
// and a data size (unless it is 0xFFFFFFFF, unknown) that fits after the
// offset. Any other image of at least 4 bytes is the decoder's to refuse (it
// reads its first four bytes only). What the decoder then makes of a
// well-formed image (channels, bits, encodings) is its own business.
//
// Shared by both back ends and by the engine, which names the refusal in its
// report; one definition, in the engine library (SoundImage.cpp). No state;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the reason (when reason is not null) and returns false.
bool SoundImage_Refuse(char* reason, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// True when the image may go to the decoder. Otherwise false, with the
// reason written into reason (size bytes, may be null).
bool SoundImage_Check(const void* data, int64_t length, char* reason, size_t size);
