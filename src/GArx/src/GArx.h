// The exports of arxbridge, the extension library through which game scripts
// drive the keyboard panel's applet. The engine binds them by name from the
// asset block's extension chunk and calls them on its main thread.
//
// Every string argument is NUL-terminated UTF-8 (a null pointer counts as the
// empty text) and every result is a real. The forwarding calls answer 1.0 when
// the panel SDK accepted the request, 0.0 when it refused, and -1.0 while the
// SDK library is not loaded.
#pragma once

#define GARX_EXPORT extern "C" __attribute__((visibility("default")))

// Loads the SDK library from the bridge's own folder and binds its nine entry
// points: 1.0 when it is loaded (also when it already was), 0.0 when it is
// absent there or lacks an entry point.
GARX_EXPORT double GArx_InitializeDLL();
// 1.0 while the SDK library is loaded, else 0.0.
GARX_EXPORT double GArx_LoadedDLL();
// Unloads the SDK library without shutting the SDK down: 1.0 when it was
// loaded, 0.0 when it was not.
GARX_EXPORT double GArx_FreeDLL();

GARX_EXPORT double GArx_Initialize(const char* identifier, const char* friendlyName);
GARX_EXPORT double GArx_AddFileAs(const char* filePath, const char* fileName, const char* mimeType);
GARX_EXPORT double GArx_SetIndex(const char* fileName);
GARX_EXPORT double GArx_SetTagPropertyById(const char* tagId, const char* prop, const char* value);
GARX_EXPORT double GArx_SetTagsPropertyByClass(const char* tagsClass, const char* prop, const char* value);
GARX_EXPORT double GArx_SetTagContentById(const char* tagId, const char* newContent);
GARX_EXPORT double GArx_SetTagsContentByClass(const char* tagsClass, const char* newContent);

// The low 8 bits of the SDK's last error code (0 to 255); -1.0 when not loaded.
GARX_EXPORT double GArx_GetLastError();
// Shuts the SDK down and keeps its library loaded: 0.0; -1.0 when not loaded.
GARX_EXPORT double GArx_Shutdown();
