// The pictures of a car as its tooltip shows them: the car's first picture
// (BA.TIF) and the driver's face, found where the game finds them (the
// pack BCI.TWT or the folder BCI\, game/CarFiles.h), decoded once and kept
// by the picture file's path and stamp, so that a tooltip shown again
// reads nothing that did not change. A picture file of more than
// kMaxPictureFileBytes is not decoded, and the decoder's allocation limit
// is set, so that no picture makes the window hold much memory.
#pragma once

#include "files/FileStamp.h"
#include "game/CarFiles.h"
#include "session/Game.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <memory>

namespace velk::app {

class CarPictures {
 public:
  static constexpr qint64 kMaxPictureFileBytes = qint64(1) << 20;
  // The decoder's allocation limit, in MiB.
  static constexpr int kAllocationLimitMiB = 64;

  explicit CarPictures(const Game& game);
  ~CarPictures();

  // The tooltip of the car: rich text made here, the pictures found (as
  // images of data: URLs) above text, which is plain text and escaped. Just
  // the text, escaped, when the game has no picture of the car.
  QString Tooltip(CarView car, const QString& text);

  // How many pictures were decoded since the start: a tooltip shown again
  // decodes none.
  int decoded() const { return decoded_; }

 private:
  // The picture decoded (a null image when it cannot be, or is too large).
  QImage Decode(const CarPicture& picture);

  const Game& game_;
  QString gameDir_;
  std::unique_ptr<CarFilesIndex> index_;
  struct Kept {
    host::FileStamp stamp;
    QImage image;
  };
  QHash<QString, Kept> kept_;
  int decoded_ = 0;
};

}  // namespace velk::app
