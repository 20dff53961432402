#pragma once
// Attribute readers of the tone generator's profiles. Profiles arrive in files that users exchange,
// so every number is read against the range its editor allows: a value outside is clamped to the
// nearer end and a value that is not a number keeps the field, each logged as a warning. Missing or
// empty attributes leave the field as it is. Inside the options library only.

#include <cstdint>

namespace AdvXMLParser {
class Element;
}

namespace ToneGeneratorXml {

void readDouble(AdvXMLParser::Element* element, const wchar_t* name, double& field, double low, double high);
void readInt(AdvXMLParser::Element* element, const wchar_t* name, int32_t& field, int32_t low, int32_t high);
// A choice: present with a value in 0..high it is taken; any other number (negative, too large)
// gives the reading default, the too large ones with a warning; present but empty leaves the field;
// missing gives the reading default unless the user's settings are read over the defaults.
void readChoice(AdvXMLParser::Element* element, const wchar_t* name, int32_t& field, int32_t high,
                int32_t readingDefault);

} // namespace ToneGeneratorXml
