#include "widgets/WindowTable.h"

#include <QCoreApplication>
#include <QStringList>

QString WindowTable::windowName(int kind)
{
    // Translated once: the export dialog's list keeps the language it was first shown in.
    static const QStringList names = [] {
        static const char* const source[KindCount] = {
            QT_TRANSLATE_NOOP("WindowTable", "Piano"),
            QT_TRANSLATE_NOOP("WindowTable", "Staff View"),
            QT_TRANSLATE_NOOP("WindowTable", "Time Scale"),
            QT_TRANSLATE_NOOP("WindowTable", "Timeline"),
            QT_TRANSLATE_NOOP("WindowTable", "WaveViewScale"),
            QT_TRANSLATE_NOOP("WindowTable", "Intensity Scale"),
            QT_TRANSLATE_NOOP("WindowTable", "Frequency Scale"),
            QT_TRANSLATE_NOOP("WindowTable", "Waveform"),
            QT_TRANSLATE_NOOP("WindowTable", "Entire Analyzer Area"),
            QT_TRANSLATE_NOOP("WindowTable", "ToolBar"),
            QT_TRANSLATE_NOOP("WindowTable", "Status Bar"),
            QT_TRANSLATE_NOOP("WindowTable", "Amplitude Scale"),
            QT_TRANSLATE_NOOP("WindowTable", "Video"),
            QT_TRANSLATE_NOOP("WindowTable", "Spectrogram"),
            QT_TRANSLATE_NOOP("WindowTable", "Spectrum"),
            QT_TRANSLATE_NOOP("WindowTable", "EGG"),
            QT_TRANSLATE_NOOP("WindowTable", "EGG History"),
            QT_TRANSLATE_NOOP("WindowTable", "Scales"),
            QT_TRANSLATE_NOOP("WindowTable", "Vibrato"),
            QT_TRANSLATE_NOOP("WindowTable", "Vowel Chart"),
            QT_TRANSLATE_NOOP("WindowTable", "Color Legend"),
        };
        QStringList list;
        for (const char* text : source)
            list << QCoreApplication::translate("WindowTable", text);
        return list;
    }();
    if (kind < 0 || kind >= KindCount)
        return QString();
    return names[kind];
}
