# SPDX-License-Identifier: MIT
# vostel-version as a shell runs it.
OWN += tool
tool_RUN   = tests/tool/check-tool.sh $(BUILD)
tool_NEEDS = $(BUILD)/vostel-version
