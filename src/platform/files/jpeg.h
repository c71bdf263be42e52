#pragma once
#include <QByteArray>
#include <QImage>

#include <stdexcept>

// JPEG encoding with libjpeg, for the pictures the program stores (card
// holders' photos).
namespace platform::jpeg {

class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture as a baseline JPEG file (8-bit colour, the given quality from 1
// to 100). Transparent parts are laid on white. A null picture, or a failure
// inside the encoder, throws JpegError.
QByteArray encode(const QImage &image, int quality = 90);

} // namespace platform::jpeg
