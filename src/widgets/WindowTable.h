#pragma once
// The translated names of the window kinds an image or video export can capture (0 piano to
// 20 colour legend); the image-export dialog builds its list of windows from them. GUI thread.

#include <QObject>
#include <QString>

class WindowTable : public QObject
{
    Q_OBJECT
public:
    static constexpr int KindCount = 21;

    // The name of a kind 0 to 20, empty for any other. The names are translated on the first
    // call and kept for the rest of the run.
    static QString windowName(int kind);
};
