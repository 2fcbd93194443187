# SPDX-License-Identifier: MIT
# The scripts that judge other suites, each on a small fixture.
GATES += runners
runners_RUN = env KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' TERMINAL_CHECK=$(BUILD)/terminal-check \
              tests/runners/check-runners.sh
runners_NEEDS = $(BUILD)/terminal-check
