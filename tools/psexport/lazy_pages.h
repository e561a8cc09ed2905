// psexport's pages: a page of the writer is begun when something is first
// painted on it, so that the page after a document's last showpage is
// never written, and a page shown blank is written blank.
#pragma once

// Makes the driver record that wraps the writer's painting current.
void LazyPages_Attach();
// showpage: ends the page (begun blank when nothing was painted).
void LazyPages_Output(int page);
// End of the document: ends a page that was painted but never shown.
void LazyPages_Finish();
// Pages the writer was given so far.
int LazyPages_Written();
