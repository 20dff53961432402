#pragma once
// The 108 UI colours, with line widths for the entries that are lines and one switch, addressed
// by entry index. Drawing code reads the process-wide current table; a second process-wide table
// holds the defaults new tables start from. GUI thread only.

#include "foundation/LoadableFromXML.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

class ColorTable
{
    Q_DECLARE_TR_FUNCTIONS(ColorTable)

public:
    static constexpr int EntryCount = 108;
    static constexpr uint32_t UnsetColor = 0x1000000;

    enum EntryFlag : uint32_t
    {
        EntryIsGroup = 1u << 0,
        EntryHasWidth = 1u << 1,
        EntryIsSwitch = 1u << 2,
    };

    class ColorTableInstance : public LoadableFromXML
    {
    public:
        ColorTableInstance(bool isOverlay, bool fromDefaults);
        ColorTableInstance(const ColorTableInstance& other);
        ColorTableInstance& operator=(const ColorTableInstance& other);
        ~ColorTableInstance() override;

        void setEntryFlags();
        void reset(bool fromDefaults);

        void setColor(int entry, uint32_t colour);
        void setLineWidth(int entry, float width);
        void setSwitch(int entry, bool on);

        // Entries set in `other` replace this table's colours; widths stay.
        void overlay(const ColorTableInstance& other);
        // Keeps only what differs from ColorTable::defaults(); the rest becomes unset.
        void takeDifferencesFromDefaults(const ColorTableInstance& source);

        void readFromNode(AdvXMLParser::Element* node) override;
        void writeToNode(AdvXMLParser::Element* node) override;
        std::wstring elementName() const override { return L"ColorTable"; }

        uint32_t color(int entry) const { return colors[entry]; }
        float lineWidth(int entry) const { return widths[entry]; }
        uint32_t entryFlags(int entry) const { return flags[entry]; }
        bool isOverlay() const { return overlayTable; }
        bool operator==(const ColorTableInstance& other) const;

        std::array<uint32_t, EntryCount> colors{};
        std::array<uint32_t, EntryCount> flags{};
        std::array<float, EntryCount> widths{};

    private:
        void setFactoryDefaults();

        bool overlayTable = false;
    };

    // The current table; built from the defaults on first use.
    static ColorTableInstance& instance();
    // The defaults; factory colours until the "Standard" scheme replaces them.
    static ColorTableInstance& defaults();
    // The current table becomes the scheme's table with the linked colours laid over it.
    static void setCurrent(const ColorTableInstance& scheme, const ColorTableInstance& linked);

    // Opaque colour of an entry of the current table (top byte forced to 0xFF).
    static uint32_t color(int entry);
    // Width times the published device pixel ratio.
    static float lineWidth(int entry);
    static float lineWidthUnscaled(int entry);
    static bool hasLineWidth(int entry);
    static bool isSwitchOn(int entry);
    static QString entryDisplayName(int entry);
    static const wchar_t* entryXmlName(int entry);
    // Index of an XML name, -1 when there is none.
    static int entryOfXmlName(const std::wstring& name);
};
