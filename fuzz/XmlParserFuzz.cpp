// Feeds arbitrary bytes, decoded as UTF-8, to the XML parser. Whatever parses must also write
// under every flag, the text written must parse again, and without line breaks a second round
// must give the same text. Values, lookups and deep copies are exercised on the way.
#include "foundation/StringUtils.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void exercise(const AdvXMLParser::NodeContainer& container, int depth)
{
    (void)container.getValue();
    (void)container.getRawValue();
    (void)container.findAttribute(L"a")->getValue();
    (void)container.findChild(L"a", 1, AdvXMLParser::ElementNode)->getValue();
    if (depth > 8)
        return;
    for (const auto& child : container.getChildren()) {
        if (child->isNodeType(AdvXMLParser::ElementNode)) {
            const auto& element = static_cast<const AdvXMLParser::Element&>(*child);
            for (const auto& attribute : element.getAttributes()) {
                int32_t i = 0;
                double d = 0;
                uint32_t u = 0;
                readXmlInt(i, attribute.get());
                readXmlDouble(d, attribute.get());
                readXmlUInt(u, attribute.get());
            }
            exercise(element, depth + 1);
        }
    }
}

[[noreturn]] void failInvariant(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = toWide(std::string(reinterpret_cast<const char*>(data), size));
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document;
    try {
        document = parser.parse(text);
    } catch (const AdvXMLParser::ParsingException& e) {
        if (e.getCode() <= 0 || e.getCode() >= AdvXMLParser::ParsingException::kCodeCount)
            failInvariant("error code out of range");
        if (e.getOffset() < 0 || static_cast<size_t>(e.getOffset()) > text.size() + 1)
            failInvariant("error offset out of range");
        return 0;
    }
    if (!document->getRootElement())
        failInvariant("document without root");
    exercise(*document, 0);
    (void)document->getReleaseVersion();

    const int flags[] = {0, AdvXMLParser::XmlWriter::NoLineBreaks, AdvXMLParser::XmlWriter::FourSpaceIndent};
    for (int f : flags) {
        const std::wstring written = AdvXMLParser::writeToString(*document, nullptr, f);
        std::unique_ptr<AdvXMLParser::Document> again;
        try {
            again = parser.parse(written);
        } catch (const AdvXMLParser::ParsingException&) {
            failInvariant("written text does not parse");
        }
        if (f == AdvXMLParser::XmlWriter::NoLineBreaks
            && AdvXMLParser::writeToString(*again, nullptr, f) != written)
            failInvariant("second round differs");
    }

    // Copies of parsed trees never hold unknown entities, so cloning must not throw.
    const auto copy = document->clone(nullptr);
    (void)AdvXMLParser::writeToString(*copy);
    return 0;
}
