// Build-time tool: turns one PNG of the window icon into its raw pixels, so
// the program starts without decoding an image.
//
//   smsjobs_icon_pixels <in.png> <out.argb>
//
// The output is the image's rows, top to bottom, one 32-bit word a pixel,
// least significant byte first: 0xAARRGGBB with the colour already multiplied
// by alpha (QImage::Format_ARGB32_Premultiplied, the format a pixmap keeps),
// with no header: width * height * 4 bytes. The same bytes on every machine;
// on a little-endian one the program uses them as they are.

#include <cstdio>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>
#include <QtEndian>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "smsjobs_icon_pixels: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return Fail(QStringLiteral("usage: smsjobs_icon_pixels <in.png> <out.argb>"));
    }
    const QString in = QFile::decodeName(argv[1]);
    const QString out = QFile::decodeName(argv[2]);

    QImageReader reader(in, "png");
    QImage image = reader.read();
    if (image.isNull()) {
        return Fail(QStringLiteral("cannot read %1 as a PNG: %2").arg(in, reader.errorString()));
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);

    // Written to a temporary file and renamed at the end: a failed run leaves
    // no partial output for the next build to take as up to date.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    }
    QByteArray row(qsizetype(image.width()) * 4, Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            qToLittleEndian(pixels[x], row.data() + qsizetype(x) * 4);
        }
        if (file.write(row) != row.size()) {
            return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
        }
    }
    if (!file.commit()) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    }
    return 0;
}
