// The XML form of markers: element "Marker" and the "FileMarkers" envelope.
#include "engine/store/database/FileMarker.h"

#include "foundation/IO.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldTable.h"

#include <QDateTime>
#include <QSysInfo>

#include <cwchar>

namespace FileMarkerXmlFields {

using XmlFieldTable::Accessor;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

// Attributes that hold their "none" value are left out.
const Field<FileMarker> MarkerFields[] = {
    {L"color", &FileMarker::color},
    {L"compare", &FileMarker::compare, Read::Plain, 0, 0, 0, 0, [](const FileMarker& m) { return m.compare; }},
    {L"start", Accessor<FileMarker, int32_t>{[](const FileMarker& m) { return m.range.start; },
                                             [](FileMarker& m, int32_t value) { m.range.start = value; }}},
    {L"end", Accessor<FileMarker, int32_t>{[](const FileMarker& m) { return m.range.end; },
                                           [](FileMarker& m, int32_t value) { m.range.end = value; }}},
    {L"traceIndex", &FileMarker::traceIndex, Read::Plain, 0, 0, 0, 0, [](const FileMarker& m) { return m.traceIndex >= 0; }},
    {L"peakPos", &FileMarker::peakPos, Read::Plain, 0, 0, 0, 0, [](const FileMarker& m) { return m.peakPos >= 0; }},
    {L"peakDistance", &FileMarker::peakDistance, Read::Plain, 0, 0, 0, 0,
     [](const FileMarker& m) { return m.peakDistance >= 0; }},
    {L"peakFreq", &FileMarker::peakFreq, Read::Plain, 0, 0, 0, 0, [](const FileMarker& m) { return m.peakFreq != 0; }},
    {L"peakInt", &FileMarker::peakInt, Read::Plain, 0, 0, 0, 0, [](const FileMarker& m) { return m.peakInt != 0; }},
};

// saveTime, a 64-bit count of seconds, is read and written by the envelope itself.
const Field<FileMarkerDBXMLContent> EnvelopeFields[] = {
    {L"tag", &FileMarkerDBXMLContent::tag},
    {L"computer", &FileMarkerDBXMLContent::computer, Read::Plain, 0, 0, 0, 0,
     [](const FileMarkerDBXMLContent& e) { return !e.computer.empty(); }},
    {L"user", &FileMarkerDBXMLContent::user, Read::Plain, 0, 0, 0, 0,
     [](const FileMarkerDBXMLContent& e) { return !e.user.empty(); }},
};

} // namespace FileMarkerXmlFields

// Puts the stored fields back to their defaults before reading, so an attribute that writeToNode
// left out comes back as its "none" value, for instance -1 for peakPos. The ids and the selection
// are not in the field table: a marker that was read has id 0 and file id 0 until the caller sets
// them. A null element leaves just the defaults.
void FileMarker::readFromNode(AdvXMLParser::Element* element)
{
    color = 0;
    compare = false;
    range = FrameRange();
    traceIndex = -1;
    peakPos = -1;
    peakDistance = -1.0f;
    peakFreq = 0.0f;
    peakInt = 0.0f;
    id = 0;
    fileId = 0;
    selected = false;
    if (!element)
        return;
    XmlFieldTable::readFields(element, *this, FileMarkerXmlFields::MarkerFields);
    setText(element->getValue());
}

// The ids and the selected, title, number and visible members are not written. The text becomes
// the content of the element, which is where readFromNode takes it from.
void FileMarker::writeToNode(AdvXMLParser::Element* element) const
{
    XmlFieldTable::writeFields(element, *this, FileMarkerXmlFields::MarkerFields);
    setXmlText(element, text.c_str());
}

// Replaces the whole list; nothing is merged with the markers held before. With a null element the
// list ends up empty.
void FileMarkerData::readMarkers(AdvXMLParser::Element* element)
{
    markers.clear();
    // Set before the null check, because the old selection state no longer describes the list in
    // either case.
    selectionKnown = false;
    if (!element)
        return;
    for (const auto& child : element->getChildren()) {
        // The child nodes can also be text, such as the white space between elements. The type
        // check has to come first, as the cast below relies on it.
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != L"Marker")
            continue;
        FileMarker m;
        m.readFromNode(static_cast<AdvXMLParser::Element*>(child.get()));
        markers.push_back(std::move(m));
    }
}

// Writes in list order, so the entry at index 0 is the first one again after reading.
void FileMarkerData::writeMarkers(AdvXMLParser::Element* element) const
{
    for (const FileMarker& m : markers)
        m.writeToNode(element->addElement(L"Marker"));
}

void FileMarkerData::readFromNode(AdvXMLParser::Element* element)
{
    // Calls readAttributes and not the envelope's readFromNode, which would read the markers of
    // this list as well, and so twice.
    if (envelope)
        envelope->readAttributes(element);
    readMarkers(element);
}

void FileMarkerData::writeToNode(AdvXMLParser::Element* element)
{
    if (envelope)
        envelope->writeAttributes(element);
    writeMarkers(element);
}

// ---- Envelope ----------------------------------------------------------------------------------

FileMarkerDBXMLContent::FileMarkerDBXMLContent(FileMarkerData* markerList, bool stamp)
    : list(markerList)
{
    // The list is linked to but not owned. A second envelope made for the same list takes the back
    // pointer over from the first.
    if (list)
        list->envelope = this;
    // Without the stamp the texts stay empty and saveTime stays 0 until readAttributes fills them.
    if (stamp) {
        tag = IO::newUuidString();
        computer = QSysInfo::machineHostName().toStdWString();
        saveTime = QDateTime::currentSecsSinceEpoch();
    }
}

FileMarkerDBXMLContent::~FileMarkerDBXMLContent()
{
    // The back pointer is cleared only while it still names this envelope, so that a later one
    // keeps its link. The list is accessed here: it must still exist, or the list member must be
    // null by now.
    if (list && list->envelope == this)
        list->envelope = nullptr;
}

void FileMarkerDBXMLContent::readAttributes(AdvXMLParser::Element* element)
{
    if (!element)
        return;
    XmlFieldTable::readFields(element, *this, FileMarkerXmlFields::EnvelopeFields);
    const AdvXMLParser::Attribute* time = element->findAttribute(L"saveTime");
    // A missing attribute keeps the saveTime held before. wcstoll reads leading digits and gives 0
    // when there are none: "12x" becomes 12, an empty value 0.
    if (time && !time->isNull()) {
        const std::wstring value = time->getValue();
        saveTime = std::wcstoll(value.c_str(), nullptr, 10);
    }
}

void FileMarkerDBXMLContent::writeAttributes(AdvXMLParser::Element* element) const
{
    XmlFieldTable::writeFields(element, *this, FileMarkerXmlFields::EnvelopeFields);
    setXmlInt64(element->getOrAddAttribute(L"saveTime"), saveTime);
}

// Leads to the same result as FileMarkerData::readFromNode, entered from the envelope's side.
// Without a list only the attributes are read.
void FileMarkerDBXMLContent::readFromNode(AdvXMLParser::Element* element)
{
    readAttributes(element);
    if (list)
        list->readMarkers(element);
}

void FileMarkerDBXMLContent::writeToNode(AdvXMLParser::Element* element)
{
    writeAttributes(element);
    if (list)
        list->writeMarkers(element);
}
