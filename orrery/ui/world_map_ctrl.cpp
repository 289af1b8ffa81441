/*
 * A world map control that scales a bitmap to the client height and draws it twice side by side in
 * one image, so horizontal scrolling wraps round. It can shade night by the subsolar point and
 * draws a crosshair marker by inverting pixels. m_base holds the doubled picture; ApplyShade
 * copies it into m_picture and darkens night pixels. DrawMarker inverts the marker into both
 * copies in m_picture, so drawing it again at the same spot erases it. The scroll bar rests at
 * value 0, and its actions become OnHScroll codes that move m_scrollOffset within one copy width.
 * Mouse drags and arrow keys set latitude and longitude; double click and Enter send the control's
 * id to the parent host.
 */
#include "orrery/ui/world_map_ctrl.h"

#include "orrery/sky/subsolar.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// The map reads as a picture with a marker on it: its description tells
// the marker's position and the places.
QAccessibleInterface* MapAccessible(const QString& key, QObject* object) {
  // Only widgets of this class name get the canvas role; all others fall through to other
  // factories.
  if (key != QLatin1String("CWorldMapCtrl")) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Canvas);
}

// A step of the arrow keys, in degrees; with Shift ten.
constexpr float kKeyStep = 1.0f;
// Used when Shift is the only modifier held, apart from the keypad.
constexpr float kLargeKeyStep = 10.0f;

// The world picture's own size, taken for a missing bitmap.
constexpr int kDefaultWidth = 355;
// Used with a Highlight-coloured fill when the bitmap cannot be loaded.
constexpr int kDefaultHeight = 186;
// The larger renderings of a bitmap: "<id>_2x", "<id>_3x".
constexpr int kLargerRenderings[] = {2, 3};

// Thumb drags, kept once for the program.
bool g_tracking = false;
// Scroll offset when the current thumb drag began; OnHScroll moves it along with each wrap of the
// offset.
int g_trackingBase = 0;

// The smallest larger rendering that covers ratio (else the largest), or a
// null image when there is none.
QImage LoadLargerPicture(unsigned bitmapId, qreal ratio) {
  // Ratio 1.5 loads "_2x"; ratio 2.5 skips 2 and loads "_3x"; ratio 4 still tries "_3x", because
  // the last scale is never skipped. A missing rendering falls through to the next scale.
  for (int scale : kLargerRenderings) {
    if (scale < ratio && scale != kLargerRenderings[std::size(kLargerRenderings) - 1]) continue;
    const QImage larger = LoadBitmap(bitmapId, scale).toImage();
    if (!larger.isNull()) return larger;
  }
  return {};
}

// Darkening of a pixel by night: 0 by day, 1 in full night. The twilight
// runs from just above the horizon to 9 degrees below it.
double NightStrength(double altitudeSine) {
  // 0.0087 is about the sine of half a degree.
  if (altitudeSine >= 0.0087) return 0.0;  // above half a degree: day
  const double altitude = std::asin(std::clamp(altitudeSine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
  // t runs from 0 at +0.5 degrees to 1 at -9 degrees; at -4.25 degrees t is 0.5 and the strength
  // is 0.5.
  const double t = std::clamp((0.5 - altitude) / 9.5, 0.0, 1.0);
  // Smoothstep, so the shade starts and ends its ramp without a sharp edge.
  return t * t * (3.0 - 2.0 * t);
}

// A pixel under the night shade: darker and bluer, so land and sea still
// part and an inverted marker shows light on it.
QRgb Shaded(QRgb c, double s) {
  // At full night white (255,255,255) becomes (97,107,161); the +28 on blue is clamped to 255.
  const double r = qRed(c), g = qGreen(c), b = qBlue(c);
  const double nr = r * 0.38, ng = g * 0.42, nb = b * 0.52 + 28.0;
  auto mix = [s](double from, double to) {
    return static_cast<int>(std::lround(from + (to - from) * s));
  };
  return qRgb(mix(r, nr), mix(g, ng), std::min(255, mix(b, nb)));
}

}  // namespace

CWorldMapCtrl::CWorldMapCtrl() {
  // The static initialiser installs the accessibility factory once per program, whatever the
  // number of controls.
  static const bool accessible = (QAccessible::installFactory(MapAccessible), true);
  (void)accessible;
  setCursor(Qt::SizeAllCursor);
  // StrongFocus is given only at the end of Create.
  setFocusPolicy(Qt::NoFocus);
  // paintEvent fills every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CWorldMapCtrl::~CWorldMapCtrl() {
  // Releases a grab still held if the control goes away during a drag.
  if (m_dragging) releaseMouse();
}

CWndHost* CWorldMapCtrl::ParentHost() const { return CWndHost::FromWidget(parentWidget()); }

// Adds a one-pixel border on each side and the scroll bar below, e.g. client 355x186 with a
// 16-pixel bar gives 357x204.
QSize CWorldMapCtrl::CalcWindowSize(const QSize& client) const {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return {client.width() + 2, client.height() + 2 + bar};
}

QRect CWorldMapCtrl::ClientRect() const {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Client rectangle in widget coordinates, clamped so a tiny widget yields an empty one.
  return {1, 1, std::max(0, width() - 2), std::max(0, height() - 2 - bar)};
}

// Takes client coordinates (origin at the client's top left), not widget coordinates.
bool CWorldMapCtrl::InClient(const QPoint& client) const {
  const QRect r = ClientRect();
  return client.x() >= 0 && client.y() >= 0 && client.x() < r.width() && client.y() < r.height();
}

bool CWorldMapCtrl::Create(unsigned bitmapId, const QRect& rect, QWidget* parent, int id) {
  if (m_created || !parent) return false;
  setParent(parent);
  setGeometry(rect);
  m_id = id;
  CWndHost::SetControlId(this, id);
  m_scrollBar = new QScrollBar(Qt::Horizontal, this);
  m_scrollBar->setCursor(Qt::ArrowCursor);
  m_scrollBar->setFocusPolicy(Qt::NoFocus);
  // The view follows the thumb through sliderMoved; the value stays 0.
  m_scrollBar->setTracking(false);
  // Places the scroll bar, which did not yet exist when setGeometry ran.
  resizeEvent(nullptr);
  show();
  m_created = true;

  // The marker is first drawn at m_markerPoint with a scroll offset of 0.
  BuildPicture(bitmapId);
  DrawMarker(m_markerPoint);

  const int copy = m_geometry.copyWidth;
  // A range one copy wide centred on 0, e.g. copy 300 gives -149..150; the thumb rests at 0
  // between moves.
  m_scrollBar->setRange(copy / 2 - copy + 1, copy / 2);
  m_scrollBar->setValue(0);
  m_scrollOffset = 0;
  ConnectScrollBar();
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("World Map"));
  Describe();
  return true;
}

void CWorldMapCtrl::SetPlaces(const QStringList& places) {
  m_places = places;
  Describe();
}

void CWorldMapCtrl::Describe() {
  QString text = QStringLiteral("Marker at latitude %1, longitude %2.")
                     .arg(static_cast<double>(m_latitude), 0, 'f', 2)
                     .arg(static_cast<double>(m_longitude), 0, 'f', 2);
  if (!m_places.isEmpty())
    text += QStringLiteral(" Places: ") + m_places.join(QStringLiteral("; "));
  setAccessibleDescription(text);
}

void CWorldMapCtrl::BuildPicture(unsigned bitmapId) {
  const qreal ratio = devicePixelRatioF();
  QImage source = LoadBitmap(bitmapId).toImage();
  int w = source.width(), h = source.height();
  if (source.isNull() || w <= 0 || h <= 0) {
    w = kDefaultWidth;
    h = kDefaultHeight;
    source = QImage(w, h, QImage::Format_RGB32);
    source.fill(palette().color(QPalette::Highlight));
  } else if (ratio > 1.0) {
    // Sizes stay those of the bitmap itself; only the pixels come finer.
    if (QImage larger = LoadLargerPicture(bitmapId, ratio); !larger.isNull()) source = larger;
  }
  // The height fixes the scale and the width keeps the aspect, e.g. a 355x186 bitmap in a
  // 93-pixel-high client gives s 0.5 and copies 177x93. At ratio 1.5 m_base is ceil(531) by
  // ceil(139.5), which is 531x140 device pixels.
  const double s = static_cast<double>(ClientRect().height()) / h;
  const int copy = std::max(1, static_cast<int>(w * s));
  const int height = std::max(1, static_cast<int>(h * s));

  m_base = QImage(static_cast<int>(std::ceil(2 * copy * ratio)),
                  static_cast<int>(std::ceil(height * ratio)), QImage::Format_RGB32);
  m_base.setDevicePixelRatio(ratio);
  m_base.fill(palette().color(QPalette::Highlight));
  {
    QPainter p(&m_base);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, copy, height), source);
    // The second copy starts one column early, overlapping the first.
    p.drawImage(QRectF(copy - 1, 0, copy, height), source);
  }
  // The geometry spans both copies, so picture x values up to twice the copy width map to
  // positions.
  m_geometry = MakeMapGeometry(2 * copy, height);
  ApplyShade();
}

// m_picture is always reset from m_base, dropping any shade and marker; without shade or without a
// subsolar point it stays unshaded. Each pixel's sun altitude sine is sin(lat)sin(dec) +
// cos(lat)cos(dec)cos(lon - sun lon), with the cosine precomputed per column and both latitude
// terms computed per row.
void CWorldMapCtrl::ApplyShade() {
  m_picture = m_base.copy();
  SubsolarPoint sun;
  const CDateTime moment = m_shadeTime.IsValid() ? m_shadeTime : CDateTime::GetCurrentUtcTime();
  if (!m_shade || !SubsolarPointAt(moment, &sun)) return;
  const qreal ratio = m_picture.devicePixelRatio();
  const double toRadians = std::numbers::pi / 180.0;
  const double sinDec = std::sin(sun.latitude * toRadians),
               cosDec = std::cos(sun.latitude * toRadians);
  // Each physical pixel takes the position of the logical pixel it lies in.
  std::vector<double> hourCos(static_cast<size_t>(m_picture.width()));
  for (int px = 0; px < m_picture.width(); ++px) {
    float lat = 0.0f, lon = 0.0f;
    // Only the longitude of the column is used here, and only the latitude of the row below.
    PixelToPosition(m_geometry, static_cast<int>(px / ratio), 0, lat, lon);
    hourCos[static_cast<size_t>(px)] = std::cos((lon - sun.longitude) * toRadians);
  }
  for (int py = 0; py < m_picture.height(); ++py) {
    float lat = 0.0f, lon = 0.0f;
    PixelToPosition(m_geometry, 0, static_cast<int>(py / ratio), lat, lon);
    const double a = std::sin(lat * toRadians) * sinDec, b = std::cos(lat * toRadians) * cosDec;
    // Format_RGB32 stores one 32-bit QRgb per pixel, so a scan line can be read as a QRgb array.
    auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(py));
    for (int px = 0; px < m_picture.width(); ++px) {
      const double s = NightStrength(a + b * hourCos[static_cast<size_t>(px)]);
      if (s > 0.0) line[px] = Shaded(line[px], s);
    }
  }
}

// m_markerDrawn is in picture coordinates, so the scroll offset is subtracted before DrawMarker
// adds it back. EraseMarker clears m_markerShown, so the state matches the fresh, unmarked
// picture.
void CWorldMapCtrl::RebuildShade() {
  if (!m_created) return;
  const bool shown = m_markerShown;
  const QPoint at = m_markerDrawn;
  EraseMarker();
  ApplyShade();
  if (shown) DrawMarker(QPoint(at.x() - m_scrollOffset, at.y()));
  update();
}

void CWorldMapCtrl::SetNightShade(bool on) {
  if (m_shade == on) return;
  m_shade = on;
  RebuildShade();
}

void CWorldMapCtrl::SetShadeTime(const CDateTime& utc) {
  // Stored even with the shade off, for use when it is turned on; an invalid time means the
  // current UTC time.
  m_shadeTime = utc;
  if (m_shade) RebuildShade();
}

void CWorldMapCtrl::RefreshShade() {
  if (m_shade) RebuildShade();
}

void CWorldMapCtrl::SetPosition(float latitude, float longitude) {
  m_latitude = latitude;
  m_longitude = longitude;
  // Latitude and longitude are kept before Create too, but nothing is drawn until then.
  if (m_created) Describe();
  // While dragging the marker stays hidden; the release draws it.
  if (!m_created || m_dragging) return;
  EraseMarker();
  const MapPixel p = PositionToPixel(m_geometry, latitude, longitude);
  DrawMarker(QPoint(p.x - m_scrollOffset, p.y));
}

void CWorldMapCtrl::GetPosition(float& latitude, float& longitude) const {
  latitude = m_latitude;
  longitude = m_longitude;
}

// Takes a client point. With copy 300 and offset 250, client x 100 gives picture x 350, so
// m_markerPoint is 50 and marks go at 350 and 50. Each call marks both copies, and the stored
// point always lies in the first one.
void CWorldMapCtrl::DrawMarker(const QPoint& client) {
  if (m_picture.isNull()) return;
  const int copy = m_geometry.copyWidth;
  int x = client.x() + m_scrollOffset;
  const int y = client.y();
  m_markerPoint = QPoint(x, y);
  int shift = copy;
  if (m_markerPoint.x() >= copy) {
    m_markerPoint.rx() -= copy;
    shift = -copy;
  }
  // The radius is 2% of the copy width, e.g. 6 for copy 300, so the circle is 13 pixels across.
  const int r = 2 * copy / 100;
  {
    QPainter p(&m_picture);
    // NotDestination inverts what is under the pen, whatever its colour, so a second identical
    // drawing restores the pixels.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    for (int copyIndex = 0; copyIndex < 2; ++copyIndex, x += shift) {
      // Pixel centres, so a one-pixel pen covers whole pixels at any ratio.
      const double cx = x + 0.5, cy = y + 0.5;
      p.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
      p.drawLine(QPointF(cx, cy - r), QPointF(cx, cy + r));
      p.drawEllipse(QRectF(x - r - 0.5, y - r - 0.5, 2.0 * r + 1.0, 2.0 * r + 1.0));
    }
  }
  m_markerShown = true;
  m_markerDrawn = m_markerPoint;
  update(ClientRect());
}

void CWorldMapCtrl::EraseMarker() {
  if (!m_markerShown) return;
  // Drawing at the same point again undoes the inversion; the point is turned back into client
  // coordinates because DrawMarker adds the offset.
  DrawMarker(QPoint(m_markerDrawn.x() - m_scrollOffset, m_markerDrawn.y()));
  m_markerShown = false;
}

void CWorldMapCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect client = ClientRect();
  // The whole area in the border's colour, then the client inside it: filled
  // rectangles cover every device pixel the control owns at any scale factor
  // (a one-pixel line at a fractional one may fall outside it), and the
  // control paints opaquely, so nothing may be left out. The border shows
  // the keyboard focus.
  p.fillRect(rect(), palette().color(hasFocus() ? QPalette::Highlight : QPalette::Shadow));
  const QColor background = palette().color(QPalette::Highlight);
  p.fillRect(client, background);
  if (m_picture.isNull()) return;
  p.setClipRect(client);
  const int height = m_geometry.height;
  // Width of picture left to the right of the offset, e.g. copy 300 and offset 250 leave 350; the
  // source rectangle is scaled to device pixels.
  const int shown =
      std::max(0, std::min(client.width(), 2 * m_geometry.copyWidth - m_scrollOffset));
  const qreal ratio = m_picture.devicePixelRatio();
  p.drawImage(client.topLeft(), m_picture,
              QRectF(m_scrollOffset * ratio, 0, shown * ratio, height * ratio));
}

void CWorldMapCtrl::resizeEvent(QResizeEvent*) {
  if (!m_scrollBar) return;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The bar sits inside the border along the bottom edge; Create also calls this with a null
  // event.
  m_scrollBar->setGeometry(1, height() - 1 - bar, std::max(0, width() - 2), bar);
}

// Scrolling.

void CWorldMapCtrl::OnHScroll(unsigned code, int pos) {
  // Lines move 2 pixels, pages 5, and Top and Bottom act as lines. A thumb drag sets the offset to
  // the drag's start plus the thumb position. The offset then wraps into one copy width, e.g. copy
  // 300, offset 298 and a page right give 303, which wraps to 3. The identical copies make this
  // jump invisible.
  int shift = 0;
  switch (code) {
    case SB_LINELEFT:
    case SB_TOP:
      shift = -2;
      break;
    case SB_LINERIGHT:
    case SB_BOTTOM:
      shift = 2;
      break;
    case SB_PAGELEFT:
      shift = -5;
      break;
    case SB_PAGERIGHT:
      shift = 5;
      break;
    case SB_THUMBTRACK:
      if (!g_tracking) {
        g_tracking = true;
        g_trackingBase = m_scrollOffset;
      }
      shift = g_trackingBase + pos - m_scrollOffset;
      break;
    case SB_THUMBPOSITION:
      shift = g_trackingBase + pos - m_scrollOffset;
      g_tracking = false;
      break;
    default:
      break;
  }
  m_scrollOffset += shift;
  const int copy = std::max(1, m_geometry.copyWidth);
  while (m_scrollOffset > copy) {
    m_scrollOffset -= copy;
    // The base moves with the wrap, so base plus thumb position keeps giving the same view during
    // a drag.
    g_trackingBase -= copy;
  }
  while (m_scrollOffset < 0) {
    m_scrollOffset += copy;
    g_trackingBase += copy;
  }
  // Moves the painted pixels by the shift, not the wrap, and repaints only the uncovered strip.
  if (shift != 0) scroll(-shift, 0, ClientRect());
}

void CWorldMapCtrl::CenterScrollBar() {
  // Keeps the valueChanged handler from taking this reset as a jump of the thumb.
  m_centering = true;
  m_scrollBar->setSliderPosition(0);
  m_scrollBar->setValue(0);
  m_centering = false;
}

void CWorldMapCtrl::ConnectScrollBar() {
  QScrollBar* bar = m_scrollBar;
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        OnHScroll(SB_LINELEFT);
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        OnHScroll(SB_LINERIGHT);
        break;
      case QAbstractSlider::SliderPageStepSub:
        OnHScroll(SB_PAGELEFT);
        break;
      case QAbstractSlider::SliderPageStepAdd:
        OnHScroll(SB_PAGERIGHT);
        break;
      case QAbstractSlider::SliderToMinimum:
        OnHScroll(SB_TOP);
        break;
      case QAbstractSlider::SliderToMaximum:
        OnHScroll(SB_BOTTOM);
        break;
      case QAbstractSlider::SliderMove:
        // The wheel over the bar moves the thumb by whole steps: lines.
        if (!bar->isSliderDown()) {
          // A wheel step moves the thumb off 0, e.g. position 3 with single step 1 becomes three
          // lines right.
          const int steps = bar->sliderPosition() / std::max(1, bar->singleStep());
          for (int i = 0; i < std::abs(steps); ++i)
            OnHScroll(steps < 0 ? SB_LINELEFT : SB_LINERIGHT);
        }
        break;
      default:
        break;
    }
    // Once any action ends outside a thumb drag, the bar returns to 0 for the next one.
    if (action != QAbstractSlider::SliderNoAction && !bar->isSliderDown()) {
      OnHScroll(SB_ENDSCROLL);
      CenterScrollBar();
    }
  });
  connect(bar, &QAbstractSlider::sliderMoved, this,
          [this](int pos) { OnHScroll(SB_THUMBTRACK, pos); });
  connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar] {
    OnHScroll(SB_THUMBPOSITION, bar->sliderPosition());
    OnHScroll(SB_ENDSCROLL);
    CenterScrollBar();
  });
  // A value set by other means ("Scroll here" of the bar's own menu) is a
  // jump of the thumb to there.
  connect(bar, &QAbstractSlider::valueChanged, this, [this, bar](int value) {
    // Value 0 is the rest state CenterScrollBar sets; a drag is handled by sliderMoved.
    if (m_centering || value == 0 || bar->isSliderDown()) return;
    OnHScroll(SB_THUMBTRACK, value);
    OnHScroll(SB_THUMBPOSITION, value);
    OnHScroll(SB_ENDSCROLL);
    CenterScrollBar();
  });
}

// Picking a position with the mouse.

void CWorldMapCtrl::mousePressEvent(QMouseEvent* event) {
  // Widget coordinates minus the border give client coordinates.
  const QPoint client = event->position().toPoint() - ClientRect().topLeft();
  // Ignored presses go on to the parent.
  if (event->button() != Qt::LeftButton || !InClient(client)) {
    event->ignore();
    return;
  }
  OnLButtonDown(client);
}

void CWorldMapCtrl::mouseMoveEvent(QMouseEvent* event) {
  OnMouseMove(event->position().toPoint() - ClientRect().topLeft());
}

void CWorldMapCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  OnLButtonUp(event->position().toPoint() - ClientRect().topLeft());
}

void CWorldMapCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint client = event->position().toPoint() - ClientRect().topLeft();
  if (event->button() != Qt::LeftButton || !InClient(client)) {
    event->ignore();
    return;
  }
  // A double click sends the control's id to the parent host as a command.
  if (CWndHost* host = ParentHost()) host->SendCommand(static_cast<unsigned>(m_id));
}

void CWorldMapCtrl::OnLButtonDown(const QPoint& client) {
  // The host gets UpdateData(true) before the drag and UpdateData(false) after each position
  // change.
  if (CWndHost* host = ParentHost()) host->UpdateData(true);
  m_dragging = true;
  // The grab keeps moves coming when the pointer leaves; OnMouseMove then ends the drag.
  grabMouse();
  setCursor(Qt::CrossCursor);
  EraseMarker();
  OnMouseMove(client);
}

void CWorldMapCtrl::OnMouseMove(const QPoint& client) {
  if (!m_dragging) return;
  // Leaving the client ends the drag, and the marker goes down at the last point inside.
  if (!InClient(client)) {
    OnLButtonUp(client);
    return;
  }
  // Stored in picture coordinates, as OnLButtonUp expects when the release comes outside.
  m_markerPoint = QPoint(client.x() + m_scrollOffset, client.y());
  PixelToPosition(m_geometry, m_markerPoint.x(), m_markerPoint.y(), m_latitude, m_longitude);
  if (CWndHost* host = ParentHost()) host->UpdateData(false);
}

void CWorldMapCtrl::OnLButtonUp(const QPoint& client) {
  if (m_dragging) {
    m_dragging = false;
    setCursor(Qt::SizeAllCursor);
    releaseMouse();
    if (InClient(client)) {
      // The position is where the marker goes down, even if no move
      // reported this last point.
      PixelToPosition(m_geometry, client.x() + m_scrollOffset, client.y(), m_latitude, m_longitude);
      DrawMarker(client);
    } else {
      DrawMarker(QPoint(m_markerPoint.x() - m_scrollOffset, m_markerPoint.y()));
    }
  }
  // The host is updated even when no drag was in progress.
  if (CWndHost* host = ParentHost()) host->UpdateData(false);
}

// The keyboard: the arrows move the marker as a drag does, Enter acts as a
// double click.

void CWorldMapCtrl::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is dropped so the numeric keypad's arrows and Enter act as the main ones.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const float step = mods == Qt::ShiftModifier ? kLargeKeyStep : kKeyStep;
  float north = 0.0f, east = 0.0f;
  switch (event->key()) {
    case Qt::Key_Up:
      north = step;
      break;
    case Qt::Key_Down:
      north = -step;
      break;
    case Qt::Key_Left:
      east = -step;
      break;
    case Qt::Key_Right:
      east = step;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods != Qt::NoModifier) break;
      if (CWndHost* host = ParentHost()) host->SendCommand(static_cast<unsigned>(m_id));
      return;
    default:
      break;
  }
  // Other keys, other modifier sets, and keys during a drag go to the base class, which passes
  // them on.
  if ((north == 0.0f && east == 0.0f) || (mods != Qt::NoModifier && mods != Qt::ShiftModifier) ||
      m_dragging) {
    QWidget::keyPressEvent(event);
    return;
  }
  CWndHost* host = ParentHost();
  if (host) host->UpdateData(true);
  float longitude = m_longitude + east;
  // Longitude wraps into (-180, 180], e.g. 179.5 plus 1 gives -179.5; latitude is clamped instead.
  if (longitude > 180.0f) longitude -= 360.0f;
  if (longitude <= -180.0f) longitude += 360.0f;
  SetPosition(std::clamp(m_latitude + north, -90.0f, 90.0f), longitude);
  if (host) host->UpdateData(false);
}

void CWorldMapCtrl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Repaints so the border shows the new focus colour.
  update();
}

void CWorldMapCtrl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// Commands.

void CWorldMapCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // Without a menu the event is ignored and goes on to the parent.
  std::unique_ptr<CMenu> menu = m_menuId ? CMenu::Load(m_menuId) : nullptr;
  if (!menu) {
    event->ignore();
    return;
  }
  // The callback checks the pointer, so a control destroyed while its menu is open does not handle
  // the command.
  QPointer<CWorldMapCtrl> self = this;
  CMenu::Track(std::move(menu), event->globalPos(), [self](unsigned id) {
    if (self) self->OnCmdMsg(id);
  });
}

bool CWorldMapCtrl::OnCmdMsg(unsigned id) {
  CWndHost* host = ParentHost();
  // Commands go to the parent host; without one the result is false.
  return host && host->SendCommand(id);
}
