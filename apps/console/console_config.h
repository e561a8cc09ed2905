// The console's configuration store: "Pellix/Console.conf" in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

void InstallConsoleConfig();
void ReleaseConsoleConfig();
