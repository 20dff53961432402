// The XML form of markers: element "Marker" and the "FileMarkers" envelope.
#include "Engine/database/FileMarker.h"

#include "foundation/IO.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <QDateTime>
#include <QSysInfo>

#include <cwchar>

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
    readIntAttribute(color, element->findAttribute(L"color"));
    readBoolAttribute(compare, element->findAttribute(L"compare"));
    readIntAttribute(range.start, element->findAttribute(L"start"));
    readIntAttribute(range.end, element->findAttribute(L"end"));
    readIntAttribute(traceIndex, element->findAttribute(L"traceIndex"));
    readIntAttribute(peakPos, element->findAttribute(L"peakPos"));
    readXmlFloat(peakDistance, element->findAttribute(L"peakDistance"));
    readXmlFloat(peakFreq, element->findAttribute(L"peakFreq"));
    readXmlFloat(peakInt, element->findAttribute(L"peakInt"));
    setText(element->getValue());
}

void FileMarker::writeToNode(AdvXMLParser::Element* element) const
{
    setXmlInt(element->getOrAddAttribute(L"color"), color);
    if (compare)
        setXmlBool(element->getOrAddAttribute(L"compare"), true);
    setXmlInt(element->getOrAddAttribute(L"start"), range.start);
    setXmlInt(element->getOrAddAttribute(L"end"), range.end);
    if (traceIndex >= 0)
        setXmlInt(element->getOrAddAttribute(L"traceIndex"), traceIndex);
    if (peakPos >= 0)
        setXmlInt(element->getOrAddAttribute(L"peakPos"), peakPos);
    if (peakDistance >= 0)
        setXmlFloat(element->getOrAddAttribute(L"peakDistance"), peakDistance);
    if (peakFreq != 0)
        setXmlFloat(element->getOrAddAttribute(L"peakFreq"), peakFreq);
    if (peakInt != 0)
        setXmlFloat(element->getOrAddAttribute(L"peakInt"), peakInt);
    setXmlText(element, text.c_str());
}

void FileMarkerData::readMarkers(AdvXMLParser::Element* element)
{
    markers.clear();
    selectionKnown = false;
    if (!element)
        return;
    for (const auto& child : element->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != L"Marker")
            continue;
        FileMarker m;
        m.readFromNode(static_cast<AdvXMLParser::Element*>(child.get()));
        markers.push_back(std::move(m));
    }
}

void FileMarkerData::writeMarkers(AdvXMLParser::Element* element) const
{
    for (const FileMarker& m : markers)
        m.writeToNode(element->addElement(L"Marker"));
}

void FileMarkerData::readFromNode(AdvXMLParser::Element* element)
{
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
    if (list)
        list->envelope = this;
    if (stamp) {
        tag = IO::newUuidString();
        computer = QSysInfo::machineHostName().toStdWString();
        saveTime = QDateTime::currentSecsSinceEpoch();
    }
}

FileMarkerDBXMLContent::~FileMarkerDBXMLContent()
{
    if (list && list->envelope == this)
        list->envelope = nullptr;
}

void FileMarkerDBXMLContent::readAttributes(AdvXMLParser::Element* element)
{
    if (!element)
        return;
    readStringAttribute(tag, element->findAttribute(L"tag"));
    readStringAttribute(computer, element->findAttribute(L"computer"));
    readStringAttribute(user, element->findAttribute(L"user"));
    const AdvXMLParser::Attribute* time = element->findAttribute(L"saveTime");
    if (time && !time->isNull()) {
        const std::wstring value = time->getValue();
        saveTime = std::wcstoll(value.c_str(), nullptr, 10);
    }
}

void FileMarkerDBXMLContent::writeAttributes(AdvXMLParser::Element* element) const
{
    setAttributeString(element->getOrAddAttribute(L"tag"), tag);
    if (!computer.empty())
        setAttributeString(element->getOrAddAttribute(L"computer"), computer);
    if (!user.empty())
        setAttributeString(element->getOrAddAttribute(L"user"), user);
    setXmlInt64(element->getOrAddAttribute(L"saveTime"), saveTime);
}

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
