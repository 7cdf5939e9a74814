// The BASS sound library calls the show makes: one output, one module playing on repeat.
#pragma once

#include "platform/win32.h"

using HMUSIC = DWORD;

// device -1: the default output; -2: any other real output. FALSE when none opens.
BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window);
BOOL BASS_Start();
// Loads a module file of any format libopenmpt reads; 0 when missing or unreadable.
HMUSIC BASS_MusicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags);
// Starts the module from its beginning; a 0 handle plays nothing.
BOOL BASS_MusicPlay(HMUSIC handle);
BOOL BASS_Free();
