# The statistics read-outs: document structure, value formatting, peak tables, throttling, and
# the read-outs on a real window with a generated vibrato tone.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/AnalysisViewAdapterTest.cpp
  ${QD_ENGINE_TEST_DIR}/PeakTableTest.cpp
  ${QD_ENGINE_TEST_DIR}/ReadoutDocumentTest.cpp
  ${QD_ENGINE_TEST_DIR}/ReadoutFormattingTest.cpp
  ${QD_ENGINE_TEST_DIR}/RealWindowReadoutTest.cpp
)
