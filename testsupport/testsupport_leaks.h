// The system libraries' own caches, which they never release: what the leak checker of every
// test program and fuzz harness leaves out.
#pragma once

#define SCREENMILL_SYSTEM_LIBRARY_LEAKS \
    "leak:libfontconfig\n"              \
    "leak:libgtk-3\n"                   \
    "leak:libgdk-3\n"                   \
    "leak:libglib-2.0\n"                \
    "leak:libgobject-2.0\n"             \
    "leak:libgio-2.0\n"                 \
    "leak:libdbus-1\n"
