// The tooltip of a car of either list: the car's picture and the driver's
// face from the game's files, decoded once, above the text; a picture too
// large to decode and a car without pictures show none.
#include "app/CarListModel.h"
#include "app/CarPictures.h"
#include "tests/support_core.h"
#include "tools/DemoGame.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

namespace velk::tests {
namespace {

struct DemoGame {
  DemoGame() {
    EXPECT_FALSE(demo::WriteDemoGame(dir.path(QStringLiteral("game"))));
    EXPECT_TRUE(game.SetProgramFile(dir.path(QStringLiteral("game/carma2.exe"))));
    EXPECT_FALSE(game.LoadInstalled().report.error);
    model.Fill();
  }
  QString Tooltip(int row) const {
    return model.data(model.index(row), Qt::ToolTipRole).toString();
  }
  TempDir dir;
  Game game;
  app::CarListModel model{game, Side::Installed};
};

// The images of a tooltip's rich text, decoded from their data: URLs.
std::vector<QImage> Images(const QString& html) {
  std::vector<QImage> out;
  static const QRegularExpression src(QStringLiteral("<img src=\"data:image/png;base64,([^\"]+)\""));
  for (auto it = src.globalMatch(html); it.hasNext();) {
    out.push_back(QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG"));
  }
  return out;
}

TEST(CarTooltip, ADemoCarShowsItsPictureAndFaceAboveTheText) {
  DemoGame demo;
  const QString tip = demo.Tooltip(0);
  const std::vector<QImage> images = Images(tip);
  ASSERT_EQ(images.size(), 2u) << "the car's picture and the driver's face";
  for (const QImage& image : images) EXPECT_EQ(image.size(), QSize(4, 3)) << "the decoded size";
  EXPECT_TRUE(tip.endsWith(QStringLiteral("<p>Ironclad</p>"))) << tip.right(80).toStdString();
  // Qt's rich text, as the tooltip shows it, takes the image from the URL.
  QTextDocument doc;
  doc.setHtml(tip);
  const QString url = tip.section(QLatin1Char('"'), 1, 1);
  EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>().size(),
            QSize(4, 3));
  EXPECT_EQ(demo.Tooltip(0), tip);
}

TEST(CarTooltip, APictureOverOneMebibyteIsNotDecodedAndACarWithoutPicturesHasNone) {
  DemoGame demo;
  const std::string small = demo.dir.read(QStringLiteral("game/data/intrface/carimage/IRONCLADCI/IRONCLADA.TIF"));
  ASSERT_NE(small, "<missing>");
  // The same picture followed by padding: a TIFF the decoder reads, of 2 MiB.
  demo.dir.write(QStringLiteral("game/data/intrface/carimage/IRONCLADCI/IRONCLADA.TIF"),
                 small + std::string((size_t(2) << 20) - small.size(), '\0'));
  const QString large = demo.Tooltip(0);
  EXPECT_EQ(Images(large).size(), 1u) << "only the face";
  // The smaller file again: decoded again, its stamp changed.
  demo.dir.write(QStringLiteral("game/data/intrface/carimage/IRONCLADCI/IRONCLADA.TIF"), small);
  EXPECT_EQ(Images(demo.Tooltip(0)).size(), 2u);

  const QString none = demo.Tooltip(1);
  EXPECT_FALSE(none.contains(QStringLiteral("<img"))) << none.toStdString();
  EXPECT_EQ(none, demo.model.data(demo.model.index(1)).toString().toHtmlEscaped());
}

TEST(CarTooltip, TheTextIsEscapedAndDecodedPicturesAreKept) {
  DemoGame demo;
  app::CarPictures pictures(demo.game);
  const QString tip = pictures.Tooltip(demo.game.Car(Side::Installed, 0), QStringLiteral("<b>x</b> & y"));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y")));
  EXPECT_EQ(pictures.decoded(), 2);
  static_cast<void>(pictures.Tooltip(demo.game.Car(Side::Installed, 0), QStringLiteral("again")));
  EXPECT_EQ(pictures.decoded(), 2) << "a tooltip shown again decodes nothing";
}

}  // namespace
}  // namespace velk::tests
