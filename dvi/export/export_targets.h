// The named destinations of a whole document, registered with the writer
// before its first page is written, so that links of early pages can
// lead to later ones (an SVG link names the page file of its target).
#pragma once

struct DVI_Document;

void Export_CollectTargets(DVI_Document* document);
