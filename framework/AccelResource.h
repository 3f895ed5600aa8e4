// Accelerator tables as data: virtual-key entries with their modifiers and command.
#pragma once

#include <cstdint>
#include <span>

#include "framework/AfxTypes.h"

// Modifier flags, as the platform's key tables store them.
constexpr std::uint8_t FVIRTKEY = 0x01;
constexpr std::uint8_t FSHIFT = 0x04;
constexpr std::uint8_t FCONTROL = 0x08;
constexpr std::uint8_t FALT = 0x10;

// Virtual-key codes of the keys the table uses; letters are their capitals.
constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_SPACE = 0x20;
constexpr std::uint16_t VK_PRIOR = 0x21; // Page Up
constexpr std::uint16_t VK_NEXT = 0x22;  // Page Down
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_F4 = 0x73;
constexpr std::uint16_t VK_F5 = 0x74;
constexpr std::uint16_t VK_F6 = 0x75;
constexpr std::uint16_t VK_F11 = 0x7A;

struct ACCEL {
    std::uint8_t fVirt;
    std::uint16_t key;
    UINT cmd;
};

// The table stored under nIDResource; empty when there is none.
std::span<const ACCEL> AfxFindAccelTable(UINT nIDResource);
