// "PSWin": the operators through which a prolog starts programs, opens
// documents with the desktop's programs, hands commands to the PDF viewer
// and walks the registered program windows.
//
//   revision                                    -> int
//   command flags shell                         -> pid, or -error
//   operation file parameters folder show shellexecute -> int (> 32 done)
//   command maylaunch DDEAcrobat                -> int (0 done, 2 no viewer,
//                                                  3 not understood,
//                                                  4 not a PDF viewer)
//   proc Frameforall                            -> (proc runs with name
//                                                  window parent per frame)
//
// Documents run in safe mode cannot reach shell, shellexecute or
// DDEAcrobat: they raise "invalidaccess".
#pragma once

#include "ps/exec.h"

extern const PSOpName PSWin_OpNames[];
extern const PSOpFamily PSWin_Family;

int PSWin_Init();
int32_t PSWin_Dispatch(int index, PSExecFrame* frame, PSObject* object);
