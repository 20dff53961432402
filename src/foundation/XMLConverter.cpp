#include "foundation/XMLConverter.h"

#include "foundation/IO.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

using AdvXMLParser::Element;

XMLConverter::XMLConverter() = default;
XMLConverter::~XMLConverter() = default;

void XMLConverter::convertFile(const std::wstring& sourcePath, const std::wstring& outputPath_)
{
    outputPath = outputPath_;
    loadFromFile(sourcePath.c_str(), nullptr);
}

void XMLConverter::convert(Element* source)
{
    document = std::make_unique<AdvXMLParser::Document>(outputRootName(source));
    sourceRoot = source;
    outputRoot = document->getRootElement() ? document->getRootElement() : &AdvXMLParser::nullElement();
    beginConversion();
    converting = true;
    convertElement(source, outputRoot, false);
    endConversion();

    const bool compact = compactOutput();
    const wchar_t* unit = compact ? L"" : (indent ? indent->c_str() : nullptr);
    text = AdvXMLParser::writeToString(*document, unit, writerFlags);

    if (!outputPath.empty()) {
        IO::makeParentFolder(outputPath);
        beforeWrite(text);
        writeOutput(outputPath, text);
    }
}

std::wstring XMLConverter::outputRootName(Element* source)
{
    return source->getName();
}

void XMLConverter::convertElement(Element* source, Element* target, bool create)
{
    if (create) {
        target = createOutputElement(source, target);
        if (!target)
            return;
    }
    bool withChildren = true;
    bool withAttributes = true;
    chooseContent(source, target, withChildren, withAttributes);
    if (withAttributes)
        copyAttributes(source, target);
    if (withChildren)
        copyChildren(source, target);
    endElement(source, target);
}

void XMLConverter::convertText(std::wstring&) {}

void XMLConverter::copyAttributes(Element* source, Element* target)
{
    AdvXMLParser::AttributeIndex targetAttributes(target);
    for (const auto& attribute : source->getAttributes()) {
        const std::wstring& name = attribute->getName();
        if (!acceptAttribute(source, target, name))
            continue;
        AdvXMLParser::Attribute* copy = targetAttributes.getOrAdd(name);
        copy->clearChildren();
        copy->addText(attribute->getValue());
    }
}

bool XMLConverter::acceptAttribute(Element*, Element*, const std::wstring&)
{
    return true;
}

Element* XMLConverter::createOutputElement(Element* source, Element* parent)
{
    return parent->addElement(source->getName());
}

void XMLConverter::chooseContent(Element*, Element*, bool&, bool&) {}

void XMLConverter::appendText(Element* target, const std::wstring& value)
{
    const auto& children = target->getChildren();
    if (!children.empty() && children.back()->isNodeType(AdvXMLParser::TextNode)) {
        // Text nodes are immutable: replace the last one by the joined text.
        AdvXMLParser::XMLNode* last = children.back().get();
        const std::wstring joined = last->getRawValue() + value;
        last->removeFromParent();
        target->addText(joined);
    } else {
        target->addText(value);
    }
}

void XMLConverter::copyChildren(Element* source, Element* target)
{
    bool insideEscapedTag = false;
    for (const auto& child : source->getChildren()) {
        if (child->isNodeType(AdvXMLParser::ElementNode)) {
            convertElement(static_cast<Element*>(child.get()), target, true);
        } else if (child->isNodeType(AdvXMLParser::TextNode)) {
            std::wstring raw = child->getRawValue();
            const std::wstring trimmed = trimWhitespace(raw);
            if (trimmed.empty())
                continue;
            if (insideEscapedTag) {
                appendText(target, trimmed);
            } else {
                convertText(raw);
                appendText(target, raw);
            }
        } else if (child->isNodeType(AdvXMLParser::ReferenceNode)) {
            const std::wstring value = child->getValue();
            if (value == L"<")
                insideEscapedTag = true;
            else if (value == L">")
                insideEscapedTag = false;
            appendText(target, value);
        }
    }
}

void XMLConverter::endElement(Element*, Element*) {}

void XMLConverter::beforeWrite(std::wstring&) {}

void XMLConverter::writeOutput(const std::wstring& path, const std::wstring& output)
{
    IO::writeUtf8File(path, output);
}
