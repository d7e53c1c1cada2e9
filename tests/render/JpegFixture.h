// JPEG files made in memory for the readers' tests.
#pragma once

// clang-format off
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <vector>

// A baseline JPEG of solid 8×8 blocks (no chroma subsampling, best quality), so that decoded
// colours stay close to the ones put in. Rgb holds rows top first.
inline std::vector<uint8_t> EncodeJpeg(int W, int H, const std::vector<uint8_t>& Rgb) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = W;
  info.image_height = H;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(Rgb.data()) + info.next_scanline * W * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> result(out, out + size);
  jpeg_destroy_compress(&info);
  free(out);
  return result;
}
