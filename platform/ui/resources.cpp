/*
 * Serves a program's registered resource set: it finds dialog and menu templates by id, loads
 * bitmaps and icons from path patterns whose "%1" takes the id, and builds fonts from template
 * face names, falling back to installed families. Everything reads the one pointer SetUiResources
 * stores, so any lookup made before that call returns null or an empty result. Window icons are
 * set in two steps: the small renders at once, then, through a one-shot event filter, the full set
 * after the window's first paint. The font helpers search pixel sizes by measuring real fonts.
 * Dialog base units are cached per font and screen resolution and turn template dialog units into
 * pixels.
 */
#include "platform/ui/resources.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QRect>
#include <QString>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Not owned. The registered set must outlive every lookup, because templates are returned as
// pointers into it.
const UiResources* g_resources = nullptr;

// A face a template may name, with up to four families tried in order in its place. The stretch
// applies only when a substitute is chosen and that substitute's name does not already say
// Condensed.
struct FaceFallback {
  const char* face;
  const char* families[4];
  QFont::Stretch stretch;
};

// Compared by exact, case-sensitive name in MakeFaceFont, and consulted only when the face itself
// is not installed.
const FaceFallback kFallbacks[] = {
    {"MS Sans Serif",
     {"Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans", "Sans Serif"},
     QFont::Unstretched},
    {"Arial", {"Arial", "Liberation Sans", "DejaVu Sans", "Sans Serif"}, QFont::Unstretched},
    {"Playbill", {"Playbill", "DejaVu Serif Condensed", "DejaVu Serif", "Serif"}, QFont::Condensed},
};

}  // namespace

void SetUiResources(const UiResources* resources) { g_resources = resources; }

// A linear search; when ids repeat, the first matching entry wins.
const DialogTemplate* FindDialogTemplate(unsigned id) {
  if (!g_resources) return nullptr;
  for (size_t i = 0; i < g_resources->dialogCount; ++i)
    if (g_resources->dialogs[i].id == id) return &g_resources->dialogs[i];
  return nullptr;
}

const MenuTemplate* FindMenuTemplate(unsigned id) {
  if (!g_resources) return nullptr;
  for (size_t i = 0; i < g_resources->menuCount; ++i)
    if (g_resources->menus[i].id == id) return &g_resources->menus[i];
  return nullptr;
}

namespace {

// The picture at path, read by the format its name ends with: a reader left
// to guess would load every image format plugin to ask them.
QPixmap LoadPicture(const QString& path) {
  // The text after the last dot names the format, so "bitmap130.bmp" is read as "bmp".
  return QPixmap(path, path.mid(path.lastIndexOf(u'.') + 1).toLatin1().constData());
}

}  // namespace

QPixmap LoadBitmap(unsigned id) {
  if (!g_resources || !g_resources->bitmapPath) return {};
  return LoadPicture(QString::fromLatin1(g_resources->bitmapPath).arg(id));
}

// With the example pattern, id 130 and scale 2 give the argument "130_2x" and the path
// "bitmap130_2x.bmp".
QPixmap LoadBitmap(unsigned id, int scale) {
  if (!g_resources || !g_resources->bitmapPath) return {};
  return LoadPicture(QString::fromLatin1(g_resources->bitmapPath)
                         .arg(QStringLiteral("%1_%2x").arg(id).arg(scale)));
}

QIcon LoadIcon(unsigned id, int largest) {
  if (!g_resources || !g_resources->iconPath) return {};
  const QString path = QString::fromLatin1(g_resources->iconPath);
  QIcon icon;
  // The unsized render is added only if it decodes. Sized renders are added only if their file
  // exists, so a size the program lacks costs no failed decode.
  if (const QPixmap main = LoadPicture(path.arg(id)); !main.isNull()) icon.addPixmap(main);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    // Sizes rise, so the first size past largest ends the loop: largest 32 keeps 16, 24 and 32.
    if (largest > 0 && size > largest) break;
    const QString render = path.arg(QStringLiteral("%1_%2").arg(id).arg(size));
    if (QFile::exists(render)) icon.addPixmap(LoadPicture(render));
  }
  return icon;
}

namespace {

// Sets the whole icon once its window has been painted the first time: at
// low priority, after what that paint posted. A window shown minimized is
// not painted, and its icon is all the user sees of it: at once.
class WholeIconAfterPaint : public QObject {
public:
  // Parented to the window, so Qt deletes it with the window even if its posted event is never
  // handled.
  WholeIconAfterPaint(QWidget* window, unsigned id) : QObject(window), m_id(id) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    const bool minimized =
        event->type() == QEvent::Show && static_cast<QWidget*>(object)->isMinimized();
    // Only the parent window's events count, and the filter removes itself at the first match, so
    // at most one event is posted.
    if ((event->type() == QEvent::Paint || minimized) && object == parent()) {
      object->removeEventFilter(this);
      // Low priority lets the events the paint queued run before the large renders are decoded.
      QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }
    return false;
  }

  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    // This time LoadIcon gets no size limit, so every render the program has is loaded.
    static_cast<QWidget*>(parent())->setWindowIcon(LoadIcon(m_id));
    // deleteLater instead of delete, because this runs inside the object's own event handler.
    deleteLater();
    return true;
  }

private:
  unsigned m_id;
};

}  // namespace

void SetWindowIconAfterFirstPaint(QWidget* window, unsigned id) {
  // Renders up to 32 pixels now. The filter object that follows is owned by the window through its
  // QObject parent.
  window->setWindowIcon(LoadIcon(id, 32));
  new WholeIconAfterPaint(window, id);
}

QFont MakeFaceFont(const char* face, int pointSize, int pixelHeight, int weight) {
  QFont font;
  // The installed families are queried again on every call.
  const QStringList installed = QFontDatabase::families();
  QString family = QString::fromLatin1(face ? face : "");
  QFont::Stretch stretch = QFont::Unstretched;
  // A face that is not installed is looked up in the fallback table. An unlisted face keeps its
  // name, and Qt's own matching picks a substitute.
  if (!installed.contains(family, Qt::CaseInsensitive)) {
    for (const FaceFallback& f : kFallbacks) {
      // A null face matches no entry.
      if (!face || std::strcmp(f.face, face) != 0) continue;
      for (const char* candidate : f.families) {
        if (installed.contains(QString::fromLatin1(candidate), Qt::CaseInsensitive)) {
          family = QString::fromLatin1(candidate);
          stretch = f.stretch;
          break;
        }
      }
      // Only the first entry for this face is used. If none of its families is installed, the
      // original name stays and the stretch stays unstretched.
      break;
    }
  }
  if (!family.isEmpty()) font.setFamilies({family});
  // A family already condensed by name is not narrowed a second time.
  if (stretch != QFont::Unstretched && !family.contains(QLatin1String("Condensed")))
    font.setStretch(stretch);
  // A pixel height wins over a point size. With both at zero or below, QFont's default size stays.
  if (pixelHeight > 0)
    font.setPixelSize(pixelHeight);
  else if (pointSize > 0)
    font.setPointSize(pointSize);
  // Only two weights: 700 and above is bold, anything less is normal.
  font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  return font;
}

int FitPixelSize(QFont font, int largest, int smallest,
                 const std::function<double(const QFont&)>& fill) {
  // An empty or inverted range returns largest without measuring anything.
  if (largest <= smallest) return largest;
  auto fits = [&](int pixels) {
    font.setPixelSize(pixels);
    return fill(font) <= 1.0;
  };
  font.setPixelSize(largest);
  const double full = fill(font);
  if (full <= 1.0) return largest;
  // Proportional to the size, but for hinting: the estimate, then its
  // neighbours until the largest that fits.
  int pixels = full > 0 ? static_cast<int>(largest / full) : smallest;
  // Example: if size 20 measures 1.25, the estimate is 16. The clamp keeps it below largest, which
  // is already known to overflow. The loops then step down while the size overflows, and up while
  // the next size still fits, stopping short of largest.
  pixels = std::clamp(pixels, smallest, largest - 1);
  while (pixels > smallest && !fits(pixels)) --pixels;
  while (pixels + 1 < largest && fits(pixels + 1)) ++pixels;
  // When even smallest overflows, smallest is returned.
  return pixels;
}

QFont MakeCellFont(const char* face, int cellHeight, int weight) {
  // A cell height of zero or less starts the search from 1 pixel.
  const int largest = cellHeight > 1 ? cellHeight : 1;
  QFont font = MakeFaceFont(face, 0, largest, weight);
  // The measure is line height over cell height, so a size fits when its height is at most
  // cellHeight.
  font.setPixelSize(FitPixelSize(font, largest, 1, [cellHeight](const QFont& f) {
    return static_cast<double>(QFontMetrics(f).height()) / cellHeight;
  }));
  return font;
}

QSize DialogBaseUnits(const QFont& font) {
  // Laying out the alphabet is most of a template's sizing, and a sheet
  // sizes each of its pages by the same font: kept per font and resolution
  // (the GUI thread's only).
  static std::map<QString, QSize> known;
  // The key adds the primary screen's logical vertical DPI (0 when there is no screen), so a
  // resolution change makes a new entry instead of reusing an old one.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QString key =
      font.key() + u'@' + QString::number(screen ? screen->logicalDotsPerInchY() : 0);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The width of the 52 letters is divided by 26, then halved with rounding: an advance of 390
  // gives 15, then (15+1)/2 = 8. The height is the full line height.
  const QSize base((width / 26 + 1) / 2, metrics.height());
  known.emplace(key, base);
  return base;
}

QRect DialogUnitsToPixels(const QSize& base, int x, int y, int cx, int cy) {
  // Both axes round to nearest: base width 7 turns x 10 into (70+2)/4 = 18 pixels, and base height
  // 16 turns y 10 into (160+4)/8 = 20.
  auto h = [&](int v) { return (v * base.width() + 2) / 4; };
  auto v = [&](int u) { return (u * base.height() + 4) / 8; };
  return QRect(h(x), v(y), h(cx), v(cy));
}
