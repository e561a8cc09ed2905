// Where cached pictures come from and go to: the device context that the
// page painter draws on. The device is installed by the program that
// paints on one (the preview's screen paint); the cache itself calls no
// drawing code, so a program that only exports links no drawing library.
#pragma once

#include "graphics/cache/cache_bitmap.h"

struct CacheDevice {
    // The current driver draws on a device context.
    bool (*drawing)();
    bool (*capture)(int left, int top, int width, int height, CacheBitmap* bitmap);
    void (*put)(const CacheBitmap& bitmap, int left, int top);
    // Puts what the driver still holds back (text runs) on the device.
    void (*flush)();
    // Starts gathering the device pixels painting may touch.
    void (*watch)();
    // Stops gathering: false when nothing was painted, else the pixels
    // from (left, top) up to but not including (right, bottom).
    bool (*reached)(int* left, int* top, int* right, int* bottom);
};

// The device the cache uses from now on; none makes caching unavailable.
void CacheDevice_Install(const CacheDevice* device);
// Installs the Windows-style driver's context (cache_device_win32.cpp).
void CacheDevice_InstallWin32();

// The caching counter is positive and the current driver draws on a
// device context.
bool CacheDevice_Available();

// Logical points to device pixels through the current driver.
bool CacheDevice_ToPixels(int (*points)[2], int count);

// The pixels of the device rectangle; parts outside the device are white.
bool CacheDevice_Capture(int left, int top, int width, int height, CacheBitmap* bitmap);

// The device's pixels show everything drawn so far.
void CacheDevice_Flush();

// CacheDevice_Watch starts gathering what painting may touch;
// CacheDevice_Reached ends it: false when nothing was painted, else the
// device pixels from (left, top) up to (right, bottom) that painting
// calls said they might touch.
void CacheDevice_Watch();
bool CacheDevice_Reached(int* left, int* top, int* right, int* bottom);

// Copies the picture to device pixel (left, top), whatever mapping and
// world transform the context has at the moment.
void CacheDevice_Put(const CacheBitmap& bitmap, int left, int top);
