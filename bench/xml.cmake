# Parsing and writing a large settings document with our XML model, beside Qt's stream reader and writer.
qd_add_bench(xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlBench.cpp DEPS qd_foundation Qt6::Core)
