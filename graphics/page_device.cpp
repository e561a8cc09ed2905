/*
 * Builds the page device dictionary once and refreshes it on each query. PageDevice_New allocates
 * the dictionary and its two arrays and keeps the arrays in file-level variables;
 * PageDevice_Current then writes the present page size and resolution into those arrays and
 * defines the driver's names.
 */
#include "graphics/page_device.h"

#include "graphics/device_pixels.h"
#include "graphics/gstate.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

constexpr int32_t ENTRIES = 8;

// The two arrays of the dictionary, kept so that every call refreshes the
// same global objects instead of leaving new ones behind in global VM.
PSObject page_size, resolution;

// The caller's allocation mode is put back afterwards, so later allocations are unaffected. A
// failed allocation shows as a null array pointer, which PageDevice_New tests.
PSObject global_pair() {
    const int mode = PS_AllocMode;
    PS_AllocMode = 1;
    PSObject array = PS_newarray(2);
    PS_AllocMode = mode;
    return array;
}

// Writes through the array pointer, so the object can be const and the dictionary entry need not
// be defined again.
void put_pair(const PSObject& array, double first, double second) {
    array.value.array[0] = PS_make_real(static_cast<float>(first));
    array.value.array[1] = PS_make_real(static_cast<float>(second));
}

void define(PSDict* dict, const char* key, const PSObject& value) { PS_def(dict, PS_intern(key, 0), value); }

}  // namespace

PSObject PageDevice_New() {
    const int mode = PS_AllocMode;
    PS_AllocMode = 1;
    PSDict* dict = PS_newdict(ENTRIES);
    PS_AllocMode = mode;
    page_size = global_pair();
    resolution = global_pair();
    if (!dict || !page_size.value.array || !resolution.value.array) return PS_make_null();
    define(dict, "PageSize", page_size);
    define(dict, "HWResolution", resolution);
    dict->flags |= PS_DICT_NOWRITE;
    PSObject object = PS_dictobject(dict);
    object.type |= PS_NOWRITE;
    return object;
}

PSObject PageDevice_Current() {
    const PSObject& device = PS_GState.page_device;
    // Without a dictionary or a page size array there is nothing to refresh, and the object is
    // returned as it stands.
    if (PS_typeof(device) != PS_DICT || !page_size.value.array) return device;
    PSDict* dict = device.value.dict;
    put_pair(page_size, PS_Graphics.page_width, PS_Graphics.page_height);
    const double dpi = DevicePixels_PerInch();
    put_pair(resolution, dpi, dpi);
    const DeviceDriver* driver = PS_GState.driver;
    // With no driver or device name, both name entries are left untouched.
    if (driver && driver->current_device) {
        const PSObject name = PS_make_name(PS_intern(driver->current_device, 1), false);
        define(dict, "OutputDevice", name);
        define(dict, "PageDeviceName", name);
    }
    return device;
}
