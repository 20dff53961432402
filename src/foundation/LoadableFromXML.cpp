#include "foundation/LoadableFromXML.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/SchemaManager.h"
#include "foundation/StringTable.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QString>

#include <cwchar>
#include <limits>

using AdvXMLParser::Element;

namespace LoadableFromXMLDetail
{

const wchar_t* const kTemplates[] = {
    L"<%e> is unexpected in this context%s",
    L"Invalid Reference: The element <%e> referred to %s which does not exist",
    L"The element <%e> is inconsistent with the previous element %s found in this context",
    L"Element <%e> can only occur once in this context",
    L"The %e type '%s' is unknown",
    L"The name '%s' for the element '%e' can only occur once in this context",
    L"<%e> cannot be a child of <%s> in this context.",
    L"XML Validation Error: The element <%s> is not defined in the XML schema.",
    L"XML Validation Error: The attribute with the name \"%s\" is not defined as a child of <%e>.",
    L"Repeated <Character> element. If one of your characters is the background, rename the <Character> tag of that one into <Background>!",
    L"The file you are trying to load was created with a version of the program that is more recent than yours.",
};

// The first "%e" and the first "%s" of the template replaced, both found in the template itself
// so that a name holding "%s" is not replaced again.
std::wstring fillTemplate(const std::wstring& templ, const std::wstring& element, const std::wstring& text)
{
    const size_t e = templ.find(L"%e");
    const size_t s = templ.find(L"%s");
    std::wstring result;
    size_t from = 0;
    auto replaceAt = [&](size_t at, const std::wstring& with) {
        result.append(templ, from, at - from);
        result += with;
        from = at + 2;
    };
    if (e != std::wstring::npos && (s == std::wstring::npos || e < s)) {
        replaceAt(e, element);
        if (s != std::wstring::npos)
            replaceAt(s, text);
    } else if (s != std::wstring::npos) {
        replaceAt(s, text);
        if (e != std::wstring::npos)
            replaceAt(e, element);
    }
    result.append(templ, from, std::wstring::npos);
    return result;
}

// The characters from start (limited to the text) up to the next line feed, which is excluded.
std::wstring sourceLine(const std::wstring& text, long long start)
{
    if (start < 0)
        start = 0;
    if (start > static_cast<long long>(text.size()))
        start = static_cast<long long>(text.size());
    const size_t begin = static_cast<size_t>(start);
    const size_t end = text.find(L'\n', begin);
    const size_t length = end == std::wstring::npos ? text.size() - begin : end - begin;
    // A message shows the start of a line, not a whole file written on one line.
    constexpr size_t kShown = 200;
    if (length > kShown)
        return text.substr(begin, kShown) + L"...";
    return text.substr(begin, length);
}

} // namespace LoadableFromXMLDetail

// ---- InvalidXMLException

const wchar_t* InvalidXMLException::messageTemplate(int code)
{
    if (code < 0 || code > NewerVersion)
        return L"%s";
    return LoadableFromXMLDetail::kTemplates[code];
}

InvalidXMLException::InvalidXMLException(const Element* element, int code, const std::wstring& text)
    : NMException(LoadableFromXMLDetail::fillTemplate(messageTemplate(code), element ? element->getName() : std::wstring(), text))
{
    if (element) {
        startLine = element->getStartLine();
        startColumn = element->getStartColumn();
        startOffset = element->getStartOffset();
    }
}

InvalidXMLException::InvalidXMLException(const AdvXMLParser::ParsingException& error, const std::wstring& path,
                                         const std::wstring& text)
    : NMException(L"XML Parsing Error in file '" + path + L"' at line " + std::to_wstring(error.getLine()) +
                  L", position " + std::to_wstring(error.getColumn()) + L":\n" +
                  LoadableFromXMLDetail::sourceLine(text, static_cast<long long>(error.getOffset()) - error.getColumn()) +
                  L"\n" + error.getErrorMessage())
{
}

void InvalidXMLException::addFileLocation(const std::wstring& path, const std::wstring& text)
{
    setMessage(L"Error in file '" + path + L"' at line " + std::to_wstring(startLine) + L", position " +
               std::to_wstring(startColumn) + L":\n" +
               LoadableFromXMLDetail::sourceLine(text, static_cast<long long>(startOffset) - startColumn) + L"\n" +
               getMessage());
}

void readBoundedAttribute(std::wstring& field, const Element* element, const wchar_t* attribute, std::size_t maxLength)
{
    if (!element)
        return;
    const AdvXMLParser::Attribute* node = element->findAttribute(attribute);
    if (!node->isNull()) {
        const std::wstring value = node->getValue();
        if (value.size() > maxLength)
            throw InvalidXMLException(element, -1,
                                      L"The attribute \"" + std::wstring(attribute) + L"\" of <" + element->getName() +
                                          L"> is " + std::to_wstring(value.size()) + L" characters long; at most " +
                                          std::to_wstring(maxLength) + L" are accepted.");
    }
    readStringAttribute(field, node);
}

// ---- LoadableFromXML

LoadableFromXML::~LoadableFromXML() = default;

bool LoadableFromXML::loadFromString(const wchar_t* text, const wchar_t* childName, int length)
{
    ScopedCLocale section;
    if (!text)
        return false;
    const size_t size = length > 0 ? static_cast<size_t>(length) : std::wcslen(text);
    if (size == 0)
        return false;
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw IOException(L"The settings document is too large.");

    AdvXMLParser::Parser parser;
    const std::unique_ptr<AdvXMLParser::Document> document = parser.parse(text, static_cast<int>(size));

    loadedReleaseVersion = kSettingsReleaseVersion;
    Element* root = document->getRootElement();
    if (!root)
        root = &AdvXMLParser::nullElement();
    AdvXMLParser::Attribute* version = root->findAttribute(L"releaseVersion");
    if (!version->isNull()) {
        const int value = AdvXMLParser::parseIntText(version->getValue());
        loadedReleaseVersion = value;
        if (value > kSettingsReleaseVersion)
            throw InvalidXMLException(root, InvalidXMLException::NewerVersion, std::to_wstring(value));
    }

    if (childName) {
        Element* child = root->findChildElement(childName);
        if (!child->isNull())
            readFromParsedNode(child);
    } else {
        readFromParsedNode(root);
    }
    return true;
}

void LoadableFromXML::readFromParsedNode(Element* element)
{
    readFromNode(element);
}

bool LoadableFromXML::loadFromFile(const std::wstring& path)
{
    return loadFromFile(path.c_str(), nullptr);
}

bool LoadableFromXML::loadFromFile(const wchar_t* path, const wchar_t* childName)
{
    const std::wstring filePath = path ? path : L"";
    // Longer than the parser takes: refused for its reason before it is read into memory.
    if (QFileInfo(QString::fromStdWString(filePath)).size() > AdvXMLParser::Parser::kMaxCharacters)
        throw InvalidXMLException(
            AdvXMLParser::ParsingException(AdvXMLParser::ParsingException::kTooLong, 1, 1, 0), filePath, std::wstring());
    std::wstring text;
    IO::readTextFile(filePath, text);
    preprocessText(text);
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw IOException(L"The file is too large: " + filePath);
    try {
        return loadFromString(text.c_str(), childName, static_cast<int>(text.size()));
    } catch (const AdvXMLParser::ParsingException& error) {
        throw InvalidXMLException(error, filePath, text);
    } catch (InvalidXMLException& error) {
        error.addFileLocation(filePath, text);
        throw;
    }
}

void LoadableFromXML::preprocessText(std::wstring&)
{
}

bool LoadableFromXML::loadFromFileWithFallback(const std::wstring& path, const wchar_t* fallback)
{
    try {
        if (loadFromFile(path))
            return true;
    } catch (const IOException&) {
        // Unreadable: the fallback below.
    } catch (const NMException& error) {
        // A broken file must not cost the user the fallback's settings; the reason goes to the log.
        logError(error.getMessage());
    }
    if (!fallback)
        return false;
    return loadFromFile(std::wstring(fallback));
}

void LoadableFromXML::writeToNode(Element*)
{
}

void LoadableFromXML::saveToString(std::wstring& out, bool withVersion, const wchar_t* rootName, const wchar_t* name)
{
    ScopedCLocale section;
    const std::wstring recordName = elementName();
    AdvXMLParser::Document document(rootName ? std::wstring(rootName) : recordName);
    Element* root = document.getRootElement();
    Element* record = rootName ? root->getOrAddElement(recordName, 0) : root;
    if (name)
        setXmlText(record->getOrAddAttribute(L"name"), name);
    writeToNode(record);
    if (withVersion) {
        setXmlInt(root->getOrAddAttribute(L"releaseVersion"), kSettingsReleaseVersion);
        setXmlInt(root->getOrAddAttribute(L"build"), kSettingsBuild);
    }
    out = AdvXMLParser::writeToString(document);
}

void LoadableFromXML::saveToFile(const std::wstring& path, const wchar_t* rootName, const wchar_t* name)
{
    IO::makeParentFolder(path);
    std::wstring text;
    saveToString(text, true, rootName, name);
    IO::writeTextFile(path, text);
}

bool LoadableFromXML::isUserDefined() const
{
    return true;
}

std::wstring LoadableFromXML::elementName() const
{
    return L"Element";
}

std::wstring LoadableFromXML::contentDescription() const
{
    return std::wstring();
}

bool LoadableFromXML::tryLoadFromString(const wchar_t* text)
{
    try {
        loadFromString(text, nullptr, 0);
    } catch (...) {
        return false;
    }
    return true;
}

// ---- SchemaBase

void SchemaBase::readFromNode(Element* element)
{
    if (userSettingsOverlay) {
        readBoundedAttribute(category, element, L"category");
        readBoundedAttribute(description, element, L"description", kMaxDescriptionLength);
    } else {
        std::wstring text;
        readBoundedAttribute(text, element, L"category");
        category = SchemaManagerDetail::translateName(text);
        text.clear();
        readBoundedAttribute(text, element, L"description", kMaxDescriptionLength);
        description = SchemaManagerDetail::translateName(text);
    }
    readBoolAttribute(readOnly, element->findAttribute(L"readOnly"));
    readBoolAttribute(isDefault, element->findAttribute(L"isDefault"));
    isVisible = true;
    readBoolAttribute(isVisible, element->findAttribute(L"isVisible"));
}

void SchemaBase::writeToNode(Element* element)
{
    if (!category.empty())
        setAttributeString(element->getOrAddAttribute(L"category"), category);
    if (!description.empty())
        setAttributeString(element->getOrAddAttribute(L"description"), description);
    if (readOnly)
        setXmlBool(element->getOrAddAttribute(L"readOnly"), true);
    if (isDefault)
        setXmlBool(element->getOrAddAttribute(L"isDefault"), true);
    if (!isVisible)
        setXmlBool(element->getOrAddAttribute(L"isVisible"), false);
}

// ---- SchemaManager helpers

namespace SchemaManagerDetail
{

std::wstring translateName(const std::wstring& name)
{
    if (StringTable* table = StringTable::instance())
        return table->translateUserContent(name);
    return name;
}

QByteArray contentDigest(LoadableFromXML& record)
{
    ScopedCLocale section;
    std::wstring text;
    record.saveToString(text, false);
    const QString utf16 = QString::fromStdWString(text);
    QByteArray bytes;
    bytes.reserve(utf16.size() * 2);
    for (const QChar c : utf16) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xff));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

uint64_t digitRunValue(const std::wstring& digits)
{
    constexpr uint64_t kLimit = uint64_t(1) << 60;
    uint64_t value = 0;
    for (wchar_t c : digits) {
        value = value * 10 + uint64_t(c - L'0');
        if (value >= kLimit)
            return kLimit;
    }
    return value;
}

} // namespace SchemaManagerDetail
