// hl-picgen: draws the application's own pictures into a Resources folder: the
// splash picture and its English text picture, the two cleaning-progress frames,
// the record-list status and apply marks, the sort arrows, the unit pictures beside
// the temperature and humidity fields, the create / confirm pictures of the manual
// screen and the wizard, the application icon and the logo that every chart carries
// ("MRHLLogo.tif", separated C, M, Y, K at the charts' resolution).
// Everything is drawn from constants (no clock, no randomness), so a run on the same
// fonts gives the same files.
//
//   hl-picgen <Resources folder>
//   hl-picgen --icons <icon theme folder>   (the icon at the theme's sizes)
#include "foundation/ByteOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <tiffio.h>
#include <vector>

namespace {

const QColor kInk(0x1d, 0x2b, 0x3a);
const QColor kAccent(0x1f, 0x6f, 0xb2);
const QColor kPaper(0xfa, 0xfa, 0xf7);

// The patch colours of a small calibration chart: the primaries, their mixtures
// and a grey ramp.
const QColor kPatches[] = {
    QColor(0x00, 0x9e, 0xe0), QColor(0xe5, 0x00, 0x7d), QColor(0xff, 0xe1, 0x00),
    QColor(0x1a, 0x1a, 0x1a), QColor(0x6f, 0xc7, 0xef), QColor(0xf0, 0x8c, 0xc0),
    QColor(0x00, 0x93, 0x5f), QColor(0xe3, 0x3b, 0x2e), QColor(0x3c, 0x3c, 0x9a),
    QColor(0x40, 0x40, 0x40), QColor(0x80, 0x80, 0x80), QColor(0xc0, 0xc0, 0xc0),
};
constexpr int kPatchCount = sizeof(kPatches) / sizeof(kPatches[0]);

QFont Font(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage Transparent(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// The tick of the measured marks and the apply mark, on the 16 x 16 symbol grid.
void Tick(QPainter& p) {
    p.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5.5}}));
}

bool Save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The writer is chosen by the suffix; "tif" needs Qt's image format plug-ins.
    QImageWriter writer(path);
    if (!writer.write(image)) {
        std::fprintf(stderr, "hl-picgen: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// One 32-bit icon in an icon file: the directory, its one entry, a bitmap header of
// twice the height, the colour rows bottom up and the transparency mask (rows padded to
// 4 bytes). Written here rather than by Qt's icon writer, which leaves the mask rows'
// padding uninitialised, so that the file is the same on every run.
constexpr std::size_t kIcoEntry = 6;   // after the directory's reserved word, type, count
constexpr std::size_t kIcoBitmap = 22; // the bitmap header, after the one entry
constexpr std::size_t kIcoPixels = 62; // the colour rows, after the 40-byte header

bool SaveIcon(const QImage& image, const QString& path) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const auto w = static_cast<std::uint32_t>(argb.width());
    const auto h = static_cast<std::uint32_t>(argb.height());
    const std::uint32_t maskRow = (w + 31) / 32 * 4;
    const std::uint32_t pixelBytes = 4 * w * h + maskRow * h;
    std::vector<std::uint8_t> bytes(kIcoPixels + pixelBytes, 0);
    std::uint8_t* b = bytes.data();
    hl::StoreLE16(b + 2, 1); // an icon file
    hl::StoreLE16(b + 4, 1); // of one image
    b[kIcoEntry] = static_cast<std::uint8_t>(w < 256 ? w : 0);
    b[kIcoEntry + 1] = static_cast<std::uint8_t>(h < 256 ? h : 0);
    hl::StoreLE16(b + kIcoEntry + 4, 1);  // planes
    hl::StoreLE16(b + kIcoEntry + 6, 32); // bits per pixel
    hl::StoreLE32(b + kIcoEntry + 8, static_cast<std::uint32_t>(bytes.size() - kIcoBitmap));
    hl::StoreLE32(b + kIcoEntry + 12, kIcoBitmap);
    hl::StoreLE32(b + kIcoBitmap, kIcoPixels - kIcoBitmap);
    hl::StoreLE32(b + kIcoBitmap + 4, w);
    hl::StoreLE32(b + kIcoBitmap + 8, 2 * h); // colour rows and mask rows
    hl::StoreLE16(b + kIcoBitmap + 12, 1);
    hl::StoreLE16(b + kIcoBitmap + 14, 32);
    hl::StoreLE32(b + kIcoBitmap + 20, pixelBytes);
    std::uint8_t* pixel = b + kIcoPixels;
    std::uint8_t* mask = pixel + 4 * w * h;
    for (std::uint32_t row = 0; row < h; ++row, mask += maskRow) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(int(h - 1 - row)));
        for (std::uint32_t x = 0; x < w; ++x, pixel += 4) {
            hl::StoreLE32(pixel, line[x]); // 0xAARRGGBB: blue, green, red, alpha
            if (qAlpha(line[x]) == 0) {
                mask[x / 8] = static_cast<std::uint8_t>(mask[x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(b), qint64(bytes.size())) !=
            qint64(bytes.size())) {
        std::fprintf(stderr, "hl-picgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

constexpr int kSplashW = 520;
constexpr int kSplashH = 320;
constexpr int kTextH = 72;     // the text picture's height
constexpr int kTextAbove = 72; // its lower edge above the splash's lower edge

QImage Splash() {
    QImage img(kSplashW, kSplashH, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kSplashH);
    sky.setColorAt(0, QColor(0x16, 0x3a, 0x5f));
    sky.setColorAt(1, QColor(0x0c, 0x1e, 0x33));
    p.fillRect(img.rect(), sky);
    // A strip of chart patches along the top.
    const int patch = 30;
    const int gap = 6;
    const int left = (kSplashW - (kPatchCount * patch + (kPatchCount - 1) * gap)) / 2;
    for (int i = 0; i < kPatchCount; ++i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(left + i * (patch + gap), 48, patch, patch), 4, 4);
        p.fillPath(path, kPatches[i]);
    }
    // A calibration curve rising across the picture.
    QPainterPath curve;
    curve.moveTo(40, 170);
    for (int x = 40; x <= kSplashW - 40; x += 4) {
        const double t = (x - 40.0) / (kSplashW - 80.0);
        curve.lineTo(x, 170 - 60 * std::pow(t, 0.8));
    }
    p.setPen(QPen(QColor(0x8f, 0xd3, 0xff), 2.5));
    p.drawPath(curve);
    // The band the text picture is copied onto, and the lower margin.
    p.fillRect(0, kSplashH - kTextAbove - kTextH, kSplashW, kTextH, kPaper);
    p.setPen(QColor(0xb8, 0xc7, 0xd6));
    p.setFont(Font(12, false));
    p.drawText(QRect(0, kSplashH - kTextAbove + 14, kSplashW, 20), Qt::AlignCenter,
               QStringLiteral("Print  \u00b7  Measure  \u00b7  Calibrate  \u00b7  Apply"));
    return img;
}

QImage SplashText(const QString& name, const QString& subtitle) {
    QImage img(kSplashW, kTextH, QImage::Format_RGB32);
    img.fill(kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(kInk);
    p.setFont(Font(26, true));
    p.drawText(QRect(0, 6, kSplashW, 36), Qt::AlignCenter, name);
    p.setPen(kAccent);
    p.setFont(Font(13, false));
    p.drawText(QRect(0, 42, kSplashW, 22), Qt::AlignCenter, subtitle);
    return img;
}

// A ring of eight dots; `phase` moves the dark one.
QImage Wait(int phase) {
    QImage img = Transparent(48, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 8; ++i) {
        const double a = (i * 45.0 + phase * 22.5) * M_PI / 180.0;
        const QPointF c(24 + 16 * std::cos(a), 24 + 16 * std::sin(a));
        const int shade = i == 0 ? 0x1f : 0x9a + 12 * i;
        p.setBrush(i == 0 ? kAccent
                          : QColor(shade > 255 ? 255 : shade, shade > 255 ? 255 : shade, 0xd0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 4.5, 4.5);
    }
    return img;
}

// A record-list mark: a 16 x 16 symbol at the left of a 64 x 16 cell picture.
QImage Mark(const QColor& fill, const std::function<void(QPainter&)>& symbol) {
    QImage img = Transparent(64, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    symbol(p);
    return img;
}

// The apply mark: a rounded square (the status marks are discs) with a white tick.
QImage ApplyMark() {
    QImage img = Transparent(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(1, 1, 14, 14), 3.5, 3.5);
    p.fillPath(square, kAccent);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Tick(p);
    return img;
}

// How a unit picture looks: the field is editable, not editable, or the wizard's
// current step asks for it (white on an accent badge).
enum class UnitLook { On, Off, Lit };

constexpr int kUnitW = 32;
constexpr int kUnitH = 24;

QImage Unit(const QString& text, UnitLook look) {
    QImage img = Transparent(kUnitW, kUnitH);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor ink = kInk;
    if (look == UnitLook::Lit) {
        QPainterPath badge;
        badge.addRoundedRect(QRectF(1, 2, kUnitW - 2, kUnitH - 4), 6, 6);
        p.fillPath(badge, kAccent);
        ink = Qt::white;
    } else if (look == UnitLook::Off) {
        ink = QColor(0xa9, 0xb1, 0xba);
    }
    p.setPen(ink);
    p.setFont(Font(14, true));
    p.drawText(QRect(0, 0, kUnitW, kUnitH), Qt::AlignCenter, text);
    return img;
}

// A chart sheet with a 3 x 3 patch grid and a badge at its lower right: a plus for
// creating a calibration, a tick for confirming one (in the confirmation colour of the
// record marks). Drawn on a 32-unit grid and scaled to `size`.
QImage ChartMode(int size, bool confirm) {
    QImage img = Transparent(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(3.5, 1.5, 21, 27), 2, 2);
    p.fillPath(sheet, kPaper);
    p.setPen(QPen(QColor(0x8a, 0x97, 0xa6), 1));
    p.drawPath(sheet);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            p.fillRect(QRectF(6.5 + column * 5.5, 4.5 + row * 5.5, 4.5, 4.5),
                       kPatches[row * 3 + column]);
        }
    }
    p.setPen(QPen(QColor(0xb8, 0xc2, 0xcc), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6.5, 22), QPointF(17, 22));
    p.drawLine(QPointF(6.5, 25), QPointF(13, 25));
    const QPointF centre(23.5, 23.5);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(confirm ? QColor(0x6a, 0x4c, 0xb0) : kAccent);
    p.drawEllipse(centre, 7.5, 7.5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (confirm) {
        p.drawPolyline(QPolygonF({{20, 23.8}, {22.6, 26.4}, {27.2, 20.8}}));
    } else {
        p.drawLine(QPointF(23.5, 19.5), QPointF(23.5, 27.5));
        p.drawLine(QPointF(19.5, 23.5), QPointF(27.5, 23.5));
    }
    return img;
}

QImage Arrow(bool up) {
    QImage img = Transparent(9, 8);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    if (up) {
        tri.moveTo(4.5, 1);
        tri.lineTo(8.5, 7);
        tri.lineTo(0.5, 7);
    } else {
        tri.moveTo(0.5, 1);
        tri.lineTo(8.5, 1);
        tri.lineTo(4.5, 7);
    }
    tri.closeSubpath();
    p.fillPath(tri, QColor(0x55, 0x55, 0x55));
    return img;
}

// The application icon, drawn on its 256-unit design grid at `size` pixels square (the desktop's
// icon theme wants it at several sizes, each drawn at its own resolution).
QImage Icon(int size = 256) {
    QImage img = Transparent(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    QLinearGradient g(0, 8, 0, 248);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x7c));
    g.setColorAt(1, QColor(0x0c, 0x1e, 0x33));
    p.fillPath(frame, g);
    // Three overlapping ink drops: cyan, magenta, yellow.
    const QColor inks[] = {QColor(0, 0x9e, 0xe0, 220), QColor(0xe5, 0, 0x7d, 220),
                           QColor(0xff, 0xe1, 0, 220)};
    const QPointF centres[] = {{100, 106}, {156, 106}, {128, 154}};
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(inks[i]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centres[i], 52, 52);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(64, 214), QPointF(192, 214));
    return img;
}

// The chart logo: 40 x 10 mm at the charts' 180 pixels per inch, so that it prints at its size
// (the print-data plug-ins print one chart pixel as 1/180 inch).
constexpr int kLogoResolution = 180;
constexpr int kLogoW = 283;
constexpr int kLogoH = 71;

QImage Logo() {
    QImage img(kLogoW, kLogoH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Three overlapping patches of the primaries, then the name in black.
    const QColor primaries[] = {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0)};
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (int i = 0; i < 3; ++i) {
        p.fillRect(QRectF(6 + 14 * i, 12 + 8 * (i % 2), 28, 40), primaries[i]);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::black);
    p.setFont(Font(30, true));
    p.drawText(QRectF(80, 0, kLogoW - 84, kLogoH), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("HueLedger"));
    return img;
}

// Writes an RGB picture as an 8-bit separated TIFF: grey goes to black, the rest to C, M, Y.
bool SaveSeparated(const QImage& image, const QString& path, int resolution) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tif == nullptr) {
        std::fprintf(stderr, "hl-picgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    const auto width = static_cast<uint32_t>(image.width());
    const auto length = static_cast<uint32_t>(image.height());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16U);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(resolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(resolution));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(width) * 4);
    bool ok = true;
    for (uint32_t y = 0; ok && y < length; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const QRgb c = image.pixel(int(x), int(y));
            const int cyan = 255 - qRed(c), magenta = 255 - qGreen(c), yellow = 255 - qBlue(c);
            const int black = std::min({cyan, magenta, yellow});
            uint8_t* px = row.data() + size_t(x) * 4;
            px[0] = uint8_t(cyan - black);
            px[1] = uint8_t(magenta - black);
            px[2] = uint8_t(yellow - black);
            px[3] = uint8_t(black);
        }
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    if (!ok) {
        std::fprintf(stderr, "hl-picgen: cannot write %s\n", qPrintable(path));
    }
    return ok;
}

// The icon theme's sizes the desktop uses, each as <folder>/<n>x<n>/apps/hueledger.png.
bool SaveThemeIcons(const QString& folder) {
    bool ok = true;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        ok &= Save(Icon(size),
                   QStringLiteral("%1/%2x%2/apps/hueledger.png").arg(folder).arg(size));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::string_view(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: hl-picgen <Resources folder>\n"
                             "       hl-picgen --icons <icon theme folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (icons) {
        return SaveThemeIcons(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = Save(Splash(), out + "/Splash.bmp");
    ok &= Save(SplashText(QStringLiteral("MIRAL HueLedger"),
                          QStringLiteral("Colour calibration for inkjet printers")),
               out + "/English/Settings/Splash_String.bmp");
    ok &= Save(Wait(0), out + "/wait01.png");
    ok &= Save(Wait(1), out + "/wait02.png");
    // Record-list marks: drying (a clock), printed (a dot), measured (a tick); the "2" set marks
    // confirmation charts with the same symbols in a second colour.
    const auto clock = [](QPainter& p) {
        p.drawLine(QPointF(8, 4.5), QPointF(8, 8));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 10));
    };
    const auto dot = [](QPainter& p) { p.drawEllipse(QPointF(8, 8), 2.5, 2.5); };
    struct StatusMark {
        const char* name;
        QColor fill;
        std::function<void(QPainter&)> symbol;
    };
    const StatusMark marks[] = {
        {"status_drying.png", QColor(0xe0, 0x8a, 0x1e), clock},
        {"status_printed.png", QColor(0x2f, 0x8f, 0xd8), dot},
        {"status_mesuremented.png", QColor(0x2e, 0x9d, 0x4f), Tick},
        {"status_drying2.png", QColor(0xb0, 0x5a, 0x8e), clock},
        {"status_printed2.png", QColor(0x6a, 0x4c, 0xb0), dot},
        {"status_mesuremented2.png", QColor(0x3a, 0x7a, 0x8a), Tick},
    };
    for (const StatusMark& mark : marks) {
        ok &= Save(Mark(mark.fill, mark.symbol), out + "/" + QLatin1String(mark.name));
    }
    ok &= SaveIcon(ApplyMark(), out + "/apply.ico");
    // Unit pictures: "_on", "_off" and the wizard's "_on2"; TIFF through Qt's image
    // format plug-in.
    struct UnitPicture {
        const char* stem;
        QString text;
    };
    const UnitPicture units[] = {{"degC", QStringLiteral("\u00b0C")},
                                 {"degF", QStringLiteral("\u00b0F")},
                                 {"per", QStringLiteral("%")}};
    for (const UnitPicture& unit : units) {
        const QString stem = out + "/" + QLatin1String(unit.stem);
        ok &= Save(Unit(unit.text, UnitLook::On), stem + "_on.tif");
        ok &= Save(Unit(unit.text, UnitLook::Off), stem + "_off.tif");
        ok &= Save(Unit(unit.text, UnitLook::Lit), stem + "_on2.tif");
    }
    // The manual screen's mode pictures and the wizard's larger explanation pictures.
    ok &= Save(ChartMode(32, false), out + "/createManual.png");
    ok &= Save(ChartMode(32, true), out + "/confirmManual.png");
    ok &= Save(ChartMode(64, false), out + "/01.png");
    ok &= Save(ChartMode(64, true), out + "/02.png");
    ok &= Save(Arrow(true), out + "/SortAscending.png");
    ok &= Save(Arrow(false), out + "/SortDescending.png");
    ok &= Save(Icon(), out + "/hueledger.png");
    ok &= SaveSeparated(Logo(), out + "/MRHLLogo.tif", kLogoResolution);
    return ok ? 0 : 1;
}
