#include "platform/files/jpeg.h"

#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include <jpeglib.h>

namespace platform::jpeg {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back into encode() and the error becomes a JpegError there.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->back, 1);
}

void ignoreMessage(j_common_ptr) {}

// The encoder writes into a block that is appended to the bytes whenever it
// is full, and once more at the end.
struct Destination {
    jpeg_destination_mgr base;
    QByteArray *bytes;
    JOCTET block[65536];
};

void startBlock(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<Destination *>(info->dest);
    dest->base.next_output_byte = dest->block;
    dest->base.free_in_buffer = sizeof dest->block;
}

boolean flushBlock(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<Destination *>(info->dest);
    dest->bytes->append(reinterpret_cast<const char *>(dest->block), qsizetype(sizeof dest->block));
    startBlock(info);
    return TRUE;
}

void finishBlocks(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<Destination *>(info->dest);
    dest->bytes->append(reinterpret_cast<const char *>(dest->block),
                        qsizetype(sizeof dest->block - dest->base.free_in_buffer));
}

// Eight-bit RGB rows, transparency laid on white.
QImage rgbRows(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

QByteArray encode(const QImage &image, int quality)
{
    if (image.isNull())
        throw JpegError("no picture to encode");
    const QImage rows = rgbRows(image);
    if (rows.isNull())
        throw JpegError("the picture cannot be converted to colour rows");

    // Everything the error path uses is set up before setjmp and not changed
    // after it.
    QByteArray bytes;
    auto dest = std::make_unique<Destination>();
    dest->base.init_destination = startBlock;
    dest->base.empty_output_buffer = flushBlock;
    dest->base.term_destination = finishBlocks;
    dest->bytes = &bytes;
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    errors.base.output_message = ignoreMessage;

    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&info);
        throw JpegError(std::string("JPEG encoding failed: ") + errors.message);
    }

    jpeg_create_compress(&info);
    info.dest = &dest->base;
    info.image_width = JDIMENSION(rows.width());
    info.image_height = JDIMENSION(rows.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, qBound(1, quality, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return bytes;
}

} // namespace platform::jpeg
