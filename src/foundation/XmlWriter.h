#pragma once
// Serialisation of document trees, the value helpers that move record fields to and from node
// texts, the counted "C"-locale section and the process-wide state of settings reading.
//
// Numbers are written and read in the "C" locale without touching the process-wide locale, so
// worker threads may format numbers while the GUI thread loads settings.

#include "foundation/XmlDocument.h"

#include <atomic>
#include <cstdint>
#include <string>

class QString;

namespace AdvXMLParser
{
// The state of one serialisation into a wide string owned by the caller.
class XmlWriter
{
public:
    enum Flags : int
    {
        NoLineBreaks = 1,     // no line feeds and no indentation at all
        FourSpaceIndent = 4,  // four spaces per level, one level less
    };

    // indent: one level of indentation, two spaces when null.
    explicit XmlWriter(std::wstring& output, const wchar_t* indent = nullptr, int flags = 0);

    // Appends text with < > & ' " replaced by their entity references.
    void writeEscaped(const std::wstring& text);
    void writeIndent();
    void newLine();

    // The per-node steps, called by XMLNode::write.
    void writeDocument(const Document& document);
    void writeElement(const Element& element);
    void writeAttribute(const Attribute& attribute);
    void writeComment(const std::wstring& text);
    void writeCData(const std::wstring& text);
    void writePi(const std::wstring& target, const std::wstring& data);
    void writeCharRef(char32_t value);
    void writeEntityRef(const std::wstring& name);

private:
    void append(const std::wstring& text);
    void append(const wchar_t* text);
    void append(wchar_t c);
    void writeMarkupBlock(const wchar_t* open, const std::wstring& text, const wchar_t* close);
    bool lineBreaks() const { return (flags & NoLineBreaks) == 0; }

    std::wstring& output;
    std::wstring indent;
    int flags;
    int depth = 0;
    bool afterMarkup = false;
    bool atLineStart = false;
};

// Writes a node (a whole document, or any subtree) into a new string.
std::wstring writeToString(const XMLNode& node, const wchar_t* indent = nullptr, int flags = 0);
} // namespace AdvXMLParser

// --- Setters: replace the node's content by one Text child; nothing happens on a null node ----

void setXmlText(AdvXMLParser::NodeContainer* node, const wchar_t* text);
void setAttributeString(AdvXMLParser::NodeContainer* node, const std::wstring& text);
void setXmlInt(AdvXMLParser::NodeContainer* node, int32_t value);      // "%i"
void setXmlUInt(AdvXMLParser::NodeContainer* node, uint32_t value);    // "%u"
void setXmlLong(AdvXMLParser::NodeContainer* node, int32_t value);     // "%ld" of a 32-bit long
void setXmlInt64(AdvXMLParser::NodeContainer* node, int64_t value);    // "%lli"
void setXmlUInt64(AdvXMLParser::NodeContainer* node, uint64_t value);  // "%llu"
// "%.6f" / "%.15f" with trailing zeros removed but one digit after the point kept.
void setXmlFloat(AdvXMLParser::NodeContainer* node, float value);
void setXmlDouble(AdvXMLParser::NodeContainer* node, double value);
void setXmlBool(AdvXMLParser::NodeContainer* node, bool value);        // "true" / "false"
// Writes the attribute name="true" only when value is true; false removes nothing.
void setXmlBoolIfTrue(AdvXMLParser::NodeContainer* element, const wchar_t* name, bool value);

// The number texts the setters write.
std::wstring xmlIntText(int64_t value);
std::wstring xmlUIntText(uint64_t value);
std::wstring xmlFloatText(float value);
std::wstring xmlDoubleText(double value);

// --- Readers: a null node or nullptr leaves the field unchanged -------------------------------
// All work on getValue (attribute values trimmed). Numbers follow the C library's reading of
// wide text in the "C" locale; a text without a number gives 0.

void readIntAttribute(int32_t& field, const AdvXMLParser::XMLNode* node);
void readDoubleAttribute(double& field, const AdvXMLParser::XMLNode* node);
void readBoolAttribute(bool& field, const AdvXMLParser::XMLNode* node);   // only "true" is true
void readStringAttribute(std::wstring& field, const AdvXMLParser::XMLNode* node);
// False for a null node; true (field unchanged) for an empty node; true and read otherwise.
bool readXmlInt(int32_t& field, const AdvXMLParser::XMLNode* node);
bool readXmlUInt(uint32_t& field, const AdvXMLParser::XMLNode* node);
bool readXmlFloat(float& field, const AdvXMLParser::XMLNode* node);
bool readXmlDouble(double& field, const AdvXMLParser::XMLNode* node);
bool readXmlBool(bool& field, const AdvXMLParser::XMLNode* node);
// False and unchanged for a null node, an empty node or an empty value.
bool readXmlString(std::wstring& field, const AdvXMLParser::XMLNode* node);
bool readXmlQString(QString& field, const AdvXMLParser::XMLNode* node);

// Number conversions of the readers.
uint32_t parseUIntText(const std::wstring& text);
double parseDoubleText(const std::wstring& text);

// --- The counted "C"-locale section -----------------------------------------------------------
// Sections nest. The outermost one switches the calling thread (only that thread: uselocale) to
// the "C" locale, so C library formatting inside it uses a full stop; leaving it restores the
// thread's previous locale. The XML helpers above use the "C" locale whether or not a section is
// open. The count is per thread, since the locale it guards is.
class ScopedCLocale
{
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

    // The calling thread's nesting count.
    static int nestingCount();

    // The raw steps behind the constructor and destructor; leaving more often than entering
    // keeps the count at 0.
    static void enter();
    static void leave();
};

// --- Process-wide state of settings reading (GUI thread; atomic so other threads may look) ----
// Release version of the settings document read last; 2 before any document has been loaded.
extern std::atomic<int> loadedReleaseVersion;
// Set while the user's settings are read over the embedded defaults.
extern std::atomic<bool> userSettingsOverlay;
