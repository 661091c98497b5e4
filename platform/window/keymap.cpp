#include "platform/window/keymap.h"

#include <array>

namespace {

struct KeyRow {
  std::uint8_t scan;
  std::uint8_t vk;
  char16_t normal;
  char16_t shifted;
};

// The US English layout, by set-1 scan code.
constexpr KeyRow US_ROWS[] = {
    {0x01, 0x1B, 0, 0},      {0x02, '1', '1', '!'},  {0x03, '2', '2', '@'},
    {0x04, '3', '3', '#'},   {0x05, '4', '4', '$'},  {0x06, '5', '5', '%'},
    {0x07, '6', '6', '^'},   {0x08, '7', '7', '&'},  {0x09, '8', '8', '*'},
    {0x0A, '9', '9', '('},   {0x0B, '0', '0', ')'},  {0x0C, 0xBD, '-', '_'},
    {0x0D, 0xBB, '=', '+'},  {0x0E, 0x08, 0, 0},     {0x0F, 0x09, 0, 0},
    {0x10, 'Q', 'q', 'Q'},   {0x11, 'W', 'w', 'W'},  {0x12, 'E', 'e', 'E'},
    {0x13, 'R', 'r', 'R'},   {0x14, 'T', 't', 'T'},  {0x15, 'Y', 'y', 'Y'},
    {0x16, 'U', 'u', 'U'},   {0x17, 'I', 'i', 'I'},  {0x18, 'O', 'o', 'O'},
    {0x19, 'P', 'p', 'P'},   {0x1A, 0xDB, '[', '{'}, {0x1B, 0xDD, ']', '}'},
    {0x1C, 0x0D, 0, 0},      {0x1D, 0x11, 0, 0},     {0x1E, 'A', 'a', 'A'},
    {0x1F, 'S', 's', 'S'},   {0x20, 'D', 'd', 'D'},  {0x21, 'F', 'f', 'F'},
    {0x22, 'G', 'g', 'G'},   {0x23, 'H', 'h', 'H'},  {0x24, 'J', 'j', 'J'},
    {0x25, 'K', 'k', 'K'},   {0x26, 'L', 'l', 'L'},  {0x27, 0xBA, ';', ':'},
    {0x28, 0xDE, '\'', '"'}, {0x29, 0xC0, '`', '~'}, {0x2A, 0x10, 0, 0},
    {0x2B, 0xDC, '\\', '|'}, {0x2C, 'Z', 'z', 'Z'},  {0x2D, 'X', 'x', 'X'},
    {0x2E, 'C', 'c', 'C'},   {0x2F, 'V', 'v', 'V'},  {0x30, 'B', 'b', 'B'},
    {0x31, 'N', 'n', 'N'},   {0x32, 'M', 'm', 'M'},  {0x33, 0xBC, ',', '<'},
    {0x34, 0xBE, '.', '>'},  {0x35, 0xBF, '/', '?'}, {0x36, 0x10, 0, 0},
    {0x37, 0x6A, '*', '*'},  {0x38, 0x12, 0, 0},     {0x39, 0x20, ' ', ' '},
    {0x3A, 0x14, 0, 0},      {0x3B, 0x70, 0, 0},     {0x3C, 0x71, 0, 0},
    {0x3D, 0x72, 0, 0},      {0x3E, 0x73, 0, 0},     {0x3F, 0x74, 0, 0},
    {0x40, 0x75, 0, 0},      {0x41, 0x76, 0, 0},     {0x42, 0x77, 0, 0},
    {0x43, 0x78, 0, 0},      {0x44, 0x79, 0, 0},     {0x45, 0x90, 0, 0},
    {0x46, 0x91, 0, 0},      {0x47, 0x24, 0, 0},     {0x48, 0x26, 0, 0},
    {0x49, 0x21, 0, 0},      {0x4A, 0x6D, '-', '-'}, {0x4B, 0x25, 0, 0},
    {0x4C, 0x0C, 0, 0},      {0x4D, 0x27, 0, 0},     {0x4E, 0x6B, '+', '+'},
    {0x4F, 0x23, 0, 0},      {0x50, 0x28, 0, 0},     {0x51, 0x22, 0, 0},
    {0x52, 0x2D, 0, 0},      {0x53, 0x2E, 0, 0},     {0x56, 0xE2, '\\', '|'},
    {0x57, 0x7A, 0, 0},      {0x58, 0x7B, 0, 0},     {0x5B, 0x5B, 0, 0},
    {0x5C, 0x5C, 0, 0},      {0x5D, 0x5D, 0, 0},
};

// Where the French (AZERTY) layout differs from the US one.
constexpr KeyRow FRENCH_ROWS[] = {
    {0x02, '1', u'&', '1'},       {0x03, '2', u'\u00E9', '2'}, {0x04, '3', '"', '3'},
    {0x05, '4', '\'', '4'},       {0x06, '5', '(', '5'},       {0x07, '6', '-', '6'},
    {0x08, '7', u'\u00E8', '7'},  {0x09, '8', '_', '8'},       {0x0A, '9', u'\u00E7', '9'},
    {0x0B, '0', u'\u00E0', '0'},  {0x10, 'A', 'a', 'A'},       {0x11, 'Z', 'z', 'Z'},
    {0x1E, 'Q', 'q', 'Q'},        {0x27, 'M', 'm', 'M'},       {0x2C, 'W', 'w', 'W'},
    {0x32, 0xBC, ',', '?'},       {0x33, 0xBE, ';', '.'},      {0x34, 0xBF, ':', '/'},
    {0x35, 0xDF, '!', u'\u00A7'},
};

struct Layout {
  std::array<KeyRow, 128> byScan{};
};

Layout BuildLayout(bool french) {
  Layout layout;
  for (const KeyRow& row : US_ROWS)
    layout.byScan[row.scan] = row;
  if (french) {
    for (const KeyRow& row : FRENCH_ROWS)
      layout.byScan[row.scan] = row;
  }
  return layout;
}

const Layout& GetLayout(std::uint32_t layout) {
  static const Layout s_us = BuildLayout(false);
  static const Layout s_french = BuildLayout(true);
  return (layout & 0xFFFF) == (WIN_LAYOUT_FRENCH & 0xFFFF) ? s_french : s_us;
}

}  // namespace

bool WinLayoutIsKnown(std::uint32_t layout) {
  return layout == WIN_LAYOUT_US || layout == WIN_LAYOUT_FRENCH;
}

std::uint32_t WinMapScanToVk(std::uint32_t scanCode, std::uint32_t layout) {
  if (scanCode >= 128)
    return 0;
  return GetLayout(layout).byScan[scanCode].vk;
}

std::uint32_t WinMapVkToScan(std::uint32_t vk, std::uint32_t layout) {
  if (vk == 0)
    return 0;
  for (const KeyRow& row : GetLayout(layout).byScan) {
    if (row.vk == vk)
      return row.scan;
  }
  return 0;
}

char16_t WinVkToChar(std::uint32_t vk, std::uint32_t layout, bool shift) {
  std::uint32_t scan = WinMapVkToScan(vk, layout);
  if (!scan)
    return 0;
  const KeyRow& row = GetLayout(layout).byScan[scan];
  return shift ? row.shifted : row.normal;
}
