#include "platform/jpeg/jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

constexpr size_t JPEG_CHUNK_BYTES = 16384;

struct IJpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

struct IJpegDest {
  jpeg_destination_mgr manager;
  JpegWriteProc write;
  void* context;
  JOCTET buffer[JPEG_CHUNK_BYTES];
};

void IErrorExit(j_common_ptr info) {
  longjmp(reinterpret_cast<IJpegError*>(info->err)->jump, 1);
}

void IOutputMessage(j_common_ptr) {}

void IInitDest(j_compress_ptr info) {
  IJpegDest* dest = reinterpret_cast<IJpegDest*>(info->dest);
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = JPEG_CHUNK_BYTES;
}

boolean IEmptyBuffer(j_compress_ptr info) {
  IJpegDest* dest = reinterpret_cast<IJpegDest*>(info->dest);
  dest->write(dest->context, dest->buffer, JPEG_CHUNK_BYTES);
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = JPEG_CHUNK_BYTES;
  return TRUE;
}

void ITermDest(j_compress_ptr info) {
  IJpegDest* dest = reinterpret_cast<IJpegDest*>(info->dest);
  size_t used = JPEG_CHUNK_BYTES - dest->manager.free_in_buffer;
  if (used)
    dest->write(dest->context, dest->buffer, used);
}

}  // namespace

bool JpegEncodeBgrx(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                    int quality, JpegWriteProc write, void* context) {
  jpeg_compress_struct info;
  IJpegError error;
  IJpegDest* dest = new IJpegDest();
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = IErrorExit;
  error.manager.output_message = IOutputMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    delete dest;
    return false;
  }
  jpeg_create_compress(&info);
  dest->manager.init_destination = IInitDest;
  dest->manager.empty_output_buffer = IEmptyBuffer;
  dest->manager.term_destination = ITermDest;
  dest->write = write;
  dest->context = context;
  info.dest = &dest->manager;
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  delete dest;
  return true;
}
