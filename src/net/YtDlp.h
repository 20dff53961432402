// The web-video tool (Debian's yt-dlp package): the information and formats of a web link and
// the download of its sound, always in the sandbox. The program never downloads or updates the
// tool; a missing tool is status 1 and the user is told which package to install.
#pragma once

#include <QJsonArray>
#include <QString>

class WaveViewLoadListener;

class YtDlp
{
public:
    enum Status : int
    {
        Ready = 0,
        Missing = 1,
    };

    // The tool in the program's folder, else on PATH; empty when there is none.
    static QString toolPath();
    static int status();
    // "--version" in the sandbox; "ERROR: could not find yt-dlp exe" without the tool, empty
    // when the run failed.
    static QString version();

    // Only http(s) links are passed on, after "--". fileName keeps only a plain file name of what
    // the tool proposes. True when the tool answered a JSON object. Every run of the tool has a
    // fresh private working folder under the cache and reads no configuration file. On failure
    // (when given) says why in a few words, as far as the tool or the sandbox told.
    static bool fetchInfo(const QString& url, QString& title, QString& fileName, QString& description,
                          double& durationSeconds, QJsonArray& formats, QString& bestAudioFormat,
                          QString* failure = nullptr);
    // Downloads into targetPath. The tool writes only a private folder made beside the target for
    // this run; true only when it ran to a normal end with code 0 and left a non-empty regular
    // file there (never a link), which is then moved to targetPath. On failure or cancel the
    // private folder goes with all the tool wrote, and failure (when given) says why, if a
    // reason beyond the tool's failure is known.
    static bool download(const QString& url, const QString& targetPath, const QString& formatId,
                         WaveViewLoadListener* listener, QString* failure = nullptr);
    // Whether path itself (not what a link points at) is a non-empty regular file.
    static bool isRegularFile(const QString& path);

    // The machine-wide "EnableWebLinks" (default on), read once per run. The user's own settings
    // cannot switch it back on.
    static bool webLinksEnabled();

    // Helpers, public for the tests.
    static bool isWebLink(const QString& url);
    // A name the tool proposed (a title, its "_filename") as a plain file name: no folder part,
    // no "..", no leading "." or "-", no control characters, at most kMaxNameBytes in UTF-8 (the
    // extension kept); empty when nothing is left.
    static QString plainFileName(const QString& proposed);
    static constexpr int kMaxNameBytes = 200;
    // A format's "ext" when it is 1 to 10 ASCII letters and digits, else empty.
    static QString plainExtension(const QString& ext);
    // Whether target, made absolute and cleaned, lies inside folder (also absolute and cleaned),
    // not on it.
    static bool liesInside(const QString& target, const QString& folder);
    // The tool's messages (the end of its standard error) as the log quotes them: the link
    // without query or credentials, line breaks, tabs and other control and format characters
    // written out as escapes (a backslash and "n", "u202e"), and of a longer text only the last
    // 1,000 characters.
    static QString loggableMessages(const QByteArray& messages, const QString& url);
    // The reason the tool gave in its last "ERROR:" line, without the tag of its extractor, the
    // id it worked on and the Python exception it was caused by ("Name or service not known"
    // for a name it could not look up); empty when it wrote no such line.
    static QString errorReason(const QString& errors);
    // Percent of the last "[download]" line in a chunk, or -1.
    static double lastProgress(const QString& chunk);
};
