/*
 * Tests the texture readers (JPEG, tiled JPEG, TGA, BMP, and ReadTextureImage, which picks one by
 * extension) in a live GL context from TGLTestWindow. Inputs are built in memory by Tga, Bmp and
 * EncodeJpeg, then registered as test resources or written to temp files. Each test reads level 0
 * of whatever texture the reader left bound back through glGetTexImage and checks filters, wrap
 * and env mode. It also checks that the message recorder holds exactly the expected caption and
 * text. A refused read must leave the caller's texture variable at Untouched.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/uResources.h"
#include "render/dglTextures.h"
#include "render/ogl_sup.h"
#include "tests/render/JpegFixture.h"
#include "tests/support/GLTestWindow.h"

namespace {

using TBytes = std::vector<uint8_t>;
// Sentinel texture id: a reader that refuses must not write its output variable, so the variable
// still equals this afterwards.
constexpr uint32_t Untouched = 4242;

// Builds an 18-byte TGA header followed by Data. Byte 1 is the colour-map type, byte 2 the image
// type (2 plain true colour, 10 run-length true colour, 1 colour-mapped), bytes 12 to 15 width and
// height little-endian, byte 16 bits per pixel. Every other header byte stays zero. For example, W
// = 256 gives t[12] = 0 and t[13] = 1.
TBytes Tga(uint8_t ImageType, uint8_t MapType, uint8_t Depth, uint16_t W, uint16_t H,
           const TBytes& Data) {
  TBytes t(18 + Data.size(), 0);
  t[1] = MapType;
  t[2] = ImageType;
  t[12] = W & 0xFF;
  t[13] = W >> 8;
  t[14] = H & 0xFF;
  t[15] = H >> 8;
  t[16] = Depth;
  std::copy(Data.begin(), Data.end(), t.begin() + 18);
  return t;
}

// Writes V little-endian at At, low byte first; for example, 40 becomes 28 00 00 00 in hex.
void PutLe32(TBytes& B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}

// 24-bit bitmap: headers, ColorsUsed palette entries, then Data as stored (B,G,R).
TBytes Bmp(int32_t W, int32_t H, const TBytes& Data, uint32_t ColorsUsed = 0,
           uint32_t SizeField = 0) {
  // 54 header bytes plus 4 per palette entry, all filled with 0x55. The palette entries and any
  // field not set below (bytes 2 to 13 among them) keep that filler.
  TBytes b(54 + ColorsUsed * 4, 0x55);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 14, 40);
  // A negative W or H is stored as its two's-complement bit pattern, which is how the
  // negative-height case is made.
  PutLe32(b, 18, static_cast<uint32_t>(W));
  PutLe32(b, 22, static_cast<uint32_t>(H));
  b[26] = 1;
  b[27] = 0;
  b[28] = 24;
  b[29] = 0;
  PutLe32(b, 30, 0);
  // SizeField is the image-size field; the default 0 leaves it unset, and a nonzero value lets a
  // test claim fewer bytes than the pixels need.
  PutLe32(b, 34, SizeField);
  PutLe32(b, 46, ColorsUsed);
  PutLe32(b, 50, 0);
  b.insert(b.end(), Data.begin(), Data.end());
  return b;
}

// Copies a built-in resource's bytes so a test can register them, whole or cut short, under
// another name.
TBytes ResourceBytes(const char* Type, const char* Name) {
  TResource r = FindResource(Type, Name);
  return TBytes(r.Data, r.Data + r.Size);
}

// Plain ints so EXPECT_NEAR can compare channels with a tolerance without unsigned wraparound.
struct TTexel {
  int R, G, B, A;
};

class TextureTest : public ::testing::Test {
 protected:
  // Asserting here skips the test body when no GL context could be made.
  void SetUp() override { ASSERT_TRUE(Window.Ok()) << Window.Error(); }
  // Drops every resource added with AddTestResource, so names such as A or FLOOR registered by one
  // test never reach the next.
  void TearDown() override { ClearTestResources(); }

  // The ofstream temporary is destroyed, flushing and closing the file, at the end of this full
  // expression, before the reader opens the path.
  std::string WriteFile(const std::string& Name, const TBytes& Bytes) {
    const std::string path = ::testing::TempDir() + Name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
    return path;
  }

  // Level 0 of the bound texture as R,G,B,A texels, bottom row first.
  std::vector<TTexel> Texels() {
    // Reads whatever is bound to GL_TEXTURE_2D, so this depends on the reader leaving its new
    // texture bound.
    const GLint w = Level0(GL_TEXTURE_WIDTH), h = Level0(GL_TEXTURE_HEIGHT);
    TBytes raw(static_cast<size_t>(w) * h * 4);
    // Pack alignment 1 keeps the read-back tightly packed, matching the w × h × 4 buffer whatever
    // the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<TTexel> texels;
    for (size_t i = 0; i < raw.size(); i += 4)
      texels.push_back({raw[i], raw[i + 1], raw[i + 2], raw[i + 3]});
    return texels;
  }
  GLint Level0(GLenum Param) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, Param, &v);
    return v;
  }
  GLint TexParam(GLenum Param) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, Param, &v);
    return v;
  }
  GLint EnvMode() {
    GLint v = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    return v;
  }
  // ASSERT returns from this helper alone when the count is not 1, so Messages[0] is never read
  // from an empty list.
  void ExpectOneMessage(const std::string& Caption, const std::string& Text) {
    ASSERT_EQ(Messages.Messages.size(), 1u) << "expected: " << Text;
    EXPECT_EQ(Messages.Messages[0].Caption, Caption);
    EXPECT_EQ(Messages.Messages[0].Text, Text);
    EXPECT_EQ(Messages.Messages[0].Icon, TMsgIcon::None);
  }

  TGLTestWindow Window;
  TMessageRecorder Messages;
};

// Tolerance 0 means exact. The JPEG tests pass 3 because decoding is lossy.
void ExpectTexel(const TTexel& T, int R, int G, int B, int A, int Tolerance = 0) {
  EXPECT_NEAR(T.R, R, Tolerance);
  EXPECT_NEAR(T.G, G, Tolerance);
  EXPECT_NEAR(T.B, B, Tolerance);
  EXPECT_NEAR(T.A, A, Tolerance);
}

// File-name lookup ignores case: FLOOR.JPG and Floor.Jpg find the same built-in picture as
// floor.jpg.
TEST_F(TextureTest, BuiltInPicturesLoadByFileNameInAnyCase) {
  for (const char* name : {"floor.jpg", "FLOOR.JPG", "Floor.Jpg", "floor2.jpg", "cube1.jpg",
                           "cube2.jpg", "particle.jpg"}) {
    uint32_t texture = Untouched;
    EXPECT_TRUE(ReadTextureImage(name, texture, true)) << name;
    EXPECT_NE(texture, Untouched);
    EXPECT_TRUE(glIsTexture(texture));
  }
  EXPECT_TRUE(Messages.Messages.empty());
  // The last one loaded, 128 × 128, is a power of two already; the floors are 200 × 200 and
  // start their mipmap chain at the size the mipmap builder picks.
  EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 128);
  // Loading floor.jpg again leaves it bound, so the level-0 size read next is the floor's.
  uint32_t floor = 0;
  ASSERT_TRUE(ReadJpgTexture("floor.jpg", floor, true));
  EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 256);
  EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), 256);
}

// Only .jpg, .tga and .bmp are read. .jpeg, .png, no extension and the empty name return false
// with no message, unlike a missing resource.
TEST_F(TextureTest, UnknownExtensionsAreNotReadAndSayNothing) {
  for (const char* name : {"floor.jpeg", "floor", "jpg", "floor.png", ""}) {
    uint32_t texture = Untouched;
    EXPECT_FALSE(ReadTextureImage(name, texture, true)) << name;
    EXPECT_EQ(texture, Untouched);
  }
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(TextureTest, ResourceNameEndsAtTheFirstDot) {
  const TBytes floor = ResourceBytes("JPEG", "FLOOR");
  AddTestResource("JPEG", "A", floor.data(), floor.size());
  uint32_t texture = Untouched;
  EXPECT_TRUE(ReadTextureImage("a.b.jpg", texture, true));
  EXPECT_TRUE(Messages.Messages.empty());
}

// cube3 has no resource. Both JPEG readers refuse with the same caption and text and leave the
// texture alone.
TEST_F(TextureTest, MissingJpegResourceLeavesTheTextureAlone) {
  uint32_t texture = Untouched;
  EXPECT_FALSE(ReadTextureImage("cube3.jpg", texture, true));
  EXPECT_EQ(texture, Untouched);
  ExpectOneMessage("JPG Texture", "File not found in resource - cube3.jpg");
  Messages.Messages.clear();
  EXPECT_FALSE(ReadTiledJpgTexture("cube3.jpg", texture, true));
  EXPECT_EQ(texture, Untouched);
  ExpectOneMessage("JPG Texture", "File not found in resource - cube3.jpg");
}

// A name without '.' names no resource, though one of that very name exists: each reader says
// it is not found, in its own caption, and the texture stays.
TEST_F(TextureTest, NameWithoutDotFindsNoResource) {
  // A valid 1 × 1 TGA and a 4 × 1 BMP (12 bytes, a multiple of 4, so no row padding) registered
  // under FLOOR beside the built-in FLOOR JPEG.
  const TBytes tga = Tga(2, 0, 24, 1, 1, {1, 2, 3});
  const TBytes bmp = Bmp(4, 1, TBytes(12, 7));
  AddTestResource("TGA", "FLOOR", tga.data(), tga.size());
  AddTestResource("BMP", "FLOOR", bmp.data(), bmp.size());
  const struct {
    // The signature the four readers share, so one loop drives them all.
    bool (*Reader)(const std::string&, uint32_t&, bool);
    const char* Caption;
  } readers[] = {{ReadJpgTexture, "JPG Texture"},
                 {ReadTiledJpgTexture, "JPG Texture"},
                 {ReadBmpTexture, "BMP Texture"},
                 {ReadTgaTexture, "TGA Texture"}};
  for (const auto& r : readers) {
    SCOPED_TRACE(r.Caption);
    Messages.Messages.clear();
    uint32_t texture = Untouched;
    EXPECT_FALSE(r.Reader("FLOOR", texture, true));
    EXPECT_EQ(texture, Untouched);
    ExpectOneMessage(r.Caption, "File not found in resource - FLOOR");
  }
  // The same resources by their file names are read.
  for (const char* name : {"floor.jpg", "floor.tga", "floor.bmp"}) {
    uint32_t texture = Untouched;
    EXPECT_TRUE(ReadTextureImage(name, texture, true)) << name;
  }
}

TEST_F(TextureTest, JpegBottomRowComesFirstWithOpaqueAlpha) {
  // 8 wide, 16 high: red on top, blue below.
  TBytes rgb;
  // Rows are pushed top first, as EncodeJpeg takes them: y 0 to 7 red, y 8 to 15 blue.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      rgb.insert(rgb.end(), {uint8_t(y < 8 ? 255 : 0), 0, uint8_t(y < 8 ? 0 : 255)});
  const TBytes jpeg = EncodeJpeg(8, 16, rgb);
  AddTestResource("JPEG", "TWOTONE", jpeg.data(), jpeg.size());

  uint32_t texture = 0;
  ASSERT_TRUE(ReadJpgTexture("twotone.jpg", texture, true));
  std::vector<TTexel> t = Texels();
  ASSERT_EQ(t.size(), 8u * 16u);
  // GL texel 0 is the bottom-left pixel, the last row encoded, so it is blue.
  ExpectTexel(t.front(), 0, 0, 255, 255, 3);  // bottom-left: blue
  ExpectTexel(t.back(), 255, 0, 0, 255, 3);   // top-right: red
  // The plain reader uses a linear minifier and GL_MODULATE. The tiled one below uses mipmaps,
  // GL_REPEAT on both axes and GL_DECAL.
  EXPECT_EQ(TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(EnvMode(), GL_MODULATE);

  // The tiled reader decodes the same way and differs only in how the texture repeats.
  ASSERT_TRUE(ReadTiledJpgTexture("twotone.jpg", texture, true));
  std::vector<TTexel> tiled = Texels();
  ASSERT_EQ(tiled.size(), t.size());
  for (size_t i = 0; i < t.size(); ++i) ExpectTexel(tiled[i], t[i].R, t[i].G, t[i].B, t[i].A);
  EXPECT_EQ(TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(TexParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(TexParam(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(EnvMode(), GL_DECAL);

  // And from a file.
  const std::string path = WriteFile("twotone.jpg", jpeg);
  // false makes ReadTextureImage read path from disk instead of from resources.
  ASSERT_TRUE(ReadTextureImage(path, texture, false));
  ExpectTexel(Texels().front(), 0, 0, 255, 255, 3);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(TextureTest, UndecodableJpegsAreRefused) {
  const TBytes floor = ResourceBytes("JPEG", "FLOOR");
  // Half of the built-in floor bytes: the JPEG header survives but the data ends early.
  const TBytes truncated(floor.begin(), floor.begin() + static_cast<long>(floor.size() / 2));
  // The JPEG start-of-image marker followed by bytes that form no valid segment.
  const TBytes junk = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A};
  AddTestResource("JPEG", "HALF", truncated.data(), truncated.size());
  AddTestResource("JPEG", "JUNK", junk.data(), junk.size());
  // A resource registered with no data and the final flag set. The reader must refuse it like the
  // damaged ones.
  AddTestResource("JPEG", "LOCKED", nullptr, 0, true);
  for (const char* name : {"half.jpg", "junk.jpg", "locked.jpg"}) {
    Messages.Messages.clear();
    uint32_t texture = Untouched;
    EXPECT_FALSE(ReadJpgTexture(name, texture, true)) << name;
    EXPECT_EQ(texture, Untouched);
    // The caption is BMP Unit even though the JPEG reader failed.
    ExpectOneMessage("BMP Unit", "Couldn't load JPG Resource - \"" + std::string(name) + "\"");
  }
  for (const std::string& path :
       {WriteFile("half.jpg", truncated), ::testing::TempDir() + "none.jpg"}) {
    Messages.Messages.clear();
    uint32_t texture = Untouched;
    EXPECT_FALSE(ReadTiledJpgTexture(path, texture, false)) << path;
    EXPECT_EQ(texture, Untouched);
    ExpectOneMessage("BMP Unit", "Couldn't load JPG - \"" + path + "\"");
  }
}

TEST_F(TextureTest, TgaChannelsAndAlpha) {
  // 2 × 1, stored B,G,R(,A).
  const TBytes tga24 = Tga(2, 0, 24, 2, 1, {10, 20, 30, 40, 50, 60});
  // The 32-bit pixels carry alpha 64 and 200 after B,G,R.
  const TBytes tga32 = Tga(2, 0, 32, 2, 1, {10, 20, 30, 64, 40, 50, 60, 200});
  AddTestResource("TGA", "T24", tga24.data(), tga24.size());
  uint32_t texture = 0;
  ASSERT_TRUE(ReadTextureImage("t24.tga", texture, true));
  // A 24-bit TGA produces a texture without an alpha channel, which reads back as 255.
  EXPECT_EQ(Level0(GL_TEXTURE_ALPHA_SIZE), 0);
  std::vector<TTexel> t = Texels();
  ExpectTexel(t[0], 30, 20, 10, 255);
  ExpectTexel(t[1], 60, 50, 40, 255);

  // The upper-case .TGA extension on a disk file is accepted too.
  ASSERT_TRUE(ReadTextureImage(WriteFile("t32.TGA", tga32), texture, false));
  EXPECT_GT(Level0(GL_TEXTURE_ALPHA_SIZE), 0);
  t = Texels();
  ExpectTexel(t[0], 30, 20, 10, 64);
  ExpectTexel(t[1], 60, 50, 40, 200);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(TextureTest, TgaRunLengthPackets) {
  // Two 0x80 runs write one pixel each.
  const TBytes ones = Tga(10, 0, 24, 2, 1, {0x80, 1, 2, 3, 0x80, 4, 5, 6});
  AddTestResource("TGA", "ONES", ones.data(), ones.size());
  uint32_t texture = 0;
  ASSERT_TRUE(ReadTgaTexture("ones.tga", texture, true));
  std::vector<TTexel> t = Texels();
  ExpectTexel(t[0], 3, 2, 1, 255);
  ExpectTexel(t[1], 6, 5, 4, 255);

  // 0xFF repeats one pixel 128 times; a raw 0x7F packet copies the next 128 pixels.
  TBytes packets = {0xFF, 7, 8, 9, 200, 0x7F};
  for (int k = 0; k < 128; ++k)
    packets.insert(packets.end(), {uint8_t(k), 0, uint8_t(255 - k), 100});
  const TBytes wide = Tga(10, 0, 32, 256, 1, packets);
  ASSERT_TRUE(ReadTgaTexture(WriteFile("wide.tga", wide), texture, false));
  t = Texels();
  ASSERT_EQ(t.size(), 256u);
  for (int k = 0; k < 128; ++k) ExpectTexel(t[k], 9, 8, 7, 200);
  for (int k = 0; k < 128; ++k) ExpectTexel(t[128 + k], 255 - k, 0, k, 100);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(TextureTest, BitmapLoadsExactlyInRgbOrder) {
  // 4 × 2 (rows of 12 bytes, no padding), bottom row first as stored, B,G,R; two palette
  // entries in front of the pixels are skipped.
  TBytes data;
  // Pixel i is stored B = i, G = 100 + i, R = 200 + i, so it must read back as R = 200 + i, G =
  // 100 + i, B = i.
  for (int i = 0; i < 8; ++i)
    data.insert(data.end(), {uint8_t(i), uint8_t(100 + i), uint8_t(200 + i)});
  // Two palette entries of 0x55 filler sit between the headers and the pixels. Reading them as
  // pixels would break the check below.
  const TBytes bmp = Bmp(4, 2, data, 2);
  AddTestResource("BMP", "SMALL", bmp.data(), bmp.size());
  // The same bytes are read once as resource SMALL and once from a temp file.
  for (bool fromResource : {true, false}) {
    uint32_t texture = 0;
    const std::string name = fromResource ? "small.bmp" : WriteFile("small.bmp", bmp);
    ASSERT_TRUE(ReadTextureImage(name, texture, fromResource));
    EXPECT_EQ(Level0(GL_TEXTURE_ALPHA_SIZE), 0);
    std::vector<TTexel> t = Texels();
    ASSERT_EQ(t.size(), 8u);
    // Rows are stored bottom first and GL also starts at the bottom row, so stored order equals
    // texel order.
    for (int i = 0; i < 8; ++i) ExpectTexel(t[i], 200 + i, 100 + i, i, 255);
  }
  EXPECT_TRUE(Messages.Messages.empty());
}

struct TRefusal {
  const char* What;
  // Text may hold %s, which Check replaces with the name the reader was given (the full temp path
  // for a file).
  TBytes Bytes;  // empty: nothing is stored under the name
  bool FromResource;
  const char* Name;
  const char* Caption;
  std::string Text;
};

// Each case goes in as a resource (or a file) and must come back refused with its message,
// the texture variable untouched.
class RefusalTest : public TextureTest {
 protected:
  // Registers or writes the case's bytes, runs the reader, and checks that it refused, left the
  // texture alone and showed exactly one message.
  void Check(const TRefusal& C, bool (*Reader)(const std::string&, uint32_t&, bool)) {
    SCOPED_TRACE(C.What);
    Messages.Messages.clear();
    std::string name = C.Name;
    if (C.FromResource) {
      // The resource type follows the reader: TGA for ReadTgaTexture, BMP for anything else.
      const char* type = Reader == ReadTgaTexture ? "TGA" : "BMP";
      // As the readers do, the name is cut at the first dot, so "nothere.tga" would register as
      // nothere.
      const std::string resName = name.substr(0, name.find('.'));
      if (!C.Bytes.empty()) AddTestResource(type, resName, C.Bytes.data(), C.Bytes.size());
    } else if (!C.Bytes.empty()) {
      name = WriteFile(name, C.Bytes);
    }
    uint32_t texture = Untouched;
    EXPECT_FALSE(Reader(name, texture, C.FromResource));
    EXPECT_EQ(texture, Untouched);
    std::string text = C.Text;
    // Only the first %s is replaced.
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    ExpectOneMessage(C.Caption, text);
    // Each case registers the same name a, so resources are cleared between cases so that no case
    // finds the previous one's bytes.
    ClearTestResources();
  }
};

TEST_F(RefusalTest, DamagedOrUnsupportedTga) {
  const char* cannotRead = "Couldn't read file \"%s\".";
  const TBytes px = {1, 2, 3};
  const std::vector<TRefusal> cases = {
      {"16-bit", Tga(2, 0, 16, 1, 1, {1, 2}), true, "a.tga", "TGA File Error",
       "Couldn't load \"%s\". Only 24 and 32 bit TGA files supported."},
      {"deeper than 32 bits", Tga(2, 0, 40, 1, 1, {1, 2, 3, 4, 5}), true, "a.tga", "TGA File Error",
       "Couldn't load \"%s\". Only 24 and 32 bit TGA files supported."},
      {"colour-mapped: type checked first", Tga(1, 1, 8, 1, 1, {0}), true, "a.tga",
       "TGA File Error", "Couldn't load \"%s\". Only 24 and 32bit TGA supported."},
      {"true colour with a map", Tga(2, 1, 24, 1, 1, px), true, "a.tga", "TGA File Error",
       "Couldn't load \"%s\". Colormapped TGA files not supported."},
      {"run over the picture", Tga(10, 0, 24, 1, 1, {0x81, 1, 2, 3}), true, "a.tga",
       "TGA File Error", cannotRead},
      {"raw packet over the picture", Tga(10, 0, 24, 1, 1, {0x01, 1, 2, 3, 4, 5, 6}), true, "a.tga",
       "TGA File Error", cannotRead},
      {"packets end early", Tga(10, 0, 24, 2, 1, {0x80, 1, 2, 3}), false, "a.tga", "TGA File Error",
       cannotRead},
      {"raw packet past the input", Tga(10, 0, 24, 2, 1, {0x01, 1, 2, 3, 4}), true, "a.tga",
       "TGA File Error", cannotRead},
      {"huge RLE picture, tiny input", Tga(10, 0, 32, 65535, 65535, TBytes(22, 0xFF)), true,
       "a.tga", "TGA File Error", cannotRead},
      {"huge plain picture, tiny input", Tga(2, 0, 32, 65535, 65535, TBytes(22, 0)), false, "a.tga",
       "TGA File Error", cannotRead},
      {"pixels short in a file", Tga(2, 0, 24, 2, 1, px), false, "a.tga", "TGA File Error",
       cannotRead},
      {"pixels short in a resource", Tga(2, 0, 24, 2, 1, px), true, "a.tga", "BMP Unit",
       "Unable to read from resource - %s"},
      {"header short in a resource", TBytes(10, 0), true, "a.tga", "BMP Unit",
       "Unable to read from resource - %s"},
      {"no pixels at all", Tga(2, 0, 24, 0, 5, {}), true, "a.tga", "TGA File Error", cannotRead},
      {"missing resource",
       {},
       true,
       "nothere.tga",
       "TGA Texture",
       "File not found in resource - %s"},
      {"missing file", {}, false, "/nonexistent/x.tga", "TGA Texture", "File not found  - %s"},
  };
  for (const TRefusal& c : cases) Check(c, ReadTgaTexture);
  // A resource registered with no data and the final flag set fails as unreadable, with the
  // resource message.
  AddTestResource("TGA", "LOCKED", nullptr, 0, true);
  Messages.Messages.clear();
  uint32_t texture = Untouched;
  EXPECT_FALSE(ReadTgaTexture("locked.tga", texture, true));
  ExpectOneMessage("BMP Unit", "Unable to read from resource - locked.tga");
}

TEST_F(RefusalTest, DamagedBitmaps) {
  const TBytes full(4 * 2 * 3, 7);
  // One row of 12 bytes where the 4 × 2 picture needs 24.
  const TBytes half(full.begin(), full.begin() + 12);
  // The 1000 palette entries claimed would take 4000 bytes, but only the 24 pixel bytes follow the
  // headers.
  TBytes shortPalette = Bmp(4, 2, full);  // claims 1000 palette entries, has none
  PutLe32(shortPalette, 46, 1000);
  const std::vector<TRefusal> cases = {
      {"pixel data short in a file", Bmp(4, 2, half), false, "a.bmp", "BMP Unit",
       "Error reading bitmap data"},
      {"pixel data short in a resource", Bmp(4, 2, half), true, "a.bmp", "BMP Unit",
       "Unable to read from resource - %s"},
      {"size field below width × height × 3", Bmp(4, 2, full, 0, 12), true, "a.bmp", "BMP Unit",
       "Error reading bitmap data"},
      {"negative height", Bmp(4, -2, full), false, "a.bmp", "BMP Unit",
       "Error reading bitmap data"},
      {"zero width", Bmp(0, 2, full), true, "a.bmp", "BMP Unit", "Error reading bitmap data"},
      {"huge picture in a small file", Bmp(60000, 60000, full), false, "a.bmp", "BMP Unit",
       "Error reading bitmap data"},
      {"palette short", shortPalette, false, "a.bmp", "BMP Unit", "Error reading palette"},
      {"headers short", TBytes(30, 0), false, "a.bmp", "BMP Unit", "Error opening %s"},
      {"missing resource",
       {},
       true,
       "nothere.bmp",
       "BMP Texture",
       "File not found in resource - %s"},
      {"missing file", {}, false, "/nonexistent/x.bmp", "BMP Unit", "Error opening %s"},
  };
  for (const TRefusal& c : cases) Check(c, ReadBmpTexture);
  AddTestResource("BMP", "LOCKED", nullptr, 0, true);
  Messages.Messages.clear();
  uint32_t texture = Untouched;
  EXPECT_FALSE(ReadBmpTexture("locked.bmp", texture, true));
  ExpectOneMessage("BMP Unit", "Unable to read from resource - locked.bmp");
}

}  // namespace
