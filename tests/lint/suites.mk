# SPDX-License-Identifier: MIT
# Format and static analysis, with Clang's forms of the flags; the font
# as scripts/make-font writes it.
LINTS += lint
lint_RUN   = env KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' HOST_CXXFLAGS='$(HOST_CXXFLAGS)' tests/lint/check-lint.sh
lint_TOOLS = clang-format clang-tidy cppcheck pcf2bdf /usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz
