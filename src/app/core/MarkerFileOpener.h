#pragma once
// Opens the sound file a marker belongs to: an open recording of that file is only activated; a
// file that is gone asks where it went (or whether to forget its markers) before anything is
// opened. GUI thread only.

#include <QString>

#include <cstdint>
#include <functional>

class AppEngine;
class FileMarker;
class MarkerDB;
class QWidget;

class MarkerFileOpener
{
public:
    // openDocument opens a path as a new document and answers whether it did.
    MarkerFileOpener(AppEngine* engine, MarkerDB* db, std::function<bool(const QString&)> openDocument,
                     QWidget* parent);

    // True when the marker's file is open and active afterwards. fileWasClosed tells whether
    // the file had to be opened (or was missing) rather than only activated.
    bool open(const FileMarker& marker, bool& fileWasClosed);

private:
    AppEngine* engine_;
    MarkerDB* db_;
    std::function<bool(const QString&)> openDocument_;
    QWidget* parent_;
};
