// How the layer draws frames, group boxes, keyboard focus and texts in
// their boxes, alike at every scale factor and with every fallback font.
#pragma once

#include <QWidget>

class QFrame;

// A group box as dialog templates mean it: the frame's top edge runs
// through the middle of the title, which stands inside it, so that the
// controls the template puts in the box stay clear of the frame.
class CGroupBox : public QWidget {
public:
  CGroupBox(const QString& title, QWidget* parent = nullptr);
  QString title() const { return m_title; }
  void setTitle(const QString& title);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_title;
};

// A flat one-pixel frame in the palette's dark colour, in the highlight
// colour while the widget has the keyboard focus. The style's own frames of
// scroll areas lose edges at fractional scale factors.
void UseFlatFrame(QFrame* frame);

// Gives a text control (label, check box, radio button) the room its text
// needs when its template box is too small for the font it got: wider for a
// one-line box, then taller, never smaller than box and never past bounds
// (the dialog's client area).
void FitTextToBox(QWidget* control, const QRect& box, const QSize& bounds);

// Once per application: push buttons, check boxes and radio buttons show
// their focus frame whenever they have the focus, not only after a Tab.
void InstallFocusFrameStyle();
