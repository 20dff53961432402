#pragma once
// The MIDI bytes we send, receive, write and read, by name: status bytes (the upper four bits of a
// channel status say what the message is, the lower four its channel), meta-event types of
// Standard MIDI Files and the controller numbers we use.

#include <cstdint>

namespace Midi {

// Channel messages.
inline constexpr std::uint8_t NoteOff = 0x80;
inline constexpr std::uint8_t NoteOn = 0x90;
inline constexpr std::uint8_t ControlChange = 0xB0;
inline constexpr std::uint8_t ProgramChange = 0xC0;
inline constexpr std::uint8_t ChannelPressure = 0xD0;
inline constexpr std::uint8_t PitchBend = 0xE0;
inline constexpr std::uint8_t LastChannelStatus = 0xEF;
// The message of a channel status, without its channel.
inline constexpr std::uint8_t MessageMask = 0xF0;
// A status byte has its high bit set; data bytes carry seven bits.
inline constexpr std::uint8_t StatusBit = 0x80;
inline constexpr std::uint8_t DataMask = 0x7F;

// System messages: the first system status, system exclusive with its continuation, and a
// file's meta event.
inline constexpr std::uint8_t SystemExclusive = 0xF0;
inline constexpr std::uint8_t SystemExclusiveEnd = 0xF7;
inline constexpr std::uint8_t Meta = 0xFF;

// Meta-event types.
inline constexpr std::uint8_t MetaCopyright = 0x02;
inline constexpr std::uint8_t MetaInstrumentName = 0x04;
inline constexpr std::uint8_t MetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t MetaTempo = 0x51;
inline constexpr std::uint8_t MetaTimeSignature = 0x58;

// A file's variable-length quantities (delta times, lengths): seven bits a byte, most significant
// first, the high bit set on every byte but the last.
inline constexpr std::uint8_t VariableLengthMore = 0x80;
inline constexpr std::uint8_t VariableLengthBits = 0x7F;

// Controllers.
inline constexpr std::uint8_t ControllerAllSoundOff = 120;

// Whether a channel status carries one data byte (program change, channel pressure) rather than two.
constexpr bool hasOneDataByte(std::uint8_t status)
{
    const std::uint8_t message = status & MessageMask;
    return message == ProgramChange || message == ChannelPressure;
}

} // namespace Midi
