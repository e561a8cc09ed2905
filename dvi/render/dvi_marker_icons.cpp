#include "dvi/render/dvi_marker_icons.h"

#include <map>
#include <string>

#include "graphics/drivers/device_driver.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"

namespace {

// One record per icon for the process: the driver loads an icon once and
// keeps it in its record.
DriverIcon* icon_record(const char* name)
{
    static std::map<std::string, DriverIcon> records;
    auto [at, added] = records.try_emplace(name, DriverIcon{nullptr, nullptr});
    if (added)
        at->second.resource = at->first.c_str();
    return &at->second;
}

}  // namespace

void DVI_PS_Marker(void*, const char* icon, double x, double y, int dx, int dy)
{
    DeviceDriver* driver = PS_GState.driver;
    if (!driver || !driver->SetIcon || !icon)
        return;
    float device_x = static_cast<float>(x), device_y = static_cast<float>(y);
    Matrix_Transform(&PS_GState.CTM, &device_x, &device_y);
    driver->SetIcon(device_x, device_y, icon_record(icon), dx, dy);
}
