// The text a reader copies or searches in an SVG page.
#pragma once

#include <string>

namespace pellix::export_text {

// The character data of the page's <text> elements, entities decoded, under
// SVG's default white-space rule (line ends dropped; the spaces that stay
// run together when the words are split); a space after each element.
std::string svg_reading(const std::string& svg);

}  // namespace pellix::export_text
