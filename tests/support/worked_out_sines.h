// Sines of the tone's exact phases worked out once with bc, rounded to the
// nearest float and kept as data: for 220 Hz at five rates, sin(2 pi p / R)
// with p = 220 i mod R for entry i. They hold the long-double reference and the
// table to a third way of working out the same sine. Any thread.
//
// Each was made, for rate R and entry i, with bc -l:
//     scale=0; p=(220*i)%R; scale=70; x=s(8*a(1)*p/R)
// then |x| scaled by 2^e into [2^23, 2^24) and rounded to the nearest whole m:
// the float is the sign of x times m * 2^-e, written as a hexadecimal literal.
// mpmath at 50 digits gives the same floats.
#pragma once

#include <cstdint>

struct WorkedOutSine {
    int32_t rate;
    int32_t index;
    float sine;
};

inline constexpr int64_t WORKED_OUT_CYCLES = 220;

inline constexpr WorkedOutSine WORKED_OUT_SINES[] = {
    {8000, 1, 0xB00E2Fp-26F},       {8000, 2, 0xAD6F0Fp-25F},       {8000, 3, 0xFDACC2p-25F},
    {8000, 7, 0xEF7943p-24F},       {8000, 1000, 0x0p-0F},          {8000, 2001, 0xB00E2Fp-26F},
    {8000, 2666, 0xEAF1F8p-24F},    {8000, 3999, -0xB00E2Fp-26F},   {8000, 4003, 0xFDACC2p-25F},
    {8000, 5999, -0xB00E2Fp-26F},   {8000, 6666, 0xEAF1F8p-24F},    {8000, 7999, -0xB00E2Fp-26F},
    {44100, 1, 0x805DE8p-28F},      {44100, 2, 0x804DC4p-27F},      {44100, 3, 0xC04C4Fp-27F},
    {44100, 7, 0xDEE15Cp-26F},      {44100, 5512, 0x8061F1p-29F},   {44100, 11026, 0x805DE8p-28F},
    {44100, 14700, 0xDDB3D7p-24F},  {44100, 22049, -0x805DE8p-28F}, {44100, 22053, 0xC04C4Fp-27F},
    {44100, 33074, -0x805DE8p-28F}, {44100, 36750, 0xDDB3D7p-24F},  {44100, 44099, -0x805DE8p-28F},
    {48000, 1, 0xEBE14Bp-29F},      {48000, 2, 0xEBC842p-28F},      {48000, 3, 0xB0B6E8p-27F},
    {48000, 7, 0xCD0742p-26F},      {48000, 6000, 0x0p-0F},         {48000, 12001, 0xEBE14Bp-29F},
    {48000, 16000, 0xDDB3D7p-24F},  {48000, 23999, -0xEBE14Bp-29F}, {48000, 24003, 0xB0B6E8p-27F},
    {48000, 35999, -0xEBE14Bp-29F}, {48000, 40000, 0xDDB3D7p-24F},  {48000, 47999, -0xEBE14Bp-29F},
    {96000, 1, 0xEBE78Ep-30F},      {96000, 2, 0xEBE14Bp-29F},      {96000, 3, 0xB0E125p-28F},
    {96000, 7, 0xCE1302p-27F},      {96000, 12000, 0x0p-0F},        {96000, 24001, 0xEBE78Ep-30F},
    {96000, 32000, 0xDDB3D7p-24F},  {96000, 47999, -0xEBE78Ep-30F}, {96000, 48003, 0xB0E125p-28F},
    {96000, 71999, -0xEBE78Ep-30F}, {96000, 80000, 0xDDB3D7p-24F},  {96000, 95999, -0xEBE78Ep-30F},
    {44101, 1, 0x805D29p-28F},      {44101, 2, 0x804D05p-27F},      {44101, 3, 0xC04B32p-27F},
    {44101, 7, 0xDEE016p-26F},      {44101, 5512, 0xA0788Dp-29F},   {44101, 11026, 0xC08F46p-29F},
    {44101, 14700, 0xDF0719p-24F},  {44101, 22049, -0xC081A7p-28F}, {44101, 22053, 0xA05126p-27F},
    {44101, 33074, -0xE08F9Dp-28F}, {44101, 36750, 0xE0F849p-24F},  {44101, 44100, -0x805D29p-28F},
};
