// The open calls of the C library, wrapped once for every preload that
// watches them: each wrapper asks BeforeOpen, which the preload defines, and
// then makes the real call or fails as BeforeOpen says.
#pragma once

namespace preload {

// Runs before each open, open64, openat and openat64 the program makes.
// Returns 0 to let the call go on, or the errno it fails with instead.
int BeforeOpen(const char* path, int flags);

}  // namespace preload
