# SPDX-License-Identifier: MIT
# The console on framebuffers in host memory with guard pages around them.
# Fonts of Debian's console-setup-linux the suites draw, uncompressed:
# PSF2 of 512 glyphs and of 256, PSF1 of 512, and cells of 6x12 and 14x28.
FONT_DIR   := build/fonts
TEST_FONTS := $(patsubst %,$(FONT_DIR)/%.psf,Uni2-Terminus32x16 Lat15-Terminus32x16 Uni2-Terminus16 \
                                                Uni2-Terminus12x6 Uni2-Terminus28x14)
$(FONT_DIR)/%.psf:
	@./scripts/need /usr/share/consolefonts/$*.psf.gz
	@mkdir -p $(@D)
	gzip -dc /usr/share/consolefonts/$*.psf.gz >$@.$$$$ && mv $@.$$$$ $@

$(BUILD)/framebuffer-test: tests/framebuffer/framebuffer_test.cpp $(BUILD)/vgatext-fb.o $(BUILD)/vgafont-16x32.o \
                          | $(TEST_FONTS)
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -DFONT_DIR='"$(FONT_DIR)"' \
	    -Ikernel -Itests/console -Itests/emulator $< $(BUILD)/vgatext-fb.o $(BUILD)/vgafont-16x32.o $(GTEST) -o $@

CONTRACT_HOST += console-fb framebuffer
console-fb_RUN  = scripts/run-shards 3 $(BUILD)/console-fb-test
framebuffer_RUN = scripts/run-shards 2 $(BUILD)/framebuffer-test
