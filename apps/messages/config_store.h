// The program's configuration store: the frame geometry and the view's
// font and colours, kept between runs.
#pragma once

namespace messages {

// Makes the application's store (vendor "Pellix", application "Messages")
// the toolkit's current one, as the file "Pellix/Messages.conf" in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config). Call it
// after the vendor and application names are set.
void install_config_store();

// Writes the store out and releases it.
void release_config_store();

}  // namespace messages
