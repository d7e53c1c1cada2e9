#include "render/uText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <GL/gl.h>

#include <array>
#include <filesystem>
#include <vector>

uint32_t TextFontBase = 0;

namespace {

constexpr int FirstCode = 32;
constexpr int LastCode = 253;
constexpr int ListCount = 255;  // 222 glyphs and room to spare, as the lists were laid out

// Unicode code points of the code page's bytes 0x80..0x9F; 0 where the code page has none.
// From 0xA0 on the bytes are the code points themselves.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t CodePointOf(int Byte) {
  if (Byte >= 0x80 && Byte < 0xA0) return HighControls[Byte - 0x80];
  return static_cast<char32_t>(Byte);
}

char ByteOf(char32_t Code) {
  if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) return static_cast<char>(Code);
  for (size_t i = 0; i < HighControls.size(); ++i)
    if (HighControls[i] == Code) return static_cast<char>(0x80 + i);
  return '?';
}

// One UTF-8 sequence from Text at I (advanced past it); 0xFFFD for a broken one. The second
// byte's range rules out overlong forms (E0 80..9F, F0 80..8F), UTF-16 surrogates (ED A0..BF)
// and code points past U+10FFFF (F4 90..BF); such a lead is broken on its own, and its
// continuation bytes then count as stray ones.
char32_t NextCodePoint(const std::string& Text, size_t& I) {
  const auto lead = static_cast<unsigned char>(Text[I++]);
  if (lead < 0x80) return lead;
  if (lead < 0xC2 || lead > 0xF4) return 0xFFFD;  // a stray continuation or no lead at all
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t code = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const unsigned next = I < Text.size() ? static_cast<unsigned char>(Text[I]) : 0;
    if (next < (k == 0 ? low : 0x80) || next > (k == 0 ? high : 0xBF)) return 0xFFFD;
    code = code << 6 | (next & 0x3F);
    ++I;
  }
  return code;
}

// FreeType pads each row of a mono bitmap; glBitmap wants tight rows, bottom row first.
std::vector<GLubyte> BitmapRows(const FT_Bitmap& Bitmap) {
  const size_t rowBytes = (Bitmap.width + 7) / 8;
  std::vector<GLubyte> bits(rowBytes * Bitmap.rows);
  for (unsigned y = 0; y < Bitmap.rows; ++y) {
    const unsigned char* src = Bitmap.buffer + static_cast<ptrdiff_t>(y) * Bitmap.pitch;
    std::copy(src, src + rowBytes,
              bits.begin() + static_cast<ptrdiff_t>((Bitmap.rows - 1 - y) * rowBytes));
  }
  return bits;
}

void CompileGlyph(FT_Face Face, int Code) {
  glNewList(TextFontBase + Code - FirstCode, GL_COMPILE);
  if (FT_Load_Char(Face, CodePointOf(Code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
    const FT_GlyphSlot g = Face->glyph;
    const std::vector<GLubyte> bits = BitmapRows(g->bitmap);
    const auto height = static_cast<GLfloat>(g->bitmap.rows);
    glBitmap(static_cast<GLsizei>(g->bitmap.width), static_cast<GLsizei>(g->bitmap.rows),
             static_cast<GLfloat>(-g->bitmap_left), height - static_cast<GLfloat>(g->bitmap_top),
             static_cast<GLfloat>(g->advance.x >> 6), 0, bits.empty() ? nullptr : bits.data());
  }
  glEndList();
}

// Only codes with a glyph list may run: anything below 32 would reach lists that belong to
// other parts of the picture.
std::string Printable(const std::string& Text) {
  std::string bytes = Utf8ToCp1252(Text);
  std::erase_if(bytes, [](char c) { return static_cast<unsigned char>(c) < FirstCode; });
  return bytes;
}

void CallGlyphLists(const std::string& Text) {
  const std::string bytes = Printable(Text);
  glPushAttrib(GL_LIST_BIT);
  glListBase(TextFontBase - FirstCode);
  glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
  glPopAttrib();
}

}  // namespace

std::string Utf8ToCp1252(const std::string& Text) {
  std::string bytes;
  bytes.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) bytes += ByteOf(NextCodePoint(Text, i));
  return bytes;
}

std::string DefaultTextFontFile() {
  for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/liberation-sans/LiberationSans-Regular.ttf"}) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) return path;
  }
  return {};
}

bool BuildTextFont(const std::string& FontFile, int PixelHeight) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face;
  const bool loaded = FT_New_Face(library, FontFile.c_str(), 0, &face) == 0;
  if (loaded) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(PixelHeight));
    TextFontBase = glGenLists(ListCount);
    // The unpack state is captured when a list is compiled: tight rows, nothing skipped.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int code = FirstCode; code <= LastCode; ++code) CompileGlyph(face, code);
    glPopClientAttrib();
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return loaded;
}

void FreeTextFont() {
  if (TextFontBase != 0) glDeleteLists(TextFontBase, ListCount);
  TextFontBase = 0;
}

void WriteText2D(int32_t X, int32_t Y, const std::string& Text) {
  if (TextFontBase == 0) return;
  glRasterPos2i(X, Y);
  CallGlyphLists(Text);
}

void WriteText3D(const std::string& Text, double X, double Y, double Z) {
  if (TextFontBase == 0) return;
  glRasterPos3d(X, Y, Z);
  CallGlyphLists(Text);
}
