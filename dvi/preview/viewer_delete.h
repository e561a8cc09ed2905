// The delete keys of a viewer's preview (Sevok): a viewer has no source to
// delete from, so the command only checks what the user asked to delete,
// as the word processor's would, says why it would be refused, and
// deletes nothing.
#pragma once

// 1 when the stop points `first` and `second` both come from one source
// special (a deletion the word processor could make), else 0 with a
// "DELETE-WARNING: " saying why.
int Check_Selection_Delete(int first, int second);

// The Delete key of a viewer: over the shown selection, else from the
// caret to its next stop point (with `word`, the next word). A shown
// selection that could not be deleted rings the script's bell message.
void Viewer_Delete_Key(bool word);
