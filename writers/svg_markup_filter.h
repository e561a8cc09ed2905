// What documents may put into SVG pages themselves (svg specials, the
// svgmark operator): drawing elements and their attributes. Scripts,
// event attributes, foreign content (HTML), animations that could set a
// link, and links to anything but a navigation target are kept out, so an
// exported page runs nothing the document brought.
#pragma once

#include <string>

// An element name the filter lets through (drawing, text, paint servers,
// filters, links; no prefix).
bool SVGMarkup_ElementAllowed(const std::string& name);

// An attribute the filter lets through with its value (the value as the
// reader of the page sees it, character references decoded): no event
// handler (on...), no namespace declaration or xml:base, and a link
// attribute (href, xlink:href) only to a named element, a web or mail
// address or a relative file (for "use", a named element only).
bool SVGMarkup_AttributeAllowed(const std::string& element, const std::string& name, const std::string& value);

// The markup of an svg special, rebuilt from what the filter lets
// through: allowed elements with their allowed attributes (values quoted
// and escaped anew), text escaped, comments dropped. Elements and
// attributes that are not allowed are left out (an element's text with
// it up to its end tag within the same text). False, with why set, for
// text that is not markup the filter can read (a declaration, CDATA, an
// unquoted or unterminated value, a tag left open).
bool SVGMarkup_Filter(const std::string& raw, std::string* clean, std::string* why);
