// AColor: conversion of fractional channels and the colour's archive record.
#include "zrutil/geometry/AColor.h"

#include <cmath>

#include "zrutil/archive/AArchive.h"

namespace {
// The low 8 bits of the truncated value, as a two's-complement integer would hold them. fmod
// is exact, so this holds for values far beyond any integer type without an overflowing cast.
uint32_t channelByte(double v, double max) {
  const double scaled = std::trunc(v * 255.0 / max);
  if (!std::isfinite(scaled)) return 0;
  double low = std::fmod(scaled, 256.0);
  if (low < 0) low += 256.0;
  return static_cast<uint32_t>(low);
}

// A channel stored in the high byte of a 16-bit value.
short storedChannel(unsigned char channel) {
  return static_cast<short>(static_cast<uint16_t>(channel << 8));
}

uint32_t loadedChannel(short stored) {
  return (static_cast<uint16_t>(stored) >> 8) & 0xFFu;
}
}  // namespace

AColor::AColor(double r, double g, double b, double max)
    : m_color(channelByte(r, max) | (channelByte(g, max) << 8) | (channelByte(b, max) << 16)) {}

int AColor::torviSerialize(AArchive& ar) {
  ar.TagStart();
  if (ar.IsStoring()) {
    ar.Tag(0);
    ar << storedChannel(Red()) << storedChannel(Green()) << storedChannel(Blue());
  } else if (ar.GetTag(0)) {
    short red = 0;
    short green = 0;
    short blue = 0;
    ar >> red >> green >> blue;
    m_color = loadedChannel(red) | (loadedChannel(green) << 8) | (loadedChannel(blue) << 16);
  }
  ar.TagEnd();
  return 1;
}
