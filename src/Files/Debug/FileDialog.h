// The open and save file dialogs behind get_open_filename and
// get_save_filename: modal, over the Window layer's file dialogs.
//
// A filter is a list of description and pattern pairs separated by '|'
// ("Text files|*.txt|All|*.*"), a pattern list separated by ';'. Texts are
// UTF-8; any argument may be null. Thread: main thread.
#pragma once

#include <string>
#include <vector>

#include "Platform/Window/Window.h"

// The dialog's type list made of a filter: one entry per complete pair;
// none for a filter without '|'.
std::vector<WindowDialogFilter> FileDialog_Filters(const char* filter);
// The save dialog's default extension: the text after the first '.' that
// follows the first '|', up to the next '|' or ';'; empty when there is
// none, or when it is a pattern itself ("*").
std::string FileDialog_DefaultExtension(const char* filter);

// The chosen path, whole, valid until the next file dialog; null on Cancel.
// The open dialog takes an existing file. fileName is the initial name (cut
// to 259 bytes), folder the initial folder, title the caption ("Open" or
// "Save As" when none).
const char* FileDialog_Open(const char* filter, const char* fileName, const char* folder, const char* title);
// The save dialog takes a name in an existing folder and asks before an
// existing file is replaced; a name chosen without an extension gets the
// filter's default extension.
const char* FileDialog_Save(const char* filter, const char* fileName, const char* folder, const char* title);
