// The table of output drivers and device lookup by name.
//
// The table has one slot per driver in lookup order: Win32 (GDI), WXGC
// (wx graphics context), PDFWrite (the document writer). Each driver module
// installs its static record into its slot when the program starts; a slot
// left empty is skipped. Because Win32 comes first and lists the same
// device names as WXGC, "Display" and "Printer" always find Win32.
#pragma once

#include "graphics/drivers/device_driver.h"

enum DriverSlot { DRIVER_SLOT_WIN32, DRIVER_SLOT_WXGC, DRIVER_SLOT_PDFWRITE, DRIVER_SLOTS };

// Null-terminated: the last entry is always none.
extern DeviceDriver* DriverTable[DRIVER_SLOTS + 1];

// Puts a driver (or none) into its slot; returns what was there.
DeviceDriver* Driver_Install(DriverSlot slot, DeviceDriver* driver);

// The first driver whose device list holds device (case-insensitive);
// index receives the position in that list. None after "ERROR: Not found
// driver for device: <device>".
DeviceDriver* Driver_Find(const char* device, int* index);

// The driver's name when it is in the table, else none.
const char* Driver_Name(const DeviceDriver* driver);

// Driver_Find, then the matched list entry becomes the driver's current
// device and Attach(none) is called. The driver is not made current.
DeviceDriver* Driver_SelectByName(const char* device);

// The same for the device "Display", attached to drawing_context.
DeviceDriver* Driver_SelectDisplay(void* drawing_context);

// The found driver's SetParam / GetParam; 0 after "ERROR: setdevparam
// can't find driver for device <device>" (getdevparam likewise).
int setdevparam(const char* device, const char* name, int value);
int getdevparam(const char* device, const char* name, int* value);
