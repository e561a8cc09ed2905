// Which link targets an export writes. Links in an exported document are
// the document's to choose, so only those a viewer treats as navigation
// reach the file: a named destination of the document, a web address
// (http, https), a mail address (mailto) and, in SVG pages, a relative
// reference to another file (a page of this export, a figure). Every
// other scheme (javascript:, file:, data:, a program to launch) is
// refused, and so is a target with control characters, which browsers
// strip before they read the scheme.
#pragma once

#include <string>

enum class LinkTarget {
    Named,     // "#name"
    Web,       // http:, https:, mailto:
    Relative,  // no scheme: a file beside the document
    Refused,
};

LinkTarget PDFWrite_ClassifyLink(const std::string& target);

// Reports a refused target ("WARNING: Link refused, not a navigation
// target: " and the target, its control characters shown as '?').
void PDFWrite_ReportRefusedLink(const std::string& target);
