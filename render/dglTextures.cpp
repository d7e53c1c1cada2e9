#include "render/dglTextures.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/uFiles.h"
#include "platform/uMsgBox.h"
#include "platform/uResources.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The readers' bound. No texture side beyond MaxSide is worth decoding (the renderer's own
// limit), and no picture beyond MaxPixels (64 MiB as R,G,B,A) is a texture this program
// needs. Every reader checks a picture's size against both before allocating its pixels, so
// a damaged or hostile header cannot ask for gigabytes.
constexpr uint32_t MaxSide = 16384;
constexpr size_t MaxPixels = size_t{4096} * 4096;
// No input file worth reading is larger: the largest picture the bound lets through, as an
// uncompressed bitmap with a full palette, is well below it.
constexpr size_t MaxInputBytes = size_t{256} << 20;

bool WithinBound(uint32_t Width, uint32_t Height) {
  return Width <= MaxSide && Height <= MaxSide && size_t{Width} * Height <= MaxPixels;
}

// A reader's whole input: a view into a resource, or the bytes of a file held in Owned.
struct TInput {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  TBytes Owned;
};

// A decoded picture, laid out as the texture-creation routines take it.
struct TImage {
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint16_t Format = GL_RGB;
  TBytes Pixels;
};

bool Fail(const char* Caption, const std::string& Text) {
  ShowMessage(Caption, Text, TMsgIcon::None);
  return false;
}

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// Looks up the resource for FileName; a missing one is reported here, with the caption of
// the reader that asked. A name without '.' names no resource: "FLOOR" is not "floor.jpg".
TResource FindTextureResource(const char* Type, const std::string& FileName,
                              const char* MissingCaption) {
  const size_t dot = FileName.find('.');
  TResource res =
      dot == std::string::npos ? TResource{} : FindResource(Type, FileName.substr(0, dot));
  if (res.Status == TResStatus::Missing)
    ShowMessage(MissingCaption, "File not found in resource - " + FileName, TMsgIcon::None);
  return res;
}

void UseResource(const TResource& Res, TInput& In) {
  In.Data = Res.Data;
  In.Size = Res.Size;
}

// False when the file cannot be opened or read, or is not a regular file of at most
// MaxInputBytes (a device or a pipe would never end).
bool ReadWholeFile(const std::string& Path, TInput& In) {
  try {
    const std::string bytes = ReadFileBytes(Path, MaxInputBytes);
    In.Owned.assign(bytes.begin(), bytes.end());
  } catch (const EFileError&) {
    return false;
  }
  In.Data = In.Owned.data();
  In.Size = In.Owned.size();
  return true;
}

uint16_t Le16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
uint32_t Le32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
         static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}

// B,G,R(,A) pixels to R,G,B(,A), in place.
void SwapRedBlue(uint8_t* Pixels, size_t Count, size_t BytesPerPixel) {
  for (size_t i = 0; i < Count; ++i)
    std::swap(Pixels[i * BytesPerPixel], Pixels[i * BytesPerPixel + 2]);
}

bool StoreTexture(const TImage& Image, uint32_t& Texture, TMakeTexture Make) {
  Texture = Make(Image.Width, Image.Height, Image.Format, Image.Pixels.data());
  return true;
}

// ---------------------------------------------------------------- Windows bitmap

constexpr size_t BmpHeadersSize = 54;  // file header 14 + information header 40

bool ReadBmpInput(const std::string& FileName, bool FromResource, TInput& In) {
  if (!FromResource)
    return ReadWholeFile(FileName, In) || Fail("BMP Unit", "Error opening " + FileName);
  const TResource res = FindTextureResource("BMP", FileName, "BMP Texture");
  if (res.Status == TResStatus::Missing) return false;
  if (res.Status == TResStatus::Unreadable)
    return Fail("BMP Unit", "Unable to read from resource - " + FileName);
  UseResource(res, In);
  return true;
}

bool DecodeBmp(const std::string& FileName, bool FromResource, const TInput& In, TImage& Image) {
  // A resource that ends early is one that cannot be read; a file says what it was reading.
  auto readFailed = [&](const std::string& FileText) {
    return Fail("BMP Unit", FromResource ? "Unable to read from resource - " + FileName : FileText);
  };
  if (In.Size < BmpHeadersSize) return readFailed("Error opening " + FileName);
  const uint8_t* h = In.Data;
  const size_t paletteEnd = BmpHeadersSize + size_t{Le32(h + 46)} * 4;
  if (paletteEnd > In.Size) return readFailed("Error reading palette");

  const int32_t width = static_cast<int32_t>(Le32(h + 18));
  const int32_t height = static_cast<int32_t>(Le32(h + 22));
  // The channel swap and the texture need width × height × 3 bytes: a picture that cannot
  // supply them (a size of its own that is too small, no sensible size) is not read at all.
  if (width <= 0 || height <= 0 || !WithinBound(uint32_t(width), uint32_t(height)))
    return Fail("BMP Unit", "Error reading bitmap data");
  const size_t needed = size_t(width) * size_t(height) * 3;
  const uint32_t sizeField = Le32(h + 34);
  const size_t dataSize =
      sizeField ? size_t{sizeField} : size_t(width) * size_t(height) * Le16(h + 28) / 8;
  if (dataSize < needed) return Fail("BMP Unit", "Error reading bitmap data");
  if (In.Size - paletteEnd < dataSize) return readFailed("Error reading bitmap data");

  Image.Width = static_cast<uint16_t>(width);
  Image.Height = static_cast<uint16_t>(height);
  Image.Format = GL_RGB;
  // Row padding stays in: only rows of a multiple of 4 bytes come out undistorted.
  Image.Pixels.assign(In.Data + paletteEnd, In.Data + paletteEnd + needed);
  SwapRedBlue(Image.Pixels.data(), needed / 3, 3);
  return true;
}

// ---------------------------------------------------------------- TGA

constexpr size_t TgaHeaderSize = 18;

bool ReadTgaInput(const std::string& FileName, bool FromResource, TInput& In) {
  if (FromResource) {
    const TResource res = FindTextureResource("TGA", FileName, "TGA Texture");
    if (res.Status == TResStatus::Missing) return false;
    if (res.Status == TResStatus::Unreadable)
      return Fail("BMP Unit", "Unable to read from resource - " + FileName);
    UseResource(res, In);
    return true;
  }
  if (!ReadWholeFile(FileName, In)) return Fail("TGA Texture", "File not found  - " + FileName);
  return true;
}

// Run-length packets into exactly Count pixels of B bytes. False when a packet would write
// past the picture or read past the input: the data is damaged, not merely short.
bool DecodeTgaRle(const uint8_t* Data, size_t Size, size_t B, size_t Count, uint8_t* Out) {
  size_t r = 0, n = 0;
  while (n < Count) {
    if (r >= Size) return false;
    const uint8_t h = Data[r++];
    const bool isRun = h >= 128;
    const size_t pixels = isRun ? h - 127u : h + 1u;
    const size_t packetBytes = isRun ? B : pixels * B;
    if (pixels > Count - n || packetBytes > Size - r) return false;
    for (size_t k = 0; k < pixels; ++k, ++n) {
      std::memcpy(Out + n * B, Data + r + (isRun ? 0 : k * B), B);
      std::swap(Out[n * B], Out[n * B + 2]);
    }
    r += packetBytes;
  }
  return true;
}

bool DecodeTga(const std::string& FileName, bool FromResource, const TInput& In, TImage& Image) {
  const std::string cannotRead = "Couldn't read file " + Quoted(FileName) + ".";
  auto readFailed = [&] {
    return FromResource ? Fail("BMP Unit", "Unable to read from resource - " + FileName)
                        : Fail("TGA File Error", cannotRead);
  };
  if (In.Size < TgaHeaderSize) return readFailed();
  const uint8_t* h = In.Data;
  const std::string couldNotLoad = "Couldn't load " + Quoted(FileName) + ". ";
  if (h[2] != 2 && h[2] != 10)
    return Fail("TGA File Error", couldNotLoad + "Only 24 and 32bit TGA supported.");
  if (h[1] != 0)
    return Fail("TGA File Error", couldNotLoad + "Colormapped TGA files not supported.");
  // Depths past 39 would make pixels of more than four bytes, which no texture format takes.
  if (h[16] < 24 || h[16] >= 40)
    return Fail("TGA File Error", couldNotLoad + "Only 24 and 32 bit TGA files supported.");

  Image.Width = Le16(h + 12);
  Image.Height = Le16(h + 14);
  const size_t b = h[16] / 8;
  Image.Format = b == 3 ? GL_RGB : GL_RGBA;
  const size_t count = size_t{Image.Width} * Image.Height;
  const uint8_t* data = In.Data + TgaHeaderSize;
  const size_t available = In.Size - TgaHeaderSize;
  if (count == 0 || !WithinBound(Image.Width, Image.Height))
    return Fail("TGA File Error", cannotRead);

  if (h[2] == 2) {
    if (available < count * b) return readFailed();
    Image.Pixels.assign(data, data + count * b);
    SwapRedBlue(Image.Pixels.data(), count, b);
    return true;
  }
  // One packet gives at most 128 pixels: refuse before allocating when the input is too small
  // to fill the picture.
  if (count > available * 128) return Fail("TGA File Error", cannotRead);
  Image.Pixels.resize(count * b);
  return DecodeTgaRle(data, available, b, count, Image.Pixels.data()) ||
         Fail("TGA File Error", cannotRead);
}

// ---------------------------------------------------------------- JPEG

// libjpeg's default error handler ends the program; ours jumps back to the decoder.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr Info) {
  std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1);
}

void JpegNoOutput(j_common_ptr) {}

// A warning means damaged data (libjpeg would fill the rest with grey and go on): stop at the
// first, rather than decode a large picture to the end only to refuse it.
void JpegStopAtWarning(j_common_ptr Info, int Level) {
  if (Level < 0) JpegErrorExit(Info);
}

// What libjpeg may take for itself (a progressive picture's coefficients) beside the pixels.
constexpr long JpegWorkMemory = 256L << 20;

// Decodes into Image (bottom row first, R,G,B,255). No C++ object with a destructor lives in
// this frame, so the jump back from the error handler skips nothing that needs cleaning up.
bool DecodeJpeg(const uint8_t* Data, size_t Size, TImage& Image) {
  jpeg_decompress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  error.Manager.output_message = JpegNoOutput;
  error.Manager.emit_message = JpegStopAtWarning;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = JpegWorkMemory;
  jpeg_mem_src(&info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&info, TRUE);
  if (!WithinBound(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;  // the fourth byte comes out as 255
  jpeg_start_decompress(&info);
  Image.Width = static_cast<uint16_t>(info.output_width);
  Image.Height = static_cast<uint16_t>(info.output_height);
  Image.Format = GL_RGBA;
  const size_t rowBytes = size_t{Image.Width} * 4;
  Image.Pixels.resize(rowBytes * Image.Height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Image.Pixels.data() + rowBytes * (Image.Height - 1 - info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public readers

bool ReadTextureImage(const std::string& FileName, uint32_t& Texture, bool FromResource) {
  return ReadTextureImageWith(FileName, Texture, FromResource, MakeTexture);
}

bool ReadTextureImageWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                          TMakeTexture Make) {
  if (FileName.size() < 4) return false;
  std::string ext = FileName.substr(FileName.size() - 4);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (ext == ".BMP") return ReadBmpTextureWith(FileName, Texture, FromResource, Make);
  if (ext == ".JPG") return ReadJpgTextureWith(FileName, Texture, FromResource, Make);
  if (ext == ".TGA") return ReadTgaTextureWith(FileName, Texture, FromResource, Make);
  return false;
}

bool ReadBmpTexture(const std::string& FileName, uint32_t& Texture, bool FromResource) {
  return ReadBmpTextureWith(FileName, Texture, FromResource, MakeTexture);
}

bool ReadTgaTexture(const std::string& FileName, uint32_t& Texture, bool FromResource) {
  return ReadTgaTextureWith(FileName, Texture, FromResource, MakeTexture);
}

bool ReadJpgTexture(const std::string& FileName, uint32_t& Texture, bool FromResource) {
  return ReadJpgTextureWith(FileName, Texture, FromResource, MakeTexture);
}

bool ReadBmpTextureWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                        TMakeTexture Make) {
  TInput in;
  TImage image;
  return ReadBmpInput(FileName, FromResource, in) && DecodeBmp(FileName, FromResource, in, image) &&
         StoreTexture(image, Texture, Make);
}

bool ReadTgaTextureWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                        TMakeTexture Make) {
  TInput in;
  TImage image;
  return ReadTgaInput(FileName, FromResource, in) && DecodeTga(FileName, FromResource, in, image) &&
         StoreTexture(image, Texture, Make);
}

bool ReadJpgTextureWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                        TMakeTexture Make) {
  TInput in;
  TImage image;
  if (FromResource) {
    const TResource res = FindTextureResource("JPEG", FileName, "JPG Texture");
    if (res.Status == TResStatus::Missing) return false;
    UseResource(res, in);
    if (res.Status == TResStatus::Ok && DecodeJpeg(in.Data, in.Size, image))
      return StoreTexture(image, Texture, Make);
    return Fail("BMP Unit", "Couldn't load JPG Resource - " + Quoted(FileName));
  }
  if (ReadWholeFile(FileName, in) && DecodeJpeg(in.Data, in.Size, image))
    return StoreTexture(image, Texture, Make);
  return Fail("BMP Unit", "Couldn't load JPG - " + Quoted(FileName));
}

uint32_t MakeTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Our rows are tightly packed; the default alignment of 4 would skew odd-width RGB rows.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint components = Format == GL_RGBA ? GL_RGBA : 3;
  gluBuild2DMipmaps(GL_TEXTURE_2D, components, Width, Height, Format, GL_UNSIGNED_BYTE, Pixels);
  glPopClientAttrib();
  return texture;
}
