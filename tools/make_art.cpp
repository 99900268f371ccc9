// velk-art: paints VELK's window icon (48 x 48) and title logo (299 x 144)
// and writes them as 8-bit palette PNGs whose palette entry 0 is the one
// transparent colour; every other pixel is opaque.
//
//   velk-art OUTDIR      writes OUTDIR/icon.png and OUTDIR/logo.png
//   velk-art --icons OUTDIR NAME
//                        writes the desktop's icons: NAME-48.png, NAME-64.png,
//                        NAME-128.png and NAME-256.png in full colour, each
//                        drawn at its size, and NAME.svg
//
// Everything is drawn from paths, no fonts, so the pictures come out the
// same on every machine.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// One filled and/or stroked outline, the unit of the icon: the same list of
// shapes is painted at every size and written as SVG.
struct Shape {
  QPainterPath path;
  QTransform at;             // from the path's units to the picture's
  QColor fill;               // invalid: not filled
  QColor stroke;             // invalid: not stroked
  double strokeWidth = 0;    // in the path's units
  Qt::PenCapStyle cap = Qt::SquareCap;
  Qt::PenJoinStyle join = Qt::BevelJoin;
};

QPainterPath Ellipse(QPointF centre, double radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

QPainterPath Rect(const QRectF& rect) {
  QPainterPath path;
  path.addRect(rect);
  return path;
}

void CarShapes(std::vector<Shape>& out, const QTransform& at, QColor body, QColor trim) {
  out.push_back({CarBody(), at, body, trim, 1.6, Qt::RoundCap, Qt::RoundJoin});
  out.push_back({CarWindow(), at, QColor(20, 28, 48), {}, 0, Qt::SquareCap, Qt::BevelJoin});
  // A racing stripe along the flank.
  out.push_back({Rect(QRectF(10, 18, 84, 2.5)), at, trim, {}, 0, Qt::SquareCap, Qt::BevelJoin});
  for (QPointF c : {kRearWheel, kFrontWheel}) {
    out.push_back({Ellipse(c, kWheelRadius), at, QColor(18, 18, 22), {}, 0, Qt::SquareCap,
                   Qt::BevelJoin});
    out.push_back({Ellipse(c, kWheelRadius * 0.45), at, QColor(190, 196, 206), {}, 0,
                   Qt::SquareCap, Qt::BevelJoin});
  }
}

void DrawShapes(QPainter& p, const std::vector<Shape>& shapes) {
  for (const Shape& shape : shapes) {
    p.save();
    p.setTransform(shape.at, true);
    p.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
    if (shape.stroke.isValid()) {
      p.setPen(QPen(shape.stroke, shape.strokeWidth, Qt::SolidLine, shape.cap, shape.join));
    } else {
      p.setPen(Qt::NoPen);
    }
    p.drawPath(shape.path);
    p.restore();
  }
}

void DrawCar(QPainter& p, const QTransform& at, QColor body, QColor trim) {
  std::vector<Shape> car;
  CarShapes(car, at, body, trim);
  DrawShapes(p, car);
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

// The icon: a chequered flag on a pole, waving over a red car, on a
// 48-unit square.
constexpr double kIconUnits = 48;

std::vector<Shape> IconShapes() {
  std::vector<Shape> shapes;
  // Flag cloth: a wavy quadrilateral, chequered inside.
  QPainterPath cloth;
  cloth.moveTo(9, 4);
  cloth.cubicTo(18, 0, 26, 8, 42, 3);
  cloth.lineTo(42, 23);
  cloth.cubicTo(26, 28, 18, 20, 9, 24);
  cloth.closeSubpath();
  const QRectF field(9, 0, 34, 30);
  const double cell = 5.5;
  QPainterPath light, dark;
  for (int r = 0; r < int(field.height() / cell) + 2; ++r)
    for (int c = 0; c < int(field.width() / cell) + 2; ++c) {
      const QRectF square(field.left() + c * cell, field.top() + r * cell, cell, cell);
      ((r + c) % 2 ? light : dark).addRect(square);
    }
  // Cut to the cloth here, so that no picture format needs a clip.
  const QPainterPath inside = cloth.intersected(Rect(field));
  shapes.push_back({dark.intersected(inside), {}, kFlagDark, {}, 0, Qt::SquareCap,
                    Qt::BevelJoin});
  shapes.push_back({light.intersected(inside), {}, kFlagLight, {}, 0, Qt::SquareCap,
                    Qt::BevelJoin});
  shapes.push_back({cloth, {}, {}, kFlagDark, 1.2, Qt::SquareCap, Qt::BevelJoin});
  // Pole.
  QPainterPath pole;
  pole.addRoundedRect(QRectF(6, 2, 3, 32), 1.2, 1.2);
  shapes.push_back({pole, {}, QColor(200, 160, 60), {}, 0, Qt::SquareCap, Qt::BevelJoin});

  QTransform carAt;
  carAt.translate(1, 26);
  carAt.scale(0.46, 0.6);
  CarShapes(shapes, carAt, kCarRed, QColor(255, 210, 60));
  return shapes;
}

// The icon painted at size x size pixels: the shapes drawn at that scale,
// not a smaller picture scaled up.
QImage PaintIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kIconUnits, size / kIconUnits);
  DrawShapes(p, IconShapes());
  return img;
}

// ---------------------------------------------------------------- SVG

QString Number(double v) {
  QString text = QString::number(v, 'f', 3);
  while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) ||
                                             text.endsWith(QLatin1Char('.'))))
    text.chop(1);
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// SVG path data of a painter path; a subpath that ends where it began is
// closed.
QString PathData(const QPainterPath& path) {
  QString d;
  QPointF start;
  auto point = [](const QPainterPath::Element& e) {
    return Number(e.x) + QLatin1Char(' ') + Number(e.y);
  };
  auto closeIfBack = [&](int last) {
    if (last >= 0 && QPointF(path.elementAt(last)) == start) d += QStringLiteral("Z");
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        closeIfBack(i - 1);
        start = e;
        d += QStringLiteral("M") + point(e);
        break;
      case QPainterPath::LineToElement:
        d += QStringLiteral("L") + point(e);
        break;
      case QPainterPath::CurveToElement:
        d += QStringLiteral("C") + point(e) + QLatin1Char(' ') + point(path.elementAt(i + 1)) +
             QLatin1Char(' ') + point(path.elementAt(i + 2));
        i += 2;
        break;
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  closeIfBack(path.elementCount() - 1);
  return d;
}

QString Colour(QColor c) { return c.name(QColor::HexRgb); }

QString IconSvg() {
  QString body;
  for (const Shape& shape : IconShapes()) {
    QString element = QStringLiteral("<path d=\"%1\"").arg(PathData(shape.path));
    element += QStringLiteral(" fill=\"%1\"")
                   .arg(shape.fill.isValid() ? Colour(shape.fill) : QStringLiteral("none"));
    if (shape.path.fillRule() == Qt::OddEvenFill) element += QStringLiteral(" fill-rule=\"evenodd\"");
    if (shape.stroke.isValid()) {
      element += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"%3\" "
                                "stroke-linejoin=\"%4\"")
                     .arg(Colour(shape.stroke), Number(shape.strokeWidth),
                          shape.cap == Qt::RoundCap ? QStringLiteral("round")
                                                    : QStringLiteral("square"),
                          shape.join == Qt::RoundJoin ? QStringLiteral("round")
                                                      : QStringLiteral("bevel"));
    } else {
      element += QStringLiteral(" stroke=\"none\"");
    }
    if (!shape.at.isIdentity()) {
      const QTransform& t = shape.at;
      element += QStringLiteral(" transform=\"matrix(%1 %2 %3 %4 %5 %6)\"")
                     .arg(Number(t.m11()), Number(t.m12()), Number(t.m21()), Number(t.m22()),
                          Number(t.dx()), Number(t.dy()));
    }
    element += QStringLiteral("/>");
    body += QStringLiteral("  ") + element + QLatin1Char('\n');
  }
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
             "viewBox=\"0 0 48 48\">\n%1</svg>\n")
      .arg(body);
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

bool SaveText(const QString& text, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush()) {
    std::fprintf(stderr, "velk-art: could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s (SVG)\n", qPrintable(path));
  return true;
}

// The desktop's icons: NAME-SIZE.png in full colour at each size of the
// icon theme, and NAME.svg.
bool SaveThemeIcons(const QDir& dir, const QString& name) {
  for (int size : {48, 64, 128, 256}) {
    if (!Save(PaintIcon(size), dir.filePath(QStringLiteral("%1-%2.png").arg(name).arg(size))))
      return false;
  }
  return SaveText(IconSvg(), dir.filePath(name + QStringLiteral(".svg")));
}

}  // namespace

int main(int argc, char** argv) {
  const bool theme = argc == 4 && std::strcmp(argv[1], "--icons") == 0;
  if (argc != 2 && !theme) {
    std::fprintf(stderr,
                 "usage: velk-art OUTDIR                 the window icon and the logo\n"
                 "       velk-art --icons OUTDIR NAME    the desktop's icons\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[theme ? 2 : 1]));
  if (!QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "velk-art: could not create %s\n", qPrintable(dir.path()));
    return 1;
  }
  if (theme) return SaveThemeIcons(dir, QString::fromLocal8Bit(argv[3])) ? 0 : 1;
  const bool ok = Save(ToPaletteImage(PaintIcon(48)), dir.filePath("icon.png")) &&
                  Save(ToPaletteImage(PaintLogo()), dir.filePath("logo.png"));
  return ok ? 0 : 1;
}
