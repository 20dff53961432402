#pragma once
// Builds a new XML document from a source document element by element through a chain of
// overridable steps, and optionally writes it as a UTF-8 file. A subclass decides which elements,
// attributes and texts are kept and how they are named; the defaults copy elements, attributes
// and non-blank texts and drop comments, processing instructions, character data sections and
// the white space between elements. GUI or worker thread; one conversion at a time per object.

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace AdvXMLParser
{
class Document;
}

class XMLConverter : public LoadableFromXML
{
public:
    XMLConverter();
    ~XMLConverter() override;

    // Loads sourcePath (parsed in the "C" locale) and converts its root element; the result goes
    // to outputPath. A missing source converts nothing and writes nothing. Parse errors, a newer
    // release version and write errors (IOException) propagate.
    void convertFile(const std::wstring& sourcePath, const std::wstring& outputPath);
    // The conversion of a source element into a new document.
    void convert(AdvXMLParser::Element* source);

    void readFromNode(AdvXMLParser::Element* element) override { convert(element); }
    void writeToNode(AdvXMLParser::Element*) override {}

    virtual std::wstring outputRootName(AdvXMLParser::Element* source);
    virtual void beginConversion() {}
    virtual void convertElement(AdvXMLParser::Element* source, AdvXMLParser::Element* target, bool create);
    virtual void convertText(std::wstring& text);
    virtual void copyAttributes(AdvXMLParser::Element* source, AdvXMLParser::Element* target);
    virtual bool acceptAttribute(AdvXMLParser::Element* source, AdvXMLParser::Element* target,
                                 const std::wstring& name);
    // Null skips the source element and everything below it.
    virtual AdvXMLParser::Element* createOutputElement(AdvXMLParser::Element* source, AdvXMLParser::Element* parent);
    virtual void chooseContent(AdvXMLParser::Element* source, AdvXMLParser::Element* target, bool& copyChildren,
                               bool& copyAttributes);
    virtual void copyChildren(AdvXMLParser::Element* source, AdvXMLParser::Element* target);
    virtual void endElement(AdvXMLParser::Element* source, AdvXMLParser::Element* target);
    virtual void endConversion() {}
    virtual bool compactOutput() { return false; }
    virtual void beforeWrite(std::wstring& text);
    virtual void writeOutput(const std::wstring& path, const std::wstring& text);

    // The serialised result of the last conversion.
    const std::wstring& outputText() const { return text; }
    // The document of the last conversion; null before the first.
    AdvXMLParser::Document* outputDocument() const { return document.get(); }

    std::wstring outputPath;
    AdvXMLParser::Element* sourceRoot = nullptr;  // not owned
    AdvXMLParser::Element* outputRoot = nullptr;  // not owned; inside the output document
    bool converting = false;
    std::optional<std::wstring> indent;  // none: the writer's two blanks
    int32_t writerFlags = 0;

protected:
    // Appends to the target's text: its last child when that is a text, else a new text child.
    static void appendText(AdvXMLParser::Element* target, const std::wstring& value);

private:
    std::unique_ptr<AdvXMLParser::Document> document;
    std::wstring text;
};
