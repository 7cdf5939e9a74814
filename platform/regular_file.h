// Opening the show's input files by name.
#pragma once

#include <cstdio>

// `path` opened for reading ("rb") when it names a regular file; null otherwise. The check
// comes before any read and never blocks, so a FIFO, a device or a folder in the file's place
// is refused instead of waited on or read as data.
FILE* openRegularFile(const char* path);
