/*
 * Builds a car's tooltip as rich text with its pictures embedded as PNG data. Tooltip ties the
 * index and the cache to the current game folder, picks the pictures and passes them to Decode,
 * which relies on that index and folder being set. Decode reuses a kept image while the file's
 * stamp is unchanged.
 */
#include "app/CarPictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QStringList>

#include <algorithm>

namespace velk::app {
namespace {

// A small picture is shown larger, by whole steps, so that it can be seen.
constexpr int kShownAtLeast = 64;

QString ImageTag(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Whole steps keep pixels even: 16 by 32 gives step 4 and shows at 64 by 128. A shorter side
  // above 64 divides to 0, raised to 1; the inner max prevents division by zero.
  const int step = std::max(1, kShownAtLeast / std::max(1, std::min(image.width(), image.height())));
  return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\">")
      .arg(QString::fromLatin1(png.toBase64()))
      .arg(image.width() * step)
      .arg(image.height() * step);
}

}  // namespace

CarPictures::CarPictures(const Game& game) : game_(game) {}
CarPictures::~CarPictures() = default;

QImage CarPictures::Decode(const CarPicture& picture) {
  // The entry name tells apart pictures that share one path.
  const QString key = picture.path + QLatin1Char('|') + QString::fromLatin1(picture.entry.name);
  // The path is relative to the game folder.
  const host::FileStamp stamp = host::StampOf(gameDir_ + picture.path);
  const auto known = kept_.constFind(key);
  if (known != kept_.constEnd() && known->stamp == stamp) return known->image;
  // For a packed picture the limit applies to its own entry, not to the file the stamp describes.
  const qint64 bytes = picture.inPack ? qint64(picture.entry.size) : stamp.size;
  QImage image;
  std::string data;
  if (stamp.exists && bytes <= kMaxPictureFileBytes && !index_->ReadPicture(picture, data)) {
    QByteArray raw = QByteArray::fromStdString(data);
    QBuffer buffer(&raw);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMiB);
    image = reader.read();
    ++decoded_;
  }
  // A null image is kept too, so a picture that failed is not tried again until its stamp changes.
  kept_.insert(key, Kept{stamp, image});
  return image;
}

QString CarPictures::Tooltip(CarView car, const QString& text) {
  // Escaping comes first; the other way round, the br tags would be escaped and shown as text.
  const QString escaped = text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
  if (game_.GameDir() != gameDir_ || !index_) {
    gameDir_ = game_.GameDir();
    index_ = gameDir_.isEmpty() ? nullptr : std::make_unique<CarFilesIndex>(gameDir_);
    // The keys hold paths relative to the game folder, so images of the former folder could be
    // mistaken for the new one's.
    kept_.clear();
  }
  if (!index_) return escaped;
  index_->Refresh();
  QStringList images;
  bool first = true;
  for (const CarPicture& picture : index_->Pictures(car.FileName, car.ShortDriverName)) {
    // The car's first picture (BA.TIF), and the face.
    const bool shown = picture.face || first;
    // Cleared even if this picture was not found, so a later one does not take its place.
    if (!picture.face) first = false;
    if (!shown || !picture.found) continue;
    const QImage image = Decode(picture);
    if (!image.isNull()) images << ImageTag(image);
  }
  if (images.isEmpty()) return escaped;
  return QStringLiteral("<p>%1</p><p>%2</p>").arg(images.join(QStringLiteral("&nbsp;")), escaped);
}

}  // namespace velk::app
