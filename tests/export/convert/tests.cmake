# Format conversion: channel mapping, resampling, cancelling and failing writes.
list(APPEND QD_EXPORT_TEST_SOURCES
  ${QD_EXPORT_TEST_DIR}/FormatConverterTest.cpp
)
