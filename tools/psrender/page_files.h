// A run's page images, as an export writes its files: each page goes into
// a staging folder beside the output, and the run's pages take their
// names together at its end: the writeback of each page starts as it is
// closed, and one sync of the file system and one of the folder make the
// run's pages durable (ExportStaging), not two syncs for every page. A run that fails or is
// killed on its way leaves the older pages as they were and no page
// half-written, and no page is written through a link named like it.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/psrender/render_support.h"
#include "writers/export_staging.h"

class PageFiles {
public:
    explicit PageFiles(const RenderOptions& options);

    // False with *error when the staging folder cannot be made.
    bool Ready(std::string* error) const;
    // Writes the image of a page (1-based); false with *error ("cannot
    // write OUT: cause").
    bool Write(cairo_surface_t* surface, int page, std::string* error);
    // Puts every page written in place; false with *error.
    bool Publish(std::string* error);
    // The folder the pages are written into.
    const std::string& StagingFolder() const { return staging_.folder(); }

private:
    const RenderOptions& options_;
    ExportStaging staging_;
};
