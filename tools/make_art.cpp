// velk-art: paints VELK's window icon (48 x 48) and title logo (299 x 144)
// and writes them as 8-bit palette PNGs whose palette entry 0 is the one
// transparent colour; every other pixel is opaque.
//
//   velk-art OUTDIR      writes OUTDIR/icon.png and OUTDIR/logo.png
//
// Everything is drawn from paths, no fonts, so the pictures come out the
// same on every machine.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// ---------------------------------------------------------------- shapes

// Block letters on a 44-unit-high grid, left edge at 0.
struct Glyph {
  double width;
  std::vector<QPointF> outline;
};

const Glyph kV{40, {{0, 0}, {11, 0}, {20, 29}, {29, 0}, {40, 0}, {26, 44}, {14, 44}}};
const Glyph kE{32, {{0, 0}, {32, 0}, {32, 10}, {11, 10}, {11, 17}, {28, 17}, {28, 27},
                    {11, 27}, {11, 34}, {32, 34}, {32, 44}, {0, 44}}};
const Glyph kL{30, {{0, 0}, {11, 0}, {11, 34}, {30, 34}, {30, 44}, {0, 44}}};
const Glyph kK{38, {{0, 0}, {11, 0}, {11, 16}, {24, 0}, {38, 0}, {20, 21}, {38, 44},
                    {24, 44}, {11, 27}, {11, 44}, {0, 44}}};

constexpr double kGlyphHeight = 44;
constexpr double kGlyphGap = 5;

// The word as one path, 44 units high, starting at x = 0.
QPainterPath WordPath() {
  QPainterPath path;
  double x = 0;
  for (const Glyph* g : {&kV, &kE, &kL, &kK}) {
    QPolygonF poly;
    for (const QPointF& p : g->outline) poly << QPointF(p.x() + x, p.y());
    poly << poly.first();
    path.addPolygon(poly);
    x += g->width + kGlyphGap;
  }
  path.setFillRule(Qt::WindingFill);
  return path;
}

// A low wedge-shaped sports car facing right, 100 units long, wheels on
// y = 30 (the road).
QPainterPath CarBody() {
  QPainterPath body;
  body.moveTo(2, 22);
  body.cubicTo(2, 16, 6, 14, 16, 13);      // tail
  body.lineTo(34, 11);
  body.cubicTo(42, 2, 56, 1, 66, 8);       // roof
  body.lineTo(92, 15);                     // bonnet
  body.cubicTo(99, 17, 100, 21, 99, 25);   // nose
  body.lineTo(98, 27);
  body.lineTo(4, 27);
  body.closeSubpath();
  return body;
}

QPainterPath CarWindow() {
  QPainterPath w;
  w.moveTo(40, 12);
  w.cubicTo(45, 6, 55, 5, 62, 9);
  w.lineTo(64, 12);
  w.closeSubpath();
  return w;
}

constexpr QPointF kRearWheel{22, 26};
constexpr QPointF kFrontWheel{80, 26};
constexpr double kWheelRadius = 7.5;

void DrawCar(QPainter& p, const QTransform& at, QColor body, QColor trim) {
  p.save();
  p.setTransform(at, true);
  p.setPen(QPen(trim, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(body);
  p.drawPath(CarBody());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 28, 48));
  p.drawPath(CarWindow());
  // A racing stripe along the flank.
  p.setBrush(trim);
  p.drawRect(QRectF(10, 18, 84, 2.5));
  for (QPointF c : {kRearWheel, kFrontWheel}) {
    p.setBrush(QColor(18, 18, 22));
    p.drawEllipse(c, kWheelRadius, kWheelRadius);
    p.setBrush(QColor(190, 196, 206));
    p.drawEllipse(c, kWheelRadius * 0.45, kWheelRadius * 0.45);
  }
  p.restore();
}

// Squares of size cell over rect, dark first, clipped to rect.
void DrawChequers(QPainter& p, const QRectF& rect, double cell, QColor light,
                  QColor dark) {
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  p.setPen(Qt::NoPen);
  const int cols = int(rect.width() / cell) + 2;
  const int rows = int(rect.height() / cell) + 2;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      p.setBrush(((r + c) % 2) ? light : dark);
      p.drawRect(QRectF(rect.left() + c * cell, rect.top() + r * cell, cell, cell));
    }
  p.restore();
}

// ---------------------------------------------------------------- pictures

const QColor kPanel(24, 30, 52);
const QColor kPanelEdge(240, 176, 32);
const QColor kFlagLight(236, 236, 236);
const QColor kFlagDark(16, 16, 20);
const QColor kCarRed(208, 36, 28);

// The title logo: a dark rounded panel (its corners are the transparent
// colour) with the word in sheared orange block letters between a
// chequered strip at the top and a car racing along a chequered kerb.
// The top corners and the band under the word stay plain, so the labels
// drawn over the picture in light text stay readable there.
QImage PaintLogo() {
  QImage img(299, 144, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  const QRectF panel(0.5, 0.5, 298, 143);
  QPainterPath panelPath;
  panelPath.addRoundedRect(panel, 16, 16);
  QLinearGradient bg(0, 0, 0, 144);
  bg.setColorAt(0, QColor(36, 46, 84));
  bg.setColorAt(1, kPanel);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawPath(panelPath);
  p.setClipPath(panelPath);

  // A thin chequered strip between the two top labels of the About window
  // (their text ends near x = 50 and starts near x = 210 here).
  DrawChequers(p, QRectF(91, 9, 117, 13), 6.5, kFlagLight, kFlagDark);

  // The word, sheared to lean forward, with a drop shadow.
  const QPainterPath word = WordPath();
  const double wordWidth = word.boundingRect().width();
  const double scale = 1.2;
  QTransform place;
  place.translate((299 - wordWidth * scale) / 2 + 6, 30);
  place.scale(scale, scale);
  place.shear(-0.22, 0);
  place.translate(0.22 * kGlyphHeight / 2, 0);
  p.setBrush(QColor(6, 8, 16));
  p.drawPath(QTransform(place).translate(2.5, 2.5).map(word));
  QLinearGradient fill(0, 30, 0, 30 + kGlyphHeight * scale);
  fill.setColorAt(0, QColor(255, 226, 92));
  fill.setColorAt(0.55, QColor(250, 150, 30));
  fill.setColorAt(1, QColor(214, 60, 20));
  p.setBrush(fill);
  p.setPen(QPen(QColor(255, 244, 200), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPath(place.map(word));

  // Speed lines behind the car, the car, and the kerb it races along.
  p.setPen(QPen(QColor(120, 150, 210), 2, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 4; ++i) {
    const double y = 112 + i * 4.5;
    p.drawLine(QPointF(40 + i * 9, y), QPointF(108 - i * 4, y));
  }
  QTransform carAt;
  carAt.translate(112, 100);
  carAt.scale(1.05, 1.05);
  DrawCar(p, carAt, kCarRed, QColor(255, 210, 60));
  DrawChequers(p, QRectF(0, 133, 299, 11), 5.5, kFlagLight, kFlagDark);

  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPanelEdge, 2));
  p.drawPath(panelPath);
  return img;
}

// The window icon: a chequered flag on a pole, waving over a red car.
QImage PaintIcon() {
  QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // Flag cloth: a wavy quadrilateral, chequered inside.
  QPainterPath cloth;
  cloth.moveTo(9, 4);
  cloth.cubicTo(18, 0, 26, 8, 42, 3);
  cloth.lineTo(42, 23);
  cloth.cubicTo(26, 28, 18, 20, 9, 24);
  cloth.closeSubpath();
  p.save();
  p.setClipPath(cloth);
  DrawChequers(p, QRectF(9, 0, 34, 30), 5.5, kFlagLight, kFlagDark);
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kFlagDark, 1.2));
  p.drawPath(cloth);
  // Pole.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 160, 60));
  p.drawRoundedRect(QRectF(6, 2, 3, 32), 1.2, 1.2);

  QTransform carAt;
  carAt.translate(1, 26);
  carAt.scale(0.46, 0.6);
  DrawCar(p, carAt, kCarRed, QColor(255, 210, 60));
  return img;
}

// ---------------------------------------------------------------- output

// Every pixel either fully transparent or fully opaque, on straight
// (non-premultiplied) colours.
QImage BinaryAlpha(const QImage& painted) {
  QImage img = painted.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = line[x];
      line[x] = qAlpha(c) >= 128 ? qRgb(qRed(c), qGreen(c), qBlue(c)) : qRgba(0, 0, 0, 0);
    }
  }
  return img;
}

// Median cut over the opaque pixels: at most maxColours representative
// colours.
QList<QRgb> MedianCutPalette(const QImage& img, int maxColours) {
  std::vector<QRgb> pixels;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) == 255) pixels.push_back(line[x] | 0xff000000u);
  }
  struct Box {
    size_t begin, end;
  };
  auto channel = [](QRgb c, int ch) {
    return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
  };
  auto widest = [&](const Box& b, int& range) {
    int best = 0;
    range = -1;
    for (int ch = 0; ch < 3; ++ch) {
      int lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, channel(pixels[i], ch));
        hi = std::max(hi, channel(pixels[i], ch));
      }
      if (hi - lo > range) range = hi - lo, best = ch;
    }
    return best;
  };
  std::vector<Box> boxes{{0, pixels.size()}};
  while (int(boxes.size()) < maxColours) {
    // Split the box with the widest channel range.
    int pick = -1, pickRange = 0, pickChannel = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      int range;
      const int ch = widest(boxes[i], range);
      if (range > pickRange) pick = int(i), pickRange = range, pickChannel = ch;
    }
    if (pick < 0) break;  // every box holds one colour
    Box b = boxes[pick];
    std::sort(pixels.begin() + b.begin, pixels.begin() + b.end,
              [&](QRgb a, QRgb c) { return channel(a, pickChannel) < channel(c, pickChannel); });
    const size_t mid = (b.begin + b.end) / 2;
    boxes[pick] = {b.begin, mid};
    boxes.push_back({mid, b.end});
  }
  QList<QRgb> palette;
  for (const Box& b : boxes) {
    if (b.begin == b.end) continue;
    long r = 0, g = 0, bl = 0;
    for (size_t i = b.begin; i < b.end; ++i)
      r += qRed(pixels[i]), g += qGreen(pixels[i]), bl += qBlue(pixels[i]);
    const long n = long(b.end - b.begin);
    palette.push_back(qRgb(int(r / n), int(g / n), int(bl / n)));
  }
  return palette;
}

// Palette index 0 is the transparent colour; the opaque pixels map to the
// nearest of up to 255 colours.
QImage ToPaletteImage(const QImage& painted) {
  const QImage img = BinaryAlpha(painted);
  const QList<QRgb> colours = MedianCutPalette(img, 255);
  QImage out(img.size(), QImage::Format_Indexed8);
  QList<QRgb> table{qRgba(255, 0, 255, 0)};
  table.append(colours);
  out.setColorTable(table);
  for (int y = 0; y < img.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      if (qAlpha(in[x]) == 0) {
        line[x] = 0;
        continue;
      }
      int best = 1, bestDist = 1 << 30;
      for (int i = 1; i < table.size(); ++i) {
        const int dr = qRed(in[x]) - qRed(table[i]);
        const int dg = qGreen(in[x]) - qGreen(table[i]);
        const int db = qBlue(in[x]) - qBlue(table[i]);
        const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestDist) bestDist = d, best = i;
      }
      line[x] = uchar(best);
    }
  }
  return out;
}

bool Save(const QImage& img, const QString& path) {
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "velk-art: could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s (%dx%d, %lld colours)\n", qPrintable(path), img.width(),
              img.height(), static_cast<long long>(img.colorCount()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velk-art OUTDIR\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "velk-art: could not create %s\n", argv[1]);
    return 1;
  }
  const bool ok = Save(ToPaletteImage(PaintIcon()), dir.filePath("icon.png")) &&
                  Save(ToPaletteImage(PaintLogo()), dir.filePath("logo.png"));
  return ok ? 0 : 1;
}
