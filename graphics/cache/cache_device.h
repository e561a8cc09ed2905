// Where cached pictures come from and go to: the device context of the
// Win32 driver while the page painter draws a page.
#pragma once

#include "graphics/cache/cache_bitmap.h"

// The caching counter is positive and the current driver draws on a
// device context.
bool CacheDevice_Available();

// Logical points to device pixels through the current driver.
bool CacheDevice_ToPixels(int (*points)[2], int count);

// The pixels of the device rectangle; parts outside the device are white.
bool CacheDevice_Capture(int left, int top, int width, int height, CacheBitmap* bitmap);

// Copies the picture to device pixel (left, top), whatever mapping and
// world transform the context has at the moment.
void CacheDevice_Put(const CacheBitmap& bitmap, int left, int top);
