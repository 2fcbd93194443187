// SPDX-License-Identifier: MIT
// vostel-version: prints the release identifier.
//
// A line that cannot be written (standard output closed, a full device, an
// I/O error) is reported on standard error with exit status 1, so that a
// script never mistakes a failed write for the identifier.

#include <cerrno>
#include <cstdio>
#include <cstring>

int main()
{
    errno = 0;
    if (std::puts("4.20231024.eol") == EOF || std::fflush(stdout) == EOF) {
        // puts may fail without setting errno when stdout is not open.
        // Nothing is left to do if the report fails too.
        (void)std::fprintf(stderr, "vostel-version: write error: %s\n",
                           std::strerror(errno != 0 ? errno : EBADF));
        return 1;
    }
    return 0;
}
