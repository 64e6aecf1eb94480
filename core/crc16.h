#pragma once
// CRC-16 with the CCITT polynomial 0x1021, MSB first, no reflection, no final XOR
// (the XMODEM update), continued from any start value.
#include <cstdint>
#include <string_view>

namespace ts {

uint16_t Crc16Step(uint16_t crc, uint8_t b);

// Feeds every byte of text, first to last.
uint16_t Crc16Text(uint16_t crc, std::string_view text);

// The ways Crc16Text works, open to tests so each is checked on any machine that has it.
namespace crc16 {
uint16_t Sliced(uint16_t crc, std::string_view text);  // table look-ups, any CPU
// Carry-less multiplication; only where CanFold() says the CPU has it.
uint16_t Folded(uint16_t crc, std::string_view text);
bool CanFold();
// The same on 256-bit registers; only where CanFoldWide() says so.
uint16_t FoldedWide(uint16_t crc, std::string_view text);
bool CanFoldWide();
}  // namespace crc16

}  // namespace ts
