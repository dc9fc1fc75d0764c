// Platform layer interface: Music. A text-command interpreter for the music
// player ("mpegvideo" media opened under an alias) and the CD player
// ("cdaudio"), answering with MCI-style error codes and reply texts.
//
// Commands: open, close, set, play, seek, stop, pause, resume, status and
// setaudio, as words separated by spaces; a double-quoted word may hold
// spaces. Device names and keywords are compared without regard to case.
// A reply is written NUL-terminated into the caller's buffer, cut to fit;
// a command that fails leaves an empty reply.
//
// Thread: main thread.
#pragma once

#include <cstdint>

// ---- error codes (0 is success; the others in the MCI numbering)
constexpr uint32_t QMCI_NO_ERROR = 0;
constexpr uint32_t QMCIERR_INVALID_DEVICE_ID = 257;
constexpr uint32_t QMCIERR_UNRECOGNIZED_KEYWORD = 259;
constexpr uint32_t QMCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr uint32_t QMCIERR_HARDWARE = 262;
constexpr uint32_t QMCIERR_INVALID_DEVICE_NAME = 263;
constexpr uint32_t QMCIERR_MISSING_COMMAND_STRING = 267;
constexpr uint32_t QMCIERR_MISSING_PARAMETER = 273;
constexpr uint32_t QMCIERR_FILE_NOT_FOUND = 275;
constexpr uint32_t QMCIERR_DEVICE_NOT_READY = 276;
constexpr uint32_t QMCIERR_OUTOFRANGE = 282;
constexpr uint32_t QMCIERR_DUPLICATE_ALIAS = 289;
constexpr uint32_t QMCIERR_BAD_TIME_FORMAT = 293;
constexpr uint32_t QMCIERR_NO_CLOSING_QUOTE = 294;
// The file's content is not a format this system plays (only Ogg Vorbis,
// WAV and AU are; MP3 and MIDI are not).
constexpr uint32_t QMCIERR_INVALID_FILE = 296;
constexpr uint32_t QMCIERR_DEVICE_NOT_INSTALLED = 306;

// Runs one command as written. reply may be null (replyLength then ignored);
// otherwise it receives at most replyLength - 1 characters and a NUL.
uint32_t qmciSendString(const char* command, char* reply, uint32_t replyLength);

// Opens the file at path as "mpegvideo" media under alias. The path is never
// parsed as command text, so quotes or keywords inside it change nothing.
uint32_t qmciOpenMedia(const char* path, const char* alias);

// The text of an error code, cut to fit text (length bytes with the NUL);
// false, with a text saying so, for a code that is not one of the above.
bool qmciGetErrorString(uint32_t error, char* text, uint32_t length);

// Closes every open media and forgets the CD player's state (start-up and
// tests).
void qmciReset();
