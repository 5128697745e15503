// Where openpty is declared: <pty.h> on Linux, <util.h> on macOS and the BSDs.
#pragma once

#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>
#endif
