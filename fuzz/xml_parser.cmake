# The XML parser, writer and model on arbitrary input.
qd_add_fuzz(xml_parser SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/XmlParserFuzz.cpp DEPS qd_foundation)
