// The fatal report of the loaders: a loading or binding error that ends the
// load. Chunk loaders at every level call it; the asset loader (Runner_Form)
// owns where the text goes (RunnerLoadHooks::reportFatal, or the debug
// console with a message box, or standard error when error dialogs are off).
//
// Thread: main thread only.
#pragma once

// Formats the text and hands it to the report.
void Runner_ReportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
