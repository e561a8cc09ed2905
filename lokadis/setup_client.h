/* The setup requests beyond lokadis.h: the setup program's side of the
 * request socket, and what a download confirmation asks about. */
#ifndef LOKADIS_SETUP_CLIENT_H
#define LOKADIS_SETUP_CLIENT_H

#include "lokadis/lokadis.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens this process's end of the setup requests; it stays open until
 * SetupRequestClose. server 0 (a client): the request socket's place in
 * the runtime folder is usable. server 1 (the setup program): listens on
 * "setup.sock" there; 0 when another setup program serves it already.
 * Returns 1 on success (also when already open). */
LKD_API int SetupRequestOpen(int server);

/* Closes what SetupRequestOpen opened; the server's socket file goes. */
LKD_API void SetupRequestClose(void);

/* While the download confirmer runs: the file that was searched, as the
 * network index names it (":package:folder/name"); NULL otherwise. */
LKD_API const char* LKDDownloadingFile(void);

#ifdef __cplusplus
}
#endif

#endif
