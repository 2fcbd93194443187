# SPDX-License-Identifier: MIT
# make install into a folder, and a kernel built from what it installed
# through pkg-config.
OWN += install
install_RUN   = env KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' KERNEL_LDFLAGS='$(KERNEL_LDFLAGS)' \
                tests/install/check-install.sh $(BUILD) $(CXX) $(RESULTS)
install_TOOLS = pkg-config
