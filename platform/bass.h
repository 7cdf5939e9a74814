// The BASS sound library calls the show makes: one output, one module playing on repeat.
#pragma once

#include "platform/win32.h"

using HMUSIC = DWORD;
using QWORD = uint64_t;

constexpr DWORD BASS_POS_BYTE = 0;
constexpr DWORD BASS_ATTRIB_VOL = 2;

// device -1: the default output; -2: any other real output. FALSE when none opens.
BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window);
BOOL BASS_Start();
// Loads a module file of any format libopenmpt reads; 0 when missing or unreadable.
HMUSIC BASS_MusicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags);
// Starts the module from its beginning; a 0 handle plays nothing.
BOOL BASS_MusicPlay(HMUSIC handle);
// Pauses the playing module, and plays it on from where it was (or from its start when
// `restart`).
BOOL BASS_ChannelPause(HMUSIC handle);
BOOL BASS_ChannelPlay(HMUSIC handle, BOOL restart);
// Moves the module to `position` bytes of 16-bit stereo output at 44.1 kHz (BASS_POS_BYTE).
BOOL BASS_ChannelSetPosition(HMUSIC handle, QWORD position, DWORD mode);
// BASS_ATTRIB_VOL: the level its samples are mixed at, 0 to 1.
BOOL BASS_ChannelSetAttribute(HMUSIC handle, DWORD attribute, float value);
BOOL BASS_Free();
