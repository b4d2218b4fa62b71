// Build-time tool: turns one PNG of the window icon into its raw pixels, so
// the program starts without decoding an image.
//
//   smsjobs_icon_pixels <in.png> <out.rgba>
//
// The output is the image's rows, top to bottom, 4 bytes a pixel in the order
// R, G, B, A with the colour already multiplied by alpha
// (QImage::Format_RGBA8888_Premultiplied), with no header: width * height * 4
// bytes. The byte order is the same on every machine, and a premultiplied
// image becomes a pixmap by a swap of bytes, not by a multiplication.

#include <cstdio>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "smsjobs_icon_pixels: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return Fail(QStringLiteral("usage: smsjobs_icon_pixels <in.png> <out.rgba>"));
    }
    const QString in = QFile::decodeName(argv[1]);
    const QString out = QFile::decodeName(argv[2]);

    QImageReader reader(in, "png");
    QImage image = reader.read();
    if (image.isNull()) {
        return Fail(QStringLiteral("cannot read %1 as a PNG: %2").arg(in, reader.errorString()));
    }
    image.convertTo(QImage::Format_RGBA8888_Premultiplied);

    // Written to a temporary file and renamed at the end: a failed run leaves
    // no partial output for the next build to take as up to date.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    }
    const qint64 row = qint64(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        if (file.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) != row) {
            return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
        }
    }
    if (!file.commit()) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    }
    return 0;
}
