// The plot file's record syntax: the pen, X and Y parts of the record that starts at a
// scan position of the plot text.
//
// Positions are counted from 1, as the scan counts them. A record is "P", pen letter, X sign,
// X number, ",", Y sign, Y number, ";" (for example "PD+120,-45;"), but the parts are read at
// fixed offsets and every lookahead is bounded, so odd texts give defined, if odd, records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "plot/recordtable.h"

namespace steptrace {

// The character at `position` of `plotText`, or byte 0 beyond its end (byte 0 matches no
// letter, sign or delimiter, so a record near the end never reads outside the text).
char plotCharAt(std::string_view plotText, std::size_t position);

// True for "P" and "p", the characters that start a record.
bool isRecordStart(char c);

// True when the character at `p` is "P" or "p": a record starts there.
bool startsRecord(std::string_view plotText, std::size_t p);

// The pen letter at p+1: "U"/"u" sets pen_bits 16, "D"/"d" 0, anything else keeps them.
void parsePen(std::string_view plotText, std::size_t p, Record& record);

// The X part: sign at p+2 ("-" Xdir 2, "+" Xdir 0, else unchanged), then up to five places
// for the digits and the ",". Xsteps stays 0 when no comma is met. Throws ConversionError
// when the digits before the comma are not an integer.
void process_Xdata(std::string_view plotText, std::size_t p, Record& record);

// The Y part: every "," among p+3 ... p+7 sets Ydir from the sign after it ("-" 0, "+" 8),
// appends Xdir and "," to `directionLog` and collects up to five characters towards a ";".
// The Y digits are not emptied between commas. Ysteps stays 0 when no semicolon is met.
// Throws ConversionError when the collected digits are not an integer.
void process_Ydata(std::string_view plotText, std::size_t p, Record& record,
                   std::string& directionLog);

}  // namespace steptrace
