# SPDX-License-Identifier: MIT
# A second build from a copy of the tree: the same bytes.
OWN += repro
repro_RUN = tests/repro/check-repro.sh $(BUILD) $(CXX)
