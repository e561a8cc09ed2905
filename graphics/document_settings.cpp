/*
 * Takes a snapshot of process-wide settings once per document and registers put_back to restore it
 * at the document's end. Both halves share one static record, whose kept flag makes later calls do
 * nothing until the restore clears it.
 */
#include "graphics/document_settings.h"

#include <cstdint>

#include "graphics/drivers/driver_table.h"
#include "graphics/glyph_cache.h"
#include "graphics/gstate.h"
#include "graphics/picture.h"
#include "ps/safe_mode.h"

namespace {

struct DriverText {
    DeviceDriver* driver = nullptr;
    int mode = 0, max_chars = 0;
    bool known = false;
};

struct Kept {
    bool kept = false;
    int64_t cache_limit = 0;
    DriverText text;
    int nt = 0, warn = 0;
    bool flags_known = false;
};
Kept kept;

void put_back() {
    if (!kept.kept) return;
    GlyphCache_SetLimit(kept.cache_limit);
    if (kept.text.known && kept.text.driver->SetParam) {
        kept.text.driver->SetParam("TextOutMode", kept.text.mode);
        kept.text.driver->SetParam("MaxChars", kept.text.max_chars);
    }
    if (kept.flags_known) {
        setdevparam("Display", "Graph_Warn", kept.warn);
        setdevparam("Display", "Graph_NT", kept.nt);
    }
    Picture_Forget();
    // Clearing the record lets the next document take its own snapshot.
    kept = {};
}

}  // namespace

void DocumentSettings_Keep() {
    if (!PS_SafeMode() || kept.kept) return;
    kept.kept = true;
    kept.cache_limit = GlyphCache_Limit();
    DeviceDriver* driver = PS_GState.driver;
    kept.text.driver = driver;
    // Known only when both values were read, so put_back never writes one that was not fetched.
    // The driver is remembered too, as another may be current by then.
    kept.text.known = driver && driver->GetParam && driver->GetParam("TextOutMode", &kept.text.mode) &&
                      driver->GetParam("MaxChars", &kept.text.max_chars);
    kept.flags_known = Driver_Find("Display", nullptr) && getdevparam("Display", "Graph_NT", &kept.nt) &&
                       getdevparam("Display", "Graph_Warn", &kept.warn);
    PS_AtDocumentEnd(put_back);
}
