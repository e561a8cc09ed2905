/*
 * Finds output drivers by device name in a fixed table of slots and passes selection and parameter
 * calls on to them. Lookups share one search, in which the first slot listing the name wins, so
 * slot order decides between drivers with the same device.
 */
#include "graphics/drivers/driver_table.h"

#include <strings.h>

#include "graphics/report.h"

DeviceDriver* DriverTable[DRIVER_SLOTS + 1] = {};

// Only swaps the pointer: neither driver is attached or told, and the caller can put the returned
// one back later.
DeviceDriver* Driver_Install(DriverSlot slot, DeviceDriver* driver) {
    DeviceDriver* old = DriverTable[slot];
    DriverTable[slot] = driver;
    return old;
}

namespace {

DeviceDriver* find_in_table(const char* device, int* index) {
    if (!device) return nullptr;
    for (int slot = 0; slot < DRIVER_SLOTS; ++slot) {
        DeviceDriver* driver = DriverTable[slot];
        if (!driver || !driver->devices) continue;
        for (int i = 0; driver->devices[i]; ++i) {
            if (strcasecmp(driver->devices[i], device) != 0) continue;
            // index is written only on a match; otherwise it keeps the caller's value.
            if (index) *index = i;
            return driver;
        }
    }
    return nullptr;
}

DeviceDriver* select(const char* device, void* drawing_context) {
    int index = 0;
    DeviceDriver* driver = Driver_Find(device, &index);
    if (!driver) return nullptr;
    // Points at the driver's own list entry, not at the caller's string, which may not last. It is
    // set before Attach, which can therefore read it.
    driver->current_device = driver->devices[index];
    if (driver->Attach) driver->Attach(drawing_context);
    return driver;
}

}  // namespace

DeviceDriver* Driver_Find(const char* device, int* index) {
    DeviceDriver* driver = find_in_table(device, index);
    if (!driver) Graphics_Report("ERROR: Not found driver for device: ", device ? device : "");
    return driver;
}

const char* Driver_Name(const DeviceDriver* driver) {
    if (!driver) return nullptr;
    // Compares pointers only and reads the name after a match, so a pointer that is not in the
    // table is never followed.
    for (int slot = 0; slot < DRIVER_SLOTS; ++slot)
        if (DriverTable[slot] == driver) return driver->name;
    return nullptr;
}

DeviceDriver* Driver_SelectByName(const char* device) { return select(device, nullptr); }

DeviceDriver* Driver_SelectDisplay(void* drawing_context) { return select("Display", drawing_context); }

// An unknown device gives two messages, one from Driver_Find and one here. A result of 0 can also
// mean that the driver has no SetParam or refused the name.
int setdevparam(const char* device, const char* name, int value) {
    DeviceDriver* driver = Driver_Find(device, nullptr);
    if (!driver) {
        Graphics_Report("ERROR: setdevparam can't find driver for device ", device ? device : "");
        return 0;
    }
    return driver->SetParam ? driver->SetParam(name, value) : 0;
}

int getdevparam(const char* device, const char* name, int* value) {
    DeviceDriver* driver = Driver_Find(device, nullptr);
    if (!driver) {
        Graphics_Report("ERROR: getdevparam can't find driver for device ", device ? device : "");
        return 0;
    }
    return driver->GetParam ? driver->GetParam(name, value) : 0;
}
