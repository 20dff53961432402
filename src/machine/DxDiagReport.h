#pragma once
// The graphics and sound diagnostics of the start-up report: an XML document with the root
// "DxDiag" built in-process from os-release, /proc and /sys (system, display devices with the
// OpenGL driver's strings, sound cards), reduced to its three kept sections by DxDiagLoader and
// written as "dxdiag result: <xml>", or "dxdiag failed to run". By default it runs on Qt's global
// thread pool and writes its own log entry; with the "dxdiag" option it goes into the
// "System Info:" block.

#include "foundation/XMLConverter.h"
#include "machine/SystemFiles.h"

#include <QString>

#include <functional>

class QTextStream;

// Keeps the sections SystemInformation, DisplayDevices and DirectSound below "DxDiag" and drops
// the video-acceleration tables of every DisplayDevice.
class DxDiagLoader : public XMLConverter
{
public:
    ~DxDiagLoader() override;
    AdvXMLParser::Element* createOutputElement(AdvXMLParser::Element* source, AdvXMLParser::Element* parent) override;
};

// Writes the raw report into the (existing, empty) file; false when it could not.
using DxDiagSource = std::function<bool(const QString& rawPath)>;

// The in-process report of this machine below the root folder.
DxDiagSource machineDxDiagSource(const SystemFiles& files = SystemFiles());

// Writes "dxdiag result: " and the reduced report, or "dxdiag failed to run", with no line feed
// after it. The two temporary files are removed on every path. Any thread.
void writeDxDiagReport(QTextStream& stream);
void writeDxDiagReport(QTextStream& stream, const DxDiagSource& source);

// The pool task: the report as one log entry of its own.
void runDxDiagInBackground();
void runDxDiagInBackground(const DxDiagSource& source);
