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
// address or a relative file (for "use", a named element only). Nothing a
// viewer fetches by itself may point away from the page and its folder:
// no web address outside "a", no "//host", no url() to either in any
// value.
bool SVGMarkup_AttributeAllowed(const std::string& element, const std::string& name, const std::string& value);

// Groups a special leaves to others: a special may begin groups that a
// later one ends ("<g transform=...>" ... "</g>"), and nothing else.
struct SVGMarkupGroups {
    int opened = 0;  // begun here and left open
    int closed = 0;  // ended here, begun by an earlier special
};

// The markup of an svg special, rebuilt from what the filter lets
// through: allowed elements with their allowed attributes (values quoted
// and escaped anew), text escaped, comments dropped. Elements and
// attributes that are not allowed are left out (an element's text with
// it up to its end tag within the same text). False, with why set, for
// text that is not markup the filter can read (a declaration, CDATA, an
// unquoted or unterminated value, a tag left open) or that would leave
// the page ill-formed (an element other than a group left open, an end
// tag that does not match). groups, when given, says what the special
// leaves open and what it ends of earlier ones.
bool SVGMarkup_Filter(const std::string& raw, std::string* clean, std::string* why,
                      SVGMarkupGroups* groups = nullptr);
