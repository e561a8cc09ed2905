// The files a job leaves open when it ends.
#pragma once

// Flushes and closes every open stream, each filter before the stream it
// reads or writes through, so that a job that ends or quits without
// closefile leaves its files whole, as the language's job end does.
void PS_CloseAllFiles();
