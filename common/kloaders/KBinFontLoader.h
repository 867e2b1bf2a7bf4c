// The loader of KFONT files: a ready-made glyph atlas (one alpha byte per pixel) and its
// character records, little-endian:
//   0  "KFONT\0" and two bytes not examined   8  unused word   12 font size
//   16 texture width w   20 texture height h   24 w x h alpha bytes, row 0 first
//   then the character count n and n records of 32 bytes: code, then the floats pos u, pos v,
//   offset x, offset y, scale u, scale v, advance.
// Every size is checked against the file before anything is allocated; a short or inconsistent
// file changes nothing. The atlas is uploaded as the outline-font loader does it.
#pragma once

// Engine data-loader signature: data is a KFont*. A wrong signature fails silently.
bool K_loadBinFont(const char* filename, void* data);
