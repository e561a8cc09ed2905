// Device fonts of the "Win32" driver: text of a kind-2 font record drawn
// as system text (TrueType fonts the system has, converted TeX fonts
// among them). The glyphs of consecutive strings on one baseline gather
// in a run of at most 256 glyphs with explicit advances, drawn with one
// ExtTextOut when anything else is about to be drawn, so text keeps its
// painting order with the rest and lands where the typesetting put it.
#pragma once

#include "graphics/drivers/gdi/device_context.h"

constexpr int WIN32_RUN_GLYPHS = 256;
// Trace bit of the driver that logs every text call and run.
constexpr int WIN32_TRACE_TEXT = 4;

// Selects a system font matching the current font record and matrix
// (size, width, rotation, skew, mirroring) after drawing the run. 1.
int Win32_SelectFont();
// A string of the current device font at the device point (x, y); the
// driver computes the advances itself from the record's widths. 1.
int Win32_TextOut(float x, float y, const char* bytes, int length, float xadv, float yadv);

// Adds a string to the run (or draws it at once when the font has no
// widths or "TextOutMode" is 0): its length, or 0 without a current font.
int XXTextOut(pellix::gdi::DeviceContext& dc, float x, float y, const char* bytes, int length, float extend);
// Draws and empties the run; the next string is then expected at the
// rotated x given.
void XXFlush(pellix::gdi::DeviceContext& dc, int x);
// Drops the run without drawing it (a new page begins).
void XXResetRun();
// The driver's context flushed, when one is attached.
void Win32_FlushText();
