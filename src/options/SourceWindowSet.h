#pragma once
// The set of views an image export captures when only selected views are exported: one bit (or
// bits) per view, the value of that view's entry in the export dialog's list. Stored as one
// unsigned number.

#include <cstdint>

class SourceWindowSet
{
public:
    SourceWindowSet() = default;
    explicit SourceWindowSet(uint32_t bits) : value(bits) {}

    void add(uint32_t viewBits) { value |= viewBits; }
    void remove(uint32_t viewBits) { value &= ~viewBits; }
    bool contains(uint32_t viewBits) const { return viewBits != 0 && (value & viewBits) == viewBits; }
    uint32_t bits() const { return value; }
    SourceWindowSet& operator=(uint32_t bits)
    {
        value = bits;
        return *this;
    }
    bool operator==(const SourceWindowSet&) const = default;

private:
    uint32_t value = 0;
};
