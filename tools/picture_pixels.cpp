// Writes pictures as C++ arrays of 32-bit pixels, for the program to show them without a
// picture decoder: reading a PNG or BMP at start makes Qt look through all its image
// plugins and unpack the file, which costs more than the rest of the window's pictures.
//   picture_pixels OUTPUT NAME=FILE...
// Each NAME becomes a `const PicturePixels` in namespace picture_pixels (see
// src/app/picture_pixels.h): QImage's 32-bit words, premultiplied ARGB for a picture
// with transparency, opaque RGB for one without.
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: picture_pixels OUTPUT NAME=FILE...\n");
        return 2;
    }
    QSaveFile output(QFile::decodeName(argv[1]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "picture_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    QTextStream out(&output);
    out << "// Made by picture_pixels from the program's pictures: not to be edited.\n"
           "#include \"picture_pixels.h\"\n\n"
           "namespace picture_pixels {\n";
    for (int index = 2; index < argc; ++index) {
        const QString argument = QFile::decodeName(argv[index]);
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            std::fprintf(stderr, "picture_pixels: %s is not NAME=FILE\n", argv[index]);
            return 2;
        }
        const QString name = argument.left(equals);
        const QString file = argument.mid(equals + 1);
        QImage picture(file);
        if (picture.isNull()) {
            std::fprintf(stderr, "picture_pixels: cannot read %s\n", qPrintable(file));
            return 1;
        }
        const bool alpha = picture.hasAlphaChannel();
        picture = picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
        out << "\nnamespace {\nconst std::uint32_t " << name << "Pixels[] = {";
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                out << ((x % 8 == 0) ? "\n    " : " ") << "0x"
                    << QStringLiteral("%1").arg(row[x], 8, 16, QLatin1Char('0')) << ',';
            }
        }
        out << "\n};\n} // namespace\n\nconst PicturePixels " << name << "{" << picture.width()
            << ", " << picture.height() << ", " << (alpha ? "true" : "false") << ", " << name
            << "Pixels};\n";
    }
    out << "\n} // namespace picture_pixels\n";
    out.flush();
    if (out.status() != QTextStream::Ok || !output.commit()) {
        std::fprintf(stderr, "picture_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
