/*
 * Hands the shared Win32 driver a shorter table of named parameters, each bound to a field of
 * Win32_Settings, and sets its background to black.
 */
#include "apps/marlet/gdi_driver_variant.h"

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/win32_driver.h"

namespace {

// Static, so the pointer given to the driver stays valid.
const DriverParam marlet_params[] = {
    {"Clip", &Win32_Settings.Clip},
    {"TextOutMode", &Win32_Settings.TextOutMode},
    {"Graph_NT", &Win32_Settings.Graph_NT},
    {"Graph_Warn", &Win32_Settings.Graph_Warn},
    {"FromPage", &Win32_Settings.FromPage},
    {"ToPage", &Win32_Settings.ToPage},
    {"PrintSetup", &Win32_Settings.PrintSetup},
    {nullptr, nullptr},
};

}  // namespace

void Marlet_UseGDIDriver() {
    Win32_UseParams(marlet_params);
    Win32_SetBackground(Color_Pack(0, 0, 0));
}
