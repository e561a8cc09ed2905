/*
 * Keeps one pump pointer for the whole process; setting another replaces it, and nullptr stops
 * pumping.
 */
#include "platform/event_pump.h"

namespace pellix::platform {

namespace {
EventPump installed = nullptr;
}

void set_event_pump(EventPump pump) { installed = pump; }

EventPump event_pump() { return installed; }

void pump_events() {
    if (installed)
        installed();
}

}  // namespace pellix::platform
